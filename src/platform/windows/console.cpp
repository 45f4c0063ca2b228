/*
 * Supplies the command line as UTF-8, taken from the wide original because argv is in the
 * process's code page, and switches console input and output to UTF-8.
 */
#include "platform/console.h"

#include <windows.h>

// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/windows/wide_text.h"

namespace parvelox::platform {

std::vector<std::string> CommandLineArguments(int argc, const char* const* argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  // Only when Windows cannot split the line is argv used.
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(windows::Utf8FromWide(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

void PrepareConsoleForUtf8() {
  ::SetConsoleOutputCP(CP_UTF8);
  ::SetConsoleCP(CP_UTF8);
}

}  // namespace parvelox::platform
