/*
 * Takes a picker's filter text apart by searching for its separators; the default extension is
 * derived from the patterns that FirstFilterPair returns.
 */
#include "ui/file_filter.h"

#include "util/path_text.h"

namespace parvelox {

FilterPair FirstFilterPair(const std::string& filter) {
  const std::size_t bar = filter.find('|');
  if (bar == std::string::npos) return {filter, filter};
  std::string patterns = filter.substr(bar + 1);
  if (const std::size_t next = patterns.find('|'); next != std::string::npos) {
    patterns.resize(next);
  }
  return {filter.substr(0, bar), patterns};
}

std::string DefaultExtensionOf(const std::string& filter) {
  std::string pattern = FirstFilterPair(filter).patterns;
  // Without a ";" find returns npos, and substr then keeps the whole text.
  pattern = pattern.substr(0, pattern.find(';'));
  while (!pattern.empty() && pattern.front() == ' ') pattern.erase(pattern.begin());
  while (!pattern.empty() && pattern.back() == ' ') pattern.pop_back();
  // At least one character must follow "*.", so "*." gives "" while "*.LZH;*.ZIP" gives "lzh".
  if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0) return {};
  const std::string extension = pattern.substr(2);
  if (extension.find_first_of("*?") != std::string::npos) return {};
  return LowerAscii(extension);
}

}  // namespace parvelox
