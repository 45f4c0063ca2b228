/*
 * Checks how creator details and window placement travel between a session or window and the
 * settings file, byte for byte in the file and value for value after reading back. The commands
 * are not handed the fake UI; they reach it on their own, and the tests read boxes and placements
 * from it afterwards. Both kinds of data share one file in separate sections, so writing one must
 * leave the other alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/shift_jis.h"
#include "profile/settings_file.h"
#include "support/fake_ui.h"
#include "support/temp_dir.h"
#include "ui/main_window_commands.h"

// The window's commands on the settings file: the creator fields and the window's placement.
namespace parvelox {

using platform::Utf8ToCp932;

namespace {

using testing::FakeUi;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

class SettingsFileTest : public ::testing::Test {
 protected:
  // Only the path is set. The file does not exist until a test or a command writes it, which the
  // test without a file relies on.
  SettingsFileTest() { session.state.SettingsPath = tmp / "parvelox.ini"; }

  std::string File() const { return ReadBytes(session.state.SettingsPath); }

  TempDir tmp;
  FakeUi ui;
  Session session;
  int window = 0;  // any address serves as the window
  WindowHandle handle = &window;
};

TEST_F(SettingsFileTest, CreatorInfoRoundTripsAndAnEmptyFieldLeavesNoKey) {
  const struct {
    std::string name, url, email;
    std::string file;
  } cases[] = {
      {"山田 太郎", "http://yamada.example/", "taro@yamada.example",
       Utf8ToCp932("[CREATOR]\r\nNAME=山田 太郎\r\nURL=http://yamada.example/\r\n"
                   "EMAIL=taro@yamada.example\r\n")},
      // Saved again with the e-mail emptied: its key goes.
      {"山田 太郎", "http://yamada.example/", "",
       Utf8ToCp932("[CREATOR]\r\nNAME=山田 太郎\r\nURL=http://yamada.example/\r\n")},
      // Every key removed: the section's header stays, as the profile functions leave it.
      {"", "", "", "[CREATOR]\r\n"},
  };
  // The cases build on one another through the same file: the second proves that a key is removed
  // only because the first wrote it, so their order matters.
  for (const auto& c : cases) {
    ui.messages.clear();
    session.info.CreatorName = c.name;
    session.info.CreatorUrl = c.url;
    session.info.CreatorEmail = c.email;

    SavedDescription saved;
    SaveCreatorCommand(session, saved);

    EXPECT_EQ(File(), c.file);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "製作者情報を保存しました");
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::kInformation);
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::kOk);

    Session next;
    next.state.SettingsPath = session.state.SettingsPath;
    // A key absent from the file must load as empty, not keep what was there; the second and third
    // cases would expose a leftover "stale".
    next.info.CreatorEmail = "stale";
    LoadCreatorInfo(next);
    EXPECT_EQ(next.info.CreatorName, c.name);
    EXPECT_EQ(next.info.CreatorUrl, c.url);
    EXPECT_EQ(next.info.CreatorEmail, c.email);
  }
}

TEST_F(SettingsFileTest, AnUnwritableFileIsToldOnceAndNotConfirmed) {
  // The folder "missing" is never created, so the file cannot be opened for writing.
  session.state.SettingsPath = tmp / "missing/parvelox.ini";
  session.info.CreatorName = "Aki";

  SavedDescription saved;
  EXPECT_FALSE(SaveCreatorCommand(session, saved));

  // The text has a lone "\r" here, unlike the "\r\n" of other boxes. Comparing the whole list also
  // rules out a confirmation after the failure.
  const std::string failure = session.state.SettingsPath + "\rへの書き込みに失敗しました";
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{failure});
}

// The last four numbers are bottom, left, right, top, in the order of the keys NPB, NPL, NPR, NPT,
// and not the usual left, top, right, bottom.
const WindowPlacement kStored{2, -1, -1, -32000, -32000, 540, -1200, -400, 80, kShowMaximized};

TEST_F(SettingsFileTest, PlacementRoundTripsWithNegativeCoordinates) {
  ui.placements[handle] = kStored;

  SaveWindowPlacementOf(handle, session.state.SettingsPath);

  EXPECT_EQ(File(),
            "[WINDOW]\r\nFLAGS=2\r\nMAXPX=-1\r\nMAXPY=-1\r\nMINPX=-32000\r\nMINPY=-32000\r\n"
            "NPB=540\r\nNPL=-1200\r\nNPR=-400\r\nNPT=80\r\nSHOWCMD=3\r\n");

  // Cleared first, so the values compared below can come only from the file.
  ui.placements[handle] = WindowPlacement{};
  RestoreWindowPlacementOf(handle, session.state.SettingsPath);

  EXPECT_EQ(ui.placements[handle], kStored);
  EXPECT_EQ(ui.placementsApplied, std::vector<WindowHandle>{handle});
}

TEST_F(SettingsFileTest, WithoutAFileTheWindowIsShownAsItIs) {
  const WindowPlacement designed{0, -1, -1, -1, -1, 600, 100, 500, 50, kShowNormal};
  ui.placements[handle] = designed;

  RestoreWindowPlacementOf(handle, session.state.SettingsPath);

  EXPECT_EQ(ui.placements[handle], designed);
  // The placement is applied once even when nothing was read.
  EXPECT_EQ(ui.placementsApplied, std::vector<WindowHandle>{handle});
}

// Each member comes from its own key alone; a key missing or unreadable keeps the window's value.
TEST_F(SettingsFileTest, EachKeyThatIsMissingOrUnreadableKeepsTheCurrentValue) {
  // Every member differs from what the cases store, so a wrongly accepted value shows. A number
  // counts only as a whole: "12abc" is not read as 12, and 2147483648, one past the 32-bit
  // maximum, is refused while 2147483647 is taken.
  const WindowPlacement current{0, 1, 2, 3, 4, 500, 10, 400, 20, kShowNormal};
  const struct {
    std::string section;
    WindowPlacement expected;
  } cases[] = {
      {"NPL=-50\r\nNPT=-60\r\n", {0, 1, 2, 3, 4, 500, -50, 400, -60, kShowNormal}},
      {"SHOWCMD=2\r\nNPB=\r\nNPR=abc\r\n", {0, 1, 2, 3, 4, 500, 10, 400, 20, kShowMinimized}},
      {"MAXPX=12abc\r\nMAXPY=1.5\r\nMINPX=+7\r\nMINPY=0x10\r\n", current},
      {"NPB=2147483648\r\nNPT=-2147483649\r\nNPR=99999999999999999999\r\n", current},
      {"NPB=2147483647\r\nNPT=-2147483648\r\n",
       {0, 1, 2, 3, 4, 2147483647, 10, 400, -2147483647 - 1, kShowNormal}},
      {"FLAGS=  7  \r\nNPL=-\r\n", {7, 1, 2, 3, 4, 500, 10, 400, 20, kShowNormal}},
  };
  for (const auto& c : cases) {
    WriteBytes(session.state.SettingsPath, "[CREATOR]\r\nNAME=x\r\n[WINDOW]\r\n" + c.section);
    ui.placements[handle] = current;

    RestoreWindowPlacementOf(handle, session.state.SettingsPath);

    EXPECT_EQ(ui.placements[handle], c.expected) << c.section;
  }
  // One application per case, since the list is not cleared between them; unreadable values raise
  // no box.
  EXPECT_EQ(ui.placementsApplied.size(), std::size(cases));
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(SettingsFileTest, SavingThePlacementRewritesItsKeysInPlaceAndKeepsTheCreator) {
  WriteBytes(session.state.SettingsPath,
             "[CREATOR]\r\nNAME=Aki\r\n[WINDOW]\r\nNPT=1\r\nFLAGS=9\r\n; note\r\n");
  ui.placements[handle] = kStored;

  SaveWindowPlacementOf(handle, session.state.SettingsPath);

  // NPT and FLAGS keep their places, and the missing keys follow the last existing one, ahead of
  // the note.
  EXPECT_EQ(File(),
            "[CREATOR]\r\nNAME=Aki\r\n[WINDOW]\r\nNPT=80\r\nFLAGS=2\r\nMAXPX=-1\r\nMAXPY=-1\r\n"
            "MINPX=-32000\r\nMINPY=-32000\r\nNPB=540\r\nNPL=-1200\r\nNPR=-400\r\nSHOWCMD=3\r\n"
            "; note\r\n");
}

}  // namespace
}  // namespace parvelox
