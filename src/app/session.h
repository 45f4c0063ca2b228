#pragma once

#include "app/app_state.h"
#include "app/package_info.h"

namespace parvelox {

// Everything a run works on: the process-wide state and the package description.
struct Session {
  AppState state;
  PackageInfo info;
};

}  // namespace parvelox
