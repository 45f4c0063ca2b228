#pragma once

#include <string>
#include <vector>

#include "app/session.h"
#include "util/notices.h"

// What must hold before anything of a package is written: the rules both windows' commands and
// the batch tool apply first, so that a refusal leaves the package file, pkg/ and the archive as
// they were.
namespace parvelox {

// A member of the package whose bare name another member, or the information file, has already:
// in the archive one of them would replace the other, and where letter case is not told apart
// (Windows, FAT, the collection) so would two names that differ only in it.
struct NameClash {
  std::string text;           // the member's path, as the gathering names it
  std::string holder;         // the path of the member that has the name first; "" for the
                              // information file
  std::string holderName;     // the bare name the holder has
  bool sameSpelling = false;  // the two names are spelled alike, letter case included
};

// The clashes among the information file, the .pex, the description file, the icon and the rows,
// in that order, compared as the listed-file registry compares bare names (the case of A-Z
// aside). Each member after the first of a name is one clash.
std::vector<NameClash> MemberNameClashes(const Session& session);

// "以下のファイルはパッケージの中でほかのファイルと名前が重なるので、何も書き込みませんでした",
// then each clash's path followed by its reason.
std::string NameClashesText(const std::vector<NameClash>& clashes);

// Whether the package may be written now: a package file name that cannot be used
// (PackageFileNameRefusal), a package folder that is a symbolic link (it would put the package's
// files wherever it leads), and the name clashes are each told to `sink`; false when any was.
bool CheckPackageBeforeWriting(const Session& session, NoticeSink& sink);

}  // namespace parvelox
