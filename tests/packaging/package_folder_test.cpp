/*
 * Checks how a package folder is filled, using real files in a temporary folder. FCopy writes the
 * information file and gathers the pex, the readme, the icon and the listed rows under their bare
 * names, while ShellCopy copies a single file into a folder. Each FCopy test sets fields of a
 * session, runs the copy, then compares the returned report, the texts caught by the recording
 * sink and the bytes on disk. The later tests disturb the copy with links, a source that changes
 * under it, an unreadable file and a full disk, and lean on Linux features such as /proc and mount
 * namespaces.
 */
#include "packaging/package_folder.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/session.h"
#include "platform/atomic_file.h"
#include "support/forked_child.h"
#include "support/package_fixture.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"
#include "util/path_text.h"

namespace parvelox {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::RecordingSink;
using testing::TempDir;
using testing::WriteBytes;

// First line of the message about missed files. The tests append a CR LF, the path and the reason
// in full-width parentheses, so a change to the wording or the layout shows up in every test that
// uses it.
const std::string kNotGathered = "以下のファイルをパッケージフォルダに集められませんでした";

// A package whose package file lies in the temporary folder itself.
struct Package : testing::Package {
  // The pex lies in a subfolder of its own, yet it is expected in the package as plain Game.pex:
  // gathering drops the source folder.
  Package() : testing::Package("", "bin/Game.pex") {}
};

// A field left empty is passed over in silence and not reported as a file that cannot be found.
// The exact set also shows that nothing besides the information file and the pex was made.
TEST(PackageFolder, EmptyOptionalFieldsAreNoFault) {
  RecordingSink sink;
  Package p;
  EXPECT_TRUE(FCopy(p.session, sink).Complete());
  EXPECT_EQ(p.PackageContents(), (std::set<std::string>{"game.qvi", "Game.pex"}));
  EXPECT_TRUE(sink.messages.empty());
}

// In the archive one would replace the other, and on Windows or FAT so would names that differ
// only in letter case: any two members of one bare name, the information file's included, are
// refused with the later one named, before the package file, pkg/ or anything else is written.
TEST(PackageFolder, MembersOfOneNameAreRefusedBeforeAnythingIsWritten) {
  // The values index slotNames, so both lists must stay in the same order.
  enum Slot { kPex, kReadme, kIcon, kRow };
  const char* slotNames[] = {"pex", "readme", "icon", "row"};
  struct Case {
    // When earlierName is empty this slot serves only the trace text, since the information file
    // fills no slot.
    Slot earlier;
    std::string earlierName;  // "" for the information file, which comes first
    Slot later;
    std::string laterName;
    std::string reason;  // after the earlier one's path
  };
  const std::string sameName = " と同じ名前です";
  const std::string caseOnly = " と大文字・小文字しか違わない名前です";
  const Case cases[] = {
      {kPex, "Same.dat", kReadme, "Same.dat", sameName},
      {kReadme, "READ.TXT", kRow, "Read.txt", caseOnly},
      {kIcon, "same.dat", kRow, "SAME.DAT", caseOnly},
      {kPex, "Same.dat", kIcon, "Same.dat", sameName},
      {kPex, "", kRow, "game.qvi", "情報ファイル「game.qvi」と同じ名前です"},
      {kPex, "", kPex, "GAME.QVI", "情報ファイル「game.qvi」と大文字・小文字しか違わない名前です"},
  };
  // Example: the readme READ.TXT and the row Read.txt differ only in case, so the message names
  // the row's path, then in parentheses the readme's path followed by the caseOnly text.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(slotNames[c.earlier]) + " " + c.earlierName + " before " +
                 slotNames[c.later] + " " + c.laterName);
    RecordingSink sink;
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
    // Stays empty when the information file is the earlier member. The expected message then has
    // no path in front of the reason, which names game.qvi itself.
    std::string earlier;
    if (!c.earlierName.empty()) {
      // Each slot has its own source folder, so two files of one name can exist side by side and
      // clash only in the package.
      earlier = p.Source(std::string(slotNames[c.earlier]) + "/" + c.earlierName, "earlier");
      fill(c.earlier, earlier);
    }
    const std::string later =
        p.Source(std::string(slotNames[c.later]) + "/" + c.laterName, "later");
    fill(c.later, later);

    EXPECT_EQ(FCopy(p.session, sink).info, InfoFileResult::kRefused);
    EXPECT_EQ(sink.Texts(),
              std::vector<std::string>{
                  "以下のファイルはパッケージの中でほかのファイルと名前が重なるので、何も書き込み"
                  "ませんでした\r\n" +
                  later + "（" + earlier + c.reason + "）"});
    EXPECT_FALSE(fs::exists(p.session.state.PackageDir));
    EXPECT_FALSE(fs::exists(p.session.state.PackagePath));
  }
}

// Three runs over one folder. The first gathers Game.pex and Old.dat. Then the pex field moves to
// Other.pex, the row for Old.dat goes, and the rebuilt Game.pex comes back as a row. Old.dat is no
// longer listed but must stay, because a run adds and replaces and does not clear the folder. The
// third run changes nothing and must succeed as quietly as the second.
TEST(PackageFolder, FolderKeepsEarlierFilesAndSecondRunReplacesWithoutAsking) {
  RecordingSink sink;
  Package p;
  const std::string firstPex = p.session.info.Pex;
  ASSERT_TRUE(p.session.state.ListedNames.Register(p.Source("data/Old.dat", "old row")));
  ASSERT_TRUE(FCopy(p.session, sink).Complete());

  p.session.info.Pex = p.Source("bin2/Other.pex", "other pex");
  p.session.state.ListedNames.RemoveRow(0);
  WriteBytes(firstPex, "pex, rebuilt");
  p.session.state.ListedNames.Register(firstPex);
  ASSERT_TRUE(FCopy(p.session, sink).Complete());
  ASSERT_TRUE(FCopy(p.session, sink).Complete());

  EXPECT_EQ(p.PackageContents(),
            (std::set<std::string>{"game.qvi", "Game.pex", "Old.dat", "Other.pex"}));
  EXPECT_EQ(ReadBytes(p.InPackage("Game.pex")), "pex, rebuilt");
  EXPECT_EQ(ReadBytes(p.InPackage("Old.dat")), "old row");
  EXPECT_EQ(ReadBytes(p.InPackage("Other.pex")), "other pex");
  EXPECT_TRUE(sink.messages.empty()) << "replacing asks nothing";
}

// The pex field may hold a quoted path, here one with a blank in its folder name. The quotes must
// come off before the file is opened and before its bare name is taken.
TEST(PackageFolder, QuotedPexIsCopiedFromInsideTheQuotes) {
  RecordingSink sink;
  Package p;
  p.session.info.Pex = "\"" + p.Source("my bin/Quoted.pex", "quoted") + "\"";

  ASSERT_TRUE(FCopy(p.session, sink).Complete());
  EXPECT_EQ(ReadBytes(p.InPackage("Quoted.pex")), "quoted");
  EXPECT_TRUE(sink.messages.empty());
}

TEST(PackageFolder, FCopyReportsWhatWasNotGathered) {
  RecordingSink sink;
  Package p;
  p.session.info.Readme = p.dir / "doc/Missing.txt";
  EXPECT_FALSE(FCopy(p.session, sink).Gathered());
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{kNotGathered + "\r\n" + p.session.info.Readme +
                                                   "（見つかりません）"});
}

TEST(ShellCopy, ReplacesByRenameSoOtherLinksToTheOldFileKeepIt) {
  TempDir dir;
  fs::create_directories(dir / "src");
  fs::create_directories(dir / "dest");
  WriteBytes(dir / "src/a.bin", "new");
  WriteBytes(dir / "dest/a.bin", "old");
  fs::create_hard_link(dir / "dest/a.bin", dir / "old-link.bin");

  EXPECT_TRUE(ShellCopy("\"" + (dir / "src/a.bin") + "\"", "\"" + (dir / "dest") + "\""));

  EXPECT_EQ(ReadBytes(dir / "dest/a.bin"), "new");
  EXPECT_EQ(ReadBytes(dir / "old-link.bin"), "old");
  // A single entry means no temporary file is left beside the copy.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "dest"), fs::directory_iterator()), 1);
}

// An empty source, a folder as source, a missing source and a missing destination each return
// false, and the existing destination stays empty throughout.
TEST(ShellCopy, RefusesWhatIsNoFileOrNoFolder) {
  TempDir dir;
  fs::create_directories(dir / "dest");
  fs::create_directories(dir / "folder");
  WriteBytes(dir / "file.bin", "x");
  EXPECT_FALSE(ShellCopy("", dir / "dest"));
  EXPECT_FALSE(ShellCopy(dir / "folder", dir / "dest"));
  EXPECT_FALSE(ShellCopy(dir / "missing.bin", dir / "dest"));
  EXPECT_FALSE(ShellCopy(dir / "file.bin", dir / "no-such-folder"));
  EXPECT_TRUE(fs::is_empty(dir / "dest"));
}

// As `cp` without `-p` copies, also for root: the set-user-ID, set-group-ID and sticky bits go,
// the umask applies, and the copy belongs to whoever made it.
TEST(ShellCopy, CopiesGetThePermissionBitsWithoutSetIdBitsLessTheUmask) {
  // The expected copy is source & 0777 & ~umask. For 02775 with umask 002 the set-group-ID bit
  // goes, leaving 0775, and the umask takes the write bit for others, which is not set, so 0775
  // remains.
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
    // Only root may give a file away. With a foreign owner on the source, the owner check below
    // can tell a new file from one that kept its source's owner.
    if (geteuid() == 0) {
      ASSERT_EQ(chown(source.c_str(), kNobody, kNobody), 0);
    }
    // Must follow chown, which can clear the set-ID bits. chmod ignores the umask, so the source
    // gets the bits as listed.
    ASSERT_EQ(chmod(source.c_str(), c.source), 0);
    // The umask belongs to the whole process, so it is changed for the copy alone and put back
    // before any ASSERT can leave the test.
    const mode_t old = umask(c.umask);
    const bool copied = ShellCopy(source, dir / "pkg");
    umask(old);

    ASSERT_TRUE(copied);
    struct stat info {};
    ASSERT_EQ(lstat((dir / "pkg/tool.bin").c_str(), &info), 0);
    // The mask 07777 keeps the set-ID and sticky bits in the comparison, so one that survived the
    // copy would fail it.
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
    RecordingSink sink;
    Package p;
    ASSERT_TRUE(p.session.state.ListedNames.Register(p.Source("data/Data.dat", "data")));
    const std::string outside = p.dir / "outside/victim";
    // The parent folder exists in every case, so a write through a dangling link would succeed and
    // create the victim, which the checks below would notice.
    fs::create_directories(p.dir / "outside");
    if (c.targetExists && c.targetIsFolder) fs::create_directories(outside);
    if (c.targetExists && !c.targetIsFolder) WriteBytes(outside, "victim");
    fs::create_directories(p.session.state.PackageDir);
    fs::create_symlink(outside, p.InPackage(c.linkName));

    ASSERT_TRUE(FCopy(p.session, sink).Complete()) << ::testing::PrintToString(sink.Texts());

    const fs::path link = p.InPackage(c.linkName);
    // symlink_status does not follow links, so a link still standing here would not count as a
    // regular file even if it led to one.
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
  RecordingSink sink;
  Package p;
  ASSERT_TRUE(p.session.state.ListedNames.Register("/proc/version"));
  ASSERT_TRUE(p.session.state.ListedNames.Register("/proc/cpuinfo"));
  // Guards the premise: if the size were reported, the test would no longer show that the copy
  // reads on past a size of 0.
  ASSERT_EQ(fs::file_size("/proc/cpuinfo"), 0u) << "the file system reports no size";

  ASSERT_TRUE(FCopy(p.session, sink).Complete());

  EXPECT_EQ(ReadBytes(p.InPackage("version")), ReadBytes("/proc/version"));
  EXPECT_FALSE(ReadBytes(p.InPackage("version")).empty());
  const std::string cpuinfo = ReadBytes(p.InPackage("cpuinfo"));
  const std::string now = ReadBytes("/proc/cpuinfo");
  // The clock rates change from one reading to the next; the lines are the same.
  EXPECT_EQ(std::count(cpuinfo.begin(), cpuinfo.end(), '\n'),
            std::count(now.begin(), now.end(), '\n'));
  EXPECT_EQ(cpuinfo.substr(0, cpuinfo.find('\n')), now.substr(0, now.find('\n')));
}

// A source that grows, shrinks or is rewritten while it is copied would give a copy that matches
// no version of it: it is not gathered, the copy that stood in the folder stays, and nothing of
// the cut copy is left.
namespace changed_while_copied {
// Kept at namespace scope because the changes are plain function pointers: their lambdas can
// capture nothing and must find the source path here.
std::string source;
void (*change)() = nullptr;
bool changed = false;
// Runs as the copy observer. Other gathered files, such as the pex, are ignored, and the flag
// limits the change to one per case.
void ChangeOnce(const fs::path& copied) {
  if (changed || copied != fs::path(source)) return;
  changed = true;
  change();
}
}  // namespace changed_while_copied

TEST(PackageFolder, ASourceChangedWhileItIsCopiedIsNotGathered) {
  namespace c = changed_while_copied;
  const struct {
    const char* what;
    void (*change)();
  } cases[] = {
      {"grows", [] { WriteBytes(c::source, std::string(300000, 'g')); }},
      {"shrinks", [] { fs::resize_file(c::source, 1000); }},
      {"is rewritten at its size",
       [] {
         WriteBytes(c::source, std::string(200000, 'r'));
         // The size stays at 200000, so only the modification time can give the change away.
         // Moving it 5 seconds on makes the difference certain even where the rewrite falls within
         // one tick of the file clock.
         fs::last_write_time(c::source, fs::last_write_time(c::source) + std::chrono::seconds(5));
       }},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.what);
    RecordingSink sink;
    Package p;
    c::source = p.Source("data/big.dat", std::string(200000, 'a'));
    ASSERT_TRUE(p.session.state.ListedNames.Register(c::source));
    fs::create_directories(p.session.state.PackageDir);
    WriteBytes(p.InPackage("big.dat"), "an earlier copy");
    c::change = one.change;
    c::changed = false;
    platform::SetCopyObserver(c::ChangeOnce);
    const GatherReport report = FCopy(p.session, sink);
    // Taken off before the checks, so that a failed ASSERT cannot leave it in place for later
    // tests.
    platform::SetCopyObserver(nullptr);

    // Without this, a run in which the observer never fired could be mistaken for one where the
    // change was detected.
    EXPECT_TRUE(c::changed);
    ASSERT_EQ(report.missed.size(), 1u);
    EXPECT_EQ(report.missed[0].problem, GatherProblem::kChangedWhileCopied);
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{kNotGathered + "\r\n" + c::source +
                                                     "（コピー中に変更されました）"});
    EXPECT_EQ(ReadBytes(p.InPackage("big.dat")), "an earlier copy");
    // The exact set shows that the other files were still gathered and that no partial file
    // remains.
    EXPECT_EQ(p.PackageContents(), (std::set<std::string>{"game.qvi", "Game.pex", "big.dat"}));
  }
}

// The reasons the first message test cannot show: a file that even root may not read, and a
// disk that fills (a 64 KiB file system under the package folder, in a private mount namespace).
TEST(PackageFolder, UnreadableFilesAndAFullDiskAreToldWithTheirReason) {
  {
    RecordingSink sink;
    Package p;
    const std::string unreadable = "/proc/sys/vm/drop_caches";  // write-only, also for root
    ASSERT_TRUE(p.session.state.ListedNames.Register(unreadable));
    EXPECT_FALSE(FCopy(p.session, sink).Gathered());
    EXPECT_EQ(sink.Texts(),
              std::vector<std::string>{kNotGathered + "\r\n" + unreadable + "（読み込めません）"});
  }
  Package p;
  std::string big(300000, '\0');
  // Fills the file with varied bytes. At 300000 bytes it is far larger than the 65536 the small
  // file system holds.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 5);
  const std::string source = p.Source("data/Big.dat", big);
  ASSERT_TRUE(p.session.state.ListedNames.Register(source));
  fs::create_directories(p.session.state.PackageDir);
  const testing::ChildReport child = testing::RunInChild([&](RecordingSink& sink) {
    // The private remount keeps the tmpfs from spreading to the parent's mounts, and the namespace
    // ends with the child. If a step is not permitted, the child returns without a message, which
    // the parent takes as the sign to skip.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", p.session.state.PackageDir.c_str(), "tmpfs", 0, "size=64k") != 0)
      return;
    FCopy(p.session, sink);
  });
  ASSERT_TRUE(child.exitedNormally);
  if (child.messages.empty()) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(child.messages, std::vector<std::string>{kNotGathered + "\r\n" + source +
                                                     "（ディスクがいっぱいです）"});
}

}  // namespace
}  // namespace parvelox
