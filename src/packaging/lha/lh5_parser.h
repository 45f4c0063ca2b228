#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "packaging/lha/lh5_format.h"

namespace parvelox::lha {

// Longest match at each position, else a literal.
std::vector<Lh5Token> GreedyParse(std::span<const std::uint8_t> data);

}  // namespace parvelox::lha
