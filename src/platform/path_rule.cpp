#include "platform/path_rule.h"

// The forms of a path and where a package file's paths lead; only the full path of a
// drive-relative path and of an argument needs the system (FullPathOf, in each system's half).
namespace parvelox::platform {
namespace {

constexpr char kQuote = '"';

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool HasDrive(std::string_view path) {
  return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':';
}

bool IsWindowsSeparator(char c) { return IsSeparator(c, PathStyle::kWindows); }

// The end of the first part of `path` that starts at `from`: the next separator or the end.
std::size_t EndOfPart(std::string_view path, std::size_t from) {
  while (from < path.size() && !IsWindowsSeparator(path[from])) ++from;
  return from;
}

// What a root-relative path is put on: "C:" of C:\work\game.pvx, "\\server\share" of a UNC path,
// "\\?\C:" or "\\?\UNC\server\share" of a device path; "" when the path has no root of its own.
std::string RootOf(std::string_view path) {
  switch (FormOfPath(path, PathStyle::kWindows)) {
    case PathForm::kAbsolute:
    case PathForm::kDriveRelative:
      return std::string(path.substr(0, 2));
    case PathForm::kUnc:
      return std::string(path.substr(0, EndOfPart(path, EndOfPart(path, 2) + 1)));
    case PathForm::kDevice: {
      std::size_t end = EndOfPart(path, 4);
      const std::string_view first = path.substr(4, end - 4);
      if (first == "UNC" || first == "unc") end = EndOfPart(path, EndOfPart(path, end + 1) + 1);
      return std::string(path.substr(0, end));
    }
    case PathForm::kRelative:
    case PathForm::kRootRelative:
      return {};
  }
  return {};
}

std::string WithWindowsSeparators(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string WithPosixSeparators(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// The path a Windows system opens for `path`, read against the package file at `packagePath`.
std::string OnWindows(const std::string& path, const std::string& packagePath) {
  switch (FormOfPath(path, PathStyle::kWindows)) {
    case PathForm::kAbsolute:
    case PathForm::kUnc:
    case PathForm::kDevice:
      return path;
    case PathForm::kDriveRelative:
      return FullPathOf(path);
    case PathForm::kRootRelative: {
      const std::string root = RootOf(packagePath);
      return root.empty() ? path : root + WithWindowsSeparators(path);
    }
    case PathForm::kRelative:
      break;
  }
  // Behind a device path no "/" is a separator, so the glued part is spelled with "\".
  return AddBackslash(DirOf(packagePath, PathStyle::kWindows), PathStyle::kWindows) +
         WithWindowsSeparators(path);
}

std::string OnPosix(const std::string& path, const std::string& packagePath) {
  const std::string read = WithPosixSeparators(path);
  if (FormOfPath(read, PathStyle::kPosix) == PathForm::kAbsolute) return read;
  return AddBackslash(DirOf(packagePath, PathStyle::kPosix), PathStyle::kPosix) + read;
}

}  // namespace

PathForm FormOfPath(std::string_view path, PathStyle style) {
  if (style == PathStyle::kPosix)
    return !path.empty() && path.front() == '/' ? PathForm::kAbsolute : PathForm::kRelative;
  if (HasDrive(path))
    return path.size() > 2 && IsWindowsSeparator(path[2]) ? PathForm::kAbsolute
                                                          : PathForm::kDriveRelative;
  if (path.empty() || !IsWindowsSeparator(path[0])) return PathForm::kRelative;
  if (path.size() < 2 || !IsWindowsSeparator(path[1])) return PathForm::kRootRelative;
  const bool device =
      path.size() >= 4 && (path[2] == '?' || path[2] == '.') && IsWindowsSeparator(path[3]);
  return device ? PathForm::kDevice : PathForm::kUnc;
}

std::string PathFromPackageFile(const std::string& text, const std::string& packagePath) {
  const std::string path = Unquote(text);
  if (path.empty() || DirOf(packagePath).empty()) return text;
  const std::string used = kNativePathStyle == PathStyle::kWindows ? OnWindows(path, packagePath)
                                                                   : OnPosix(path, packagePath);
  return text.front() == kQuote ? kQuote + used + kQuote : used;
}

}  // namespace parvelox::platform
