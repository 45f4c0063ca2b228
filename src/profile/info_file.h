#pragma once

#include "app/session.h"
#include "util/notices.h"

namespace parvelox {

enum class InfoFileResult {
  kWritten,      // the package file and the information file are written
  kWriteFailed,  // the checks passed, but a write failed and was told; the command carries on
  kRefused,      // a refusal was told; nothing has been changed
};

// Checks the required fields, makes the package folder, deletes the old information file, saves
// the package file and writes the information file at InfoPath, telling `sink` each refusal and
// each failed write.
InfoFileResult Create_QVI(const Session& session, NoticeSink& sink);

}  // namespace parvelox
