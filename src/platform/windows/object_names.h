#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The names of the kernel objects that stand for a file or folder of the tool (the folder lock's
// mutex, the presence's event): one name per place, whatever its spelling's letter case.
namespace parvelox::platform::windows {

// "Local\" & `prefix` & a hash of `path` in upper case, as Windows compares paths. `path` should
// be absolute and resolved, so that two spellings of one place give one name.
std::wstring LocalObjectNameFor(std::string_view prefix, const std::filesystem::path& path);

}  // namespace parvelox::platform::windows
