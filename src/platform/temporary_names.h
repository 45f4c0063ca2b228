#pragma once

#include <optional>
#include <string>
#include <string_view>

// The one name pattern of the tool's temporary files, ".NAME.parvelox-XXXXXX.tmp" beside the file
// NAME they become, shared by every implementation of the platform layer.
namespace parvelox::platform {

// ".NAME.parvelox-XXXXXX.tmp" with a fresh tag of six letters or digits.
std::string TemporaryNameFor(std::string_view targetName);

// The target's name of a temporary file name, or nothing when the name is of no temporary file.
std::optional<std::string_view> TargetNameOf(std::string_view name);

}  // namespace parvelox::platform
