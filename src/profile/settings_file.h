#pragma once

#include <string>

#include "app/session.h"
#include "app/window_placement.h"
#include "util/notices.h"

namespace parvelox {

// Where the settings file lies: parvelox.ini in the folder "parvelox" of the per-user
// configuration folder on Linux (the executable's folder is usually not writable there), beside
// the executable on Windows.
std::string DefaultSettingsPath();

// Fills the creator fields from section CREATOR of the settings file.
void LoadCreatorInfo(Session& session);
// Writes the creator fields; false when a write failed (each failure told to `sink`).
bool SaveCreatorInfo(const Session& session, NoticeSink& sink);

// Stores `placement` in section WINDOW of `file`; false when a write failed.
bool SaveWindowPlacement(const WindowPlacement& placement, const std::string& file,
                         NoticeSink& sink);
// The stored placement; each value missing or unreadable keeps the one of `current`.
WindowPlacement LoadWindowPlacement(const WindowPlacement& current, const std::string& file);

}  // namespace parvelox
