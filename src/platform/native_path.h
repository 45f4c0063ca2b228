#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The one crossing between the tool's UTF-8 texts and the system's paths. On Windows a path is
// UTF-16 and std::filesystem::path(std::string) would take each byte for one character, so every
// path made from a text, and every text made from a path, goes through these two.
namespace parvelox::platform {

std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace parvelox::platform
