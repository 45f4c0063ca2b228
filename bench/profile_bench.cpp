// Writes 1,000 numbered keys into one section of a new profile file, one WriteProfileString call
// each as a package with 1,000 files is saved, then reads them back one call each. Prints both
// times and the time per write in each tenth of the run (the file grows by the same amount in
// each tenth, so the figures grow linearly when a call costs in proportion to the file's size).
//
// For comparison it also prints the same 1,000 keys written through one ProfileBatch, and the
// floor the disk sets: 1,000 bare replacements (temporary file, fsync, rename) of a file of the
// final size, with no profile work at all.
//
// Usage: profile_bench [folder]   (default: the system's temporary folder)

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "profile/profile_access.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kKeys = 1000;
constexpr int kSlices = 10;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string ValueOf(int i) { return "files/data_" + std::to_string(i) + ".dat"; }

std::filesystem::path MakeFolder(const char* base) {
  std::string pattern = (std::filesystem::path(base) / "parvelox-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// Seconds taken by each tenth of the writes.
std::vector<double> WriteKeys(const std::string& file) {
  parvelox::SilentSink sink;
  std::vector<double> slices;
  for (int slice = 0; slice < kSlices; ++slice) {
    const Clock::time_point start = Clock::now();
    for (int i = slice * kKeys / kSlices; i < (slice + 1) * kKeys / kSlices; ++i)
      parvelox::WriteProfileString("FILES", std::to_string(i), ValueOf(i), file, sink);
    slices.push_back(SecondsSince(start));
  }
  return slices;
}

double WriteKeysInOneBatch(const std::string& file) {
  const Clock::time_point start = Clock::now();
  parvelox::ProfileBatch batch(file);
  for (int i = 0; i < kKeys; ++i) batch.WriteString("FILES", std::to_string(i), ValueOf(i));
  parvelox::SilentSink sink;
  batch.Commit(sink);
  return SecondsSince(start);
}

// What the disk alone costs for as many atomic replacements of a file of `size` bytes.
double BareReplacements(const std::string& file, std::size_t size) {
  const std::string bytes(size, 'x');
  const std::string temporary = file + ".tmp";
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kKeys; ++i) {
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) < 0 || fsync(fd) != 0) return -1;
    close(fd);
    if (rename(temporary.c_str(), file.c_str()) != 0) return -1;
  }
  return SecondsSince(start);
}

int CountWrongValues(const std::string& file) {
  int wrong = 0;
  for (int i = 0; i < kKeys; ++i) {
    if (parvelox::ReadProfileString("FILES", std::to_string(i), "", file) != ValueOf(i)) ++wrong;
  }
  return wrong;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string base = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  const std::filesystem::path folder = MakeFolder(base.c_str());
  if (folder.empty()) {
    std::fprintf(stderr, "cannot make a folder in %s\n", base.c_str());
    return 1;
  }
  const std::string file = (folder / "bench.pvx").string();

  const std::vector<double> slices = WriteKeys(file);
  double writeSeconds = 0;
  for (double s : slices) writeSeconds += s;
  const auto fileSize = std::filesystem::file_size(file);

  const Clock::time_point readStart = Clock::now();
  const int wrong = CountWrongValues(file);
  const double readSeconds = SecondsSince(readStart);

  std::printf("folder: %s\n", folder.c_str());
  std::printf("%d writes: %.3f s (%.3f ms per write), file %ju bytes\n", kKeys, writeSeconds,
              writeSeconds * 1000 / kKeys, static_cast<std::uintmax_t>(fileSize));
  std::printf("ms per write in each tenth:");
  for (double s : slices) std::printf(" %.3f", s * 1000 / (kKeys / kSlices));
  std::printf("\n%d reads: %.3f s (%.3f ms per read)\n", kKeys, readSeconds,
              readSeconds * 1000 / kKeys);
  if (wrong != 0) std::printf("WRONG VALUES READ BACK: %d\n", wrong);

  const std::string batchFile = (folder / "batch.pvx").string();
  const double batchSeconds = WriteKeysInOneBatch(batchFile);
  const bool batchSame = std::filesystem::file_size(batchFile) == fileSize;
  std::printf("%d keys in one batch: %.3f s%s\n", kKeys, batchSeconds,
              batchSame ? "" : " (FILE DIFFERS)");
  std::printf("disk floor, %d bare replacements of %ju bytes: %.3f s\n", kKeys,
              static_cast<std::uintmax_t>(fileSize),
              BareReplacements((folder / "bare").string(), fileSize));

  std::filesystem::remove_all(folder);
  return wrong == 0 && batchSame ? 0 : 1;
}
