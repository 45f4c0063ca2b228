#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "app/session.h"
#include "cli/terminal_sink.h"

namespace parvelox::cli {

// What a folder holds, subfolders included, temporary files aside: what the archiver packs.
struct FolderContents {
  int files = 0;
  std::uintmax_t bytes = 0;
};
FolderContents CountFolderContents(const std::string& folder);

// Writes the information file and gathers the package folder, as "qviファイル作成" does, then,
// unless `archivePath` is "", replaces the archive there with one of the folder, as
// "アプリ格納書庫作成" does. Prints the summary to `out` on success. Returns the exit status.
int MakePackage(Session& session, const std::string& archivePath, TerminalSink& sink,
                std::ostream& out);

}  // namespace parvelox::cli
