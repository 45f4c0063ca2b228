#pragma once

#include <string>

#include "util/notices.h"

// Two windows of the tool on one package: each would save over the other's edits without a word.
// A window process joins the presence on its package file when the start-up has settled it, and
// stays in it until the process ends.
namespace parvelox {

// Joins the presence on `packagePath` for the rest of the process. When another window of the
// tool has the package open, `sink` is told so once, as information: both windows go on, and
// each write of either asks before it replaces what the other saved.
void JoinPackagePresence(const std::string& packagePath, NoticeSink& sink);

std::string OpenElsewhereText(const std::string& packagePath);

}  // namespace parvelox
