#pragma once

#include <functional>
#include <string>

#include "app/session.h"
#include "ui/ui_services.h"

namespace parvelox {

// Enables or disables a command's button; commands disable their button while they run.
using SetButtonEnabled = std::function<void(bool enabled)>;

// Copies one file into `destinationDir` under its own name, replacing a file of that name without
// a question. Both paths are unquoted first. A source that is already the destination file is left
// intact. Returns whether the file is now in the folder.
bool ShellCopy(WindowHandle owner, const std::string& source, const std::string& destinationDir);

// Has the information file written, then copies the .pex, the description file, the icon and
// every listed file into the package folder. False when the information file was refused, or when
// a named file could not be gathered (the author has been shown the list of them).
bool FCopy(Session& session, WindowHandle owner);

// The "qviファイル作成" command.
void CreateInfoFileCommand(Session& session, WindowHandle owner,
                           const SetButtonEnabled& setButtonEnabled);

}  // namespace parvelox
