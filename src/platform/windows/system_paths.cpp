#include "platform/system_paths.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/native_path.h"
#include "platform/windows/long_paths.h"
#include "platform/windows/wide_text.h"
#include "util/path_text.h"

namespace parvelox::platform {
namespace {

namespace fs = std::filesystem;

// Longest path the lookup reports; a longer one counts as not found.
constexpr std::size_t kMaxFoundPathBytes = 4095;
constexpr DWORD kMaxModulePath = 32768;

bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

// The root of a drive ("C:\") or of a share keeps its separator; any other folder loses it. The
// full path is the system's: std::filesystem::absolute glues a device path onto the current drive.
std::string AbsoluteForm(const fs::path& path) {
  const std::wstring full = windows::FullWidePath(path.native());
  if (full.empty()) return {};
  fs::path absolute = fs::path(windows::WithoutLongPathPrefix(full)).lexically_normal();
  if (!absolute.has_filename() && absolute != absolute.root_path())
    absolute = absolute.parent_path();
  std::string text = Utf8FromPath(absolute);
  return text.size() <= kMaxFoundPathBytes ? text : std::string();
}

// "C:name" and "/name" name a place of their own as much as "dir\name" does.
bool HasFolderPart(std::string_view name) {
  return name.find_first_of("\\/:") != std::string_view::npos;
}

std::string EnvironmentText(const wchar_t* name) {
  const wchar_t* value = ::_wgetenv(name);
  return value != nullptr ? windows::Utf8FromWide(value) : std::string();
}

// PATH entries are separated by ";" and may be quoted, since a folder name may hold ";".
std::vector<fs::path> SearchFolders() {
  // Order decides which match wins: the executable's folder, then the current folder, then PATH
  // from left to right.
  std::vector<fs::path> folders;
  std::string executableDir = ExecutableDir();
  if (!executableDir.empty()) folders.push_back(PathFromUtf8(executableDir));
  std::error_code error;
  fs::path current = fs::current_path(error);
  if (!error) folders.push_back(current);
  const std::string path = EnvironmentText(L"PATH");
  std::string entry;
  bool quoted = false;
  // The loop runs one step past the end and reads a ";" there, which stores the last entry. Quotes
  // are dropped: "C:\a;b";C:\c gives C:\a;b and C:\c.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    const char c = i < path.size() ? path[i] : ';';
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      if (!entry.empty()) folders.push_back(PathFromUtf8(entry));
      entry.clear();
    } else {
      entry.push_back(c);
    }
  }
  return folders;
}

std::string WithoutTrailingSeparator(std::string folder) {
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

}  // namespace

std::string FindOnSearchPath(std::string_view name) {
  if (name.empty()) return {};
  if (HasFolderPart(name)) {
    const fs::path path = PathFromUtf8(name);
    return Exists(path) ? AbsoluteForm(path) : std::string();
  }
  for (const fs::path& folder : SearchFolders()) {
    const fs::path candidate = folder / PathFromUtf8(name);
    if (Exists(candidate)) return AbsoluteForm(candidate);
  }
  return {};
}

// The second parameter is not filled in here.
bool IsOnSearchPath(std::string_view name, fs::file_status* /*examined*/) {
  return !FindOnSearchPath(name).empty();
}

std::string WindowsDir() {
  wchar_t folder[MAX_PATH + 1];
  const UINT length = ::GetWindowsDirectoryW(folder, MAX_PATH + 1);
  // A length above MAX_PATH is the size Windows would need, not a count of characters written, so
  // the buffer must not be read.
  if (length == 0 || length > MAX_PATH) return "C:\\Windows";
  return WithoutTrailingSeparator(windows::Utf8FromWide({folder, length}));
}

// The roaming application-data folder, where per-user settings live on Windows.
std::string UserConfigDir() {
  std::string folder = EnvironmentText(L"APPDATA");
  if (folder.empty()) folder = ExecutableDir();
  return WithoutTrailingSeparator(folder);
}

std::string SettingsFolder() { return ExecutableDir(); }

std::string ExecutablePath() {
  // A cut-off path is reported with a length equal to the buffer size, so only a smaller length
  // proves it complete. The buffer doubles from 260 until it has reached kMaxModulePath; the last
  // try is made with 33280.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return windows::Utf8FromWide({path.data(), length});
    if (path.size() >= kMaxModulePath) return {};
    path.resize(path.size() * 2);
  }
}

std::string ExecutableDir() { return DirOf(ExecutablePath(), PathStyle::kWindows); }

std::string ExecutableFileName() { return FileNameOf(ExecutablePath(), PathStyle::kWindows); }

std::string RegisteredExecutablePath() {
  const std::string path = ExecutablePath();
  if (path.empty()) return {};
  if (EqualsIgnoringAsciiCase(ExtensionOf(FileNameOf(path, PathStyle::kWindows)), "exe"))
    return path;
  return AddBackslash(DirOf(path, PathStyle::kWindows), PathStyle::kWindows) +
         StripExtension(FileNameOf(path, PathStyle::kWindows)) + ".exe";
}

}  // namespace parvelox::platform
