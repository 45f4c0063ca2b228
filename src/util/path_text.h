#pragma once

#include <string>
#include <string_view>

// Small operations on paths and texts. Texts are UTF-8, so a multi-byte character never contains
// the byte of a separator: a Japanese character whose Shift_JIS form ends in 0x5C (ソ, 表) is never
// taken for "\". None of these fails or shows anything.
namespace parvelox {

enum class PathStyle {
  kWindows,  // "\" and "/" both separate, as Windows reads them; "\" is the one written
  kPosix,    // "/" separates, "\" is an ordinary character
};

#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = PathStyle::kWindows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::kPosix;
#endif

// The paths a package file names (its rows, the .pex, the description file and the icon) are read
// alike on every system, "\" and "/" both separating: one package file with relative paths serves
// Windows and Linux whichever separator it was written with, and no bare name holds either (the
// Windows name rule refuses both).
inline constexpr PathStyle kPackagePathStyle = PathStyle::kWindows;

// The separator written into paths.
constexpr char SeparatorOf(PathStyle style) { return style == PathStyle::kWindows ? '\\' : '/'; }

// Whether `c` separates the parts of a path of `style`.
constexpr bool IsSeparator(char c, PathStyle style) {
  return c == '/' || (style == PathStyle::kWindows && c == '\\');
}

// The separator of the platform, as a text: "\" on Windows, "/" elsewhere.
inline std::string NativeSeparator() { return std::string(1, SeparatorOf(kNativePathStyle)); }

// `path` with the separator appended unless it ends in one already; "" becomes the separator.
std::string AddBackslash(std::string_view path, PathStyle style = kNativePathStyle);
// The text before the last separator, unquoted; "" when there is none.
std::string DirOf(std::string_view path, PathStyle style = kNativePathStyle);
// The text after the last separator (the whole text when there is none), unquoted.
std::string FileNameOf(std::string_view path, PathStyle style = kNativePathStyle);
// The text before the last ".", unquoted; `name` unchanged when it holds no ".".
std::string StripExtension(std::string_view name);
// The text after the last ".", unquoted, letter case kept; "" when there is no ".".
std::string ExtensionOf(std::string_view path);
// `text` without one leading and then one trailing double quote.
std::string Unquote(std::string_view text);
// Every non-overlapping occurrence of `find` (never "") replaced, left to right; inserted text is
// not searched again.
std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement);
// The text before the first NUL character.
std::string TextBeforeNul(std::string_view text);
// A–Z become a–z; every other character stays as it is.
std::string LowerAscii(std::string_view text);
// Compares ignoring the letter case of A–Z only.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
// `path` with a leading "~" followed by `style`'s separator (or "~" alone) replaced by `home`, as
// a shell reads it; any other path, and every path when `home` is "", unchanged. "~name" (another
// user's home) is left as it is.
std::string ExpandHome(std::string_view path, std::string_view home,
                       PathStyle style = kNativePathStyle);

}  // namespace parvelox
