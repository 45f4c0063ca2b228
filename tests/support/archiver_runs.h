#pragma once

#include <cstddef>
#include <string>

namespace parvelox::testing {

// Packs `folder` into `archive` with the command line the archive command hands the archiver;
// returns the archiver's result.
int RunUnlha(const std::string& archive, const std::string& folder);

// `size` bytes that do not compress, the same for the same `seed`.
std::string RandomBytes(std::size_t size, unsigned seed);

}  // namespace parvelox::testing
