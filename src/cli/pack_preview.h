#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/session.h"
#include "cli/terminal_sink.h"
#include "packaging/gather_plan.h"

namespace parvelox::cli {

// One file that the gathering names, and whether it would reach the package folder.
struct GatheredFile {
  GatherMiss check;  // its text, as FCopy copies from it, and what would keep it out
  bool found() const { return check.problem == GatherProblem::kNone; }
};

// The files FCopy would gather, in the order of its plan, judged with the package folder as
// `listing` found it.
std::vector<GatheredFile> FilesToGather(const Session& session,
                                        const PackageFolderListing& listing);

// The dry run: writes nothing where the package lives. The real Create_QVI writes the information
// file (and, through Put_pvx, a package file) into a scratch folder that is removed afterwards,
// so what is printed is exactly what a run would write. Prints the information file, the files
// that would be gathered and those that would be missing, files that the package folder holds
// already, and the archive's path ("" for none). Returns the status a real run would end with.
int PreviewPackage(const Session& session, const std::string& archivePath, TerminalSink& sink,
                   std::ostream& out);

}  // namespace parvelox::cli
