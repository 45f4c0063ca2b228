#pragma once

#include <string>

namespace parvelox::platform {

// The author's home folder ($HOME on POSIX systems), without a trailing separator unless it is
// the root; "" when the system names none.
std::string HomeFolder();

}  // namespace parvelox::platform
