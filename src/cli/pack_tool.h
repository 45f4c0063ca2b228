#pragma once

#include <ostream>

namespace parvelox::cli {

// The whole of parvelox-pack: reads the command line, makes (or, with --dry-run, previews) the
// package, and returns the exit status. Results go to `out`, every message to `errors`.
int RunPackTool(int argc, const char* const* argv, std::ostream& out, std::ostream& errors);

}  // namespace parvelox::cli
