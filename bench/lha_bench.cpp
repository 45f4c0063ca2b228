// Packs every file of a folder with the archiver, which also reads the archive back before it
// renames it, and reports sizes and the time taken:
//   lha_bench ARCHIVE FOLDER
// prints one line: files=N in=BYTES out=BYTES ratio=OUT/IN seconds=S peak_rss_kib=K
// (peak_rss_kib: the largest resident set of the whole process, as getrusage reports it)
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "lha/unlha.h"

namespace {

namespace fs = std::filesystem;

// The archive command's quoting: a path with a blank goes in double quotes.
std::string Argument(const std::string& path) {
  return path.find(' ') == std::string::npos ? path : "\"" + path + "\"";
}

struct FolderSize {
  std::uintmax_t files = 0;
  std::uintmax_t bytes = 0;
};

FolderSize MeasureFolder(const fs::path& folder) {
  FolderSize size;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    ++size.files;
    size.bytes += entry.file_size();
  }
  return size;
}

long PeakResidentKib() {
  struct rusage usage {};
  if (::getrusage(RUSAGE_SELF, &usage) != 0) return -1;
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: lha_bench ARCHIVE FOLDER\n");
    return 2;
  }
  const std::string archive = argv[1];
  std::string folder = argv[2];
  if (!fs::is_directory(folder)) {
    std::fprintf(stderr, "lha_bench: %s is not a folder\n", folder.c_str());
    return 2;
  }
  if (folder.back() != '/') folder += '/';
  std::error_code ignored;
  fs::remove(archive, ignored);  // every run writes a fresh archive
  const std::string commandLine =
      "a " + Argument(archive) + " -x1r2a2 " + Argument(folder) + " *.*";
  char summary[512] = {};

  const auto start = std::chrono::steady_clock::now();
  const int result = parvelox::lha::Unlha(commandLine.c_str(), summary, sizeof summary);
  const auto stop = std::chrono::steady_clock::now();
  if (result != parvelox::lha::kUnlhaOk) {
    std::fprintf(stderr, "lha_bench: archiver failed (%d): %s\n", result, summary);
    return 1;
  }

  const FolderSize in = MeasureFolder(folder);
  const std::uintmax_t out = fs::file_size(archive);
  const double seconds = std::chrono::duration<double>(stop - start).count();
  std::printf("files=%ju in=%ju out=%ju ratio=%.4f seconds=%.3f peak_rss_kib=%ld\n", in.files,
              in.bytes, out,
              in.bytes == 0 ? 0.0 : static_cast<double>(out) / static_cast<double>(in.bytes),
              seconds, PeakResidentKib());
  return 0;
}
