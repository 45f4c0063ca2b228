#include "profile/info_file.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/native_path.h"
#include "platform/system_paths.h"
#include "profile/package_file.h"
#include "profile/profile_access.h"
#include "util/path_text.h"

namespace parvelox {

using platform::FindOnSearchPath;

namespace {

namespace fs = std::filesystem;

// Only one level is made: the package file's own folder must exist already. Something other than
// a folder standing at that path counts as a folder that cannot be made.
bool EnsurePackageFolder(const std::string& packageDir) {
  std::error_code error;
  if (FindOnSearchPath(packageDir).empty()) {
    if (!fs::create_directory(platform::PathFromUtf8(packageDir), error) || error) return false;
  }
  return fs::is_directory(platform::PathFromUtf8(packageDir), error);
}

// The new file replaces the old one by rename, so the folder holds the whole old or the whole new
// information file at every moment. A folder in its place cannot be replaced by a file and is
// left alone. A file that no one may write is read-only, as Windows honours its read-only flag and
// will not delete it: it may be one the author finished by hand, and is kept. Anything else that
// is no plain file (a link, also one that leads nowhere or to a folder, a FIFO) is removed itself,
// never followed: nothing is written through a link in the package folder.
bool ClearWayForInfoFile(const std::string& infoPath) {
  std::error_code error;
  const fs::path path = platform::PathFromUtf8(infoPath);
  const fs::file_status status = fs::symlink_status(path, error);
  if (!fs::exists(status)) return true;
  if (fs::is_directory(status)) return false;
  constexpr fs::perms kAnyWrite =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  if (fs::is_regular_file(status)) return (status.permissions() & kAnyWrite) != fs::perms::none;
  fs::remove(path, error);
  return !error;
}

// The collection matches names without regard to letter case, so only A-Z are folded. The name is
// what follows the last "\" or "/", on every system, as for the list's rows.
std::string BareLowerName(const std::string& path) {
  return LowerAscii(FileNameOf(path, kPackagePathStyle));
}

void WriteInstallSection(const PackageInfo& info, ProfileBatch& infoFile) {
  infoFile.WriteString("INSTALL", "TITLE", info.Title);
  infoFile.WriteString("INSTALL", "VERSION", info.Version);
  infoFile.WriteString("INSTALL", "BIOS", info.Bios);
  infoFile.WriteString("INSTALL", "MESSAGE", ReplaceAll(info.Message, kLineBreak, "$n"));
  infoFile.WriteString("INSTALL", "README", BareLowerName(info.Readme));
  infoFile.WriteString("INSTALL", "ICON", BareLowerName(info.Icon));
}

// File 1 is the .pex under PEX; the listed files follow as 2 to N in list order.
void WriteFilesSection(const PackageInfo& info, const std::vector<std::string>& rows,
                       ProfileBatch& infoFile) {
  const std::size_t count = rows.size() + 1;
  infoFile.WriteString("FILES", "N", std::to_string(count));
  infoFile.WriteString("FILES", "PEX", BareLowerName(info.Pex));
  for (std::size_t k = 2; k <= count; ++k) {
    infoFile.WriteString("FILES", std::to_string(k), BareLowerName(rows[k - 2]));
  }
}

void WriteCreatorSection(const PackageInfo& info, ProfileBatch& infoFile) {
  infoFile.WriteString("CREATOR", "NAME", info.CreatorName);
  infoFile.WriteString("CREATOR", "URL", info.CreatorUrl);
  infoFile.WriteString("CREATOR", "EMAIL", info.CreatorEmail);
}

}  // namespace

std::vector<RequiredField> MissingRequiredFields(const PackageInfo& info) {
  std::vector<RequiredField> missing;
  if (info.Title.empty()) missing.push_back(RequiredField::kTitle);
  if (info.Version.empty()) missing.push_back(RequiredField::kVersion);
  if (info.Pex.empty()) missing.push_back(RequiredField::kPex);
  if (info.CreatorName.empty()) missing.push_back(RequiredField::kCreatorName);
  return missing;
}

std::string RequiredFieldCaption(RequiredField field) {
  switch (field) {
    case RequiredField::kTitle:
      return "アプリケーション名(*)";
    case RequiredField::kVersion:
      return "バージョン番号(*)";
    case RequiredField::kPex:
      return "転送するpexファイル(*)";
    case RequiredField::kCreatorName:
      return "製作者(*)";
  }
  return {};
}

std::string MissingFieldsText(const std::vector<RequiredField>& missing) {
  std::string text = "必須項目で入力されていない場所があります";
  for (RequiredField field : missing) {
    text += kLineBreak;
    text += RequiredFieldCaption(field);
  }
  return text;
}

InfoFileResult Create_QVI(const Session& session, NoticeSink& sink) {
  const AppState& state = session.state;
  const PackageInfo& info = session.info;

  if (const std::vector<RequiredField> missing = MissingRequiredFields(info); !missing.empty()) {
    sink.Warn(MissingFieldsText(missing));
    return InfoFileResult::kRefused;
  }
  if (!EnsurePackageFolder(state.PackageDir)) {
    sink.Warn(TwoLines(state.PackageDir, "を作成できませんでした"));
    return InfoFileResult::kRefused;
  }
  if (!ClearWayForInfoFile(state.InfoPath)) {
    sink.Warn(TwoLines(state.InfoPath, "を削除できませんでした"));
    return InfoFileResult::kRefused;
  }

  const bool packageSaved = Put_pvx(session, sink);

  // The writes build the new file from nothing, in write order, whatever the old one held. They go
  // to disk as one replacement: the archiver and other tools never see a half-written information
  // file, and a package of a thousand files costs one file replacement instead of a thousand.
  ProfileBatch infoFile(state.InfoPath);
  WriteInstallSection(info, infoFile);
  WriteFilesSection(info, state.ListedNames.Rows(), infoFile);
  WriteCreatorSection(info, infoFile);
  const bool infoWritten = infoFile.CommitAsNewFile(sink);
  return packageSaved && infoWritten ? InfoFileResult::kWritten : InfoFileResult::kWriteFailed;
}

}  // namespace parvelox
