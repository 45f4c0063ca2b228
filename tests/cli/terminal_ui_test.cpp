#include "cli/terminal_ui.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "cli/pack_paths.h"
#include "support/temp_dir.h"

namespace parvelox::cli {
namespace {

struct BoxCase {
  std::string text;
  int icon;
  ExclamationMeaning meaning;
  // In "A\r\n\r\nB\r\r\n" the lone CR and the CR LF after B give two line feeds, and the end of
  // the message a third.
  std::string shown;
};

TEST(TerminalUi, ShowsEachBoxOnStandardErrorWithItsKind) {
  const BoxCase cases[] = {
      {"/p/game.qvi\r\nファイルを作成しました", kIconInformation, ExclamationMeaning::Error,
       "/p/game.qvi\nファイルを作成しました\n"},
      {"/p/game.pvx\rへの書き込みに失敗しました", kIconExclamation, ExclamationMeaning::Error,
       "エラー: /p/game.pvx\nへの書き込みに失敗しました\n"},
      {"/p/a.dat\r\nは同名のファイルが既に登録されているので除外しました", kIconExclamation,
       ExclamationMeaning::Warning,
       "警告: /p/a.dat\nは同名のファイルが既に登録されているので除外しました\n"},
      {"A\r\n\r\nB\r\r\n", kIconExclamation, ExclamationMeaning::Error, "エラー: A\n\nB\n\n\n"},
      {"", kIconInformation, ExclamationMeaning::Warning, "\n"},
  };
  for (const BoxCase& box : cases) {
    std::ostringstream errors;
    TerminalUi ui(errors);
    // An exclamation icon alone does not say how grave a box is; this setting makes it a warning
    // or a counted error.
    ui.SetExclamationMeaning(box.meaning);
    EXPECT_EQ(Ui().MessageBox(box.text, box.icon, kButtonsOk), kAnswerOk);
    EXPECT_EQ(errors.str(), box.shown) << box.text;
    const bool isError = box.icon == kIconExclamation && box.meaning == ExclamationMeaning::Error;
    EXPECT_EQ(ui.ErrorCount(), isError ? 1 : 0) << box.text;
  }
}

TEST(TerminalUi, AnswersQuestionsOkAndPickersWithNothing) {
  std::ostringstream errors;
  TerminalUi ui(errors);
  // The answer is OK even though the flags make the second button the default.
  EXPECT_EQ(Ui().MessageBox("消しますか", kIconQuestion, kButtonsOkCancel + kDefaultButton2),
            kAnswerOk);
  EXPECT_EQ(Ui().FileGet("アプリ格納書庫[*.LZH]|*.LZH", "SAVE", "/p/game.lzh"), "");
  EXPECT_EQ(Ui().BrowseFolder(nullptr, "フォルダ", "/p"), "");
}

TEST(ReplaceableArchive, OnlyEmptyFilesAndLhaArchivesAreReplaced) {
  const struct {
    std::string bytes;
    bool replaceable;
  } cases[] = {
      {"", true},
      {std::string(1, '\0'), true},
      {std::string("\x2a\x00-lh5-", 7), true},
      {std::string("\x2a\x00-lh0-\x10\x00", 9), true},
      {std::string("\x2a\x00-lzs-", 7), true},
      {"[INSTALL]\r\nTITLE=x\r\n", false},
      {"ab", false},
      {std::string("\x2a\x00-lh5", 6), false},
  };
  testing::TempDir folder;
  for (const auto& c : cases) {
    const std::string path = folder / "candidate";
    testing::WriteBytes(path, c.bytes);
    EXPECT_EQ(IsReplaceableArchive(path), c.replaceable) << c.bytes;
  }
}

}  // namespace
}  // namespace parvelox::cli
