#pragma once

#include <string>
#include <vector>

// What a console program gets from the system at its start.
namespace parvelox::platform {

// The program's arguments in UTF-8, the program's own name first. On Windows they are taken from
// the UTF-16 command line, since `argv` holds them in the ANSI code page, which cannot carry every
// name; elsewhere `argv` is UTF-8 already.
std::vector<std::string> CommandLineArguments(int argc, const char* const* argv);

// Makes std::cout and std::cerr, which the program fills with UTF-8, show it as the system's own
// console programs do. On Windows, text to a console goes through the wide console calls, text into
// a pipe or a file is converted to the console's code page (CP932 on a Japanese system; the ANSI
// code page without a console), "?" standing for a character it cannot hold, lines ending in
// CR LF; the console's code pages are left as they are, so a run never changes them, also when it
// is ended by Ctrl+C. Elsewhere the terminal takes UTF-8 as it is. Once, at the start of main.
void PrepareConsoleForUtf8();

}  // namespace parvelox::platform
