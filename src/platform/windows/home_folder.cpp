/*
 * Finds the home folder from environment variables, trying USERPROFILE first and then HOMEDRIVE
 * joined with HOMEPATH; an unset variable counts as empty, and an empty result means neither
 * source was usable.
 */
#include "platform/home_folder.h"

#include <cstdlib>
#include <string>

#include "platform/windows/wide_text.h"

namespace parvelox::platform {
namespace {

std::string VariableOf(const wchar_t* name) {
  const wchar_t* value = ::_wgetenv(name);
  return value == nullptr ? std::string() : windows::Utf8FromWide(value);
}

// Stopping at three characters keeps the root "C:\", since "C:" alone means the drive's current
// folder.
std::string WithoutTrailingSeparators(std::string folder) {
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

}  // namespace

// The user's profile folder, as Windows programs take "~" to mean.
std::string HomeFolder() {
  if (std::string profile = VariableOf(L"USERPROFILE"); !profile.empty()) {
    return WithoutTrailingSeparators(profile);
  }
  const std::string drive = VariableOf(L"HOMEDRIVE");
  const std::string path = VariableOf(L"HOMEPATH");
  if (!drive.empty() && !path.empty()) return WithoutTrailingSeparators(drive + path);
  return {};
}

}  // namespace parvelox::platform
