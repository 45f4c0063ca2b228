#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <unordered_set>

#include "util/notices.h"

namespace parvelox::cli {

// What a warning of the core means at the moment it is told. While the package is being read, a
// warning (a duplicate row left out) lets the run go on to make everything; once the making has
// begun, every warning means that something was refused or not written, and the run fails. A
// line that starts with "エラー: " therefore always goes with exit status 1, and a line that
// starts with "警告: " never changes it.
enum class RunPhase { kReading, kMaking };

// Text as a terminal shows it: each CR LF and each lone CR becomes a new line.
std::string WithTerminalLineBreaks(std::string_view text);

// Where the batch tool tells everything: each notice goes to the error stream, prefixed by its
// kind ("エラー: " while making, "警告: " while reading, nothing for information), once for the
// whole notice: its further lines (the reason after a path, each listed file) are indented under
// the first line's text. A warning the core tells again with the same text (each failed write of
// one file) is shown once.
class TerminalSink final : public NoticeSink {
 public:
  explicit TerminalSink(std::ostream& errors) : errors_(errors) {}

  void Tell(NoticeKind kind, const std::string& text) override;

  void SetPhase(RunPhase phase) { phase_ = phase; }
  // The batch tool's own refusals, told in the same form as the core's.
  void ShowError(std::string_view text);
  // How many errors have been shown so far, the core's and the tool's own.
  int ErrorCount() const { return errorCount_; }

 private:
  // `columns`: how wide the prefix is on a terminal.
  void Show(std::string_view prefix, std::size_t columns, std::string_view text);

  std::ostream& errors_;
  RunPhase phase_ = RunPhase::kReading;
  int errorCount_ = 0;
  std::unordered_set<std::string> warningsTold_;
};

}  // namespace parvelox::cli
