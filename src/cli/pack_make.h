#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "app/session.h"
#include "cli/terminal_sink.h"

namespace parvelox::cli {

// The package's files in the package folder: what the archiver packs.
struct FolderContents {
  int files = 0;
  std::uintmax_t bytes = 0;
};
FolderContents CountPackageFiles(const std::string& folder,
                                 const std::vector<std::string>& members);

// Writes the information file and gathers the package folder, as "qviファイル作成" does, then,
// unless `archivePath` is "", replaces the archive there with one of the package, as
// "アプリ格納書庫作成" does; files of the folder the package does not name are told after the
// summary, not packed. Prints the summary to `out` on success. Returns the exit status.
int MakePackage(Session& session, const std::string& archivePath, TerminalSink& sink,
                std::ostream& out);

}  // namespace parvelox::cli
