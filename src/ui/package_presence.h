#pragma once

#include <string>

#include "util/notices.h"

// Two windows of the tool on one package: each would save over the other's edits without a word.
// The window joins the presence on its package file when the start-up has settled it and leaves
// it when it is unloaded; a window process that dies leaves it too.
namespace parvelox {

// Joins the presence on `packagePath` (leaving any other one of this window). When another
// window of the tool has the package open, `sink` is told so once, as information: both windows
// go on, and each write of either asks before it replaces what the other saved. Joining the
// package this window has joined already tells nothing.
void JoinPackagePresence(const std::string& packagePath, NoticeSink& sink);

// The window's unload handling: it no longer has its package open.
void LeavePackagePresence();

std::string OpenElsewhereText(const std::string& packagePath);

}  // namespace parvelox
