#include "packaging/package_folder.h"
#include "ui/main_window_commands.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/session.h"
#include "support/fake_ui.h"
#include "support/forked_child.h"
#include "support/temp_dir.h"
#include "ui/ui_services.h"
#include "util/path_text.h"

namespace parvelox {
namespace {

namespace fs = std::filesystem;
using testing::FakeUi;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

const std::string kNotGathered = "以下のファイルをパッケージフォルダに集められませんでした";
constexpr WindowHandle kOwner = nullptr;

// A package file in a temporary folder, the paths derived as start-up derives them, and the
// required fields filled with a .pex that exists.
struct Package {
  TempDir dir;
  Session session;
  std::vector<bool> buttonStates;  // each change of the command's button, in order

  Package() {
    session.state.PackagePath = dir / "game.pvx";
    session.state.PackageDir = DirOf(session.state.PackagePath) + "/pkg";
    session.state.InfoPath = session.state.PackageDir + "/" +
                             StripExtension(FileNameOf(session.state.PackagePath)) + ".qvi";
    session.info.Title = "Game";
    session.info.Version = "1.00";
    session.info.Pex = Source("bin/Game.pex", "pex");
    session.info.CreatorName = "Maker";
  }

  // A source file under the temporary folder, holding `bytes`.
  std::string Source(const std::string& relative, const std::string& bytes) const {
    const std::string path = dir / ("src/" + relative);
    fs::create_directories(fs::path(path).parent_path());
    WriteBytes(path, bytes);
    return path;
  }

  std::string InPackage(const std::string& name) const {
    return session.state.PackageDir + "/" + name;
  }

  // The names in the package folder.
  std::set<std::string> PackageContents() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(session.state.PackageDir)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  void RunCommand() {
    SavedDescription saved;
    CreateInfoFileCommand(session, saved, kOwner,
                          [this](bool enabled) { buttonStates.push_back(enabled); });
  }

  std::string CompletionMessage() const {
    return session.state.InfoPath + "\r\nファイルを作成しました\r\n" +
           "また、以下のディレクトリ下に必要なファイルを集めました\r\n" + session.state.PackageDir;
  }
};

const std::vector<bool> kDisabledThenEnabled = {false, true};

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

TEST(PackageFolder, EmptyOptionalFieldsAreNoFault) {
  FakeUi ui;
  Package p;
  EXPECT_TRUE(FCopy(p.session, ui, kOwner).Complete());
  EXPECT_EQ(p.PackageContents(), (std::set<std::string>{"game.qvi", "Game.pex"}));
  EXPECT_TRUE(ui.messages.empty());
}

TEST(PackageFolder, LaterSameNamedFileWinsInCopyOrder) {
  enum Slot { kPex, kReadme, kIcon, kRow };
  struct Case {
    Slot earlier;
    Slot later;
  };
  const char* slotNames[] = {"pex", "readme", "icon", "row"};
  for (const Case c :
       {Case{kPex, kReadme}, Case{kReadme, kIcon}, Case{kIcon, kRow}, Case{kPex, kRow}}) {
    SCOPED_TRACE(std::string(slotNames[c.earlier]) + " before " + slotNames[c.later]);
    FakeUi ui;
    Package p;
    auto fill = [&](Slot slot, const std::string& path) {
      switch (slot) {
        case kPex:
          p.session.info.Pex = path;
          break;
        case kReadme:
          p.session.info.Readme = path;
          break;
        case kIcon:
          p.session.info.Icon = path;
          break;
        case kRow:
          p.session.state.ListedNames.Register(path);
          break;
      }
    };
    // The later file is filled in first, so that neither the order of filling nor of the
    // sources on disk can be what decides.
    fill(c.later, p.Source(std::string(slotNames[c.later]) + "/Same.dat", slotNames[c.later]));
    fill(c.earlier,
         p.Source(std::string(slotNames[c.earlier]) + "/Same.dat", slotNames[c.earlier]));

    ASSERT_TRUE(FCopy(p.session, ui, kOwner).Complete());
    EXPECT_EQ(ReadBytes(p.InPackage("Same.dat")), slotNames[c.later]);
  }
}

TEST(PackageFolder, FolderKeepsEarlierFilesAndSecondRunReplacesWithoutAsking) {
  FakeUi ui;
  Package p;
  const std::string firstPex = p.session.info.Pex;
  ASSERT_TRUE(p.session.state.ListedNames.Register(p.Source("data/Old.dat", "old row")));
  ASSERT_TRUE(FCopy(p.session, ui, kOwner).Complete());

  p.session.info.Pex = p.Source("bin2/Other.pex", "other pex");
  p.session.state.ListedNames.RemoveRow(0);
  WriteBytes(firstPex, "pex, rebuilt");
  p.session.state.ListedNames.Register(firstPex);
  ASSERT_TRUE(FCopy(p.session, ui, kOwner).Complete());
  ASSERT_TRUE(FCopy(p.session, ui, kOwner).Complete());

  EXPECT_EQ(p.PackageContents(),
            (std::set<std::string>{"game.qvi", "Game.pex", "Old.dat", "Other.pex"}));
  EXPECT_EQ(ReadBytes(p.InPackage("Game.pex")), "pex, rebuilt");
  EXPECT_EQ(ReadBytes(p.InPackage("Old.dat")), "old row");
  EXPECT_EQ(ReadBytes(p.InPackage("Other.pex")), "other pex");
  EXPECT_TRUE(ui.messages.empty()) << "replacing asks nothing";
}

TEST(PackageFolder, QuotedPexIsCopiedFromInsideTheQuotes) {
  FakeUi ui;
  Package p;
  p.session.info.Pex = "\"" + p.Source("my bin/Quoted.pex", "quoted") + "\"";

  ASSERT_TRUE(FCopy(p.session, ui, kOwner).Complete());
  EXPECT_EQ(ReadBytes(p.InPackage("Quoted.pex")), "quoted");
  EXPECT_TRUE(ui.messages.empty());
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

TEST(PackageFolder, FCopyReportsWhatWasNotGathered) {
  FakeUi ui;
  Package p;
  p.session.info.Readme = p.dir / "doc/Missing.txt";
  EXPECT_FALSE(FCopy(p.session, ui, kOwner).Gathered());
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{kNotGathered + "\r\n" + p.session.info.Readme +
                                                 "（見つかりません）"});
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

TEST(ShellCopy, ReplacesByRenameSoOtherLinksToTheOldFileKeepIt) {
  TempDir dir;
  fs::create_directories(dir / "src");
  fs::create_directories(dir / "dest");
  WriteBytes(dir / "src/a.bin", "new");
  WriteBytes(dir / "dest/a.bin", "old");
  fs::create_hard_link(dir / "dest/a.bin", dir / "old-link.bin");

  EXPECT_TRUE(ShellCopy(kOwner, "\"" + (dir / "src/a.bin") + "\"", "\"" + (dir / "dest") + "\""));

  EXPECT_EQ(ReadBytes(dir / "dest/a.bin"), "new");
  EXPECT_EQ(ReadBytes(dir / "old-link.bin"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "dest"), fs::directory_iterator()), 1);
}

TEST(ShellCopy, RefusesWhatIsNoFileOrNoFolder) {
  TempDir dir;
  fs::create_directories(dir / "dest");
  fs::create_directories(dir / "folder");
  WriteBytes(dir / "file.bin", "x");
  EXPECT_FALSE(ShellCopy(kOwner, "", dir / "dest"));
  EXPECT_FALSE(ShellCopy(kOwner, dir / "folder", dir / "dest"));
  EXPECT_FALSE(ShellCopy(kOwner, dir / "missing.bin", dir / "dest"));
  EXPECT_FALSE(ShellCopy(kOwner, dir / "file.bin", dir / "no-such-folder"));
  EXPECT_TRUE(fs::is_empty(dir / "dest"));
}

// As `cp` without `-p` copies, also for root: the set-user-ID, set-group-ID and sticky bits go,
// the umask applies, and the copy belongs to whoever made it.
TEST(ShellCopy, CopiesGetThePermissionBitsWithoutSetIdBitsLessTheUmask) {
  struct Case {
    mode_t source;
    mode_t umask;
    mode_t copy;
  };
  constexpr uid_t kNobody = 65534;
  for (const Case c :
       {Case{04755, 022, 0755}, Case{0777, 022, 0755}, Case{02775, 002, 0775}, Case{01777, 0, 0777},
        Case{06777, 0, 0777}, Case{0600, 077, 0600}, Case{0640, 027, 0640}}) {
    SCOPED_TRACE(::testing::Message()
                 << std::oct << "source " << c.source << ", umask " << c.umask);
    TempDir dir;
    fs::create_directories(dir / "src");
    fs::create_directories(dir / "pkg");
    const std::string source = dir / "src/tool.bin";
    WriteBytes(source, "#!/bin/sh\n");
    if (geteuid() == 0) {
      ASSERT_EQ(chown(source.c_str(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(chmod(source.c_str(), c.source), 0);
    const mode_t old = umask(c.umask);
    const bool copied = ShellCopy(kOwner, source, dir / "pkg");
    umask(old);

    ASSERT_TRUE(copied);
    struct stat info {};
    ASSERT_EQ(lstat((dir / "pkg/tool.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.copy);
    EXPECT_EQ(info.st_uid, geteuid());
    EXPECT_EQ(ReadBytes(dir / "pkg/tool.bin"), "#!/bin/sh\n");
  }
}

// A link in the package folder, dangling or not, to a file or a folder outside it: the tool
// replaces the link itself and never writes, creates or changes anything at its target.
TEST(PackageFolder, NothingIsWrittenThroughALinkInThePackageFolder) {
  struct Case {
    const char* name;
    const char* linkName;  // in pkg/
    bool targetExists;
    bool targetIsFolder;
  };
  for (const Case c : {Case{"dangling information file link", "game.qvi", false, false},
                       Case{"information file linked to a file", "game.qvi", true, false},
                       Case{"information file linked to a folder", "game.qvi", true, true},
                       Case{"dangling link at a gathered name", "Data.dat", false, false},
                       Case{"gathered name linked to a file", "Data.dat", true, false}}) {
    SCOPED_TRACE(c.name);
    FakeUi ui;
    Package p;
    ASSERT_TRUE(p.session.state.ListedNames.Register(p.Source("data/Data.dat", "data")));
    const std::string outside = p.dir / "outside/victim";
    fs::create_directories(p.dir / "outside");
    if (c.targetExists && c.targetIsFolder) fs::create_directories(outside);
    if (c.targetExists && !c.targetIsFolder) WriteBytes(outside, "victim");
    fs::create_directories(p.session.state.PackageDir);
    fs::create_symlink(outside, p.InPackage(c.linkName));

    ASSERT_TRUE(FCopy(p.session, ui, kOwner).Complete()) << ::testing::PrintToString(ui.Texts());

    const fs::path link = p.InPackage(c.linkName);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link))) << "the link itself was replaced";
    EXPECT_EQ(fs::exists(fs::symlink_status(outside)), c.targetExists);
    if (c.targetExists && c.targetIsFolder) {
      EXPECT_TRUE(fs::is_empty(outside));
    } else if (c.targetExists) {
      EXPECT_EQ(ReadBytes(outside), "victim");
    }
    EXPECT_EQ(ReadBytes(p.InPackage("Data.dat")), "data");
    EXPECT_NE(ReadBytes(p.session.state.InfoPath).find("[INSTALL]"), std::string::npos);
  }
}

// /proc files report a size of 0: the copy reads to the end all the same.
TEST(PackageFolder, PseudoFilesAreGatheredWhole) {
  FakeUi ui;
  Package p;
  ASSERT_TRUE(p.session.state.ListedNames.Register("/proc/version"));
  ASSERT_TRUE(p.session.state.ListedNames.Register("/proc/cpuinfo"));
  ASSERT_EQ(fs::file_size("/proc/cpuinfo"), 0u) << "the file system reports no size";

  ASSERT_TRUE(FCopy(p.session, ui, kOwner).Complete());

  EXPECT_EQ(ReadBytes(p.InPackage("version")), ReadBytes("/proc/version"));
  EXPECT_FALSE(ReadBytes(p.InPackage("version")).empty());
  const std::string cpuinfo = ReadBytes(p.InPackage("cpuinfo"));
  const std::string now = ReadBytes("/proc/cpuinfo");
  // The clock rates change from one reading to the next; the lines are the same.
  EXPECT_EQ(std::count(cpuinfo.begin(), cpuinfo.end(), '\n'),
            std::count(now.begin(), now.end(), '\n'));
  EXPECT_EQ(cpuinfo.substr(0, cpuinfo.find('\n')), now.substr(0, now.find('\n')));
}

// The reasons the first message test cannot show: a file that even root may not read, and a
// disk that fills (a 64 KiB file system under the package folder, in a private mount namespace).
TEST(PackageFolder, UnreadableFilesAndAFullDiskAreToldWithTheirReason) {
  {
    FakeUi ui;
    Package p;
    const std::string unreadable = "/proc/sys/vm/drop_caches";  // write-only, also for root
    ASSERT_TRUE(p.session.state.ListedNames.Register(unreadable));
    EXPECT_FALSE(FCopy(p.session, ui, kOwner).Gathered());
    EXPECT_EQ(ui.Texts(),
              std::vector<std::string>{kNotGathered + "\r\n" + unreadable + "（読み込めません）"});
  }
  Package p;
  std::string big(300000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 5);
  const std::string source = p.Source("data/Big.dat", big);
  ASSERT_TRUE(p.session.state.ListedNames.Register(source));
  fs::create_directories(p.session.state.PackageDir);
  const testing::ChildReport child = testing::RunInChild([&](FakeUi& ui) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", p.session.state.PackageDir.c_str(), "tmpfs", 0, "size=64k") != 0)
      return;
    FCopy(p.session, ui, kOwner);
  });
  ASSERT_TRUE(child.exitedNormally);
  if (child.messages.empty()) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(child.messages, std::vector<std::string>{kNotGathered + "\r\n" + source +
                                                     "（ディスクがいっぱいです）"});
}

}  // namespace
}  // namespace parvelox
