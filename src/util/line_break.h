#pragma once

#include <string_view>

namespace parvelox {

// The line break inside every text the tool shows or stores: CR LF, as the files it writes and
// the boxes it shows expect.
inline constexpr std::string_view kLineBreak = "\r\n";

}  // namespace parvelox
