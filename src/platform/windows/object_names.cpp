/*
 * Reduces a path of any length to a fixed-length hash, so that the object's name stays short and
 * takes no backslash from the path.
 */
#include "platform/windows/object_names.h"

#include <windows.h>

#include <cstdint>

#include "platform/windows/wide_text.h"

namespace parvelox::platform::windows {
namespace {

std::string HexOf(std::uint64_t value) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string text(16, '0');
  // Filled from the last digit back, so leading zeros stay: 0x2f gives fourteen zeros, then "2f".
  for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kHex[value & 15];
  return text;
}

}  // namespace

std::wstring LocalObjectNameFor(std::string_view prefix, const std::filesystem::path& path) {
  std::wstring text = path.wstring();
  ::CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  // Processes share an object only by computing the same name: changing either constant would
  // separate builds running side by side.
  std::uint64_t hash = 1469598103934665603ULL;
  for (const wchar_t c : text) {
    hash = (hash ^ static_cast<std::uint64_t>(c)) * 1099511628211ULL;
  }
  return WideFromUtf8("Local\\" + std::string(prefix) + HexOf(hash));
}

}  // namespace parvelox::platform::windows
