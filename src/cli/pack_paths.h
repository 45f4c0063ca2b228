#pragma once

#include <optional>
#include <string>

#include "app/app_state.h"

// Where parvelox-pack reads and writes, and the checks that keep a mistyped name from costing
// anything. Each check returns "" when the path may be used, or the text that tells why not.
namespace parvelox::cli {

// `given` made absolute as the system makes it (platform::FullPathOf), so that the paths the tool
// prints and derives name the same files however the package file was named.
std::string AbsolutePath(const std::string& given);

// A package file is named, is a .pvx (letter case aside), exists as a file and has a name the
// package can take (PackageFileNameRefusal): the tool never creates a package from a mistyped
// name, nor a pkg/ for a name Windows or Shift_JIS cannot hold. "" when it is one.
std::string CheckPackageFile(const std::string& given);

// The archive the run makes: `given` when named, where the system resolves it (ArchiveDestination;
// "" stays "", which the check refuses), else the package file's path with ".lzh", the path that
// the archive command proposes.
std::string ArchivePathFor(const std::optional<std::string>& given, const AppState& state);

}  // namespace parvelox::cli
