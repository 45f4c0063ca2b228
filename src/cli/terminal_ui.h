#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "ui/ui_services.h"

namespace parvelox::cli {

// What an exclamation box means at the moment it is shown. While the package is being read, a
// warning (a duplicate row left out) lets the run go on to make everything; once the making has
// begun, every warning the core shows means that something was refused or not written, so the run
// fails. A line that starts with "エラー: " therefore always goes with exit status 1, and a line
// that starts with "警告: " never changes it.
enum class ExclamationMeaning { Warning, Error };

// Text as a terminal shows it: each CR LF and each lone CR becomes a new line.
std::string WithTerminalLineBreaks(std::string_view text);

// The window system of the batch tool: every message box goes to the error stream, prefixed by its
// kind ("エラー: ", "警告: ", nothing for information), and is answered OK; no question is asked
// and no picker opens.
class TerminalUi final : public UiServices {
 public:
  explicit TerminalUi(std::ostream& errors);
  ~TerminalUi() override;
  TerminalUi(const TerminalUi&) = delete;
  TerminalUi& operator=(const TerminalUi&) = delete;

  int MessageBox(const std::string& text, int icon, int buttons) override;
  std::string FileGet(const std::string& filter, const std::string& iomode,
                      const std::string& fileName) override;
  std::string BrowseFolder(WindowHandle owner, const std::string& title,
                           const std::string& initialDir) override;
  WindowPlacement GetWindowPlacement(WindowHandle window) override;
  void SetWindowPlacement(WindowHandle window, const WindowPlacement& placement) override;

  void SetExclamationMeaning(ExclamationMeaning meaning) { meaning_ = meaning; }
  // The batch tool's own refusals, told in the same form as the core's.
  void ShowError(std::string_view text);
  // A further detail, without a prefix.
  void ShowNote(std::string_view text);
  // How many errors have been shown so far, the core's and the tool's own.
  int ErrorCount() const { return errorCount_; }

 private:
  void Show(std::string_view prefix, std::string_view text);

  std::ostream& errors_;
  ExclamationMeaning meaning_ = ExclamationMeaning::Warning;
  int errorCount_ = 0;
  UiServices* previous_;
};

}  // namespace parvelox::cli
