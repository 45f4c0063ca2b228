// What a window does when its package file changed under it, and what closing asks about: the
// commands driven without any widget, against files on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/presence_lock.h"
#include "profile/package_file.h"
#include "support/fake_ui.h"
#include "support/temp_dir.h"
#include "ui/main_window_commands.h"
#include "ui/package_presence.h"

namespace parvelox {
namespace {

using testing::FakeUi;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

const std::string kLoaded = "[INSTALL]\r\nTITLE=Mine\r\nVERSION=1\r\n[FILES]\r\nPEX=game.pex\r\n";
const std::string kTheirs = "[INSTALL]\r\nTITLE=Theirs\r\nVERSION=1\r\n[FILES]\r\nPEX=game.pex\r\n";

// A package loaded from its file, as the window holds it, with its .pex and creator beside it.
struct LoadedPackage {
  TempDir tmp;
  Session session;
  SavedDescription saved;

  LoadedPackage() {
    session.state.PackagePath = tmp / "game.pvx";
    session.state.PackageDir = tmp / "pkg";
    session.state.InfoPath = tmp / "pkg/game.qvi";
    session.state.SettingsPath = tmp / "parvelox.ini";
    WriteBytes(session.state.PackagePath, kLoaded);
    WriteBytes(tmp / "game.pex", "pex");
    SilentSink silent;
    LoadPackageFile(session, session.state.PackagePath, silent);
    session.info.CreatorName = "Maker";
    saved.TakeAll(session);
  }
};

struct WriteCase {
  const char* name;
  std::function<void(LoadedPackage&)> run;
};

std::vector<WriteCase> CommandsThatWriteThePackage() {
  return {
      {"保存", [](LoadedPackage& p) { SaveCommand(p.session, p.saved); }},
      {"qviファイル作成",
       [](LoadedPackage& p) { CreateInfoFileCommand(p.session, p.saved, nullptr, {}); }},
      {"アプリ格納書庫作成",
       [](LoadedPackage& p) { CreateArchiveCommand(p.session, p.saved, nullptr, {}, {}); }},
      {"保存 on closing", [](LoadedPackage& p) { MayCloseWindow(p.session, p.saved); }},
  };
}

// Before answers for the commands' own dialogs: the archive's path, "保存" on closing.
void ScriptOwnDialogs(const std::string& name, LoadedPackage& p, FakeUi& ui) {
  if (std::string(name) == "アプリ格納書庫作成") ui.fileAnswers = {p.tmp / "game.lzh"};
  if (std::string(name) == "保存 on closing") ui.answers.push_back(Answer::kSave);
}

// Another window saved meanwhile: "いいえ" writes nothing, "はい" overwrites, and what this window
// wrote is then what it knows, so that its next save asks nothing.
TEST(ChangedElsewhere, EveryWriteOfThePackageAsksBeforeItReplacesAnotherSave) {
  for (const Answer answer : {Answer::kNo, Answer::kYes}) {
    for (const WriteCase& c : CommandsThatWriteThePackage()) {
      SCOPED_TRACE(std::string(c.name) + (answer == Answer::kYes ? ", はい" : ", いいえ"));
      FakeUi ui;
      LoadedPackage p;
      p.session.info.Title = "Mine, edited";
      WriteBytes(p.session.state.PackagePath, kTheirs);
      ScriptOwnDialogs(c.name, p, ui);
      ui.answers.push_back(answer);

      c.run(p);

      const std::string question = p.session.state.PackagePath +
                                   "\r\nは他のプログラムで変更されています\r\n上書きしますか？";
      const auto asked = std::find_if(ui.messages.begin(), ui.messages.end(),
                                      [&](const FakeUi::Message& m) { return m.text == question; });
      ASSERT_NE(asked, ui.messages.end());
      EXPECT_EQ(asked->buttons, MessageButtons::kYesNo);
      EXPECT_EQ(asked->defaultButton, DefaultButton::kSecond);
      if (answer == Answer::kNo) {
        EXPECT_EQ(asked + 1, ui.messages.end()) << "the command went on";
        EXPECT_EQ(ReadBytes(p.session.state.PackagePath), kTheirs);
        EXPECT_FALSE(std::filesystem::exists(p.tmp / "pkg"));
        EXPECT_FALSE(std::filesystem::exists(p.tmp / "game.lzh"));
        continue;
      }
      Session reloaded;
      SilentSink silent;
      LoadPackageFile(reloaded, p.session.state.PackagePath, silent);
      EXPECT_EQ(reloaded.info.Title, "Mine, edited");
      ui.messages.clear();
      SaveCommand(p.session, p.saved);
      EXPECT_EQ(ui.Texts(), std::vector<std::string>{"保存しました"});
    }
  }
}

// Only the bytes count: a file rewritten with the same bytes (a touch, a copy back) asks nothing,
// and a file deleted meanwhile is a change.
TEST(ChangedElsewhere, TheBytesAreComparedNotTheTime) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> change;
    bool asks;
  };
  const Case cases[] = {
      {"untouched", [](const std::string&) {}, false},
      {"rewritten alike", [](const std::string& path) { WriteBytes(path, kLoaded); }, false},
      {"one byte more", [](const std::string& path) { WriteBytes(path, kLoaded + "\r\n"); }, true},
      {"deleted", [](const std::string& path) { std::filesystem::remove(path); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeUi ui;
    LoadedPackage p;
    c.change(p.session.state.PackagePath);
    ui.answers = {Answer::kNo};

    SaveCommand(p.session, p.saved);

    EXPECT_EQ(ui.Texts().size(), 1u);
    EXPECT_EQ(ui.messages[0].buttons == MessageButtons::kYesNo, c.asks);
  }
}

// A new package's file that another window created meanwhile is someone else's file too.
TEST(ChangedElsewhere, ANewPackageFileThatAppearedMeanwhileAsks) {
  FakeUi ui;
  TempDir tmp;
  Session session;
  session.state.PackagePath = tmp / "new.pvx";
  SavedDescription saved;
  saved.TakeAll(session);
  WriteBytes(session.state.PackagePath, kTheirs);
  ui.answers = {Answer::kNo};

  EXPECT_FALSE(SaveCommand(session, saved));

  EXPECT_EQ(ui.messages.at(0).buttons, MessageButtons::kYesNo);
  EXPECT_EQ(ReadBytes(session.state.PackagePath), kTheirs);
}

// Each unsaved part is asked about by its own name; after 保存 only what is still unsaved is.
TEST(MayCloseWindowTest, AsksAboutEachUnsavedPartByItsName) {
  const std::string creatorQuestion = "製作者情報が変更されています\r\n保存しますか？";
  struct Case {
    const char* name;
    bool editPackage;
    bool editCreator;
    bool saveFirst;  // the 保存 button before closing
    std::vector<Answer> answers;
    std::vector<bool> packageQuestions;  // per box: is it the package's question
    bool closes;
    bool packageSaved;
    bool creatorSaved;
  };
  const Case cases[] = {
      {"creator only", false, true, false, {Answer::kSave}, {false}, true, false, true},
      {"package only", true, false, false, {Answer::kSave}, {true}, true, true, false},
      {"both, both saved",
       true,
       true,
       false,
       {Answer::kSave, Answer::kSave},
       {true, false},
       true,
       true,
       true},
      {"both, package left, creator cancelled",
       true,
       true,
       false,
       {Answer::kDiscard, Answer::kCancel},
       {true, false},
       false,
       false,
       false},
      // 保存 wrote the package, not the creator: closing asks about the creator alone.
      {"both, after 保存", true, true, true, {Answer::kDiscard}, {false}, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeUi ui;
    LoadedPackage p;
    if (c.editPackage) p.session.info.Title = "Edited";
    if (c.editCreator) p.session.info.CreatorName = "流星堂";
    if (c.saveFirst) {
      SaveCommand(p.session, p.saved);
      ui.messages.clear();
    }
    ui.answers.assign(c.answers.begin(), c.answers.end());

    EXPECT_EQ(MayCloseWindow(p.session, p.saved), c.closes);

    ASSERT_EQ(ui.messages.size(), c.packageQuestions.size());
    for (std::size_t i = 0; i < ui.messages.size(); ++i) {
      EXPECT_EQ(ui.messages[i].text,
                c.packageQuestions[i]
                    ? p.session.state.PackagePath + "\r\nの内容が変更されています\r\n保存しますか？"
                    : creatorQuestion);
      EXPECT_EQ(ui.messages[i].buttons, MessageButtons::kSaveDiscardCancel);
    }
    Session reloaded;
    SilentSink silent;
    LoadPackageFile(reloaded, p.session.state.PackagePath, silent);
    EXPECT_EQ(reloaded.info.Title == "Edited", c.packageSaved);
    EXPECT_EQ(std::filesystem::exists(p.session.state.SettingsPath), c.creatorSaved);
  }
}

// Two windows of one package in one process stand in for two processes here: each joins with its
// own open file, as a second process would.
TEST(PackagePresence, TheSecondWindowIsToldOnceAndAClosedOneIsGone) {
  FakeUi ui;
  TempDir tmp;
  const std::string package = tmp / "game.pvx";
  platform::PresenceLock first = platform::PresenceLock::Join(package);
  ASSERT_TRUE(first.Held());

  JoinPackagePresence(package, ui);
  JoinPackagePresence(package, ui);  // the same window again: told once

  EXPECT_EQ(ui.Texts(),
            std::vector<std::string>{package + "\r\nは他のウィンドウでも開かれています"});
  EXPECT_EQ(ui.messages[0].icon, MessageIcon::kInformation);
  EXPECT_FALSE(std::filesystem::exists(package)) << "the package file is not created";

  // Closed, the window is no longer there.
  LeavePackagePresence();
  first = platform::PresenceLock();
  EXPECT_FALSE(platform::PresenceLock::Join(package).OthersWerePresent());
}

}  // namespace
}  // namespace parvelox
