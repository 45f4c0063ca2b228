#pragma once

#include <string>
#include <vector>

#include "app/session.h"
#include "packaging/gather_plan.h"
#include "profile/info_file.h"
#include "util/notices.h"

namespace parvelox {

// Copies one file into `destinationDir` under its own name, replacing a file of that name without
// a question. Both paths are unquoted first. A source that is already the destination file is left
// intact. Returns whether the file is now in the folder.
bool ShellCopy(const std::string& source, const std::string& destinationDir);

// The copy behind ShellCopy, on unquoted paths: kNone when `source` is now in `folder`, else why
// not (the source is no readable plain file, the disk is full, the copy cannot be written).
GatherProblem CopyIntoPackageFolder(const std::string& source, const std::string& folder);

// What a gathering did.
struct GatherReport {
  InfoFileResult info = InfoFileResult::kRefused;
  std::vector<GatherMiss> missed;  // the files that did not reach the folder, in plan order

  // The folder holds every file of the plan; the commands go on with it (a failed profile write
  // has been told, and does not stop them).
  bool Gathered() const { return info != InfoFileResult::kRefused && missed.empty(); }
  // Gathered, and every write succeeded too.
  bool Complete() const { return info == InfoFileResult::kWritten && missed.empty(); }
};

// Refuses what CheckPackageBeforeWriting refuses, writing nothing; else has the information file
// written, then copies every file of the gather plan into the package
// folder. A refusal of the information file is told and nothing is copied; the files that could
// not be gathered are told in one warning listing each with its reason (NotGatheredText). A file
// whose name Windows cannot hold is not gathered.
GatherReport FCopy(Session& session, NoticeSink& sink);

// The information text of a gathering that succeeded.
std::string GatheredText(const AppState& state);

}  // namespace parvelox
