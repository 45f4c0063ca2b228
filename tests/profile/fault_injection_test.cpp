// Faults from outside for every profile file the tool writes: files it may not write, folders
// that vanish, a full disk, a save killed half-way, other programs writing the same file, and
// hostile contents. Each case checks what the author is shown and that nothing is lost: a file
// the tool could not write is byte for byte what it was.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/session.h"
#include "platform/shift_jis.h"
#include "profile/info_file.h"
#include "profile/package_file.h"
#include "profile/profile_access.h"
#include "profile/project_link.h"
#include "profile/settings_file.h"
#include "profile/tool_registry.h"
#include "support/forked_child.h"
#include "support/package_checks.h"
#include "support/profile_writes.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"
#include "util/notice_filters.h"
#include "util/path_text.h"
#include "util/windows_names.h"

namespace parvelox {

using platform::Cp932ToUtf8;
using platform::Utf8ToCp932;

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::AfterFirstWrite;
using testing::EachProfileWrite;
using testing::EntriesOf;
using testing::ExpectSameDescription;
using testing::FixturePath;
using testing::Loaded;
using testing::ReadBytes;
using testing::RecordingSink;
using testing::RunInChild;
using testing::TempDir;
using testing::WriteBytes;
using testing::WriteFailedText;

std::vector<std::string> Repeated(const std::string& text, std::size_t times) {
  return std::vector<std::string>(times, text);
}

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The paths as start-up derives them from the package file's path.
void PlacePackageFile(Session& session, const std::string& packagePath) {
  session.state.PackagePath = packagePath;
  session.state.PackageDir = DirOf(packagePath) + "/pkg";
  session.state.InfoPath =
      session.state.PackageDir + "/" + StripExtension(FileNameOf(packagePath)) + ".qvi";
}

// A description with every field filled and `rows` listed files.
Session Described(const std::string& packagePath, int rows = 2, const std::string& title = "星") {
  Session session;
  PlacePackageFile(session, packagePath);
  session.info.Title = title;
  session.info.Version = "1.00";
  session.info.Bios = "1.20";
  session.info.Message = "一行目\r\n二行目";
  session.info.Pex = "/src/game.pex";
  session.info.Readme = "/src/readme.txt";
  session.info.Icon = "/src/icon.bmp";
  session.info.CreatorName = "Maker";
  session.info.CreatorUrl = "https://example.org/";
  session.info.CreatorEmail = "maker@example.org";
  for (int i = 0; i < rows; ++i)
    EXPECT_TRUE(session.state.ListedNames.Register("/src/data/file" + std::to_string(i) + ".dat"));
  return session;
}

// The calls a save makes: the [FILES] delete, six [INSTALL] keys, PEX, N and one key per row.
std::size_t SaveCalls(const Session& session) { return 9 + session.state.ListedNames.Count(); }

// The writes of a new information file: six [INSTALL] keys, N, PEX, the rows and three creator
// keys.
std::size_t InfoFileWrites(const Session& session) {
  return 11 + session.state.ListedNames.Count();
}

// ---- files the tool may not write

// One profile file of the tool, made read-only or put out of reach, and the command that writes
// it together with what the author must see.
struct WriterCase {
  const char* name;
  std::string (*place)(const TempDir& dir);  // writes the file's old content, returns its path
  std::function<void(const std::string& file, NoticeSink& notices)> run;
  std::function<std::vector<std::string>(const std::string& file)> expectedMessages;
};

std::string PlacePackage(const TempDir& dir) {
  const std::string path = dir / "game.pvx";
  WriteBytes(path, ReadBytes(FixturePath("profile/package_file/full.pvx")));
  return path;
}

std::string PlaceSettings(const TempDir& dir) {
  const std::string path = dir / "parvelox.ini";
  WriteBytes(path, "[CREATOR]\r\nNAME=Old\r\n[WINDOW]\r\nNPL=10\r\n");
  return path;
}

std::string PlaceRegistry(const TempDir& dir) {
  const std::string path = dir / "DAZADAVO.INI";
  WriteBytes(path, ReadBytes(FixturePath("profile/tool_registry/others.ini")));
  return path;
}

std::string PlaceProject(const TempDir& dir) {
  const std::string path = dir / "game.php";
  WriteBytes(path, ReadBytes(FixturePath("profile/project_link/game.php")));
  return path;
}

std::vector<WriterCase> WriterCases() {
  return {
      {"package file saved", PlacePackage,
       [](const std::string& file, NoticeSink& notices) { Put_pvx(Described(file), notices); },
       [](const std::string& file) {
         return Repeated(WriteFailedText(file), SaveCalls(Described(file)));
       }},
      {"creator information saved", PlaceSettings,
       [](const std::string& file, NoticeSink& notices) {
         Session session = Described("/unused/game.pvx");
         session.state.SettingsPath = file;
         OnceEachSink once(notices);  // as the window's command saves it
         SaveCreatorInfo(session, once);
       },
       // The file is told once, and nothing is confirmed.
       [](const std::string& file) { return Repeated(WriteFailedText(file), 1); }},
      {"tool registered", PlaceRegistry,
       [](const std::string& file, NoticeSink& notices) {
         AppState state;
         state.RegistryPath = file;
         RegisterTool(state, "Parvelox", notices);
       },
       [](const std::string& file) { return Repeated(WriteFailedText(file), 2); }},
      {"project linked", PlaceProject,
       [](const std::string& file, NoticeSink& notices) {
         AppState state;
         state.LaunchPath = file;
         state.PackagePath = DirOf(file) + "/game.pvx";
         LinkProject(state, notices);
       },
       [](const std::string& file) { return Repeated(WriteFailedText(file), 1); }},
  };
}

TEST(FaultInjection, ReadOnlyFilesAreToldOncePerWriteAndStayAsTheyWere) {
  for (const WriterCase& c : WriterCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    RecordingSink sink;
    const std::string file = c.place(dir);
    const std::string before = ReadBytes(file);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::set<std::string> entries = EntriesOf(dir.path());

    c.run(file, sink);

    EXPECT_EQ(sink.Texts(), c.expectedMessages(file));
    for (const testing::Notice& notice : sink.messages)
      EXPECT_EQ(notice.kind, NoticeKind::kWarning);
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(EntriesOf(dir.path()), entries) << "no temporary file is left";
  }
}

// A read-only information file may be one the author finished by hand: it is not deleted, the
// command refuses with one message and saves nothing, as when the file cannot be deleted at all.
TEST(FaultInjection, AReadOnlyInformationFileIsNeitherDeletedNorReplaced) {
  TempDir dir;
  RecordingSink sink;
  Session session = Described(dir / "game.pvx");
  fs::create_directories(session.state.PackageDir);
  WriteBytes(session.state.InfoPath, "[INSTALL]\r\nTITLE=edited by hand\r\n");
  fs::permissions(session.state.InfoPath, fs::perms::owner_read | fs::perms::group_read);

  EXPECT_EQ(Create_QVI(session, sink), InfoFileResult::kRefused);

  EXPECT_EQ(sink.Texts(),
            std::vector<std::string>{session.state.InfoPath + "\r\nを削除できませんでした"});
  EXPECT_EQ(ReadBytes(session.state.InfoPath), "[INSTALL]\r\nTITLE=edited by hand\r\n");
  EXPECT_FALSE(fs::exists(session.state.PackagePath)) << "a refusal saves nothing";
}

// ---- a folder that disappears between two writes

TEST(FaultInjection, SettingsFolderThatVanishesAfterTheFirstWriteFailsTheRestAloud) {
  TempDir dir;
  RecordingSink sink;
  const std::string folder = dir / "config";
  fs::create_directories(folder);
  Session session = Described(dir / "game.pvx");
  session.state.SettingsPath = folder + "/parvelox.ini";
  AfterFirstWrite vanish([&](const std::string&) { fs::remove_all(folder); });

  OnceEachSink once(sink);  // as the window's command saves it
  SaveCreatorInfo(session, once);

  EXPECT_EQ(sink.Texts(), Repeated(WriteFailedText(session.state.SettingsPath), 1));
  EXPECT_FALSE(fs::exists(folder)) << "folders are never made by a profile write";
}

TEST(FaultInjection, PackageFolderThatVanishesAfterTheSaveFailsEveryInformationWrite) {
  TempDir dir;
  RecordingSink sink;
  const Session session = Described(dir / "game.pvx");
  {
    AfterFirstWrite vanish([&](const std::string& file) {
      EXPECT_EQ(file, session.state.PackagePath) << "the package file is saved first";
      fs::remove_all(session.state.PackageDir);
    });
    EXPECT_EQ(Create_QVI(session, sink), InfoFileResult::kWriteFailed)
        << "failed writes are told, the command carries on";
  }

  EXPECT_EQ(sink.Texts(),
            Repeated(WriteFailedText(session.state.InfoPath), InfoFileWrites(session)));
  EXPECT_FALSE(fs::exists(session.state.PackageDir));
  ExpectSameDescription(Loaded(sink, session.state.PackagePath), session);

  sink.messages.clear();
  EXPECT_EQ(Create_QVI(session, sink), InfoFileResult::kWritten)
      << "the next run makes the folder again";
  EXPECT_TRUE(sink.messages.empty());
  EXPECT_TRUE(fs::is_regular_file(session.state.InfoPath));
}

// ---- a full disk: no file may grow past a few bytes in the child

// Smaller than the smallest profile file a write could make ("[S]", a key line, line ends).
constexpr rlim_t kFullDisk = 8;

TEST(FaultInjection, AFullDiskLeavesEveryOldFileWhole) {
  for (const WriterCase& c : WriterCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string file = c.place(dir);
    const std::string before = ReadBytes(file);
    const std::set<std::string> entries = EntriesOf(dir.path());

    const testing::ChildReport child =
        RunInChild([&](RecordingSink& sink) { c.run(file, sink); }, kFullDisk);

    ASSERT_TRUE(child.exitedNormally);
    EXPECT_EQ(child.messages, c.expectedMessages(file));
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_EQ(EntriesOf(dir.path()), entries) << "the cut temporary file is removed";
  }
}

// The new information file replaces the old one by rename: the old one stays whole when the new
// one cannot be written, and so does the package file, which the author cannot make again.
TEST(FaultInjection, AFullDiskDuringTheInformationFileKeepsThePackageFile) {
  TempDir dir;
  const Session session = Described(dir / "game.pvx", 3);
  WriteBytes(session.state.PackagePath, ReadBytes(FixturePath("profile/package_file/full.pvx")));
  fs::create_directories(session.state.PackageDir);
  WriteBytes(session.state.InfoPath, "[INSTALL]\r\nTITLE=old\r\n");

  const testing::ChildReport child =
      RunInChild([&](RecordingSink& sink) { Create_QVI(session, sink); }, kFullDisk);

  ASSERT_TRUE(child.exitedNormally);
  EXPECT_EQ(child.messages,
            Joined(Repeated(WriteFailedText(session.state.PackagePath), SaveCalls(session)),
                   Repeated(WriteFailedText(session.state.InfoPath), InfoFileWrites(session))));
  EXPECT_EQ(ReadBytes(session.state.PackagePath),
            ReadBytes(FixturePath("profile/package_file/full.pvx")));
  EXPECT_EQ(ReadBytes(session.state.InfoPath), "[INSTALL]\r\nTITLE=old\r\n");
  EXPECT_EQ(EntriesOf(session.state.PackageDir), std::set<std::string>{"game.qvi"});
}

// ---- a save killed at random points

// The two versions a kill test writes in turn, as they are on disk, and the versions it found
// after its kills.
struct KilledWrites {
  std::string bytesA;
  std::string bytesB;
  std::set<std::string> seen;
};

// Forks children that write `b` then `a` to `file` in a loop and kills each after a random delay,
// checking after every kill that the file is there and is one whole version. The delays follow
// the time one pair of writes takes on this machine (on two busy cores, or in a sanitizer build
// flushing to a busy disk, a forked child may not have begun its first write after 6 ms). The
// kills go on for 300 kills or 8 s, and then, up to 60 s, until both versions were seen and
// `enough` holds, so that a slow machine makes the test longer, never weaker.
void KillWhileWriting(const std::string& file, unsigned seed, const std::function<void()>& writeA,
                      const std::function<void()>& writeB, const std::function<bool()>& enough,
                      KilledWrites& run) {
  const auto pairStart = std::chrono::steady_clock::now();
  writeB();
  run.bytesB = ReadBytes(file);
  writeA();
  run.bytesA = ReadBytes(file);
  ASSERT_NE(run.bytesA, run.bytesB);
  const auto pairMicroseconds = std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now() - pairStart)
                                    .count();
  const int longestDelay =
      std::max(6000, static_cast<int>(std::min<long long>(3 * pairMicroseconds, 2'000'000)));

  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayMicroseconds(0, longestDelay);
  const auto start = std::chrono::steady_clock::now();
  for (int kill = 0; kill < 3000; ++kill) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) {
        writeB();
        writeA();
      }
    }
    usleep(static_cast<useconds_t>(delayMicroseconds(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(fs::is_regular_file(file)) << "after kill " << kill << " it is gone";
    const std::string now = ReadBytes(file);
    ASSERT_TRUE(now == run.bytesA || now == run.bytesB)
        << "after kill " << kill << " the file is cut";
    run.seen.insert(now);
    const auto spent = std::chrono::steady_clock::now() - start;
    if ((kill + 1 >= 300 || spent > std::chrono::seconds(8)) && run.seen.size() == 2 && enough())
      break;
    if (spent > std::chrono::seconds(60)) break;
  }
}

TEST(FaultInjection, ASaveKilledAnywhereLeavesOneWholeVersion) {
  TempDir dir;
  const std::string file = dir / "game.pvx";
  // Two versions of different length and row count, so that a cut file could not pass for either.
  const Session a = Described(file, 1, "short");
  const Session b = Described(file, 60, std::string(200, 'B'));
  RecordingSink sink;
  const auto cutTemporaries = [&] {
    std::size_t count = 0;
    for (const std::string& name : EntriesOf(dir.path()))
      if (name.starts_with(".game.pvx.")) ++count;
    return count;
  };
  constexpr std::size_t kEnoughCutSaves = 10;
  KilledWrites run;
  KillWhileWriting(
      file, 8, [&] { Put_pvx(a, sink); }, [&] { Put_pvx(b, sink); },
      [&] { return cutTemporaries() > kEnoughCutSaves; }, run);
  if (HasFatalFailure()) return;
  EXPECT_EQ(run.seen.size(), 2u) << "the kills landed while both versions were being written";
  // A kill inside a save leaves its hidden temporary file; the package file itself is whole.
  EXPECT_GT(cutTemporaries(), kEnoughCutSaves) << "enough kills landed in the middle of a save";
  ExpectSameDescription(Loaded(sink, file), ReadBytes(file) == run.bytesA ? a : b);
}

// A kill between the old information file and the new one never leaves the folder without one:
// it holds one whole version at every moment.
TEST(FaultInjection, AnInformationFileWriteKilledAnywhereLeavesOneWholeVersion) {
  TempDir dir;
  const Session a = Described(dir / "game.pvx", 1, "short");
  const Session b = Described(dir / "game.pvx", 60, std::string(200, 'B'));
  RecordingSink sink;
  ASSERT_EQ(Create_QVI(b, sink), InfoFileResult::kWritten);
  ASSERT_EQ(Create_QVI(a, sink), InfoFileResult::kWritten);
  KilledWrites run;
  KillWhileWriting(
      a.state.InfoPath, 12, [&] { Create_QVI(a, sink); }, [&] { Create_QVI(b, sink); },
      [] { return true; }, run);
  if (HasFatalFailure()) return;
  EXPECT_EQ(run.seen.size(), 2u) << "the kills landed while both versions were being written";
}

// ---- another program writing the same file between two writes

TEST(FaultInjection, AnotherToolRegisteringBetweenOurTwoWritesKeepsItsKeys) {
  TempDir dir;
  RecordingSink sink;
  AppState state;
  state.RegistryPath = dir / "DAZADAVO.INI";
  WriteBytes(state.RegistryPath, "[Ver]\r\nDazzle=120\r\n[Path]\r\nDazzle=C:\\dazzle.exe\r\n");
  AfterFirstWrite otherTool([&](const std::string& file) {
    WriteBytes(file, ReadBytes(file) + "; vortex was here\r\n[Ver]\r\nVortex=7\r\n");
    std::string bytes = ReadBytes(file);
    bytes.insert(bytes.find("Dazzle=C:"), "Vortex=C:\\vortex.exe\r\n");
    WriteBytes(file, bytes);
  });

  RegisterTool(state, "Parvelox", sink);

  EXPECT_TRUE(sink.messages.empty());
  EXPECT_EQ(ReadProfileString("Ver", "Dazzle", "", state.RegistryPath), "120");
  EXPECT_EQ(ReadProfileString("Path", "Vortex", "", state.RegistryPath), "C:\\vortex.exe");
  EXPECT_EQ(ReadProfileString("Ver", "Parvelox", "", state.RegistryPath), "15");
  EXPECT_NE(ReadProfileString("Path", "Parvelox", "", state.RegistryPath), "");
  EXPECT_NE(ReadBytes(state.RegistryPath).find("; vortex was here\r\n[Ver]\r\nVortex=7\r\n"),
            std::string::npos)
      << "the other tool's lines stay as it wrote them";
}

TEST(FaultInjection, ChangesBetweenTwoSavesOfThePackageFileSurvive) {
  TempDir dir;
  RecordingSink sink;
  Session session = Described(dir / "game.pvx", 3);
  Put_pvx(session, sink);
  // Another program adds a section, a key of its own to [INSTALL] and a comment.
  std::string bytes = ReadBytes(session.state.PackagePath);
  bytes.insert(bytes.find("[FILES]"), "EDITOR=vi\r\n; edited\r\n");
  bytes += "[EXTRA]\r\nKEY=\x82\xa0\r\n";
  WriteBytes(session.state.PackagePath, bytes);

  session.info.Title = "新しい題名";
  session.state.ListedNames.RemoveRow(0);
  Put_pvx(session, sink);

  EXPECT_TRUE(sink.messages.empty());
  ExpectSameDescription(Loaded(sink, session.state.PackagePath), session);
  const std::string saved = ReadBytes(session.state.PackagePath);
  EXPECT_NE(saved.find("EDITOR=vi\r\n; edited\r\n"), std::string::npos);
  EXPECT_NE(saved.find("[EXTRA]\r\nKEY=\x82\xa0\r\n"), std::string::npos);
  EXPECT_EQ(ReadProfileString("FILES", "4", "gone", session.state.PackagePath), "gone");
}

TEST(FaultInjection, ACreatorChangedDuringThePlacementSaveSurvives) {
  TempDir dir;
  RecordingSink sink;
  const std::string file = dir / "parvelox.ini";
  WriteBytes(file, "[CREATOR]\r\nNAME=Old\r\n");
  int writes = 0;
  const WindowPlacement placement{0, -1, -2, 3, 4, 500, 10, 700, 20, kShowMaximized};
  {
    EachProfileWrite otherProgram([&](const std::string& written) {
      if (++writes != 5) return;
      std::string bytes = ReadBytes(written);
      bytes.replace(bytes.find("NAME=Old"), 8, "NAME=New");
      WriteBytes(written, bytes);
    });

    SaveWindowPlacement(placement, file, sink);
  }

  EXPECT_EQ(writes, 10);
  EXPECT_EQ(ReadProfileString("CREATOR", "NAME", "", file), "New");
  EXPECT_EQ(LoadWindowPlacement({}, file), placement);
}

// ---- hostile contents of a package file

struct HostileCase {
  const char* name;
  std::string content;
  std::string title;             // what loading must give
  std::size_t rows;              // how many rows loading lists
  std::string mustSurviveASave;  // bytes of another section that a save keeps exactly
};

std::string GarbageBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

std::vector<HostileCase> HostileCases() {
  const std::string megabyte(1 << 20, 'M');
  const std::string rows = "2=/a/x.dat\r\n3=/a/y.dat\r\n4=/a/z.dat\r\n";
  const std::string invalid = "\x81\x20\xA0\xFD\xFE\xFF\x82";
  const std::string withNul = "TITLE=ab\0cd\r\n"s;
  const std::string nulKey = "[OTHER]\r\nK\0=\0\r\n"s;
  return {
      {"a 1 MB value", "[INSTALL]\r\nTITLE=" + megabyte + "\r\n[OTHER]\r\nBIG=" + megabyte + "\r\n",
       std::string(255, 'M'), 0, "[OTHER]\r\nBIG=" + megabyte + "\r\n"},
      {"a 1 MB line without a line end", "[OTHER]\r\n; " + megabyte, "", 0, "; " + megabyte},
      {"N of 2^31", "[FILES]\r\nN=2147483648\r\n" + rows, "", 3, ""},
      {"N of 2^31 - 1", "[FILES]\r\nN=2147483647\r\n" + rows, "", 3, ""},
      {"N of 2^64 + 1", "[FILES]\r\nN=18446744073709551617\r\n" + rows, "", 3, ""},
      {"N negative", "[FILES]\r\nN=-2\r\n" + rows, "", 0, ""},
      {"binary garbage", GarbageBytes(64 * 1024, 1), "", 0, ""},
      {"binary garbage after a header", "[INSTALL]\r\nTITLE=T\r\n" + GarbageBytes(4096, 2), "T", 0,
       ""},
      {"invalid Shift_JIS",
       "[INSTALL]\r\nTITLE=A" + invalid + "\r\n[OTHER]\r\nK=" + invalid + "\r\n",
       Cp932ToUtf8("A" + invalid), 0, "[OTHER]\r\nK=" + invalid + "\r\n"},
      {"NUL bytes", "[INSTALL]\r\n" + withNul + nulKey, "ab", 0, nulKey},
      {"nothing but NUL bytes", std::string(5000, '\0'), "", 0, std::string(5000, '\0')},
  };
}

TEST(FaultInjection, HostileContentLoadsWithinTheRulesAndASaveKeepsWhatItDoesNotOwn) {
  for (const HostileCase& c : HostileCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    RecordingSink sink;
    const std::string file = dir / "game.pvx";
    WriteBytes(file, c.content);

    const Session loaded = Loaded(sink, file);

    EXPECT_EQ(loaded.info.Title, c.title);
    EXPECT_EQ(loaded.state.ListedNames.Count(), c.rows);
    for (const std::string* field : {&loaded.info.Title, &loaded.info.Version, &loaded.info.Bios,
                                     &loaded.info.Message, &loaded.info.Pex})
      EXPECT_LE(Utf8ToCp932(*field).size(), 255u);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(ReadBytes(file), c.content) << "loading writes nothing";

    const Session saved = Described(file, 2);
    Put_pvx(saved, sink);
    ExpectSameDescription(Loaded(sink, file), saved);
    EXPECT_NE(ReadBytes(file).find(c.mustSurviveASave), std::string::npos);
    EXPECT_TRUE(sink.messages.empty());
  }
}

// 100,000 rows: each call reads and rewrites the whole file, and still changes only its line.
TEST(FaultInjection, AHundredThousandRowsAreReadAndEditedLineExactly) {
  TempDir dir;
  RecordingSink sink;
  const std::string file = dir / "game.pvx";
  std::string content = "[INSTALL]\r\nTITLE=Many\r\n[FILES]\r\nN=100001\r\n";
  for (int key = 2; key <= 100001; ++key)
    content += std::to_string(key) + "=/data/file" + std::to_string(key) + ".dat\r\n";
  content += "[OTHER]\r\nK=kept\r\n";
  WriteBytes(file, content);

  EXPECT_EQ(ReadProfileString("FILES", "100001", "", file), "/data/file100001.dat");
  EXPECT_EQ(ReadProfileString("OTHER", "K", "", file), "kept");
  WriteProfileString("FILES", "50000", "/changed.dat", file, sink);
  std::string expected = content;
  const std::string old = "50000=/data/file50000.dat";
  expected.replace(expected.find(old), old.size(), "50000=/changed.dat");
  EXPECT_EQ(ReadBytes(file), expected);

  DeleteProfileSection("FILES", file, sink);
  EXPECT_EQ(ReadBytes(file), "[INSTALL]\r\nTITLE=Many\r\n[OTHER]\r\nK=kept\r\n");
  EXPECT_TRUE(sink.messages.empty());
}

// ---- a profile file that is no file

// Reading must come back at once with the defaults: a device or a pipe is never read from.
TEST(FaultInjection, APackageFileThatIsNoFileLoadsEmptyWithoutHanging) {
  TempDir dir;
  RecordingSink sink;
  const std::string fifo = dir / "pipe.pvx";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  fs::create_directories(dir / "folder.pvx");
  WriteBytes(dir / "folder.pvx/[INSTALL]", "TITLE=x");
  for (const std::string& path :
       {std::string("/dev/null"), std::string("/dev/zero"), fifo, dir / "folder.pvx"}) {
    SCOPED_TRACE(path);
    const Session loaded = Loaded(sink, path);
    EXPECT_EQ(loaded.info.Title, "");
    EXPECT_EQ(loaded.state.ListedNames.Count(), 0u);

    const ProjectInfo imported = ImportProject(path);
    EXPECT_EQ(imported.title, "");
    EXPECT_EQ(imported.pex, "");

    Session settings;
    settings.state.SettingsPath = path;
    LoadCreatorInfo(settings);
    EXPECT_EQ(settings.info.CreatorName, "");
  }
  EXPECT_TRUE(sink.messages.empty());
}

// Writing fails aloud and the thing in the file's place stays what it was. (Devices are made in
// the test's own folder: a fault here must never replace the machine's /dev/null.)
TEST(FaultInjection, WritingToAPathThatIsNoFileFailsAndReplacesNothing) {
  TempDir dir;
  struct Target {
    std::string path;
    fs::file_type type;
  };
  std::vector<Target> targets;
  const std::string fifo = dir / "pipe.pvx";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  targets.push_back({fifo, fs::file_type::fifo});
  fs::create_directories(dir / "folder.pvx");
  targets.push_back({dir / "folder.pvx", fs::file_type::directory});
  const std::string null = dir / "null.pvx";
  if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
    targets.push_back({null, fs::file_type::character});
  const std::string socketPath = dir / "socket.pvx";
  const int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  if (bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
    targets.push_back({socketPath, fs::file_type::socket});
  close(socketFd);
  const std::string linkToFifo = dir / "link.pvx";
  fs::create_symlink(fifo, linkToFifo);
  targets.push_back({linkToFifo, fs::file_type::symlink});

  for (const Target& target : targets) {
    SCOPED_TRACE(target.path);
    RecordingSink sink;
    const Session session = Described(target.path);
    Put_pvx(session, sink);
    EXPECT_EQ(sink.Texts(), Repeated(WriteFailedText(target.path), SaveCalls(session)));
    EXPECT_EQ(fs::symlink_status(target.path).type(), target.type);

    sink.messages.clear();
    AppState state;
    state.RegistryPath = target.path;
    RegisterTool(state, "Parvelox", sink);
    EXPECT_EQ(sink.Texts(), Repeated(WriteFailedText(target.path), 2));
    EXPECT_EQ(fs::symlink_status(target.path).type(), target.type);
  }
  EXPECT_TRUE(fs::is_empty(dir / "folder.pvx"));
  EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
}

// ---- unusual names

// Blanks, quotes, ".." and characters from outside Japanese in names and paths. Shift_JIS holds
// Greek: "Ω" comes back as it was; a save holding a character it lacks writes nothing at all,
// since a "?" in its place would name no file when loaded again.
TEST(FaultInjection, UnusualNamesAreSavedAsShiftJisCanHoldThem) {
  TempDir dir;
  RecordingSink sink;
  fs::create_directories(dir / "a b Ω ソ");
  Session saved;
  PlacePackageFile(saved, dir / "a b Ω ソ/../a b Ω ソ/game \"1\".pvx");
  saved.info.Title = "Ωmega \"quoted\" inside";
  saved.info.Version = "ü 1.0";
  saved.info.Message = "😀 first\r\nsecond 한";
  saved.info.Pex = "/src/a b/../\"q\"/x..y.pex";
  saved.info.Readme = "\"/src/enclosed in quotes.txt\"";
  ASSERT_TRUE(saved.state.ListedNames.Register("/src/../..hidden"));
  ASSERT_TRUE(saved.state.ListedNames.Register("/src/Ω.dat"));
  ASSERT_TRUE(saved.state.ListedNames.Register("/home/josé/😀.dat"));

  // Nothing is written as "?": the save is refused, naming each text and what it lacks.
  EXPECT_FALSE(Put_pvx(saved, sink));
  EXPECT_FALSE(fs::exists(saved.state.PackagePath));
  EXPECT_EQ(sink.Texts(),
            std::vector<std::string>{
                saved.state.PackagePath +
                "\r\nには Shift_JIS で書けない文字があるので、何も書き込みませんでした"
                "\r\n「ü 1.0」の「ü」"
                "\r\n「😀 first$nsecond 한」の「😀」「한」"
                "\r\n「/home/josé/😀.dat」の「é」「😀」"});
  sink.messages.clear();

  saved.info.Version = "1.0";
  saved.info.Message = "first\r\nsecond ①";
  saved.state.ListedNames.RemoveRow(2);
  ASSERT_TRUE(Put_pvx(saved, sink));
  ASSERT_TRUE(sink.messages.empty());
  const Session loaded = Loaded(sink, saved.state.PackagePath);

  EXPECT_EQ(loaded.info.Title, "Ωmega \"quoted\" inside");
  EXPECT_EQ(loaded.info.Message, "first\r\nsecond ①");
  EXPECT_EQ(loaded.info.Pex, "/src/a b/../\"q\"/x..y.pex");
  EXPECT_EQ(loaded.info.Readme, "/src/enclosed in quotes.txt")
      << "a reader takes one pair of enclosing quotes off, as on Windows";
  EXPECT_EQ(loaded.state.ListedNames.Rows(),
            (std::vector<std::string>{"/src/../..hidden", "/src/Ω.dat"}));
  EXPECT_TRUE(sink.messages.empty());
}

}  // namespace
}  // namespace parvelox
