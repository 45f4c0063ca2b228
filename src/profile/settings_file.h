#pragma once

#include <string>

#include "app/session.h"
#include "ui/ui_services.h"

namespace parvelox {

// Where the settings file lies: parvelox.ini in the folder "parvelox" of the per-user
// configuration folder on Linux (the executable's folder is usually not writable there), beside
// the executable on Windows.
std::string DefaultSettingsPath();

// Fills the creator fields from section CREATOR of the settings file.
void LoadCreatorInfo(Session& session);
// Writes the creator fields and confirms with "製作者情報を保存しました".
void SaveCreatorInfo(const Session& session);

// Stores the window's placement in section WINDOW of `file`.
void SaveWindowPlacement(WindowHandle window, const std::string& file);
// Applies the stored placement (each value missing or unreadable keeps the window's current one)
// and so shows the window.
void RestoreWindowPlacement(WindowHandle window, const std::string& file);

}  // namespace parvelox
