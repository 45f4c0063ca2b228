// The archiver on random package folders: random names (Japanese, half-width kana, blanks, dots,
// characters Shift_JIS lacks, characters that meet in one Shift_JIS code), random nesting and
// random, often compressible contents. The folder is packed by Unlha and the archive unpacked by
// lhasa, an independent extractor, which must give back every file and folder byte for byte.
// A name Shift_JIS cannot hold, or two names of one folder that become the same Shift_JIS bytes,
// must make the archiver refuse with its own error and leave no archive; so must a name Windows
// cannot hold (one that ends in a dot or a blank).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "content_recipe.h"
#include "fuzz_support.h"
#include "lha/unlha.h"
#include "util/windows_names.h"

namespace {

namespace fs = std::filesystem;
using parvelox::fuzz::Escaped;
using parvelox::fuzz::FileTree;

constexpr std::array<std::string_view, 22> kNamePieces = {
    "a",  "B",  "z9", ".", "-", " ", "_", "ソ", "表",   "漢字", "ｶﾅ",
    "～", "〜", "Ω",  "é", "😀", "①", "∥", "~",  "READ", "me",   ".txt"};

// Small enough to keep a run quick, large enough to cross the 8 KiB window several times.
constexpr std::size_t kMaxFileSize = 32 * 1024;
constexpr std::size_t kMaxFolderSize = 96 * 1024;

struct Expected {
  FileTree tree;         // relative path in CP932 -> bytes, as lhasa must leave it
  bool refused = false;  // a name Shift_JIS cannot hold, or two that become one
  bool notShiftJis = false;
  bool badForWindows = false;  // a name Windows cannot hold
};

std::string ConsumeName(FuzzedDataProvider& in) {
  std::string name;
  const auto pieces = in.ConsumeIntegralInRange<int>(1, 4);
  for (int i = 0; i < pieces; ++i)
    name += kNamePieces[in.ConsumeIntegralInRange<std::size_t>(0, kNamePieces.size() - 1)];
  return name;
}

// Builds the folder from the input and works out what the archive must hold.
class FolderBuilder {
 public:
  FolderBuilder(FuzzedDataProvider& in, fs::path root) : in_(in), root_(std::move(root)) {}

  Expected Build() {
    fs::create_directories(root_);
    Fill(root_, "", 0);
    return expected_;
  }

 private:
  void Fill(const fs::path& folder, const std::string& storedPrefix, int depth) {
    std::set<std::string> storedNames;
    const auto entries = in_.ConsumeIntegralInRange<int>(0, depth == 0 ? 8 : 4);
    for (int i = 0; i < entries && in_.remaining_bytes() > 0; ++i) {
      const std::string name = ConsumeName(in_);
      if (name == "." || name == ".." || fs::exists(fs::symlink_status(folder / name))) continue;
      std::string stored;
      const bool converted = parvelox::fuzz::IconvToCp932(name, stored);
      if (!converted || !storedNames.insert(stored).second) expected_.refused = true;
      if (!converted) expected_.notShiftJis = true;
      if (converted && parvelox::FaultOfWindowsName(stored) != parvelox::WindowsNameFault::kNone)
        expected_.badForWindows = true;
      const std::string storedPath = storedPrefix + stored;
      if (depth < 3 && in_.ConsumeIntegralInRange<int>(0, 3) == 0) {
        fs::create_directory(folder / name);
        expected_.tree[storedPath + "/"] = "";
        Fill(folder / name, storedPath + "/", depth + 1);
      } else {
        const std::size_t room = kMaxFolderSize - std::min(kMaxFolderSize, total_);
        const std::string content =
            parvelox::fuzz::ConsumeContent(in_, std::min(kMaxFileSize, room));
        total_ += content.size();
        parvelox::fuzz::WriteFile(folder / name, content);
        expected_.tree[storedPath] = content;
      }
    }
  }

  FuzzedDataProvider& in_;
  fs::path root_;
  Expected expected_;
  std::size_t total_ = 0;
};

std::string Describe(const FileTree& tree) {
  std::string text;
  for (const auto& [path, bytes] : tree)
    text += "\n  " + Escaped(path) + " (" + std::to_string(bytes.size()) + " bytes)";
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& root = parvelox::fuzz::ScratchRoot();
  parvelox::fuzz::EmptyFolder(root);
  FuzzedDataProvider in(data, size);
  const Expected expected = FolderBuilder(in, root / "pkg").Build();

  const fs::path archive = root / "game.lzh";
  const std::string commandLine =
      "a " + archive.string() + " -x1r2a2 " + (root / "pkg").string() + "/ *.*";
  char output[1024] = {};
  const int result = parvelox::lha::Unlha(commandLine.c_str(), output, sizeof output);

  // The folder is scanned in the order the system lists it, so when names of both kinds are there,
  // either refusal may come first; duplicates are found after the scan.
  if (expected.badForWindows) {
    const bool allowed = result == parvelox::lha::kUnlhaBadWindowsName ||
                         (expected.notShiftJis && result == parvelox::lha::kUnlhaNameNotShiftJis);
    FUZZ_CHECK(allowed, "a name Windows cannot hold was not refused: result " +
                            std::to_string(result) + Describe(expected.tree));
    FUZZ_CHECK(!fs::exists(archive), "a refused archive was left behind");
    return 0;
  }
  if (expected.refused) {
    FUZZ_CHECK(result == parvelox::lha::kUnlhaNameNotShiftJis,
               "names Shift_JIS cannot tell apart were not refused: result " +
                   std::to_string(result) + Describe(expected.tree));
    FUZZ_CHECK(!fs::exists(archive), "a refused archive was left behind");
    return 0;
  }
  FUZZ_CHECK(result == parvelox::lha::kUnlhaOk, "the archiver failed with " +
                                                    std::to_string(result) + ": " + output +
                                                    Describe(expected.tree));
  const fs::path into = root / "extracted";
  fs::create_directories(into);
  const parvelox::fuzz::ProcessResult extraction =
      parvelox::fuzz::RunProgram({"lhasa", "-xfq2w=" + into.string(), archive.string()});
  FUZZ_CHECK(extraction.exitCode == 0,
             "lhasa could not extract the archive" + Describe(expected.tree));
  const FileTree got = parvelox::fuzz::ReadTree(into);
  FUZZ_CHECK(got == expected.tree, "lhasa extracted something else\n expected:" +
                                       Describe(expected.tree) + "\n got:" + Describe(got));
  return 0;
}
