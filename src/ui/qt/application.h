#pragma once

#include <string>

class QApplication;

namespace parvelox::qt {

// What every run of the window front end sets up on the application before the first window: the
// Japanese texts of Qt's own buttons and dialogs, the font the windows were designed for, and the
// tool's icon.
void PrepareApplication(QApplication& app);

// The whole command tail, the arguments joined with blanks, taken before Qt sees them: Qt would
// take options such as -style or -session out of it, and the tool reads the tail as one path.
// Leaves `argc` at the program's name alone, so Qt takes its settings from its environment
// variables (QT_QPA_PLATFORM, QT_STYLE_OVERRIDE, QT_SCALE_FACTOR, ...) only.
std::string TakeCommandTail(int& argc, char** argv);

// Runs the tool: the start-up sequence with the real windows, then the event loop. Returns the
// process's exit code.
int RunApplication(int argc, char** argv);

}  // namespace parvelox::qt
