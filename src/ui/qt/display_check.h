#pragma once

#include <string>

namespace parvelox::qt {

// Why the window cannot be shown on this run, in one line in Japanese and English, or "" when it
// can as far as can be told before Qt starts: Qt ends a run without a display with an abort whose
// advice (to reinstall the application) is wrong, so the start-up tells what is missing instead.
// Looks at the platform Qt will use, $QT_QPA_PLATFORM (the command tail is the tool's path, never
// Qt's options); one that draws nowhere on screen, such as offscreen, needs no display.
std::string MissingDisplayText();

}  // namespace parvelox::qt
