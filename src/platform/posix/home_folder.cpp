/*
 * Finds the user's home folder from the environment or the real user's password entry, giving an
 * empty string when neither names one.
 */
#include "platform/home_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace parvelox::platform {
namespace {

// Stopping at one character keeps the root: "//" becomes "/", not an empty string.
std::string WithoutTrailingSeparators(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

// A shell takes $HOME first, then the password database.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return WithoutTrailingSeparators(home);
  }
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return WithoutTrailingSeparators(entry->pw_dir);
  }
  return {};
}

}  // namespace parvelox::platform
