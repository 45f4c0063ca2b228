/*
 * Builds a small package on disk and supplies the scripted steps and result names for running one
 * session over it. The folder passed in must be the same throughout, since the package file, its
 * inputs and the archive path are all joined to it. The files have to be written before the steps
 * run, because the steps type their bare names.
 */
#include "support/window_identity.h"

#include <filesystem>

#include "platform/native_path.h"
#include "support/temp_dir.h"
#include "ui/control_names.h"
#include "util/path_text.h"

namespace parvelox::testing {
namespace {

using Kind = WindowAction::Kind;

// Joins in UTF-8 strings, so WriteBytes resolves to the overload that converts from UTF-8.
std::string In(const std::string& folder, const std::string& name) {
  return AddBackslash(folder) + name;
}

}  // namespace

void WriteIdentityPackage(const std::string& folder) {
  std::filesystem::create_directories(platform::PathFromUtf8(folder));
  // The explicit length keeps the NUL and what follows; converting the bare literal would stop
  // after "PEX".
  WriteBytes(In(folder, "game.pex"), std::string("PEX\0program", 11));
  WriteBytes(In(folder, "readme.txt"), "\x82\xcd\x82\xb6\x82\xdf\x82\xc9\r\n");  // はじめに
  WriteBytes(In(folder, "icon.pgx"), "icon");
  WriteBytes(In(folder, "stage1.dat"), std::string("stage\0one\x1a\r\n", 13));
  WriteBytes(In(folder, "stage2.dat"), "two");
  WriteBytes(In(folder, "music.pmd"), std::string(4000, 'm'));
  WriteBytes(IdentityPackageFile(folder),
             "[INSTALL]\r\nTITLE=old\r\n[FILES]\r\nN=4\r\n2=stage1.dat\r\n3=stage2.dat\r\n"
             "4=music.pmd\r\n");
}

std::string IdentityPackageFile(const std::string& folder) { return In(folder, "game.pvx"); }

std::string IdentityArchive(const std::string& folder) { return In(folder, "game.lzh"); }

// Order matters: the row is selected before the delete button acts on it, and saving follows every
// edit.
std::vector<WindowAction> IdentityActions() {
  return {
      {Kind::kType, names::kTitleField, "星の狩人"},
      {Kind::kType, names::kVersionField, "1.00"},
      {Kind::kType, names::kBiosField, "1.20"},
      {Kind::kType, names::kIconField, "icon.pgx"},
      {Kind::kType, names::kPexField, "game.pex"},
      {Kind::kType, names::kReadmeField, "readme.txt"},
      {Kind::kTypeDescription, names::kMessageField, "宇宙を駆ける\n\nシューティング"},
      {Kind::kType, names::kCreatorNameField, "作者"},
      {Kind::kType, names::kCreatorUrlField, "https://example.org/"},
      {Kind::kSelectRow, names::kOtherFilesList, "", 2, 1},
      {Kind::kClick, names::kDeleteRowButton, "", 2},
      {Kind::kClick, names::kSaveButton, "", 4},
      {Kind::kClick, names::kCreateInfoButton, "", 4},
      {Kind::kClick, names::kCreateArchiveButton, "", 4},
  };
}

// game.pvx exists before the session too, so its presence alone doesn't show that saving ran.
std::vector<std::string> IdentityOutputs() { return {"game.pvx", "pkg/game.qvi", "game.lzh"}; }

}  // namespace parvelox::testing
