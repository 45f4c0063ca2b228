#include "ui/startup.h"

#include <filesystem>
#include <system_error>

#include "app/package_paths.h"
#include "build_info.h"
#include "platform/file_kinds.h"
#include "platform/native_path.h"
#include "platform/path_rule.h"
#include "profile/package_file.h"
#include "profile/project_link.h"
#include "profile/settings_file.h"
#include "profile/tool_registry.h"
#include "ui/main_window_commands.h"
#include "ui/package_presence.h"
#include "ui/start_dialog_logic.h"
#include "util/notice_filters.h"
#include "util/path_text.h"

namespace parvelox {
namespace {

constexpr std::string_view kPackageKind = "pvx";
constexpr std::string_view kProjectKind = "php";

// The launch file's kind: its extension in lower case ("" when it has none).
std::string LaunchKindOf(const AppState& state) {
  return LowerAscii(ExtensionOf(state.LaunchPath));
}

// LaunchPath keeps the tail as the platform passed it; a tail in double quotes names the file
// inside them. A shell passes a path as it was typed, often relative to the current folder: taken
// as it stands, "game.pvx" would have no folder part and its package folder would become "/pkg".
std::string LaunchFileOf(const AppState& state) {
  const std::string path = Unquote(state.LaunchPath);
  if (path.empty() || platform::PathFromUtf8(path).is_absolute()) return path;
  return platform::FullPathOf(path);
}

void CaptureCommandTail(AppState& state, const std::string& commandTail) {
  state.LaunchPath = commandTail;
}

void CreateEmptyRegistry(AppState& state) { ClearListedFiles(state); }

// The per-user settings folder may not exist yet on a first run; without it every write of the
// settings would fail. A folder that cannot be made shows up later as the writes' own warnings.
void FixSettingsPath(AppState& state) {
  state.SettingsPath = DefaultSettingsPath();
  std::error_code ignored;
  std::filesystem::create_directories(platform::PathFromUtf8(DirOf(state.SettingsPath)), ignored);
}

void RegisterThisTool(AppState& state, NoticeSink& notices) {
  InitToolRegistry(state);
  RegisterTool(state, kProductName, notices);
}

void LoadWindows(StartDialogView& dialog, MainWindowView& mainWindow) {
  dialog.Load();
  mainWindow.Load();
}

void FillCreatorFields(Session& session, MainWindowView& mainWindow) {
  LoadCreatorInfo(session);
  mainWindow.ShowPackageInfo();
}

void ImportProjectInto(Session& session, StartDialogView& dialog, MainWindowView& mainWindow) {
  ApplyProject(ImportProject(LaunchFileOf(session.state)), session, dialog);
  mainWindow.ShowPackageInfo();
}

void LoadPackageFromLaunchFile(Session& session, StartDialogView& dialog,
                               MainWindowView& mainWindow) {
  dialog.Unload();
  const std::string packageFile = LaunchFileOf(session.state);
  const PackageLoadReport load = LoadPackageFile(session, packageFile, Ui());
  // Told once, before any save can write the values back as they were read. Read as Shift_JIS,
  // a UTF-8 file's values are all mistaken, not just those that could not be decoded: only that
  // is told, with what to do.
  if (load.utf8WithoutMark) {
    Ui().Warn(Utf8WithoutMarkText(packageFile,
                                  "Shift_JIS として読み込んだので、値が正しく読めていません"));
  } else if (!load.lost.empty()) {
    Ui().Warn(LostValuesWarning(packageFile, load));
  }
  // Set before the window takes what it shows as saved: the file's bytes are taken with it.
  session.state.PackagePath = packageFile;
  mainWindow.ShowPackageInfo();
}

// A relative .pex of the project is taken from the project's folder; it keeps working from the
// package file only while that lies in the same folder.
void KeepProjectPexFound(Session& session) {
  const std::string projectFolder = DirOf(LaunchFileOf(session.state));
  const std::string pex = session.info.Pex;
  if (PathFromPackageFolder(pex, projectFolder + NativeSeparator()) ==
      PathFromPackageFolder(pex, session.state.PackagePath)) {
    return;
  }
  session.info.Pex = PathFromPackageFolder(pex, projectFolder + NativeSeparator());
}

// The author chose to open the package file that stands where the project's package would go:
// its description is loaded, and the project's title and .pex, when it names them, stay on top.
void LoadExistingProjectPackage(Session& session, MainWindowView& mainWindow) {
  const std::string title = session.info.Title;
  const std::string pex = session.info.Pex;
  LoadPackageFile(session, session.state.PackagePath, Ui());
  if (!title.empty()) session.info.Title = title;
  if (!pex.empty()) session.info.Pex = pex;
  mainWindow.ShowPackageInfo();
}

// Shows the dialog for the project just imported and, on OK, links the project to the package
// file. False when the dialog was cancelled: the project file stays untouched.
bool ConfirmProjectPackage(Session& session, StartDialogView& dialog, MainWindowView& mainWindow) {
  dialog.HideExistingOption();
  if (dialog.ShowModal() == DialogOutcome::kCancel) return false;
  KeepProjectPexFound(session);
  if (platform::IsPlainFile(platform::PathFromUtf8(session.state.PackagePath))) {
    LoadExistingProjectPackage(session, mainWindow);
  } else {
    mainWindow.ShowPackageInfo();
  }
  LinkProject(session.state, Ui());
  return true;
}

// A project named on the command line: only a new package beside it can be made, so the
// location frame stays hidden with the proposed folder and name in it.
bool StartFromCommandLineProject(Session& session, StartDialogView& dialog,
                                 MainWindowView& mainWindow) {
  ImportProjectInto(session, dialog, mainWindow);
  dialog.HideLocationFrame();
  return ConfirmProjectPackage(session, dialog, mainWindow);
}

// A project picked in the dialog: the dialog comes back anew with the project's folder and name
// prefilled and editable.
bool StartFromPickedProject(Session& session, StartDialogView& dialog, MainWindowView& mainWindow) {
  ImportProjectInto(session, dialog, mainWindow);
  dialog.HideExistingFrame();
  return ConfirmProjectPackage(session, dialog, mainWindow);
}

bool StartFromDialog(Session& session, StartDialogView& dialog, MainWindowView& mainWindow) {
  if (dialog.ShowModal() == DialogOutcome::kCancel) return false;
  const std::string kind = LaunchKindOf(session.state);
  if (kind == kProjectKind) return StartFromPickedProject(session, dialog, mainWindow);
  if (kind == kPackageKind) {
    LoadPackageFromLaunchFile(session, dialog, mainWindow);
  } else {
    // The dialog has set PackagePath for a new package: the window starts from what it shows.
    mainWindow.ShowPackageInfo();
  }
  return true;
}

// A package file named on the command line need not exist yet: in a folder that exists it starts
// a new package there, which the author is told.
bool AcceptAsNewPackage(const std::string& file, const std::string& kind) {
  if (kind != kPackageKind || !platform::IsFolder(platform::PathFromUtf8(DirOf(file)))) {
    return false;
  }
  Ui().Inform(TwoLines(file, "はまだないので、新しいパッケージとして始めます"));
  return true;
}

// A file named on the command line that is missing (a new package aside), of another kind, or no
// package file is told, and the run goes on as if none had been named: nothing is loaded from it
// and nothing is written to it.
void RefuseUnusableLaunchFile(AppState& state) {
  const std::string file = LaunchFileOf(state);
  if (file.empty()) return;
  const std::string kind = LaunchKindOf(state);
  if (!platform::IsAnythingAt(platform::PathFromUtf8(file))) {
    if (AcceptAsNewPackage(file, kind)) return;
    Ui().Warn(TwoLines(file, "指定されたファイルが見つかりません"));
  } else if ((kind != kPackageKind && kind != kProjectKind) ||
             !platform::IsPlainFile(platform::PathFromUtf8(file))) {
    Ui().Warn(
        TwoLines(file, "パッケージファイル(.pvx)かプロジェクトファイル(.php)を指定して下さい"));
  } else if (kind != kPackageKind || MayOpenAsPackage(file, Ui())) {
    return;
  }
  state.LaunchPath.clear();
}

// Settles the package file of the run. False when the start dialog was cancelled.
bool SettlePackageFile(Session& session, StartDialogView& dialog, MainWindowView& mainWindow) {
  RefuseUnusableLaunchFile(session.state);
  const std::string kind = LaunchKindOf(session.state);
  if (kind == kProjectKind) return StartFromCommandLineProject(session, dialog, mainWindow);
  if (kind == kPackageKind) {
    LoadPackageFromLaunchFile(session, dialog, mainWindow);
    return true;
  }
  return StartFromDialog(session, dialog, mainWindow);
}

}  // namespace

void ApplyProject(const ProjectInfo& project, Session& session, StartDialogView& dialog) {
  session.info.Title = project.title;
  session.info.Pex = project.pex;
  dialog.SetFolderAndName(project.folder, project.packageName);
}

DialogOutcome EndStartDialogRun(DialogOutcome outcome, StartDialogView& dialog,
                                MainWindowView& mainWindow) {
  if (outcome == DialogOutcome::kCancel && mainWindow.IsLoaded()) mainWindow.Unload();
  dialog.Unload();
  return outcome;
}

std::string CommandTailOf(const std::vector<std::string>& arguments) {
  std::string tail;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += arguments[i];
  }
  return tail;
}

StartupResult Main(const std::string& commandTail, Session& session, StartDialogView& dialog,
                   MainWindowView& mainWindow) {
  AppState& state = session.state;
  CaptureCommandTail(state, commandTail);
  CreateEmptyRegistry(state);
  FixSettingsPath(state);
  OnceEachSink startNotices(Ui());
  RegisterThisTool(state, startNotices);
  LoadWindows(dialog, mainWindow);
  FillCreatorFields(session, mainWindow);
  // Cancel in the start dialog has unloaded both windows; the run ends without a derived path.
  if (!SettlePackageFile(session, dialog, mainWindow)) return StartupResult::kEnded;
  DerivePackagePaths(state);
  // Applying the placement is what first shows the main window.
  RestoreWindowPlacementOf(mainWindow.Handle(), state.SettingsPath);
  // Told over the window it concerns.
  JoinPackagePresence(state.PackagePath, Ui());
  return StartupResult::kRunning;
}

}  // namespace parvelox
