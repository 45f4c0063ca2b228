#include "packaging/lha/lh5_parser.h"

#include <array>

#include "packaging/lha/lh5_match_finder.h"

namespace parvelox::lha {
namespace {

constexpr int kGreedySearchDepth = 48;
constexpr int kMaxMatchesPerPosition = kMaxMatch - kMinMatch + 1;

}  // namespace

std::vector<Lh5Token> GreedyParse(std::span<const std::uint8_t> data) {
  Lh5MatchFinder finder(data, kGreedySearchDepth);
  std::array<Lh5Match, kMaxMatchesPerPosition> matches;
  std::vector<Lh5Token> tokens;
  const int size = static_cast<int>(data.size());
  int pos = 0;
  while (pos < size) {
    const int found = finder.FindAndInsert(pos, matches.data());
    if (found == 0) {
      tokens.push_back(LiteralToken(data[pos++]));
      continue;
    }
    const Lh5Match longest = matches[found - 1];
    tokens.push_back(MatchToken(longest.length, longest.distance));
    for (int skipped = 1; skipped < longest.length; ++skipped) finder.Insert(pos + skipped);
    pos += longest.length;
  }
  return tokens;
}

}  // namespace parvelox::lha
