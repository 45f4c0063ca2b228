// The archiver's command-line reader: random command lines and output buffers of random size,
// run in a scratch folder that holds a small package folder and an old archive.
//
// Checked:
//   - nothing crashes, hangs or writes past the output buffer, which always ends in a NUL;
//   - the result is one of the archiver's numbers;
//   - a refusal leaves every file as it was and no temporary file behind;
//   - a success adds or replaces exactly one file, an archive that lhasa tests as whole.
//
// Command lines that name a path outside the scratch folder (absolute paths, "..") are passed
// over, so that the fuzzer never archives or overwrites anything of the machine's.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "lha/unlha.h"

namespace {

namespace fs = std::filesystem;
using parvelox::fuzz::Escaped;
using parvelox::fuzz::FileTree;

const fs::path& WorkFolder() {
  static const fs::path folder = parvelox::fuzz::ScratchRoot() / "work";
  return folder;
}

// The folder the command lines work on, made anew before each input.
FileTree MakeFixture() {
  parvelox::fuzz::EmptyFolder(WorkFolder());
  fs::create_directories(WorkFolder() / "pkg" / "sub");
  fs::create_directories(WorkFolder() / "a b");
  parvelox::fuzz::WriteFile(WorkFolder() / "pkg" / "game.qvi", "[INSTALL]\r\nTITLE=Game\r\n");
  parvelox::fuzz::WriteFile(WorkFolder() / "pkg" / "sub" / "stage.dat", std::string(3000, 'z'));
  parvelox::fuzz::WriteFile(WorkFolder() / "pkg" / "説明.txt", "readme");
  parvelox::fuzz::WriteFile(WorkFolder() / "a b" / "x.pex", "pex");
  parvelox::fuzz::WriteFile(WorkFolder() / "old.lzh", "an old archive");
  return parvelox::fuzz::ReadTree(WorkFolder());
}

// True when some argument, once the archiver has taken the quotes out, could start at the root or
// climb out of the scratch folder.
bool MayLeaveScratchFolder(std::string_view commandLine) {
  if (commandLine.find("..") != std::string_view::npos) return true;
  if (commandLine.find('~') != std::string_view::npos) return true;
  bool atArgumentStart = true;
  for (char c : commandLine) {
    if (c == '"') continue;
    if (c == '/' && atArgumentStart) return true;
    atArgumentStart = c == ' ' || c == '\t';
  }
  return false;
}

bool EndsInNul(const char* output, std::uint32_t size) {
  return size == 0 || std::memchr(output, '\0', size) != nullptr;
}

bool HasTemporaryFile(const FileTree& tree) {
  for (const auto& [path, bytes] : tree) {
    const std::string name = fs::path(path).filename().string();
    if (name.size() > 4 && name.front() == '.' && name.ends_with(".tmp")) return true;
  }
  return false;
}

// The one path whose bytes differ between two trees; "" when there are none or several.
std::string TheOneChange(const FileTree& before, const FileTree& after) {
  std::string changed;
  int count = 0;
  for (const auto& [path, bytes] : after) {
    const auto old = before.find(path);
    if (old == before.end() || old->second != bytes) {
      changed = path;
      ++count;
    }
  }
  for (const auto& [path, bytes] : before)
    if (after.find(path) == after.end()) count += 2;
  return count == 1 ? changed : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fs::create_directories(WorkFolder());
  if (chdir(WorkFolder().c_str()) != 0) parvelox::fuzz::Fail("cannot enter the work folder");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto outputSize = static_cast<std::uint32_t>((data[0] | (data[1] << 8)) % 1100);
  const std::string commandLine(reinterpret_cast<const char*>(data + 2), size - 2);
  if (MayLeaveScratchFolder(commandLine.c_str())) return 0;

  const FileTree before = MakeFixture();
  // Exactly the size announced, so that the address sanitizer sees a write past its end.
  std::unique_ptr<char[]> output(new char[outputSize == 0 ? 1 : outputSize]);
  const int result = parvelox::lha::Unlha(commandLine.c_str(),
                                          outputSize == 0 ? nullptr : output.get(), outputSize);
  FUZZ_CHECK(result >= parvelox::lha::kUnlhaOk && result <= parvelox::lha::kUnlhaNotReadBack,
             "an unknown result " + std::to_string(result));
  FUZZ_CHECK(EndsInNul(output.get(), outputSize), "the output does not end in a NUL");

  const FileTree after = parvelox::fuzz::ReadTree(WorkFolder());
  FUZZ_CHECK(!HasTemporaryFile(after),
             "a temporary file was left behind by: " + Escaped(commandLine));
  if (result != parvelox::lha::kUnlhaOk) {
    FUZZ_CHECK(after == before, "a refused command changed files: " + Escaped(commandLine));
    return 0;
  }
  const std::string archive = TheOneChange(before, after);
  FUZZ_CHECK(!archive.empty(),
             "a successful command did not write exactly one file: " + Escaped(commandLine));
  const parvelox::fuzz::ProcessResult test =
      parvelox::fuzz::RunProgram({"lhasa", "t", (WorkFolder() / archive).string()});
  FUZZ_CHECK(test.exitCode == 0, "lhasa finds the archive damaged: " + Escaped(commandLine));
  return 0;
}
