#pragma once

class QApplication;

namespace parvelox::qt {

// What every run of the window front end sets up on the application before the first window: the
// Japanese texts of Qt's own buttons and dialogs, the font the windows were designed for, and the
// tool's icon.
void PrepareApplication(QApplication& app);

// Runs the tool: the start-up sequence with the real windows, then the event loop. Returns the
// process's exit code.
int RunApplication(int argc, char** argv);

}  // namespace parvelox::qt
