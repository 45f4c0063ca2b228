#pragma once

#include <string>

#include "app/session.h"
#include "cli/pack_options.h"
#include "profile/package_file.h"
#include "util/notices.h"

namespace parvelox::cli {

// The session the window has after it was launched with the package file `packagePath` (an
// absolute path): creator fields from the settings file, the description and rows from the
// package file, and the derived package folder and information-file paths.
// A duplicate row left out while reading is told to `sink`; the values the load could not keep
// whole go to `load`.
Session OpenPackageSession(const std::string& packagePath, NoticeSink& sink,
                           PackageLoadReport& load);

// The creator fields given on the command line take the place of the settings file's.
void ApplyCreatorOptions(const PackOptions& options, PackageInfo& info);

}  // namespace parvelox::cli
