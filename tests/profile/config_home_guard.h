#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

namespace parvelox::testing {

// Points the per-user configuration folder ($XDG_CONFIG_HOME) at `folder` while it lives, so that
// the settings file and the tool registry never touch the real home.
class ConfigHomeGuard {
 public:
  explicit ConfigHomeGuard(const std::string& folder) {
    if (const char* old = getenv("XDG_CONFIG_HOME")) previous_ = old;
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  }
  ~ConfigHomeGuard() {
    if (previous_)
      setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  ConfigHomeGuard(const ConfigHomeGuard&) = delete;
  ConfigHomeGuard& operator=(const ConfigHomeGuard&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace parvelox::testing
