#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/temp_dir.h"

namespace parvelox::testing {

// Everything under a folder: path relative to it -> bytes; folders end in "/" and hold "".
using FileTree = std::map<std::string, std::string>;
FileTree ReadFileTree(const std::filesystem::path& root);

// A package as an author keeps it, in a temporary folder:
//   work/game.pvx          the package file, Shift_JIS with CR LF, naming files under work/src
//   work/src/...           the .pex, the description file, the icon and two data files
//   config/parvelox/parvelox.ini   the creator information (XDG_CONFIG_HOME = config)
//   tmp/                   the temporary folder the tool is given (TMPDIR)
class PackageFixture {
 public:
  PackageFixture();

  std::filesystem::path Work() const { return root_.path() / "work"; }
  std::filesystem::path Config() const { return root_.path() / "config"; }
  std::filesystem::path Tmp() const { return root_.path() / "tmp"; }
  std::filesystem::path Root() const { return root_.path(); }
  std::string PackageFile() const { return (Work() / "game.pvx").string(); }
  std::string PackageDir() const { return (Work() / "pkg").string(); }
  std::string InfoFile() const { return (Work() / "pkg" / "game.qvi").string(); }
  std::string Archive() const { return (Work() / "game.lzh").string(); }
  std::string Source(const std::string& relative) const {
    return (Work() / "src" / relative).string();
  }

  // Writes the package file as the window saves it, listing `otherFiles` (full paths).
  void WritePackageFile(const std::vector<std::string>& otherFiles);
  // Writes the settings file with `creatorLines` ("KEY=value" lines, "\n" apart) in [CREATOR].
  void WriteSettings(const std::string& creatorLines);

  // Runs parvelox-pack in work/ with the fixture's configuration and temporary folders.
  ProgramResult Pack(const std::vector<std::string>& arguments,
                     const ProgramOptions& extra = {}) const;

  // The information file that the window's "qviファイル作成" writes for a copy of the package
  // file, in a folder of its own, with the same settings file.
  std::string WindowInfoFile() const;

 private:
  void WriteSources();

  TempDir root_;
};

// Extracts `archive` with lhasa or 7-Zip into the empty folder `into`; the tool's result.
ProgramResult ExtractWithLhasa(const std::string& archive, const std::filesystem::path& into);
ProgramResult ExtractWith7Zip(const std::string& archive, const std::filesystem::path& into);

// The text with each line break of the terminal written as CR LF, as in a profile file.
std::string TerminalLinesOf(const std::string& crlfText);

}  // namespace parvelox::testing
