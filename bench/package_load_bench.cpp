// Loads package files of 10,000 and 100,000 rows (distinct names, one [FILES] section) and prints
// the seconds each load takes. A load that costs in proportion to the rows shows ten times the
// first figure for the second; one that rescans the file per row shows a hundred times.
//
// Usage: package_load_bench [folder] [largest rows]   (defaults: the temporary folder, 100000)

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/session.h"
#include "profile/package_file.h"

namespace {

using Clock = std::chrono::steady_clock;

std::filesystem::path MakeFolder(const char* base) {
  std::string pattern = (std::filesystem::path(base) / "parvelox-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

void WritePackageFile(const std::string& path, std::size_t rows) {
  std::ofstream out(path, std::ios::binary);
  out << "[INSTALL]\r\nTITLE=bench\r\n[FILES]\r\nPEX=bench.pex\r\nN=" << rows + 1 << "\r\n";
  for (std::size_t i = 0; i < rows; ++i) out << i + 2 << "=/data/files/data_" << i << ".dat\r\n";
}

double LoadSeconds(const std::string& path, std::size_t& loaded) {
  parvelox::Session session;
  session.state.ListedNames = parvelox::ListedFiles(parvelox::PathStyle::Posix);
  const Clock::time_point start = Clock::now();
  parvelox::SilentSink sink;
  parvelox::LoadPackageFile(session, path, sink);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  loaded = session.state.ListedNames.Count();
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = MakeFolder(argc > 1 ? argv[1] : "/tmp");
  if (folder.empty()) return 1;
  const std::size_t largest = argc > 2 ? std::stoul(argv[2]) : 100000;
  for (std::size_t rows = 10000; rows <= largest; rows *= 10) {
    const std::string path = (folder / ("rows" + std::to_string(rows) + ".pvx")).string();
    WritePackageFile(path, rows);
    std::size_t loaded = 0;
    const double seconds = LoadSeconds(path, loaded);
    std::printf("%zu rows: %.3f s (%zu loaded)\n", rows, seconds, loaded);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
