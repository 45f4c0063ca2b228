#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"
#include "util/notices.h"

namespace parvelox {

// Saves the description (all but the creator fields) to the package file at PackagePath. The
// save reaches the file as one whole replacement. A file that holds every value the save would
// write already, each read whole, is left as it is, byte for byte: its comments, its order and
// the keys of other programs stay. False when it failed; the profile layer has told `sink` then.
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
  bool cutAtNul = false;     // a NUL inside it, where the read ends
};

// A row the listed-file registry refused (RegisterListedFile): a save would leave it out.
struct RefusedRow {
  std::string key;     // "[FILES] 7"
  std::string path;    // the row as read
  std::string reason;  // ListedFileRefusal
};

struct PackageLoadReport {
  std::vector<LostValue> lost;      // in the order the values are read
  std::vector<RefusedRow> refused;  // the first kListedLostValues, in key order
  std::size_t refusedRows = 0;      // all of them
  // The file has no mark but is valid UTF-8 holding characters of more than one byte: it was
  // read as Shift_JIS, as every file without a mark is, and its texts are not what it says.
  bool utf8WithoutMark = false;

  // Everything read would be written back as it is in the file.
  bool KeptWhole() const { return lost.empty() && refusedRows == 0 && !utf8WithoutMark; }
};

// Reads the package file at `path` into the description and the list rows. A missing or
// unreadable file reads as all defaults. A row the registry refuses (a bare name listed already,
// or one Windows cannot use) is left out; all of them are told to `sink` after the rows, as one
// message per reason, and returned. Every value the load could not keep whole is returned, not
// told: the window warns of them, the batch tool refuses to go on.
PackageLoadReport LoadPackageFile(Session& session, const std::string& path, NoticeSink& sink);

// The lost values, one line each with what happened to it, at most kListedLostValues of them and
// then how many more.
inline constexpr std::size_t kListedLostValues = 20;
std::string LostValueLines(const PackageLoadReport& report);

// The window's warning at load: `path`, that these values were not read whole and a save writes
// them as they were read, then LostValueLines.
std::string LostValuesWarning(const std::string& path, const PackageLoadReport& report);

// The batch tool's refusal of a file it could not keep whole: `path`, that nothing is written,
// then one line per lost value (LostValueLines) and per refused row ("[FILES] 3 path（reason）"),
// at most kListedLostValues of them and then how many more. For a file that looks like UTF-8
// without its mark, Utf8WithoutMarkText alone.
std::string NotKeptWholeText(const std::string& path, const PackageLoadReport& report);

// path & CR LF & "は UTF-8 で書かれているようです…" with what to do about it; `outcome` says what
// the tool did ("何も書き込まずに終了します", or for the window that it was read as Shift_JIS).
std::string Utf8WithoutMarkText(const std::string& path, std::string_view outcome);

}  // namespace parvelox
