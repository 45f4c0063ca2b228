#include "platform/shift_jis.h"

#include <algorithm>
#include <cstddef>

// What both systems' conversions share: it is built on the conversion itself.
namespace parvelox::platform {
namespace {

// The length of the UTF-8 sequence that `lead` starts; a stray byte counts as one.
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string CharactersWithoutShiftJis(std::string_view utf8) {
  if (Utf8ToCp932Strict(utf8)) return "";
  std::string missing;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t length =
        std::min(SequenceLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
    const std::string_view character = utf8.substr(i, length);
    if (!Utf8ToCp932Strict(character) && missing.find(character) == std::string::npos) {
      missing += character;
    }
    i += length;
  }
  return missing;
}

}  // namespace parvelox::platform
