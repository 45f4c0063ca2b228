#include "util/path_text.h"

namespace parvelox {
namespace {

constexpr char kQuote = '"';

std::string_view::size_type LastSeparator(std::string_view path, PathStyle style) {
  return style == PathStyle::kWindows ? path.find_last_of("\\/") : path.rfind('/');
}

// The explicit range keeps the result independent of the locale and leaves the bytes of multi-byte
// UTF-8 characters alone.
char LowerAsciiChar(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string AddBackslash(std::string_view path, PathStyle style) {
  std::string result(path);
  if (result.empty() || !IsSeparator(result.back(), style)) result += SeparatorOf(style);
  return result;
}

std::string DirOf(std::string_view path, PathStyle style) {
  auto separator = LastSeparator(path, style);
  if (separator == std::string_view::npos) return {};
  // When "/a/b.pvx" arrives with its quotes, the cut leaves one quote before /a, which Unquote
  // removes without needing its partner.
  return Unquote(path.substr(0, separator));
}

std::string FileNameOf(std::string_view path, PathStyle style) {
  auto separator = LastSeparator(path, style);
  if (separator == std::string_view::npos) return Unquote(path);
  return Unquote(path.substr(separator + 1));
}

std::string StripExtension(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::string(name);
  return Unquote(name.substr(0, dot));
}

std::string ExtensionOf(std::string_view path) {
  auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  return Unquote(path.substr(dot + 1));
}

std::string Unquote(std::string_view text) {
  if (!text.empty() && text.front() == kQuote) text.remove_prefix(1);
  // Emptiness is tested again because a lone quote is used up by now and back() needs a character.
  if (!text.empty() && text.back() == kQuote) text.remove_suffix(1);
  return std::string(text);
}

std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement) {
  // An empty `find` would match without moving `from`, and the loop would never end.
  if (find.empty()) return std::string(text);
  std::string result;
  result.reserve(text.size());
  std::string_view::size_type from = 0;
  for (auto at = text.find(find); at != std::string_view::npos; at = text.find(find, from)) {
    // Replacing "aa" by "b" in "aaa" appends "b", resumes at 2 and ends with "ba".
    result.append(text.substr(from, at - from));
    result.append(replacement);
    from = at + find.size();
  }
  result.append(text.substr(from));
  return result;
}

std::string TextBeforeNul(std::string_view text) {
  return std::string(text.substr(0, text.find('\0')));
}

std::string LowerAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = LowerAsciiChar(c);
  return result;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::string_view::size_type i = 0; i < a.size(); ++i) {
    if (LowerAsciiChar(a[i]) != LowerAsciiChar(b[i])) return false;
  }
  return true;
}

std::string ExpandHome(std::string_view path, std::string_view home, PathStyle style) {
  if (home.empty() || path.empty() || path.front() != '~') return std::string(path);
  if (path.size() > 1 && path[1] != SeparatorOf(style)) return std::string(path);
  std::string expanded(home);
  // "~/" on a home of "/" must not give "//".
  if (path.size() > 1 && expanded.back() == SeparatorOf(style)) expanded.pop_back();
  // The path's own separator is kept: "~/a" gives "/home/u/a" for the home "/home/u", and "/a" for
  // "/".
  expanded += path.substr(1);
  return expanded;
}

}  // namespace parvelox
