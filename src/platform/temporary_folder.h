#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace parvelox::platform {

// Makes a new, empty folder under the system's temporary folder whose name starts with `prefix`
// and goes on with characters no other folder there has. Returns its path, or "" when it cannot
// be made. Removing it is the caller's.
std::string MakeTemporaryFolder(std::string_view prefix);

// A new file in `folder` that no other program can open by name and that goes when it is closed
// (or its process ends): its descriptor, or -1.
int OpenUnnamedTemporaryFile(const std::filesystem::path& folder);

// Reads up to `size` bytes of the file at `offset`, leaving the position for writes where it was:
// the count (0 at the end), or -1 with errno set.
std::ptrdiff_t ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t offset);

}  // namespace parvelox::platform
