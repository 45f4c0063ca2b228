/*
 * Runs Create_QVI against real temporary folders and compares the resulting information file byte
 * for byte. A test fills a Session's info fields and listed names, calls Create_QVI, then looks at
 * the result code, the messages caught by the sink and what is on disk. Success cases expect a
 * CP932 file of [INSTALL], [FILES] and [CREATOR] sections with CRLF line ends and no messages.
 * Refusal cases cover empty required fields, a package folder that cannot be made and an old
 * information file that cannot be deleted. Their expected texts are exact, so wording and line
 * breaks in the messages are part of the contract.
 */
#include "profile/info_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/session.h"
#include "platform/shift_jis.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"
#include "util/path_text.h"

namespace parvelox {

using platform::Utf8ToCp932;

namespace {

namespace fs = std::filesystem;
using testing::FixturePath;
using testing::ReadBytes;
using testing::RecordingSink;
using testing::TempDir;
using testing::WriteBytes;

// First line of the refusal; the captions of the empty fields follow it, each after a CRLF.
const std::string kRequiredMissing = "必須項目で入力されていない場所があります";

// The paths as start-up derives them from the package file's path.
void PlacePackageFile(Session& session, const std::string& packagePath) {
  session.state.PackagePath = packagePath;
  // For dir/game.pvx this gives dir/pkg, and the information file becomes dir/pkg/game.qvi. Only
  // strings are set here; no folder is created.
  session.state.PackageDir = DirOf(packagePath) + "/pkg";
  session.state.InfoPath =
      session.state.PackageDir + "/" + StripExtension(FileNameOf(packagePath)) + ".qvi";
}

// The four required fields filled, nothing else.
Session MinimalSession(const TempDir& dir) {
  Session session;
  PlacePackageFile(session, dir / "game.pvx");
  session.info.Title = "Game";
  session.info.Version = "1.00";
  // The capital G is deliberate input: the expected files hold PEX=game.pex, so the folder is
  // dropped and the name lower-cased.
  session.info.Pex = dir / "Game.pex";
  session.info.CreatorName = "Maker";
  return session;
}

// The information file as the tool's own texts would read, converted the way the file stores it.
std::string InfoBytes(const std::string& utf8Text) { return Utf8ToCp932(utf8Text); }

TEST(InfoFile, StarHunterExampleMatchesTheFixtureByteForByte) {
  RecordingSink sink;
  TempDir dir;
  Session session;
  PlacePackageFile(session, dir / "StarHunter.pvx");
  const std::string source = dir / "Dev/StarHunter";
  session.info.Title = "Star Hunter";
  session.info.Version = "1.02";
  session.info.Bios = "1.20";
  // Two consecutive CRLF pairs make the blank line; in the information file each pair becomes the
  // two characters $n.
  session.info.Message = "Shoot the stars.\r\n\r\nHave fun!";
  session.info.Pex = source + "/StarHunter.PEX";
  session.info.Readme = source + "/ReadMe.txt";
  session.info.CreatorName = "Star Team";
  // Registration order matters, because listed files are numbered in that order, starting at 2
  // after the .pex.
  ASSERT_TRUE(session.state.ListedNames.Register(source + "/Data/STAGE1.DAT"));
  ASSERT_TRUE(session.state.ListedNames.Register(source + "/Data/stage2.dat"));

  ASSERT_EQ(Create_QVI(session, sink), InfoFileResult::kWritten);

  EXPECT_EQ(session.state.InfoPath, dir / "pkg/StarHunter.qvi");
  EXPECT_EQ(ReadBytes(session.state.InfoPath), ReadBytes(FixturePath("info/star_hunter.qvi")));
  EXPECT_TRUE(fs::is_regular_file(session.state.PackagePath)) << "the package file is saved too";
  EXPECT_TRUE(sink.messages.empty());
}

struct ContentCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture; the temporary folder
  // reaches them as a parameter.
  void (*edit)(Session&, const TempDir&);
  const char* expected;  // the whole file, UTF-8 before conversion
};

// Each case edits a MinimalSession and gives the complete file, so an extra, missing or reordered
// key fails too. N is 1 plus the number of listed files, even when the .pex path ends in a slash
// and no PEX line is written. A typed $n is stored unescaped, which makes it look the same as a
// converted line break.
const ContentCase kContentCases[] = {
    {"single blank title, no other files", [](Session& s, const TempDir&) { s.info.Title = " "; },
     "[INSTALL]\r\nTITLE= \r\nVERSION=1.00\r\n[FILES]\r\nN=1\r\nPEX=game.pex\r\n"
     "[CREATOR]\r\nNAME=Maker\r\n"},
    {"message line breaks, touching pairs and a typed $n",
     [](Session& s, const TempDir&) { s.info.Message = "A\r\n\r\n\r\nB$nC"; },
     "[INSTALL]\r\nTITLE=Game\r\nVERSION=1.00\r\nMESSAGE=A$n$n$nB$nC\r\n[FILES]\r\nN=1\r\n"
     "PEX=game.pex\r\n[CREATOR]\r\nNAME=Maker\r\n"},
    {"readme lower-cased, empty icon absent",
     [](Session& s, const TempDir& d) { s.info.Readme = d / "Docs/ReadMe.TXT"; },
     "[INSTALL]\r\nTITLE=Game\r\nVERSION=1.00\r\nREADME=readme.txt\r\n[FILES]\r\nN=1\r\n"
     "PEX=game.pex\r\n[CREATOR]\r\nNAME=Maker\r\n"},
    {"only A-Z are lower-cased; Japanese is stored as Shift_JIS",
     [](Session& s, const TempDir& d) {
       s.info.Title = "星ハンター";
       // The Greek and full-width capitals must survive while .BMP becomes .bmp. In Shift_JIS the
       // second byte of ア is 0x41, the code of ASCII A, so lower-casing the converted bytes one by
       // one would corrupt the name.
       s.info.Icon = d / "ΩＡＢ_アイコン.BMP";
     },
     "[INSTALL]\r\nTITLE=星ハンター\r\nVERSION=1.00\r\nICON=ΩＡＢ_アイコン.bmp\r\n[FILES]\r\nN="
     "1\r\n"
     "PEX=game.pex\r\n[CREATOR]\r\nNAME=Maker\r\n"},
    {"a .pex typed as a folder passes and names no file",
     [](Session& s, const TempDir& d) { s.info.Pex = d / "bin/"; },
     "[INSTALL]\r\nTITLE=Game\r\nVERSION=1.00\r\n[FILES]\r\nN=1\r\n[CREATOR]\r\nNAME=Maker\r\n"},
    {"a listed file named like the .pex is named twice",
     [](Session& s, const TempDir& d) {
       // Listed names are not compared with the .pex: GAME.PEX becomes entry 2 although PEX
       // already reads game.pex, and Map.Dat becomes entry 3, giving N=3.
       s.state.ListedNames.Register(d / "Extra/GAME.PEX");
       s.state.ListedNames.Register(d / "Extra/Map.Dat");
     },
     "[INSTALL]\r\nTITLE=Game\r\nVERSION=1.00\r\n[FILES]\r\nN=3\r\nPEX=game.pex\r\n"
     "2=game.pex\r\n3=map.dat\r\n[CREATOR]\r\nNAME=Maker\r\n"},
    {"every optional field, creator texts as typed",
     [](Session& s, const TempDir& d) {
       s.info.Bios = "1.18";
       s.info.Icon = d / "Icon.PGX";
       // The capitals in the URL and e-mail must come through unchanged, unlike the icon's file
       // name.
       s.info.CreatorUrl = "http://Example.org/";
       s.info.CreatorEmail = "Me@Example.org";
     },
     "[INSTALL]\r\nTITLE=Game\r\nVERSION=1.00\r\nBIOS=1.18\r\nICON=icon.pgx\r\n[FILES]\r\nN=1\r\n"
     "PEX=game.pex\r\n[CREATOR]\r\nNAME=Maker\r\nURL=http://Example.org/\r\n"
     "EMAIL=Me@Example.org\r\n"},
};

TEST(InfoFile, ContentRulesGiveTheWholeFile) {
  for (const ContentCase& c : kContentCases) {
    SCOPED_TRACE(c.name);
    RecordingSink sink;
    TempDir dir;
    // A new folder and session per case keep one case's files and edits out of the next.
    Session session = MinimalSession(dir);
    c.edit(session, dir);

    // A failed ASSERT leaves the test function, so the remaining cases would not run.
    ASSERT_EQ(Create_QVI(session, sink), InfoFileResult::kWritten);
    EXPECT_EQ(ReadBytes(session.state.InfoPath), InfoBytes(c.expected));
    EXPECT_TRUE(sink.messages.empty());
  }
}

// Only the path texts count: the readme and the listed file lie in a folder that was never made,
// yet both are named and nothing is reported.
TEST(InfoFile, NamedFilesNeedNotExist) {
  RecordingSink sink;
  TempDir dir;
  Session session = MinimalSession(dir);
  session.info.Readme = dir / "nowhere/ReadMe.txt";
  session.state.ListedNames.Register(dir / "nowhere/Stage.dat");

  ASSERT_EQ(Create_QVI(session, sink), InfoFileResult::kWritten);
  EXPECT_EQ(ReadBytes(session.state.InfoPath),
            InfoBytes("[INSTALL]\r\nTITLE=Game\r\nVERSION=1.00\r\nREADME=readme.txt\r\n"
                      "[FILES]\r\nN=2\r\nPEX=game.pex\r\n2=stage.dat\r\n"
                      "[CREATOR]\r\nNAME=Maker\r\n"));
  EXPECT_FALSE(fs::exists(dir / "pkg/ReadMe.txt")) << "nothing is copied here";
}

TEST(InfoFile, EachEmptyRequiredFieldRefusesAndChangesNothing) {
  struct Case {
    const char* field;
    // A pointer to member lets one loop body blank a different field of the same session in each
    // case.
    std::string PackageInfo::*member;
    const char* caption;
  };
  const Case cases[] = {{"Title", &PackageInfo::Title, "アプリケーション名(*)"},
                        {"Version", &PackageInfo::Version, "バージョン番号(*)"},
                        {"Pex", &PackageInfo::Pex, "転送するpexファイル(*)"},
                        {"CreatorName", &PackageInfo::CreatorName, "製作者(*)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    TempDir dir;
    Session session = MinimalSession(dir);
    session.info.*c.member = "";
    const std::string refusal = kRequiredMissing + "\r\n" + c.caption;

    {  // without a package folder: none is made
      RecordingSink sink;
      EXPECT_EQ(Create_QVI(session, sink), InfoFileResult::kRefused);
      ASSERT_EQ(sink.messages.size(), 1u);
      EXPECT_EQ(sink.messages[0].text, refusal);
      EXPECT_EQ(sink.messages[0].kind, NoticeKind::kWarning);
      // The missing folder shows that the required fields are checked before the package folder is
      // made.
      EXPECT_FALSE(fs::exists(session.state.PackageDir));
      EXPECT_FALSE(fs::exists(session.state.PackagePath));
    }
    {  // with an earlier information file: it stays as it was
      RecordingSink sink;
      // The first block leaves no folder behind, so it has to be made before the earlier
      // information file can be written into it.
      fs::create_directory(session.state.PackageDir);
      WriteBytes(session.state.InfoPath, "[INSTALL]\r\nTITLE=Earlier\r\n");
      EXPECT_EQ(Create_QVI(session, sink), InfoFileResult::kRefused);
      EXPECT_EQ(sink.Texts(), std::vector<std::string>{refusal});
      EXPECT_EQ(ReadBytes(session.state.InfoPath), "[INSTALL]\r\nTITLE=Earlier\r\n");
      EXPECT_FALSE(fs::exists(session.state.PackagePath));
    }
  }
}

// The fields are blanked in the reverse of the reported order, so the message must follow the
// fixed field order. The title of one space counts as filled and is not named.
TEST(InfoFile, TheRefusalNamesEveryEmptyRequiredFieldInTabOrder) {
  TempDir dir;
  Session session = MinimalSession(dir);
  session.info.CreatorName = "";
  session.info.Version = "";
  session.info.Title = " ";
  RecordingSink sink;
  EXPECT_EQ(Create_QVI(session, sink), InfoFileResult::kRefused);
  EXPECT_EQ(sink.Texts(),
            std::vector<std::string>{kRequiredMissing + "\r\nバージョン番号(*)\r\n製作者(*)"});
}

TEST(InfoFile, RemovedRowsAndEmptiedFieldsLeaveNoStaleKey) {
  RecordingSink sink;
  TempDir dir;
  Session session = MinimalSession(dir);
  session.info.Bios = "1.20";
  session.info.Message = "Hello";
  session.info.Icon = dir / "Icon.pgx";
  session.info.CreatorUrl = "http://example.org/";
  // These become rows 0 to 3, and the first file written has N=5.
  for (const char* name : {"One.dat", "Two.dat", "Three.dat", "Four.dat"}) {
    ASSERT_TRUE(session.state.ListedNames.Register(dir / name));
  }
  ASSERT_EQ(Create_QVI(session, sink), InfoFileResult::kWritten);
  const std::string earlierFile = session.state.PackageDir + "/Earlier.dat";
  // This relies on the first Create_QVI having made the package folder. The file stands for
  // unrelated content that the second run must leave alone.
  WriteBytes(earlierFile, "from an earlier run");

  // The higher row goes first, because removing row 0 would shift the others down and leave no row
  // 3. Two.dat and Three.dat remain and are renumbered 2 and 3.
  session.state.ListedNames.RemoveRow(3);
  session.state.ListedNames.RemoveRow(0);
  session.info.Bios = "";
  session.info.Icon = "";
  session.info.CreatorUrl = "";
  ASSERT_EQ(Create_QVI(session, sink), InfoFileResult::kWritten);

  // N drops from 5 to 3, and the old entries 4 and 5 and the emptied keys are gone, so the file is
  // built afresh rather than merged. MESSAGE stays because that field was not emptied.
  EXPECT_EQ(ReadBytes(session.state.InfoPath),
            InfoBytes("[INSTALL]\r\nTITLE=Game\r\nVERSION=1.00\r\nMESSAGE=Hello\r\n"
                      "[FILES]\r\nN=3\r\nPEX=game.pex\r\n2=two.dat\r\n3=three.dat\r\n"
                      "[CREATOR]\r\nNAME=Maker\r\n"));
  EXPECT_EQ(ReadBytes(earlierFile), "from an earlier run");
  EXPECT_TRUE(sink.messages.empty());
}

TEST(InfoFile, PackageFolderThatCannotBeMadeRefusesBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    bool parentExists;  // false: only one folder level is ever made
  };
  for (const Case c : {Case{"package file's folder missing", false},
                       Case{"a file stands where the folder belongs", true}}) {
    SCOPED_TRACE(c.name);
    RecordingSink sink;
    TempDir dir;
    Session session = MinimalSession(dir);
    // With the missing parent, the package folder would be missing/pkg, which needs two new
    // levels.
    PlacePackageFile(session, c.parentExists ? dir / "game.pvx" : dir / "missing/game.pvx");
    if (c.parentExists) WriteBytes(session.state.PackageDir, "not a folder");

    EXPECT_EQ(Create_QVI(session, sink), InfoFileResult::kRefused);
    EXPECT_EQ(sink.Texts(),
              std::vector<std::string>{session.state.PackageDir + "\r\nを作成できませんでした"});
    // Stops the test before messages[0] is read from an empty list; the EXPECT above would let it
    // go on.
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].kind, NoticeKind::kWarning);
    EXPECT_FALSE(fs::exists(session.state.PackagePath));
    if (c.parentExists) {
      EXPECT_EQ(ReadBytes(session.state.PackageDir), "not a folder");
    }
  }
}

TEST(InfoFile, OldInformationFileThatCannotBeDeletedRefuses) {
  RecordingSink sink;
  TempDir dir;
  Session session = MinimalSession(dir);
  // This also makes the package folder, so the run gets past that step and fails at the deletion.
  // The file put inside matters, since an ordinary delete can remove an empty folder.
  fs::create_directories(session.state.InfoPath);  // a folder by that name, with a file inside
  WriteBytes(session.state.InfoPath + "/keep.txt", "kept");

  EXPECT_EQ(Create_QVI(session, sink), InfoFileResult::kRefused);
  ASSERT_EQ(sink.Texts(),
            std::vector<std::string>{session.state.InfoPath + "\r\nを削除できませんでした"});
  EXPECT_EQ(sink.messages[0].kind, NoticeKind::kWarning);
  EXPECT_EQ(ReadBytes(session.state.InfoPath + "/keep.txt"), "kept");
  // The package file is absent as well, so a failed deletion must stop the run before that file is
  // saved.
  EXPECT_FALSE(fs::exists(session.state.PackagePath));
}

}  // namespace
}  // namespace parvelox
