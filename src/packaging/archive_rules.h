#pragma once

#include <string>

#include "app/app_state.h"
#include "util/notices.h"

// The rules of making a package's archive, shared by the window's archive command and the batch
// tool: where it goes, which file at that path may be replaced, and how the archiver is asked.
namespace parvelox {

// True when the archiver can be used; the built-in archiver is always present in this build.
bool ArchiverAvailable();

// The package file's path with ".lzh" in place of its extension.
std::string ProposedArchivePath(const AppState& state);

// "a " archive " -x1r2a2 " packageDir separator " *.*"; a path holding a blank is put in double
// quotes, other paths stand as they are.
std::string BuildArchiverCommandLine(const std::string& archivePath, const std::string& packageDir);

// Removes the file or link at `path`, so that a run that fails never leaves an archive that looks
// like its own. Nothing there: true. A folder, a pipe or a device is no old archive: it stays, and
// `sink` is told path & CR LF & "を削除できませんでした" (false), as for a file that cannot go.
bool DeleteOldArchive(const std::string& path, NoticeSink& sink);

// "" when `archivePath` may receive the archive, else the text that tells why not: it is empty,
// lies inside the package folder (the archiver would pack it into itself), is the package file
// (which the gathering writes first), or names something other than an LHA archive or an empty
// file, which is never replaced. Links and ".." are resolved before paths are compared.
std::string CheckArchivePath(const std::string& archivePath, const AppState& state);

// True for an empty file, an archive without members, or a file that starts with an LHA header.
bool IsReplaceableArchive(const std::string& path);

struct ArchiverOutcome {
  int result = 0;       // an UnlhaResult
  std::string summary;  // the archiver's own short report
};

// Packs the package folder into `archivePath` with the built-in archiver.
ArchiverOutcome RunArchiver(const std::string& archivePath, const std::string& packageDir);

bool ArchiveMade(const ArchiverOutcome& outcome);

// The texts of the outcome.
std::string ArchiveMadeText(const std::string& archivePath);
std::string ArchiveFailedText(const std::string& archivePath, int result);

}  // namespace parvelox
