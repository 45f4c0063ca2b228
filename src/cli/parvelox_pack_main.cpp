#include <iostream>
#include <string>
#include <vector>

#include "cli/pack_tool.h"
#include "platform/console.h"
#include "platform/termination.h"

int main(int argc, char** argv) {
  parvelox::platform::PrepareConsoleForUtf8();
  // Told to stop, the run takes its temporary files with it and is then ended by the signal.
  parvelox::platform::EndCleanlyOnTerminationSignals();
  const std::vector<std::string> arguments = parvelox::platform::CommandLineArguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  return parvelox::cli::RunPackTool(static_cast<int>(pointers.size()), pointers.data(), std::cout,
                                    std::cerr);
}
