// Package handling at scale, one process, one thread.
//
// Load and save: writes a package file of `rows` rows (distinct names, one [FILES] section),
// loads it as the start-up does, saves it back over itself as the window's save does, and prints
// the seconds of each, the peak resident memory of the whole process (getrusage) against the
// file's size, and whether the save gave back the very bytes it loaded.
//
// Dry run: fills a folder with `files` source files, a package file listing them and a pkg/ that
// holds every one of them already (as after an earlier run), then times parvelox-pack --dry-run
// on it, its printout going to /dev/null.
//
// Usage: package_load_bench [rows [folder]]              (defaults: 1000000, the temporary folder)
//        package_load_bench --dry-run [files [folder]]   (defaults: 100000, the temporary folder)
// Pin it to one CPU with taskset -c N for a one-core figure.

#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/session.h"
#include "cli/pack_tool.h"
#include "profile/package_file.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The process's CPU time (user and system): on a machine that other work keeps busy, the time
// the run itself costs, whatever it had to wait for a CPU.
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double PeakResidentMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // Linux counts in KiB
}

fs::path MakeFolder(const char* base) {
  std::string pattern = (fs::path(base) / "parvelox-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// Compared in pieces, so that holding a copy adds nothing to the peak memory measured.
bool SameBytes(const fs::path& a, const fs::path& b) {
  std::ifstream first(a, std::ios::binary);
  std::ifstream second(b, std::ios::binary);
  std::vector<char> one(1 << 16);
  std::vector<char> two(1 << 16);
  for (;;) {
    first.read(one.data(), static_cast<std::streamsize>(one.size()));
    second.read(two.data(), static_cast<std::streamsize>(two.size()));
    if (first.gcount() != second.gcount()) return false;
    if (first.gcount() == 0) return true;
    if (std::memcmp(one.data(), two.data(), static_cast<std::size_t>(first.gcount())) != 0)
      return false;
  }
}

// Streamed row by row, so that making the file adds nothing to the peak memory measured.
void WritePackageFile(const fs::path& path, std::size_t rows, const std::string& pex,
                      const std::string& rowFolder) {
  std::ofstream out(path, std::ios::binary);
  out << "[INSTALL]\r\nTITLE=bench\r\nVERSION=1.0\r\n[FILES]\r\nPEX=" << pex << "\r\nN=" << rows + 1
      << "\r\n";
  for (std::size_t i = 0; i < rows; ++i)
    out << i + 2 << "=" << rowFolder << "/data_" << i << ".dat\r\n";
}

int LoadAndSave(std::size_t rows, const fs::path& folder) {
  const fs::path path = folder / "bench.pvx";
  const fs::path original = folder / "original.pvx";
  WritePackageFile(path, rows, "bench.pex", "/data/files");
  fs::copy_file(path, original);
  const double fileMiB = static_cast<double>(fs::file_size(path)) / (1024.0 * 1024.0);
  const double baseMiB = PeakResidentMiB();

  parvelox::Session session;
  session.state.ListedNames = parvelox::ListedFiles(parvelox::PathStyle::kPosix);
  session.state.PackagePath = path.string();
  Clock::time_point start = Clock::now();
  double cpuStart = CpuSeconds();
  parvelox::SilentSink sink;
  parvelox::LoadPackageFile(session, path.string(), sink);
  const double load = SecondsSince(start);
  const double loadCpu = CpuSeconds() - cpuStart;
  const double afterLoadMiB = PeakResidentMiB();
  start = Clock::now();
  cpuStart = CpuSeconds();
  parvelox::Put_pvx(session, sink);
  const double save = SecondsSince(start);
  const double saveCpu = CpuSeconds() - cpuStart;
  const double peakMiB = PeakResidentMiB();
  const bool same = SameBytes(path, original);
  // The save above finds that the file holds every value already and writes nothing; with the
  // last row changed it compares every row and then writes the file.
  if (rows > 0) {
    session.state.ListedNames.RemoveRow(rows - 1);
    session.state.ListedNames.Register("/data/files/changed.dat");
  }
  start = Clock::now();
  cpuStart = CpuSeconds();
  parvelox::Put_pvx(session, sink);
  const double changedSave = SecondsSince(start);
  const double changedSaveCpu = CpuSeconds() - cpuStart;

  std::printf("%zu rows, %.1f MiB file (%zu loaded)\n", rows, fileMiB,
              session.state.ListedNames.Count());
  std::printf("  load %.3f s, save %.3f s, together %.3f s\n", load, save, load + save);
  std::printf("  CPU time: load %.3f s, save %.3f s, together %.3f s\n", loadCpu, saveCpu,
              loadCpu + saveCpu);
  std::printf("  save with the last row changed %.3f s (CPU time %.3f s)\n", changedSave,
              changedSaveCpu);
  std::printf("  peak RSS %.1f MiB (%.1f x the file; %.1f MiB before the load, %.1f after it)\n",
              peakMiB, peakMiB / fileMiB, baseMiB, afterLoadMiB);
  std::printf("  save of the same description %s\n",
              same ? "gave back the same bytes" : "CHANGED the file");
  return same ? 0 : 1;
}

void WriteEmptyFile(const fs::path& path) { std::ofstream(path, std::ios::binary); }

int DryRun(std::size_t files, const fs::path& folder) {
  const fs::path sources = folder / "files";
  const fs::path gathered = folder / "pkg";
  fs::create_directories(sources);
  fs::create_directories(gathered);
  for (std::size_t i = 0; i < files; ++i) {
    const std::string name = "data_" + std::to_string(i) + ".dat";
    WriteEmptyFile(sources / name);
    WriteEmptyFile(gathered / name);
  }
  WriteEmptyFile(folder / "bench.pex");
  WriteEmptyFile(gathered / "bench.pex");
  const fs::path package = folder / "bench.pvx";
  WritePackageFile(package, files, (folder / "bench.pex").string(), sources.string());

  const std::string packageArgument = package.string();
  const char* argv[] = {"parvelox-pack", "--dry-run",     "--no-archive",
                        "--name",        "bench creator", packageArgument.c_str()};
  std::ofstream out("/dev/null");
  std::ostringstream errors;
  const Clock::time_point start = Clock::now();
  const double cpuStart = CpuSeconds();
  const int status =
      parvelox::cli::RunPackTool(static_cast<int>(std::size(argv)), argv, out, errors);
  const double seconds = SecondsSince(start);
  const double cpu = CpuSeconds() - cpuStart;
  std::printf(
      "dry run, %zu listed files already in pkg/: %.3f s (CPU time %.3f s), exit status %d, peak "
      "RSS %.1f MiB\n",
      files, seconds, cpu, status, PeakResidentMiB());
  if (!errors.str().empty()) std::printf("%s", errors.str().c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  int next = 1;
  const bool dryRun = next < argc && std::strcmp(argv[next], "--dry-run") == 0;
  if (dryRun) ++next;
  const std::size_t count = next < argc ? std::stoul(argv[next++]) : (dryRun ? 100000 : 1000000);
  const fs::path folder = MakeFolder(next < argc ? argv[next] : "/tmp");
  if (folder.empty()) return 1;
  const int status = dryRun ? DryRun(count, folder) : LoadAndSave(count, folder);
  fs::remove_all(folder);
  return status;
}
