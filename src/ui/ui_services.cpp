#include "ui/ui_services.h"

namespace parvelox {
namespace {

class SilentUiServices final : public UiServices {
 public:
  int MessageBox(const std::string&, int, int) override { return kAnswerOk; }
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

UiServices& Ui() { return *installed; }

UiServices* InstallUiServices(UiServices* services) {
  UiServices* previous = installed;
  installed = services != nullptr ? services : &silentServices;
  return previous;
}

}  // namespace parvelox
