/*
 * Plays the window system for tests by recording each request and answering it from a script. A
 * box or picker call stores its request before it looks at the script, so a request without a
 * scripted answer is still on record. Window placements are kept in a map, where a later query
 * finds what was set.
 */
#include "support/fake_ui.h"

namespace parvelox::testing {

FakeUi::FakeUi() : previous_(InstallUiServices(this)) {}

// Puts back whatever was installed before, so nested fakes have to end in reverse order.
FakeUi::~FakeUi() { InstallUiServices(previous_); }

Answer FakeUi::MessageBox(const std::string& text, MessageIcon icon, MessageButtons buttons,
                          DefaultButton defaultButton) {
  messages.push_back({text, icon, buttons, defaultButton});
  if (answers.empty()) return Answer::kOk;
  const Answer answer = answers.front();
  answers.pop_front();
  return answer;
}

std::string FakeUi::FileGet(const std::string& filter, const std::string& iomode,
                            const std::string& fileName) {
  fileRequests.push_back({filter, iomode, fileName});
  if (fileAnswers.empty()) return {};
  std::string answer = fileAnswers.front();
  fileAnswers.pop_front();
  return answer;
}

std::vector<std::string> FakeUi::FileGetMany(const std::string& filter,
                                             const std::string& fileName) {
  // This call has no mode argument, so "OPEN" is filled in; the request joins FileGet's in one
  // list, in the order asked.
  fileRequests.push_back({filter, "OPEN", fileName});
  if (fileListAnswers.empty()) return {};
  std::vector<std::string> answer = fileListAnswers.front();
  fileListAnswers.pop_front();
  return answer;
}

std::string FakeUi::BrowseFolder(WindowHandle owner, const std::string& title,
                                 const std::string& initialDir) {
  folderRequests.push_back({owner, title, initialDir});
  if (folderAnswers.empty()) return {};
  std::string answer = folderAnswers.front();
  folderAnswers.pop_front();
  return answer;
}

// Asking about an unknown window adds a default placement to the map; placementsApplied is the
// record of windows that were really given one.
WindowPlacement FakeUi::GetWindowPlacement(WindowHandle window) { return placements[window]; }

void FakeUi::SetWindowPlacement(WindowHandle window, const WindowPlacement& placement) {
  placements[window] = placement;
  placementsApplied.push_back(window);
}

}  // namespace parvelox::testing
