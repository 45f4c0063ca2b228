#include "profile/profile_snapshot.h"

#include <optional>

#include "platform/shift_jis.h"
#include "profile/profile_access.h"

namespace parvelox {

using platform::Cp932ToUtf8;
using platform::Utf8ToCp932;

namespace {

// A name or default as it crosses into the file: a C string in the ANSI code page, so it ends at
// a NUL and characters CP932 lacks become "?".
std::string ToFileText(std::string_view utf8) {
  return Utf8ToCp932(utf8.substr(0, utf8.find('\0')));
}

std::string DefaultAsRead(std::string_view defaultValue) {
  std::string value = ToFileText(defaultValue);
  value.erase(value.find_last_not_of(' ') + 1);
  return value;
}

}  // namespace

// The index views bytes_, which is filled first (members are built in declaration order) and
// never changes afterwards; copying is deleted so the view cannot be left pointing elsewhere.
ProfileSnapshot::ProfileSnapshot(const std::string& file)
    : bytes_(ReadProfileBytes(file).value_or(std::string())), index_(bytes_) {}

std::string ProfileSnapshot::ReadString(std::string_view section, std::string_view key,
                                        std::string_view defaultValue) const {
  std::optional<std::string> value = index_.Find(ToFileText(section), ToFileText(key));
  if (!value) value = DefaultAsRead(defaultValue);
  return Cp932ToUtf8(profile_text::CutToReadLength(*value));
}

}  // namespace parvelox
