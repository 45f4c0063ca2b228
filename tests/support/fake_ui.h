#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "support/recording_sink.h"
#include "ui/ui_services.h"

namespace parvelox::testing {

struct MessageBoxRecord {
  std::string text;
  MessageIcon icon;
  MessageButtons buttons;
  DefaultButton defaultButton;
};

// A scripted stand-in for the window system: it records every message box (notices and questions
// alike) and answers boxes and pickers from scripts. While it lives it is the installed UiServices.
class FakeUi final : public UiServices, public Recorded<MessageBoxRecord> {
 public:
  using Message = MessageBoxRecord;
  struct FileRequest {
    std::string filter;
    std::string iomode;
    std::string fileName;
  };
  struct FolderRequest {
    WindowHandle owner;
    std::string title;
    std::string initialDir;
  };

  FakeUi();
  ~FakeUi() override;
  FakeUi(const FakeUi&) = delete;
  FakeUi& operator=(const FakeUi&) = delete;

  Answer MessageBox(const std::string& text, MessageIcon icon, MessageButtons buttons,
                    DefaultButton defaultButton) override;
  std::string FileGet(const std::string& filter, const std::string& iomode,
                      const std::string& fileName) override;
  std::vector<std::string> FileGetMany(const std::string& filter,
                                       const std::string& fileName) override;
  std::string BrowseFolder(WindowHandle owner, const std::string& title,
                           const std::string& initialDir) override;
  WindowPlacement GetWindowPlacement(WindowHandle window) override;
  void SetWindowPlacement(WindowHandle window, const WindowPlacement& placement) override;

  // Scripts: answers are taken from the front; an empty script answers OK and "". A box with
  // "保存", "保存しない" and "キャンセル" takes kSave or kDiscard; any other answer is キャンセル.
  std::deque<Answer> answers;
  std::deque<std::string> fileAnswers;
  std::deque<std::vector<std::string>> fileListAnswers;  // FileGetMany's
  std::deque<std::string> folderAnswers;

  // Records besides the message boxes.
  std::vector<FileRequest> fileRequests;
  std::vector<FolderRequest> folderRequests;
  std::map<WindowHandle, WindowPlacement> placements;  // what each window currently has
  std::vector<WindowHandle> placementsApplied;         // windows given a placement, in order

 private:
  UiServices* previous_;
};

}  // namespace parvelox::testing
