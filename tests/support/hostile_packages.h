#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

// One table of hostile packages, run through the rules both the batch tool (tests/cli) and the
// window's commands (tests/ui) apply: each row says what the batch tool exits with and tells, what
// the window tells, and whether anything may be written at all.
namespace parvelox::testing {

// A package as an author keeps it, after an earlier run:
//   work/NAME.pvx           the package file (written by the row)
//   work/src/...            game.pex, ReadMe.TXT, icon.pid, data/STAGE1.DAT, and the row's files
//   work/pkg/earlier.dat    what an earlier run gathered
//   work/NAME.lzh           the archive of that run, made by the built-in archiver
//   config/                 an empty configuration folder (XDG_CONFIG_HOME)
class HostileScene {
 public:
  explicit HostileScene(const std::string& packageName);

  std::filesystem::path Root() const { return root_.path(); }
  std::filesystem::path Work() const { return root_.path() / "work"; }
  std::filesystem::path Config() const { return root_.path() / "config"; }
  std::string PackageFile() const;
  std::string PackageDir() const;
  std::string Archive() const;
  // work/src/`relative`, made with some bytes when `make` is true.
  std::string Source(const std::string& relative, bool make = true) const;

 private:
  TempDir root_;
  std::string packageName_;
};

// How a row stores its package file's text.
enum class StoredAs { kShiftJis, kUtf8, kUtf8WithMark };

struct HostilePackage {
  std::string what;
  std::string packageName;
  // The package file's lines ("\n" apart, UTF-8 in the test's source).
  std::function<std::string(const HostileScene&)> lines;
  StoredAs stored = StoredAs::kShiftJis;
  // Anything else the row changes in the scene before the run; may be empty.
  std::function<void(const HostileScene&)> arrange;
  // parvelox-pack --name 星の工房 PACKAGE (the package file's absolute path): its exit status and
  // the message on standard error after "エラー: ", its lines joined with CR LF.
  int batchStatus = 0;
  std::function<std::string(const HostileScene&)> batchError;
  // The window (the start dialog's OK on the existing package file, its load, then
  // "qviファイル作成" and "アプリ格納書庫作成" onto the old archive): every box, in order.
  std::function<std::vector<std::string>(const HostileScene&)> windowMessages;
  // Whether the window goes on to write: a row refused at load is told to the author there, and
  // the window then writes without it, as the batch tool never does.
  bool windowWrites = false;
  // The window refuses to open the package file at all (windowMessages is that refusal).
  bool windowRefusesToOpen = false;
  // The package file's name is what is refused (batchError is that refusal), also for a new one.
  bool refusedByName = false;
};

const std::vector<HostilePackage>& HostilePackages();

// What both commands tell after an archive made without pkg/earlier.dat, which is no file of the
// package (lines joined with CR LF).
std::string EarlierRunNotPackedText();

// Writes the row's package file into the scene and arranges the rest of it.
void WriteHostilePackageFile(const HostilePackage& row, const HostileScene& scene);

}  // namespace parvelox::testing
