#include "cli/pack_preview.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "cli/pack_options.h"
#include "cli/pack_paths.h"
#include "profile/info_file.h"
#include "util/path_text.h"
#include "util/shift_jis.h"
#include "util/system_paths.h"

namespace parvelox::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCrLf = "\r\n";

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    if (error) return;
    std::string pattern = (base / "parvelox-pack.XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    if (path_.empty()) return;
    std::error_code error;
    fs::remove_all(path_, error);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool IsReadableFile(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(fs::status(path, error))) return false;
  return std::ifstream(path, std::ios::binary).is_open();
}

// FCopy copies the .pex without a presence test and every other file only when its text is found
// as it stands; either way the copy itself needs a readable plain file at the unquoted path.
GatheredFile Classify(const std::string& text, bool presenceTested) {
  const bool present = !presenceTested || !FindOnSearchPath(text).empty();
  return {text, present && IsReadableFile(Unquote(text))};
}

// The same description, with the package file in the scratch folder: Create_QVI and the Put_pvx
// it calls then write only there.
Session SessionInScratch(const Session& session, const std::string& scratch) {
  Session preview = session;
  preview.state.PackagePath = scratch + NativeSeparator() + FileNameOf(session.state.PackagePath);
  DerivePackagePaths(preview.state);
  return preview;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The information file as Create_QVI writes it, decoded from Shift_JIS; nothing when it refused.
bool PrintInfoFile(const Session& session, TerminalUi& ui, std::ostream& out) {
  ScratchFolder scratch;
  if (scratch.path().empty()) {
    ui.ShowError("一時フォルダを作成できませんでした");
    return false;
  }
  const Session preview = SessionInScratch(session, scratch.path());
  const int errorsBefore = ui.ErrorCount();
  if (!Create_QVI(preview)) return false;
  out << "情報ファイル " << session.state.InfoPath << " に書く内容:\n"
      << WithTerminalLineBreaks(Cp932ToUtf8(ReadWholeFile(preview.state.InfoPath)));
  return ui.ErrorCount() == errorsBefore;
}

std::vector<std::string> MissingTexts(const std::vector<GatheredFile>& files) {
  std::vector<std::string> missing;
  for (const GatheredFile& file : files) {
    if (!file.found) missing.push_back(file.text);
  }
  return missing;
}

void PrintFilesToGather(const std::vector<GatheredFile>& files, const AppState& state,
                        std::ostream& out) {
  out << "パッケージフォルダ " << state.PackageDir << " に集めるファイル:\n";
  for (const GatheredFile& file : files) {
    out << (file.found ? "  " : "  見つかりません: ") << file.text << "\n";
  }
}

// The package folder is never emptied, so files of earlier runs go into the archive as well.
std::vector<std::string> FilesLeftInFolder(const std::vector<GatheredFile>& files,
                                           const AppState& state) {
  // A set, not a list: a package folder gathered for many files is looked up once per file in it.
  std::unordered_set<std::string> known;
  known.reserve(files.size() + 1);
  known.insert(FileNameOf(state.InfoPath));
  for (const GatheredFile& file : files) known.insert(FileNameOf(file.text));
  std::vector<std::string> left;
  std::error_code error;
  for (fs::recursive_directory_iterator entry(state.PackageDir, error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code statusError;
    if (!entry->is_regular_file(statusError)) continue;
    const std::string relative = entry->path().lexically_relative(state.PackageDir).string();
    if (known.count(relative) == 0) left.push_back(relative);
  }
  std::sort(left.begin(), left.end());
  return left;
}

void PrintFilesLeft(const std::vector<std::string>& left, std::ostream& out) {
  if (left.empty()) return;
  out << "パッケージフォルダに前からあるファイル (書庫にも入ります):\n";
  for (const std::string& name : left) out << "  " << name << "\n";
}

void ReportMissing(const std::vector<std::string>& missing, TerminalUi& ui) {
  if (missing.empty()) return;
  std::string text = "以下のファイルをパッケージフォルダに集められませんでした";
  for (const std::string& path : missing) text += kCrLf + path;
  ui.ShowError(text);
}

}  // namespace

std::vector<GatheredFile> FilesToGather(const Session& session) {
  std::vector<GatheredFile> files;
  const PackageInfo& info = session.info;
  if (!info.Pex.empty()) files.push_back(Classify(info.Pex, false));
  for (const std::string* text : {&info.Readme, &info.Icon}) {
    if (!text->empty()) files.push_back(Classify(*text, true));
  }
  for (const std::string& row : session.state.ListedNames.Rows()) {
    if (!row.empty()) files.push_back(Classify(row, true));
  }
  return files;
}

int PreviewPackage(const Session& session, const std::string& archivePath, TerminalUi& ui,
                   std::ostream& out) {
  ui.SetExclamationMeaning(ExclamationMeaning::Error);
  const bool infoWritten = PrintInfoFile(session, ui, out);
  const std::vector<GatheredFile> files = FilesToGather(session);
  PrintFilesToGather(files, session.state, out);
  PrintFilesLeft(FilesLeftInFolder(files, session.state), out);
  out << "書庫: " << (archivePath.empty() ? "作成しません" : archivePath) << "\n"
      << "(--dry-run: 何も書き込んでいません)\n";
  if (!infoWritten) return kExitFailed;
  const std::vector<std::string> missing = MissingTexts(files);
  ReportMissing(missing, ui);
  return missing.empty() ? kExitMade : kExitFailed;
}

}  // namespace parvelox::cli
