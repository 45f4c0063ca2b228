// The hostile-package table (tests/support/hostile_packages.h) through the window: the start
// dialog's OK on the package file, the start-up's load of it, then "qviファイル作成" and
// "アプリ格納書庫作成" onto the old archive. A refusal leaves the package file, pkg/ and the old
// archive byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profile/config_home_guard.h"
#include "startup_fakes.h"
#include "support/extractors.h"
#include "support/fake_ui.h"
#include "support/hostile_packages.h"
#include "ui/main_window_commands.h"
#include "ui/package_presence.h"
#include "ui/saved_description.h"
#include "ui/start_dialog_logic.h"
#include "ui/startup.h"

namespace parvelox::testing {
namespace {

TEST(HostilePackagesInTheWindow, EachStepRefusesBeforeWritingAnythingOrTellsAtLoad) {
  for (const HostilePackage& row : HostilePackages()) {
    SCOPED_TRACE(row.what);
    const HostileScene scene(row.packageName);
    WriteHostilePackageFile(row, scene);
    const FileTree before = ReadTree(scene.Work());
    const std::string packageBefore = ReadBytes(scene.PackageFile());
    const ConfigHomeGuard configHome((scene.Root() / "window-config").string());
    FakeUi ui;
    ui.fileAnswers = {scene.Archive()};

    Session session;
    StartDialogEntries entries;
    entries.newPackage = false;
    entries.existingFile = scene.PackageFile();
    if (row.windowRefusesToOpen) {
      EXPECT_FALSE(AcceptStartDialog(session.state, entries));
      EXPECT_EQ(ui.Texts(), row.windowMessages(scene));
      EXPECT_EQ(ReadTree(scene.Work()), before);
      continue;
    }
    AcceptStartDialog(session.state, entries);
    FakeMainWindow window(session);
    FakeStartDialog dialog(session.state, window);
    ASSERT_EQ(Main(scene.PackageFile(), session, dialog, window), StartupResult::kRunning);
    SavedDescription saved;
    saved.TakeAll(session);
    session.info.CreatorName = "星の工房";
    CreateInfoFileCommand(session, saved, {});
    CreateArchiveCommand(session, saved, {}, {});
    LeavePackagePresence();  // as the window's unload does

    EXPECT_EQ(ui.Texts(), row.windowMessages(scene));
    if (!row.windowWrites) {
      EXPECT_EQ(ReadTree(scene.Work()), before);
    } else if (row.stored == StoredAs::kUtf8WithMark) {
      EXPECT_EQ(ReadBytes(scene.PackageFile()), packageBefore);
    }
  }
}

// A new package is refused by the name typed in the start dialog, before a package file exists.
TEST(HostilePackagesInTheWindow, TheStartDialogRefusesANewPackageNamedSo) {
  for (const HostilePackage& row : HostilePackages()) {
    if (!row.refusedByName) continue;
    SCOPED_TRACE(row.what);
    const HostileScene scene(row.packageName);
    const FileTree before = ReadTree(scene.Work());
    FakeUi ui;
    AppState state;
    StartDialogEntries entries;
    entries.folder = scene.Work().string();
    entries.name = row.packageName;

    EXPECT_FALSE(AcceptStartDialog(state, entries));
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{row.batchError(scene)});
    EXPECT_EQ(state.PackagePath, "");
    EXPECT_EQ(ReadTree(scene.Work()), before);
  }
}

}  // namespace
}  // namespace parvelox::testing
