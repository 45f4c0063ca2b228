#pragma once

#include <string>
#include <vector>

// What a console program gets from the system at its start.
namespace parvelox::platform {

// The program's arguments in UTF-8, the program's own name first. On Windows they are taken from
// the UTF-16 command line, since `argv` holds them in the ANSI code page, which cannot carry every
// name; elsewhere `argv` is UTF-8 already.
std::vector<std::string> CommandLineArguments(int argc, const char* const* argv);

// Makes the console show the UTF-8 the program writes (on Windows it sets the console's code
// page; elsewhere the terminal takes UTF-8 as it is).
void PrepareConsoleForUtf8();

}  // namespace parvelox::platform
