#pragma once

#include "app/session.h"

namespace parvelox {

// Checks the required fields, makes the package folder, deletes the old information file, saves
// the package file and writes the information file at InfoPath. False after a refusal, which the
// author has been told about; nothing has been changed then.
bool Create_QVI(const Session& session);

}  // namespace parvelox
