#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"
#include "util/notices.h"

namespace parvelox {

// Saves the description (all but the creator fields) to the package file at PackagePath. The
// save reaches the file as one whole replacement. False when it failed; the profile layer has
// told `sink` then.
bool Put_pvx(const Session& session, NoticeSink& sink);

// Whether a file's bytes can be a package file: empty (a new package), or text without a NUL
// byte that has an INSTALL or a FILES section. Anything else (an archive renamed, a picture,
// another INI file) is no package file: it must not be opened as an empty package, nor a save be
// written into it.
bool HoldsPackageText(std::string_view fileBytes);

// A value of the package file that the load could not keep whole: a save would write back what
// was read, not what the file holds.
struct LostValue {
  std::string key;           // "[INSTALL] TITLE", "[FILES] 7"
  bool cut = false;          // longer than the 255 bytes a read gives
  bool undecodable = false;  // bytes that are no character, read as U+FFFD
};

struct PackageLoadReport {
  std::vector<LostValue> lost;  // in the order the values are read
};

// Reads the package file at `path` into the description and the list rows. A missing or
// unreadable file reads as all defaults. A row whose bare name is listed already is left out;
// all of them are told to `sink` after the rows, as one message. Every value the load could not
// keep whole is returned, not told: the window warns of them, the batch tool refuses to go on.
PackageLoadReport LoadPackageFile(Session& session, const std::string& path, NoticeSink& sink);

// The lost values, one line each with what happened to it, at most kListedLostValues of them and
// then how many more.
inline constexpr std::size_t kListedLostValues = 20;
std::string LostValueLines(const PackageLoadReport& report);

// The window's warning at load: `path`, that these values were not read whole and a save writes
// them as they were read, then LostValueLines.
std::string LostValuesWarning(const std::string& path, const PackageLoadReport& report);

}  // namespace parvelox
