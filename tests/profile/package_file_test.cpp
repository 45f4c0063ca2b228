#include "profile/package_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/shift_jis.h"
#include "profile/profile_access.h"
#include "support/package_checks.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"

namespace parvelox {

using platform::Utf8ToCp932;

namespace {

using testing::ExpectSameDescription;
using testing::FixturePath;
using testing::Loaded;
using testing::ReadBytes;
using testing::RecordingSink;
using testing::TempDir;
using testing::WriteBytes;

// The description that fixtures/profile/package_file/full.pvx holds.
Session FullDescription(const std::string& packagePath) {
  Session s;
  s.state.PackagePath = packagePath;
  s.info.Title = "星の狩人";
  s.info.Version = "1.00";
  s.info.Bios = "1.20";
  s.info.Message = "宇宙を駆ける\r\n\r\nシューティング";
  s.info.Pex = "/work/star/star.pex";
  s.info.Readme = "/work/star/readme.txt";
  s.info.Icon = "/work/star/icon.pgx";
  s.info.CreatorName = "not saved";
  for (const char* row :
       {"/work/star/data/stage1.dat", "/work/star/data/ソース表.txt", "/work/star/music.pmd"})
    EXPECT_TRUE(s.state.ListedNames.Register(row));
  return s;
}

TEST(PackageFileTest, SavesAWholeDescriptionAndLoadsItBack) {
  TempDir tmp;
  RecordingSink sink;
  const Session saved = FullDescription(tmp / "star.pvx");

  Put_pvx(saved, sink);

  EXPECT_EQ(ReadBytes(tmp / "star.pvx"), ReadBytes(FixturePath("profile/package_file/full.pvx")));
  const Session loaded = Loaded(sink, tmp / "star.pvx");
  ExpectSameDescription(loaded, saved);
  EXPECT_EQ(loaded.info.CreatorName, "") << "the package file holds no creator information";
  EXPECT_TRUE(sink.messages.empty());
}

TEST(PackageFileTest, EmptyFieldsAndAnEmptyListLeaveNoKeys) {
  RecordingSink sink;
  TempDir tmp;
  Session saved;
  saved.state.PackagePath = tmp / "bare.pvx";
  saved.info.Title = "Game";
  saved.info.Pex = "/dev/game.pex";

  Put_pvx(saved, sink);

  EXPECT_EQ(ReadBytes(tmp / "bare.pvx"),
            "[INSTALL]\r\nTITLE=Game\r\n[FILES]\r\nPEX=/dev/game.pex\r\nN=1\r\n");
  ExpectSameDescription(Loaded(sink, tmp / "bare.pvx"), saved);
}

// The description's line breaks are stored as "$n"; a "$n" typed by the author reads back as a
// line break, and nothing else is escaped.
TEST(PackageFileTest, DescriptionLinesTravelAsDollarN) {
  RecordingSink sink;
  const struct {
    std::string typed;
    std::string stored;
    std::string readBack;
  } cases[] = {
      {"one\r\n\r\nthree", "one$n$nthree", "one\r\n\r\nthree"},
      {"\r\nstarts and ends\r\n", "$nstarts and ends$n", "\r\nstarts and ends\r\n"},
      {"costs $n yen", "costs $n yen", "costs \r\n yen"},
      {"costs $N yen", "costs $N yen", "costs $N yen"},
      {"$$nn", "$$nn", "$\r\nn"},
      {"100% = 満点", "100% = 満点", "100% = 満点"},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    Session saved;
    saved.state.PackagePath = tmp / "m.pvx";
    saved.info.Message = c.typed;
    Put_pvx(saved, sink);
    EXPECT_EQ(ReadBytes(tmp / "m.pvx"),
              "[INSTALL]\r\nMESSAGE=" + Utf8ToCp932(c.stored) + "\r\n[FILES]\r\nN=1\r\n");
    EXPECT_EQ(Loaded(sink, tmp / "m.pvx").info.Message, c.readBack) << c.typed;
  }
}

TEST(PackageFileTest, ALongDescriptionComesBackCutTo255Bytes) {
  RecordingSink sink;
  const struct {
    std::string typed;
    std::string readBack;
  } cases[] = {
      {std::string(300, 'a'), std::string(255, 'a')},
      // 2 bytes a character: 127 whole characters fit, the 128th would be split.
      {[] {
         std::string s;
         for (int i = 0; i < 200; ++i) s += "あ";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 127; ++i) s += "あ";
         return s;
       }()},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    Session saved;
    saved.state.PackagePath = tmp / "long.pvx";
    saved.info.Message = c.typed;
    Put_pvx(saved, sink);
    EXPECT_EQ(Loaded(sink, tmp / "long.pvx").info.Message, c.readBack);
  }
}

TEST(PackageFileTest, ThreeRowsThenTwoLeaveKeysTwoAndThree) {
  RecordingSink sink;
  TempDir tmp;
  Session s;
  s.state.PackagePath = tmp / "rows.pvx";
  for (const char* row : {"/a/one.txt", "/a/two.txt", "/a/three.txt"})
    s.state.ListedNames.Register(row);
  Put_pvx(s, sink);

  s.state.ListedNames.Forget("two.txt");
  Put_pvx(s, sink);

  EXPECT_EQ(ReadBytes(tmp / "rows.pvx"), "[FILES]\r\nN=3\r\n2=/a/one.txt\r\n3=/a/three.txt\r\n");
  EXPECT_EQ(Loaded(sink, tmp / "rows.pvx").state.ListedNames.Rows(),
            (std::vector<std::string>{"/a/one.txt", "/a/three.txt"}));
}

// What another program added to the file stays: a comment, a key of its own in [INSTALL], a
// section of its own. [FILES] is rebuilt and so moves to the end.
TEST(PackageFileTest, SavingOverAFileKeepsWhatOtherProgramsAdded) {
  RecordingSink sink;
  TempDir tmp;
  std::filesystem::copy_file(FixturePath("profile/package_file/foreign.pvx"), tmp / "star.pvx");
  Session s;
  s.state.PackagePath = tmp / "star.pvx";
  s.info.Title = "星の狩人";
  s.info.Version = "1.00";
  s.info.Message = "一行目\r\n二行目";
  s.info.Pex = "/work/star/star.pex";
  s.info.Readme = "/work/star/readme.txt";
  s.state.ListedNames.Register("/work/star/a.dat");
  s.state.ListedNames.Register("/work/star/c.dat");

  Put_pvx(s, sink);

  EXPECT_EQ(ReadBytes(tmp / "star.pvx"),
            ReadBytes(FixturePath("profile/package_file/foreign_saved.pvx")));
}

std::vector<std::string> replacedFiles;
std::vector<std::string> replacedContents;

void RecordReplacement(const std::string& file) {
  replacedFiles.push_back(file);
  replacedContents.push_back(ReadBytes(file));
}

// A save is a dozen profile calls; the first of them deletes [FILES]. Were each call its own
// replacement, a crash in between would leave a package file without its file list.
TEST(PackageFileTest, ASaveReachesTheFileAsOneReplacement) {
  RecordingSink sink;
  TempDir tmp;
  std::filesystem::copy_file(FixturePath("profile/package_file/full.pvx"), tmp / "star.pvx");
  Session s = FullDescription(tmp / "star.pvx");
  s.info.Title = "Star Hunter";
  replacedFiles.clear();
  replacedContents.clear();
  SetProfileWriteObserver(&RecordReplacement);

  Put_pvx(s, sink);

  SetProfileWriteObserver(nullptr);
  ASSERT_EQ(replacedFiles, std::vector<std::string>{tmp / "star.pvx"});
  std::string expected = ReadBytes(FixturePath("profile/package_file/full.pvx"));
  expected.replace(expected.find(Utf8ToCp932("星の狩人")), 8, "Star Hunter");
  EXPECT_EQ(replacedContents[0], expected);
}

TEST(PackageFileTest, ASaveIntoAMissingFolderTellsEachCallAndCreatesNothing) {
  TempDir tmp;
  RecordingSink sink;
  const Session s = FullDescription(tmp / "missing/star.pvx");

  Put_pvx(s, sink);

  // One delete, six keys of [INSTALL], PEX, N and three rows.
  const std::string failure = tmp / "missing/star.pvx" + "\rへの書き込みに失敗しました";
  EXPECT_EQ(sink.Texts(), std::vector<std::string>(12, failure));
  EXPECT_FALSE(std::filesystem::exists(tmp / "missing"));
}

TEST(PackageFileTest, DuplicateNamesAreRefusedOnLoadWithTheRegistrysMessage) {
  TempDir tmp;
  RecordingSink sink;
  WriteBytes(tmp / "dup.pvx", "[FILES]\r\nN=4\r\n2=/a/x.txt\r\n3=/b/X.TXT\r\n4=/a/y.txt\r\n");

  const Session loaded = Loaded(sink, tmp / "dup.pvx");

  EXPECT_EQ(loaded.state.ListedNames.Rows(), (std::vector<std::string>{"/a/x.txt", "/a/y.txt"}));
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].text,
            "/b/X.TXT\r\nは同名のファイルが既に登録されているので除外しました");
  EXPECT_EQ(sink.messages[0].kind, NoticeKind::kWarning);
}

// Thousands of rows of one bare name give one box the author can close, not one box per row.
TEST(PackageFileTest, ManyDuplicateRowsAreToldAsOneMessage) {
  TempDir tmp;
  RecordingSink sink;
  std::string file = "[FILES]\r\nN=3001\r\n";
  for (int key = 2; key <= 3001; ++key)
    file += std::to_string(key) + "=/d" + std::to_string(key) + "/same.dat\r\n";
  WriteBytes(tmp / "dup.pvx", file);

  const Session loaded = Loaded(sink, tmp / "dup.pvx");

  EXPECT_EQ(loaded.state.ListedNames.Rows(), std::vector<std::string>{"/d2/same.dat"});
  std::string expected = "以下のファイルは同名のファイルが既に登録されているので除外しました";
  for (int key = 3; key < 3 + 20; ++key) expected += "\r\n/d" + std::to_string(key) + "/same.dat";
  expected += "\r\nほか 2979 件";
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{expected});
}

// A value longer than a read gives, or holding bytes that are no character, would be saved back
// cut or with U+FFFD's "?": the load names each such key, and tells nothing itself.
TEST(PackageFileTest, TheLoadReportsEachValueItCouldNotKeepWhole) {
  const std::string a300(300, 'a');
  const struct {
    const char* what;
    std::string content;
    std::vector<std::string> lines;
  } cases[] = {
      {"a whole file", "[INSTALL]\r\nTITLE=\x83\x51\xFF\x80\r\n[FILES]\r\nN=2\r\n2=/a/b\r\n", {}},
      {"a row of 300 bytes",
       "[FILES]\r\nN=3\r\n2=/a/b\r\n3=/" + a300 + "\r\n",
       {"[FILES] 3 (255 バイトを超える部分が切れています)"}},
      {"a title and a row of bytes that are no character",
       "[INSTALL]\r\nTITLE=\x81\x20x\r\n[FILES]\r\nN=2\r\n2=/a/\x85\x40\r\n",
       {"[INSTALL] TITLE (文字にならないバイトがあります)",
        "[FILES] 2 (文字にならないバイトがあります)"}},
      {"both in one value, and a long N that is not saved",
       "[FILES]\r\nN=" + std::string(300, '0') + "2\r\nPEX=/\x81 " + a300 + "\r\n",
       {"[FILES] PEX (255 バイトを超える部分が切れています、文字にならないバイトがあります)"}},
      {"a NUL inside a value",
       std::string("[INSTALL]\r\nTITLE=ab\0cd\r\n", 24),
       {"[INSTALL] TITLE (NUL 文字のところで切れています)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    RecordingSink sink;
    WriteBytes(tmp / "p.pvx", c.content);
    Session session;
    const PackageLoadReport report = LoadPackageFile(session, tmp / "p.pvx", sink);
    std::string lines;
    for (const std::string& line : c.lines) lines += (lines.empty() ? "" : "\r\n") + line;
    EXPECT_EQ(LostValueLines(report), lines);
    EXPECT_EQ(report.lost.size(), c.lines.size());
    EXPECT_TRUE(sink.messages.empty());
  }
}

// Each row the registry refuses is reported with its key and reason, besides the window's message.
TEST(PackageFileTest, TheLoadReportsEachRowItLeftOut) {
  TempDir tmp;
  RecordingSink sink;
  WriteBytes(tmp / "p.pvx",
             "[FILES]\r\nN=5\r\n2=/a/x.dat\r\n3=/b/X.DAT\r\n4=/a/nul.txt\r\n5=/a/y\r\n");
  Session session;
  const PackageLoadReport report = LoadPackageFile(session, tmp / "p.pvx", sink);
  ASSERT_EQ(report.refused.size(), 2u);
  EXPECT_EQ(report.refusedRows, 2u);
  EXPECT_EQ(report.refused[0].key, "[FILES] 3");
  EXPECT_EQ(report.refused[0].path, "/b/X.DAT");
  EXPECT_EQ(report.refused[0].reason, "同名のファイルが既に登録されています");
  EXPECT_EQ(report.refused[1].key, "[FILES] 4");
  EXPECT_EQ(report.refused[1].reason, "名前が Windows の予約されたデバイス名です");
  EXPECT_FALSE(report.KeptWhole());
  EXPECT_EQ(session.state.ListedNames.Rows(), (std::vector<std::string>{"/a/x.dat", "/a/y"}));
  EXPECT_EQ(sink.messages.size(), 2u);
}

// A save that would write what the file holds already leaves the file alone, however the author
// or another program arranged it; one changed value and the file is saved, in its own encoding.
TEST(PackageFileTest, ASaveOfWhatTheFileHoldsKeepsItsBytesAndAChangeKeepsItsEncoding) {
  const std::string arranged = Utf8ToCp932(
      "; notes of the author\r\n[FILES]\r\n2=ステージ.dat\r\nN=2\r\n ; kept\r\nPEX = bin/g.pex "
      "\r\n[INSTALL]\r\nVERSION=1.0\r\nTITLE=\"ゲーム\"\r\nOTHER=x\r\n");
  const std::string utf8 =
      "\xEF\xBB\xBF[INSTALL]\r\nTITLE=ゲーム\r\n[FILES]\r\nPEX=bin/g.pex\r\nN=1\r\n";
  for (const std::string& content : {arranged, utf8}) {
    TempDir tmp;
    RecordingSink sink;
    const std::string path = tmp / "p.pvx";
    WriteBytes(path, content);
    Session session;
    ASSERT_TRUE(LoadPackageFile(session, path, sink).KeptWhole());
    session.state.PackagePath = path;

    ASSERT_TRUE(Put_pvx(session, sink));
    EXPECT_EQ(ReadBytes(path), content);

    session.info.Title = "ゲーム２";
    ASSERT_TRUE(Put_pvx(session, sink));
    const std::string saved = ReadBytes(path);
    if (content == utf8) {
      EXPECT_EQ(saved,
                "\xEF\xBB\xBF[INSTALL]\r\nTITLE=ゲーム２\r\n[FILES]\r\nPEX=bin/g.pex\r\nN=1\r\n");
    } else {
      EXPECT_NE(saved.find(Utf8ToCp932("TITLE=ゲーム２")), std::string::npos);
    }
    ExpectSameDescription(Loaded(sink, path), session);
    EXPECT_TRUE(sink.messages.empty());
  }
}

// N as stored by hand or by damage. The rows on offer are keys 2, 3 and 5; key 4 is empty.
TEST(PackageFileTest, AnyValueOfNLoadsWithoutHangingAndSkipsGaps) {
  const struct {
    std::string n;
    std::vector<std::string> rows;
  } cases[] = {
      {"0", {}},
      {"1", {}},
      {"2", {"/a/two.txt"}},
      {"5", {"/a/two.txt", "/a/three.txt", "/a/five.txt"}},
      {" 5 ", {"/a/two.txt", "/a/three.txt", "/a/five.txt"}},
      {"4294967297", {"/a/two.txt", "/a/three.txt", "/a/five.txt"}},
      {"99999999999999999999999999999", {"/a/two.txt", "/a/three.txt", "/a/five.txt"}},
      {"-3", {}},
      {"+3", {}},
      {"3.5", {}},
      {"3abc", {}},
      {"three", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    RecordingSink sink;
    WriteBytes(tmp / "n.pvx", "[FILES]\r\nN=" + c.n +
                                  "\r\n2=/a/two.txt\r\n3=/a/three.txt\r\n4=\r\n5=/a/five.txt\r\n");
    EXPECT_EQ(Loaded(sink, tmp / "n.pvx").state.ListedNames.Rows(), c.rows) << "N=" << c.n;
    EXPECT_TRUE(sink.messages.empty()) << "N=" << c.n;
  }
}

// A load that rescanned the file per row, or compared each name with every row, would take
// minutes here; the test checks only that every row arrives, in order, and that a name differing
// only in letter case is still refused at the end of a long list.
TEST(PackageFileTest, AHundredThousandRowsLoadInOrder) {
  constexpr std::size_t kRows = 100000;
  TempDir tmp;
  RecordingSink sink;
  std::vector<std::string> rows;
  std::string text =
      "[INSTALL]\r\nTITLE=many\r\n[FILES]\r\nPEX=/a/many.pex\r\nN=" + std::to_string(kRows + 2) +
      "\r\n";
  for (std::size_t i = 0; i < kRows; ++i) {
    rows.push_back("/data/f" + std::to_string(i) + ".dat");
    text += std::to_string(i + 2) + "=" + rows.back() + "\r\n";
  }
  text += std::to_string(kRows + 2) + "=/other/F0.DAT\r\n";
  WriteBytes(tmp / "many.pvx", text);

  const Session loaded = Loaded(sink, tmp / "many.pvx");

  EXPECT_EQ(loaded.info.Title, "many");
  EXPECT_EQ(loaded.info.Pex, "/a/many.pex");
  EXPECT_TRUE(loaded.state.ListedNames.Rows() == rows) << "the rows differ";
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].text,
            "/other/F0.DAT\r\nは同名のファイルが既に登録されているので除外しました");
}

TEST(PackageFileTest, OnlyEmptyFilesAndTextWithAPackageSectionArePackageFiles) {
  struct Case {
    const char* what;
    std::string bytes;
    bool package;
  };
  const Case cases[] = {
      {"empty: a new package", "", true},
      {"INSTALL", "[INSTALL]\r\nTITLE=Game\r\n", true},
      {"FILES alone, lower case, blanks", "; made by hand\n  [ files ]\nN=1\n", true},
      {"after another program's section", "[OTHER]\r\nA=1\r\n[Install]\r\n", true},
      {"UTF-16LE with its mark", std::string("\xFF\xFE[\0I\0N\0S\0T\0A\0L\0L\0]\0", 20), true},
      {"an LHA archive", std::string("\x1c\x00-lh5-", 7) + "[INSTALL]", false},
      {"a NUL after the section", std::string("[INSTALL]\r\n\0", 12), false},
      {"text without sections", "TITLE=Game\r\n", false},
      {"another program's INI", "[PEX]\r\nTITLE=Game\r\n", false},
      {"a section named like one", "[INSTALLER]\r\n", false},
      {"only a line break", "\r\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HoldsPackageText(c.bytes), c.package) << c.what;
}

TEST(PackageFileTest, AMissingFileLoadsAsAnEmptyDescription) {
  TempDir tmp;
  RecordingSink sink;
  const Session empty;
  ExpectSameDescription(Loaded(sink, tmp / "nowhere.pvx"), empty);
  EXPECT_TRUE(sink.messages.empty());
}

}  // namespace
}  // namespace parvelox
