#include "ui/win32/windows_api.h"

#include "ui/win32/application.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  return parvelox::win32::RunApplication(parvelox::win32::CommandTailOf(::GetCommandLineW()));
}
