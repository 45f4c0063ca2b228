#pragma once

#include <functional>
#include <string>

#include "app/session.h"
#include "packaging/package_folder.h"
#include "ui/ui_services.h"

namespace parvelox {

// True when the archiver can be used; the built-in archiver is always present in this build.
bool ArchiverAvailable();

// "a " archive " -x1r2a2 " packageDir separator " *.*"; a path holding a blank is put in double
// quotes, other paths stand as they are.
std::string BuildArchiverCommandLine(const std::string& archivePath, const std::string& packageDir);

// The "アプリ格納書庫作成" command. `repaint` redraws the main window at once.
void CreateArchiveCommand(Session& session, WindowHandle mainWindow,
                          const SetButtonEnabled& setButtonEnabled,
                          const std::function<void()>& repaint);

}  // namespace parvelox
