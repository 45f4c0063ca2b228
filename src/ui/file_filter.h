#pragma once

#include <string>

// The pickers' filter text, "description|patterns" with the patterns separated by ";", as the
// front ends hand it to their file choosers.
namespace parvelox {

struct FilterPair {
  std::string description;
  std::string patterns;  // "*.pvx;*.php"
};

// The first pair: every caller passes one. A text without "|" is both description and patterns.
FilterPair FirstFilterPair(const std::string& filter);

// The extension the save form adds to a name typed without one: that of the first pattern when it
// is "*.ext" without wildcards in ext, in lower case; "" otherwise.
std::string DefaultExtensionOf(const std::string& filter);

}  // namespace parvelox
