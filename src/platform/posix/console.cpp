/*
 * Copies the arguments into owned strings; the console needs no preparation here.
 */
#include "platform/console.h"

namespace parvelox::platform {

std::vector<std::string> CommandLineArguments(int argc, const char* const* argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void PrepareConsoleForUtf8() {}

}  // namespace parvelox::platform
