#include "cli/terminal_sink.h"

namespace parvelox::cli {
namespace {

// Each prefix with the columns it takes on a terminal: its Japanese characters are two wide.
constexpr std::string_view kErrorPrefix = "エラー: ";
constexpr std::size_t kErrorColumns = 8;
constexpr std::string_view kWarningPrefix = "警告: ";
constexpr std::size_t kWarningColumns = 6;

}  // namespace

std::string WithTerminalLineBreaks(std::string_view text) {
  std::string lines;
  lines.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      lines += text[i];
      continue;
    }
    lines += '\n';
    // Skips the LF of a CR LF pair, so "a\r\nb\rc" gives three lines; the bound covers a CR at the
    // very end.
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return lines;
}

void TerminalSink::Tell(NoticeKind kind, const std::string& text) {
  if (kind == NoticeKind::kInformation) {
    Show("", 0, text);
  } else if (!warningsTold_.insert(text).second) {
    return;
  } else if (phase_ == RunPhase::kMaking) {
    ShowError(text);
  } else {
    Show(kWarningPrefix, kWarningColumns, text);
  }
}

void TerminalSink::ShowError(std::string_view text) {
  ++errorCount_;
  Show(kErrorPrefix, kErrorColumns, text);
}

// A message keeps its lines together: each further line stands under the text of the first, so
// that none of them (the reason after a path, a listed file) reads as a message of its own.
void TerminalSink::Show(std::string_view prefix, std::size_t columns, std::string_view text) {
  const std::string indent(columns, ' ');
  std::string shown(prefix);
  for (const char c : WithTerminalLineBreaks(text)) {
    if (!shown.empty() && shown.back() == '\n' && c != '\n') shown += indent;
    shown += c;
  }
  errors_ << shown << '\n';
  errors_.flush();
}

}  // namespace parvelox::cli
