#pragma once

#include <string>

#include "app/session.h"
#include "util/notices.h"

namespace parvelox {

// Saves the description (all but the creator fields) to the package file at PackagePath. The
// save reaches the file as one whole replacement. False when it failed; the profile layer has
// told `sink` then.
bool Put_pvx(const Session& session, NoticeSink& sink);

// Reads the package file at `path` into the description and the list rows. A missing or
// unreadable file reads as all defaults. A row whose bare name is listed already is left out and
// told to `sink`.
void LoadPackageFile(Session& session, const std::string& path, NoticeSink& sink);

}  // namespace parvelox
