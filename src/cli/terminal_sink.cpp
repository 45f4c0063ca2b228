/*
 * Sends notices to the error stream, choosing the prefix by kind and phase and counting what is
 * shown as an error.
 */
#include "cli/terminal_sink.h"

namespace parvelox::cli {
namespace {

constexpr std::string_view kErrorPrefix = "エラー: ";
constexpr std::string_view kWarningPrefix = "警告: ";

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
    // Information is not remembered, so a repeated one is shown again; repeated warnings stop at
    // the insert below.
    Show("", text);
  } else if (!warningsTold_.insert(text).second) {
    return;
  } else if (phase_ == RunPhase::kMaking) {
    ShowError(text);
  } else {
    Show(kWarningPrefix, text);
  }
}

void TerminalSink::ShowError(std::string_view text) {
  ++errorCount_;
  Show(kErrorPrefix, text);
}

void TerminalSink::ShowNote(std::string_view text) { Show("", text); }

void TerminalSink::Show(std::string_view prefix, std::string_view text) {
  errors_ << prefix << WithTerminalLineBreaks(text) << '\n';
  errors_.flush();
}

}  // namespace parvelox::cli
