// Saves N numbered keys into one section through one ProfileBatch, as a package with N rows is
// saved, first into a new file and then again over the file it wrote (every key then already
// exists). Prints the seconds each save takes for N = 10,000 and 100,000, or for the counts given.
//
// Usage: profile_batch_bench [count...]

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "profile/profile_access.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string ValueOf(int i) { return "files/data_" + std::to_string(i) + ".dat"; }

double SaveKeys(const std::string& file, int count) {
  const Clock::time_point start = Clock::now();
  parvelox::ProfileBatch batch(file);
  batch.DeleteSection("FILES");
  for (int i = 0; i < count; ++i) batch.WriteString("FILES", std::to_string(i), ValueOf(i));
  batch.WriteString("INFO", "COUNT", std::to_string(count));
  parvelox::SilentSink sink;
  batch.Commit(sink);
  return SecondsSince(start);
}

double RewriteKeys(const std::string& file, int count) {
  const Clock::time_point start = Clock::now();
  parvelox::ProfileBatch batch(file);
  for (int i = 0; i < count; ++i) batch.WriteString("FILES", std::to_string(i), ValueOf(i + 1));
  parvelox::SilentSink sink;
  batch.Commit(sink);
  return SecondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {10000, 100000};
  std::string pattern =
      (std::filesystem::temp_directory_path() / "parvelox-batch-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const std::filesystem::path folder = pattern;
  for (int count : counts) {
    const std::string file = (folder / ("bench" + std::to_string(count) + ".pvx")).string();
    const double save = SaveKeys(file, count);
    const double resave = SaveKeys(file, count);
    const double rewrite = RewriteKeys(file, count);
    std::printf(
        "%d keys: new file %.3f s, save over it %.3f s, rewrite every value %.3f s, %ju bytes\n",
        count, save, resave, rewrite,
        static_cast<std::uintmax_t>(std::filesystem::file_size(file)));
  }
  std::filesystem::remove_all(folder);
  return 0;
}
