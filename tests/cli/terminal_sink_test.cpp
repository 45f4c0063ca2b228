#include "cli/terminal_sink.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace parvelox::cli {
namespace {

struct NoticeCase {
  std::string text;
  NoticeKind kind;
  RunPhase phase;
  // The whole output, with the final line feed that the sink adds.
  std::string shown;
};

// One prefix for the whole notice; its further lines stand under the first line's text (past the
// prefix, whose Japanese characters take two columns each), so that the reason after a path never
// reads as a message of its own.
TEST(TerminalSink, ShowsEachNoticeOnStandardErrorWithItsKindAndItsLinesTogether) {
  const NoticeCase cases[] = {
      {"/p/game.qvi\r\nファイルを作成しました", NoticeKind::kInformation, RunPhase::kMaking,
       "/p/game.qvi\nファイルを作成しました\n"},
      {"/p/game.pvx\rへの書き込みに失敗しました", NoticeKind::kWarning, RunPhase::kMaking,
       "エラー: /p/game.pvx\n        への書き込みに失敗しました\n"},
      {"/p/a.dat\r\nは同名のファイルが既に登録されているので除外しました", NoticeKind::kWarning,
       RunPhase::kReading,
       "警告: /p/a.dat\n      は同名のファイルが既に登録されているので除外しました\n"},
      // Blank lines stay blank.
      {"A\r\n\r\nB\r\r\n", NoticeKind::kWarning, RunPhase::kMaking, "エラー: A\n\n        B\n\n\n"},
      {"", NoticeKind::kInformation, RunPhase::kReading, "\n"},
  };
  for (const NoticeCase& notice : cases) {
    std::ostringstream errors;
    TerminalSink sink(errors);
    sink.SetPhase(notice.phase);
    sink.Tell(notice.kind, notice.text);
    EXPECT_EQ(errors.str(), notice.shown) << notice.text;
    const bool isError = notice.kind == NoticeKind::kWarning && notice.phase == RunPhase::kMaking;
    EXPECT_EQ(sink.ErrorCount(), isError ? 1 : 0) << notice.text;
  }
}

TEST(TerminalSink, CountsTheToolsOwnErrorsWithTheCores) {
  std::ostringstream errors;
  TerminalSink sink(errors);
  sink.Warn("重複");
  sink.SetPhase(RunPhase::kMaking);
  sink.ShowError("書庫のパスが空です");
  sink.Warn("失敗");
  sink.Inform("summary");
  EXPECT_EQ(errors.str(), "警告: 重複\nエラー: 書庫のパスが空です\nエラー: 失敗\nsummary\n");
  EXPECT_EQ(sink.ErrorCount(), 2);
}

// Each failed write of one file is told by the core with the same text: the terminal shows it once.
TEST(TerminalSink, ShowsAWarningToldAgainOnce) {
  std::ostringstream errors;
  TerminalSink sink(errors);
  sink.SetPhase(RunPhase::kMaking);
  for (int i = 0; i < 3; ++i) sink.Warn("/p/game.pvx\rへの書き込みに失敗しました");
  sink.Warn("/p/game.qvi\rへの書き込みに失敗しました");
  sink.Inform("done");
  sink.Inform("done");
  EXPECT_EQ(errors.str(),
            "エラー: /p/game.pvx\n        への書き込みに失敗しました\n"
            "エラー: /p/game.qvi\n        への書き込みに失敗しました\ndone\ndone\n");
  EXPECT_EQ(sink.ErrorCount(), 2);
}

}  // namespace
}  // namespace parvelox::cli
