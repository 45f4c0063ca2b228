#include <iostream>

#include "cli/pack_tool.h"

int main(int argc, char** argv) {
  return parvelox::cli::RunPackTool(argc, argv, std::cout, std::cerr);
}
