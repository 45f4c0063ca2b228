// Names that Windows reads as paths or cannot hold, wherever they would enter a package: the
// list, the gathering and the archiver all judge by one rule.
#include "util/windows_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "app/listed_files.h"
#include "lha/unlha.h"
#include "packaging/package_folder.h"
#include "platform/shift_jis.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"

namespace parvelox {
namespace {

namespace fs = std::filesystem;
using testing::RecordingSink;
using testing::TempDir;
using testing::WriteBytes;

struct NameCase {
  const char* name;  // UTF-8, as the file is named on disk
  WindowsNameFault fault;
};

// Each refused name of the report, and the names that must stay allowed beside them.
const std::vector<NameCase>& Names() {
  using F = WindowsNameFault;
  static const std::vector<NameCase> names = {
      {"..\\..\\evil1.txt", F::kSeparator},
      {"\\abs.txt", F::kSeparator},
      {"C:\\x.txt", F::kReservedCharacter},  // the drive's colon comes first
      {"..¥..¥yen.txt", F::kSeparator},      // U+00A5 is 0x5C in Shift_JIS
      {"CON", F::kDeviceName},
      {"aux.txt", F::kDeviceName},
      {"nul.dat", F::kDeviceName},
      {"Com1.log", F::kDeviceName},
      {"lpt9", F::kDeviceName},
      {"prn .txt", F::kDeviceName},
      {"a.txt:ads", F::kReservedCharacter},
      {"trail.", F::kTrailingDotOrBlank},
      {"sp ", F::kTrailingDotOrBlank},
      {"x*?<>|.dat", F::kReservedCharacter},
      {"say\"hi\".txt", F::kReservedCharacter},
      {"bell\x07.txt", F::kControlCharacter},
      {"tab\t.txt", F::kControlCharacter},
      // Allowed: a trail byte 0x5C belongs to its character; near-devices are plain names.
      {"ソフト.txt", F::kNone},
      {"表示.dat", F::kNone},
      {"ﾃｽﾄ.dat", F::kNone},
      {"console.txt", F::kNone},
      {"com0.txt", F::kNone},
      {"COM10", F::kNone},
      {"lpt.txt", F::kNone},
      {".hidden", F::kNone},
      {"a.b c.txt", F::kNone},
  };
  return names;
}

WindowsNameFault FaultOf(const std::string& utf8) {
  return FaultOfWindowsName(platform::Utf8ToCp932Strict(utf8).value());
}

std::string ArchiveCommand(const fs::path& archive, const fs::path& folder) {
  return "a \"" + archive.string() + "\" -x1r2a2 \"" + folder.string() + "/\" *.*";
}

TEST(WindowsNames, TheListTheGatheringAndTheArchiverRefuseTheSameNames) {
  for (const NameCase& c : Names()) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.name)));
    EXPECT_EQ(FaultOf(c.name), c.fault);
    const bool refused = c.fault != WindowsNameFault::kNone;
    TempDir dir;
    const std::string source = dir / ("src/" + std::string(c.name));
    fs::create_directories(dir / "src");
    WriteBytes(source, "bytes");

    // A package file's path reads "\" as a separator on every system, so a name that holds one
    // reaches neither the list nor the gathering (the path rule's tests show where such a path
    // leads); only a file on disk named so reaches the archiver.
    const bool readAsPath = std::string_view(c.name).find('\\') != std::string_view::npos;

    // The list: refused with a message shaped as the duplicate one, and no row.
    if (!readAsPath) {
      RecordingSink sink;
      AppState state;
      EXPECT_EQ(RegisterListedFile(state, source, sink), !refused);
      EXPECT_EQ(state.ListedNames.Count(), refused ? 0u : 1u);
      if (refused) {
        EXPECT_EQ(sink.Texts(), std::vector<std::string>{source +
                                                         "\r\nは Windows で使えない名前なので除外し"
                                                         "ました\r\n" +
                                                         WindowsNameFaultText(c.fault)});
      } else {
        EXPECT_TRUE(sink.Texts().empty());
      }
    }

    // The gathering: as the description file, it is not copied and is listed with its reason.
    if (!readAsPath) {
      RecordingSink sink;
      Session session;
      session.state.PackagePath = dir / "game.pvx";
      session.state.PackageDir = dir / "pkg";
      session.state.InfoPath = dir / "pkg/game.qvi";
      session.info = {};
      session.info.Title = "Game";
      session.info.Version = "1";
      session.info.CreatorName = "Maker";
      session.info.Pex = dir / "src/Game.pex";
      WriteBytes(session.info.Pex, "pex");
      session.info.Readme = source;
      const GatherReport report = FCopy(session, sink);
      EXPECT_EQ(fs::exists(fs::symlink_status(dir / ("pkg/" + std::string(c.name)))), !refused);
      if (refused) {
        EXPECT_EQ(sink.Texts(), std::vector<std::string>{
                                    "以下のファイルをパッケージフォルダに集められませんでした\r\n" +
                                    source + "（" + WindowsNameFaultText(c.fault) + "）"});
      } else {
        EXPECT_TRUE(report.Complete());
      }
    }

    // The archiver: a folder that holds the name gives 7 and no archive; the name as a folder
    // of the package is judged the same.
    for (const bool asFolder : {false, true}) {
      const fs::path folder = dir.path() / (asFolder ? "tree" : "flat");
      const fs::path member = asFolder ? folder / c.name / "inner.dat" : folder / c.name;
      fs::create_directories(member.parent_path());
      WriteBytes(member, "member");
      const fs::path archive = dir.path() / (asFolder ? "tree.lzh" : "flat.lzh");
      char output[512] = {};
      const int result = lha::Unlha(ArchiveCommand(archive, folder).c_str(), output, sizeof output);
      EXPECT_EQ(result, refused ? lha::kUnlhaBadWindowsName : lha::kUnlhaOk) << output;
      EXPECT_EQ(fs::exists(archive), !refused);
    }
  }
}

}  // namespace
}  // namespace parvelox
