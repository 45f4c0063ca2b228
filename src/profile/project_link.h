#pragma once

#include <string>

#include "app/session.h"
#include "app/startup.h"

namespace parvelox {

// Takes the title and the .pex path from the project file at `path` into the description, and
// the project's folder and base name into the start dialog's folder and name fields.
void ImportProject(Session& session, StartDialogView& dialog, const std::string& path);

// Writes PackagePath into the project file named by LaunchPath, section "Parvelox", key "Path".
void LinkProject(const AppState& state);

}  // namespace parvelox
