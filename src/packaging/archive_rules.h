#pragma once

#include <string>
#include <vector>

#include "app/session.h"
#include "util/notices.h"

// The rules of making a package's archive, shared by the window's archive command and the batch
// tool: where it goes, which file at that path may be replaced, and how the archiver is asked.
// The old archive is never deleted: the archiver writes the new one beside it, reads it back and
// renames it over the old one only when it is whole, so a refusal, a failure or an end of the run
// at any moment leaves the old archive as it was.
namespace parvelox {

// True when the archiver can be used; the built-in archiver is always present in this build.
bool ArchiverAvailable();

// The package file's path with ".lzh" in place of its extension.
std::string ProposedArchivePath(const AppState& state);

// "a " archive " -x1r2a2 " packageDir separator, then " " and each member's name: the package's
// files by name, never "*.*", so that nothing else the folder holds is packed. An argument
// holding a blank or a double quote is put in double quotes, with each double quote written
// twice; other arguments stand as they are.
std::string BuildArchiverCommandLine(const std::string& archivePath, const std::string& packageDir,
                                     const std::vector<std::string>& members);

// The archive's path as the system resolves it when it writes there (platform::PathAsOpened): on
// Linux the links of its folder are followed before each "..", so "link/../x.lzh" is beside the
// folder the link leads to; the name is kept. A path that ends in a separator, ".", or ".."
// names a folder and is kept as it is, for CheckArchivePath to refuse.
std::string ArchiveDestination(const std::string& path);

// "" when `archivePath` may receive the archive, else the text that tells why not: it is empty,
// names a folder (a path that ends in a separator included), lies inside the package folder (the
// archiver would pack it into itself), is the package file (which the gathering writes first),
// is a file of the package (which the gathering reads), or names something other than an LHA
// archive or an empty file, which is never replaced. Links and ".." are resolved before paths
// are compared.
std::string CheckArchivePath(const std::string& archivePath, const Session& session);

// True for an empty file, an archive without members, or a file that starts with an LHA header.
bool IsReplaceableArchive(const std::string& path);

struct ArchiverOutcome {
  int result = 0;       // an UnlhaResult
  std::string summary;  // the archiver's own short report
};

// Packs the members (PackageMemberNames) of the package folder into `archivePath` with the
// built-in archiver.
ArchiverOutcome RunArchiver(const std::string& archivePath, const std::string& packageDir,
                            const std::vector<std::string>& members);

bool ArchiveMade(const ArchiverOutcome& outcome);

// Whether an archive stands at the path before the run: what a failure then keeps.
bool OldArchiveAt(const std::string& archivePath);

// The texts of the outcome. A failure with an old archive at the path says that it was kept.
std::string ArchiveMadeText(const std::string& archivePath);
std::string ArchiveFailedText(const std::string& archivePath, int result, bool oldArchiveKept);
// When the package folder could not be gathered and so no archive was made, with an old archive
// at the path: archivePath & CR LF & "書庫は作成しませんでした。以前の書庫はそのまま残しました".
std::string OldArchiveKeptText(const std::string& archivePath);

}  // namespace parvelox
