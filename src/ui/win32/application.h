#pragma once

#include <string>

namespace parvelox::win32 {

// Prepares the process for the windows: per-monitor dpi, the common controls, COM for the shell's
// folder browser.
void PrepareApplication();

// Runs the tool on the command tail (the command line after the program's own name) and returns
// the exit code.
int RunApplication(const std::string& commandTail);

// The command line after the program's name, as the system passed it: quotes kept, not split.
std::string CommandTailOf(const wchar_t* commandLine);

}  // namespace parvelox::win32
