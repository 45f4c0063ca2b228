/*
 * Stands in for the window system while a TerminalUi lives: message boxes become lines on the
 * error stream, and pickers answer as if nothing was chosen. The constructor installs the object
 * and the destructor puts the former services back.
 */
#include "cli/terminal_ui.h"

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
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return lines;
}

// InstallUiServices hands back the services in use until now. Nested instances must therefore end
// in reverse order, or a stale pointer is installed again.
TerminalUi::TerminalUi(std::ostream& errors)
    : errors_(errors), previous_(InstallUiServices(this)) {}

TerminalUi::~TerminalUi() { InstallUiServices(previous_); }

// Icons other than the exclamation are shown as plain text and leave the error count alone.
int TerminalUi::MessageBox(const std::string& text, int icon, int /*buttons*/) {
  if (icon != kIconExclamation) {
    Show("", text);
  } else if (meaning_ == ExclamationMeaning::Error) {
    ShowError(text);
  } else {
    Show(kWarningPrefix, text);
  }
  return kAnswerOk;
}

// An empty name makes a caller such as MakeArchive return without doing anything.
std::string TerminalUi::FileGet(const std::string&, const std::string&, const std::string&) {
  return {};
}

std::string TerminalUi::BrowseFolder(WindowHandle, const std::string&, const std::string&) {
  return {};
}

WindowPlacement TerminalUi::GetWindowPlacement(WindowHandle) { return {}; }

void TerminalUi::SetWindowPlacement(WindowHandle, const WindowPlacement&) {}

void TerminalUi::ShowError(std::string_view text) {
  ++errorCount_;
  Show(kErrorPrefix, text);
}

void TerminalUi::ShowNote(std::string_view text) { Show("", text); }

void TerminalUi::Show(std::string_view prefix, std::string_view text) {
  errors_ << prefix << WithTerminalLineBreaks(text) << '\n';
  errors_.flush();
}

}  // namespace parvelox::cli
