#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/fake_ui.h"
#include "support/package_fixture.h"
#include "support/temp_dir.h"
#include "ui/main_window_commands.h"

// The window's command that writes the information file and gathers the package folder.
namespace parvelox {
namespace {

namespace fs = std::filesystem;
using testing::FakeUi;
using testing::ReadBytes;
using testing::WriteBytes;

const std::string kNotGathered = "以下のファイルをパッケージフォルダに集められませんでした";
const std::vector<bool> kDisabledThenEnabled = {false, true};

// A package whose package file lies in the temporary folder itself, and a record of what the
// command does to its button.
struct Package : testing::Package {
  Package() : testing::Package("", "bin/Game.pex") {}

  void RunCommand() {
    SavedDescription saved;
    CreateInfoFileCommand(session, saved,
                          [this](bool enabled) { buttonStates.push_back(enabled); });
  }

  std::string CompletionMessage() const {
    return session.state.InfoPath + "\r\nファイルを作成しました\r\n" +
           "また、以下のディレクトリ下に必要なファイルを集めました\r\n" + session.state.PackageDir;
  }

  std::vector<bool> buttonStates;  // each change of the command's button, in order
};

TEST(PackageFolder, CommandGathersEveryFileAndConfirms) {
  FakeUi ui;
  Package p;
  p.session.info.Readme = p.Source("doc/ReadMe.TXT", "readme");
  p.session.info.Icon = p.Source("art/Icon.pgx", "icon");
  ASSERT_TRUE(p.session.state.ListedNames.Register(p.Source("data/Stage1.DAT", "stage 1")));
  ASSERT_TRUE(p.session.state.ListedNames.Register(p.Source("more/stage2.dat", "stage 2")));

  p.RunCommand();

  EXPECT_EQ(p.PackageContents(), (std::set<std::string>{"game.qvi", "Game.pex", "ReadMe.TXT",
                                                        "Icon.pgx", "Stage1.DAT", "stage2.dat"}));
  EXPECT_EQ(ReadBytes(p.InPackage("Game.pex")), "pex");
  EXPECT_EQ(ReadBytes(p.InPackage("ReadMe.TXT")), "readme");
  EXPECT_EQ(ReadBytes(p.InPackage("Icon.pgx")), "icon");
  EXPECT_EQ(ReadBytes(p.InPackage("Stage1.DAT")), "stage 1");
  EXPECT_EQ(ReadBytes(p.InPackage("stage2.dat")), "stage 2");
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, p.CompletionMessage());
  EXPECT_EQ(ui.messages[0].icon, MessageIcon::kInformation);
  EXPECT_EQ(ui.messages[0].buttons, MessageButtons::kOk);
  EXPECT_EQ(p.buttonStates, kDisabledThenEnabled);
}

TEST(PackageFolder, CompletionMessageNamesInfoFileFirstAndFolderLast) {
  FakeUi ui;
  Package p;
  p.RunCommand();

  ASSERT_EQ(ui.messages.size(), 1u);
  const std::string& text = ui.messages[0].text;
  EXPECT_EQ(text.substr(0, text.find("\r\n")), p.session.state.InfoPath);
  EXPECT_EQ(text.substr(text.rfind("\r\n") + 2), p.session.state.PackageDir);
  EXPECT_NE(text.back(), '\n');
}

TEST(PackageFolder, SourceAlreadyInThePackageFolderStaysIntact) {
  FakeUi ui;
  Package p;
  fs::create_directory(p.session.state.PackageDir);
  WriteBytes(p.InPackage("Game.pex"), "pex in place");
  WriteBytes(p.InPackage("Stage.dat"), "row in place");
  p.session.info.Pex = p.InPackage("Game.pex");
  // Spelled another way, the same file must still be recognised.
  p.session.state.ListedNames.Register(p.session.state.PackageDir + "/../pkg/Stage.dat");

  p.RunCommand();

  EXPECT_EQ(ReadBytes(p.InPackage("Game.pex")), "pex in place");
  EXPECT_EQ(ReadBytes(p.InPackage("Stage.dat")), "row in place");
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{p.CompletionMessage()});
}

TEST(PackageFolder, EverythingNotGatheredIsListedInOneMessage) {
  FakeUi ui;
  Package p;
  // Unreadable even for root: a FIFO exists, but it is no file to copy (reading it would wait for
  // a writer for ever), and a folder by the same name blocks the copy of a file that is found.
  const std::string fifo = p.dir / "src/Pipe.dat";
  fs::create_directories(p.dir / "src");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::string blocked = p.Source("data/Blocked.dat", "blocked");
  fs::create_directories(p.InPackage("Blocked.dat"));
  const std::string folderRow = p.dir / "src/data";
  const std::string good = p.Source("data/Good.dat", "good");

  p.session.info.Pex = p.dir / "bin/Missing.pex";
  p.session.info.Readme = p.dir / "doc/Missing.txt";
  p.session.info.Icon = p.Source("art/Icon.pgx", "icon") + "/inner.pgx";  // a file as a folder
  for (const std::string& row : {fifo, blocked, good, folderRow}) {
    ASSERT_TRUE(p.session.state.ListedNames.Register(row));
  }

  p.RunCommand();

  ASSERT_EQ(ui.messages.size(), 1u) << "no completion message follows";
  EXPECT_EQ(ui.messages[0].text,
            kNotGathered + "\r\n" + p.session.info.Pex + "（見つかりません）\r\n" +
                p.session.info.Readme + "（見つかりません）\r\n" + p.session.info.Icon +
                "（見つかりません）\r\n" + fifo + "（通常のファイルではありません）\r\n" + blocked +
                "（書き込めません）\r\n" + folderRow + "（フォルダです）");
  EXPECT_EQ(ui.messages[0].icon, MessageIcon::kExclamation);
  EXPECT_EQ(ui.messages[0].buttons, MessageButtons::kOk);
  EXPECT_EQ(p.buttonStates, kDisabledThenEnabled);
  // The information file and the copy that worked stay; no half-made file is left behind.
  EXPECT_EQ(p.PackageContents(), (std::set<std::string>{"game.qvi", "Blocked.dat", "Good.dat"}));
  EXPECT_EQ(ReadBytes(p.InPackage("Good.dat")), "good");
}

TEST(PackageFolder, RefusedInformationFileEndsTheCommandQuietly) {
  struct Case {
    const char* name;
    void (*spoil)(Package&);
    std::string (*message)(const Package&);
  };
  const Case cases[] = {
      {"required field empty", [](Package& p) { p.session.info.CreatorName = ""; },
       [](const Package&) {
         return std::string("必須項目で入力されていない場所があります\r\n製作者(*)");
       }},
      {"package folder cannot be made",
       [](Package& p) { WriteBytes(p.session.state.PackageDir, "a file"); },
       [](const Package& p) { return p.session.state.PackageDir + "\r\nを作成できませんでした"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeUi ui;
    Package p;
    c.spoil(p);

    p.RunCommand();

    EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.message(p)});
    EXPECT_FALSE(fs::is_directory(p.session.state.PackageDir));
    EXPECT_EQ(p.buttonStates, kDisabledThenEnabled);
  }
}

}  // namespace
}  // namespace parvelox
