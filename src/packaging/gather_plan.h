#pragma once

#include <string>
#include <vector>

#include "app/session.h"

// Which files the package folder gathers, in which order, and how each one's presence is tested.
// The gathering executes this plan and the dry run prints it, so the two can never disagree.
namespace parvelox {

struct GatherStep {
  std::string text;     // the field's or row's text, a relative path taken from the package
                        // file's folder, as the copy takes it
  bool presenceTested;  // false for the .pex: its text is copied without a test of its own
};

// The .pex, the description file, the icon, then every row in list order; a field or row that
// is "" names no file and has no step. A later file of the same name wins in the folder.
std::vector<GatherStep> PlanGathering(const Session& session);

// Whether the step's presence test passes: the text as it stands, quotes and all, names a file
// or folder (a .pex always passes; its copy decides).
bool PassesPresenceTest(const GatherStep& step);

// Whether the step would reach the folder: it passes its presence test and its unquoted text
// names a readable plain file.
bool WouldBeGathered(const GatherStep& step);

}  // namespace parvelox
