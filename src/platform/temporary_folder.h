#pragma once

#include <string>
#include <string_view>

namespace parvelox::platform {

// Makes a new, empty folder under the system's temporary folder whose name starts with `prefix`
// and goes on with characters no other folder there has. Returns its path, or "" when it cannot
// be made. Removing it is the caller's.
std::string MakeTemporaryFolder(std::string_view prefix);

}  // namespace parvelox::platform
