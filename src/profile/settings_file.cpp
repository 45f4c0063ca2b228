#include "profile/settings_file.h"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "platform/system_paths.h"
#include "profile/profile_access.h"
#include "util/path_text.h"

namespace parvelox {
namespace {

constexpr std::string_view kCreator = "CREATOR";
constexpr std::string_view kWindow = "WINDOW";
constexpr std::string_view kSettingsFileName = "parvelox.ini";

struct PlacementKey {
  std::string_view key;
  std::int32_t WindowPlacement::*member;
};

// The order in which the keys are written and read.
constexpr PlacementKey kPlacementKeys[] = {
    {"FLAGS", &WindowPlacement::flags},    {"MAXPX", &WindowPlacement::maxX},
    {"MAXPY", &WindowPlacement::maxY},     {"MINPX", &WindowPlacement::minX},
    {"MINPY", &WindowPlacement::minY},     {"NPB", &WindowPlacement::normalBottom},
    {"NPL", &WindowPlacement::normalLeft}, {"NPR", &WindowPlacement::normalRight},
    {"NPT", &WindowPlacement::normalTop},  {"SHOWCMD", &WindowPlacement::showCmd},
};

// A whole signed 32-bit number in plain decimal, or `current` for anything else (empty, letters,
// a fraction, out of range): a damaged settings file must never stop the start-up.
std::int32_t PlacementValueOr(const std::string& text, std::int32_t current) {
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return current;
  return value;
}

}  // namespace

std::string DefaultSettingsPath() {
  return AddBackslash(platform::SettingsFolder()) + std::string(kSettingsFileName);
}

void LoadCreatorInfo(Session& session) {
  const std::string& file = session.state.SettingsPath;
  session.info.CreatorName = ReadProfileString(kCreator, "NAME", "", file);
  session.info.CreatorUrl = ReadProfileString(kCreator, "URL", "", file);
  session.info.CreatorEmail = ReadProfileString(kCreator, "EMAIL", "", file);
}

// Each field is its own write, so that one that fails does not keep the others from the file.
bool SaveCreatorInfo(const Session& session, NoticeSink& sink) {
  const std::string& file = session.state.SettingsPath;
  const bool name = WriteProfileString(kCreator, "NAME", session.info.CreatorName, file, sink);
  const bool url = WriteProfileString(kCreator, "URL", session.info.CreatorUrl, file, sink);
  const bool email = WriteProfileString(kCreator, "EMAIL", session.info.CreatorEmail, file, sink);
  return name && url && email;
}

bool SaveWindowPlacement(const WindowPlacement& placement, const std::string& file,
                         NoticeSink& sink) {
  bool written = true;
  for (const PlacementKey& entry : kPlacementKeys) {
    written &=
        WriteProfileString(kWindow, entry.key, std::to_string(placement.*entry.member), file, sink);
  }
  return written;
}

WindowPlacement LoadWindowPlacement(const WindowPlacement& current, const std::string& file) {
  WindowPlacement placement = current;
  for (const PlacementKey& entry : kPlacementKeys) {
    std::int32_t& member = placement.*entry.member;
    member = PlacementValueOr(ReadProfileString(kWindow, entry.key, std::to_string(member), file),
                              member);
  }
  return placement;
}

}  // namespace parvelox
