#pragma once

#include <string>

#include "app/session.h"

namespace parvelox {

// Saves the description (all but the creator fields) to the package file at PackagePath. The
// save reaches the file as one whole replacement.
void Put_pvx(const Session& session);

// Reads the package file at `path` into the description and the list rows. A missing or
// unreadable file reads as all defaults.
void LoadPackageFile(Session& session, const std::string& path);

}  // namespace parvelox
