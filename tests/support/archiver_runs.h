#pragma once

#include <cstddef>
#include <string>

namespace parvelox::testing {

// Packs every file under `folder` into `archive` with the archiver's "*.*" command line, quoted
// as the archive command quotes its own; returns the archiver's result.
int RunUnlha(const std::string& archive, const std::string& folder);

// `size` bytes that do not compress, the same for the same `seed`.
std::string RandomBytes(std::size_t size, unsigned seed);

}  // namespace parvelox::testing
