/*
 * Holds the one services object that Ui() hands out, and builds the simpler notices and questions
 * on MessageBox and FileGet. Until another object is installed, a silent one answers at once and
 * shows nothing. Installing stores only the pointer, so the caller keeps the object alive while it
 * is installed.
 */
#include "ui/ui_services.h"

#include <utility>

namespace parvelox {
namespace {

class SilentUiServices final : public UiServices {
 public:
  Answer MessageBox(const std::string&, MessageIcon, MessageButtons, DefaultButton) override {
    // With this answer Confirm gives true, while AskYesNo gives false and AskSaveDiscardCancel
    // gives kCancel.
    return Answer::kOk;
  }
  std::string FileGet(const std::string&, const std::string&, const std::string&) override {
    return {};
  }
  std::string BrowseFolder(WindowHandle, const std::string&, const std::string&) override {
    return {};
  }
  WindowPlacement GetWindowPlacement(WindowHandle) override { return {}; }
  void SetWindowPlacement(WindowHandle, const WindowPlacement&) override {}
};

SilentUiServices silentServices;
UiServices* installed = &silentServices;

}  // namespace

void UiServices::Tell(NoticeKind kind, const std::string& text) {
  const MessageIcon icon =
      kind == NoticeKind::kInformation ? MessageIcon::kInformation : MessageIcon::kExclamation;
  MessageBox(text, icon, MessageButtons::kOk, DefaultButton::kFirst);
}

std::vector<std::string> UiServices::FileGetMany(const std::string& filter,
                                                 const std::string& fileName) {
  std::string chosen = FileGet(filter, "OPEN", fileName);
  // An empty path means nothing was chosen and gives an empty list, not a list holding one empty
  // path.
  if (chosen.empty()) return {};
  return {std::move(chosen)};
}

bool UiServices::Confirm(const std::string& question, DefaultButton defaultButton) {
  return MessageBox(question, MessageIcon::kQuestion, MessageButtons::kOkCancel, defaultButton) ==
         Answer::kOk;
}

Answer UiServices::AskSaveDiscardCancel(const std::string& question) {
  const Answer answer = MessageBox(question, MessageIcon::kQuestion,
                                   MessageButtons::kSaveDiscardCancel, DefaultButton::kFirst);
  // Any other answer, kOk included, counts as cancel, so only an explicit choice saves or
  // discards.
  return answer == Answer::kSave || answer == Answer::kDiscard ? answer : Answer::kCancel;
}

bool UiServices::AskYesNo(const std::string& question, DefaultButton defaultButton) {
  return MessageBox(question, MessageIcon::kQuestion, MessageButtons::kYesNo, defaultButton) ==
         Answer::kYes;
}

UiServices& Ui() { return *installed; }

// Null puts the silent services back, so Ui() has an object to return. Passing the returned
// pointer in again restores the earlier services.
UiServices* InstallUiServices(UiServices* services) {
  UiServices* previous = installed;
  installed = services != nullptr ? services : &silentServices;
  return previous;
}

}  // namespace parvelox
