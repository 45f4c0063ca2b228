#include "platform/system_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "util/path_text.h"

namespace parvelox::platform {
namespace {

namespace fs = std::filesystem;

// Longest path the lookup reports; a longer one counts as not found, as the Windows lookup does.
constexpr std::size_t kMaxFoundPathBytes = 4095;

bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

// What std::filesystem::status gives, from one stat of the text as it stands: a search of many
// names need not split each into a path of parts first.
fs::file_status StatusOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    const bool missing = errno == ENOENT || errno == ENOTDIR;
    return fs::file_status(missing ? fs::file_type::not_found : fs::file_type::none);
  }
  const mode_t mode = info.st_mode;
  const fs::file_type type = S_ISREG(mode)    ? fs::file_type::regular
                             : S_ISDIR(mode)  ? fs::file_type::directory
                             : S_ISCHR(mode)  ? fs::file_type::character
                             : S_ISBLK(mode)  ? fs::file_type::block
                             : S_ISFIFO(mode) ? fs::file_type::fifo
                             : S_ISSOCK(mode) ? fs::file_type::socket
                                              : fs::file_type::unknown;
  return fs::file_status(type, static_cast<fs::perms>(mode & 07777));
}

std::string AbsoluteForm(const fs::path& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  if (error) return {};
  std::string text = absolute.lexically_normal().string();
  // lexically_normal keeps a trailing separator of a folder path; the folder is what was found.
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text.size() <= kMaxFoundPathBytes ? text : std::string();
}

bool HasFolderPart(std::string_view name) { return name.find('/') != std::string_view::npos; }

std::vector<fs::path> SearchFolders() {
  std::vector<fs::path> folders;
  std::string executableDir = ExecutableDir();
  if (!executableDir.empty()) folders.emplace_back(executableDir);
  std::error_code error;
  fs::path current = fs::current_path(error);
  if (!error) folders.push_back(current);
  if (const char* path = std::getenv("PATH")) {
    std::string_view list(path);
    while (!list.empty()) {
      auto colon = list.find(':');
      std::string_view entry = list.substr(0, colon);
      // An empty entry of PATH means the current folder, which is searched already.
      if (!entry.empty()) folders.emplace_back(std::string(entry));
      if (colon == std::string_view::npos) break;
      list.remove_prefix(colon + 1);
    }
  }
  return folders;
}

}  // namespace

std::string FindOnSearchPath(std::string_view name) {
  if (name.empty()) return {};
  if (HasFolderPart(name)) {
    fs::path path{std::string(name)};
    return Exists(path) ? AbsoluteForm(path) : std::string();
  }
  for (const fs::path& folder : SearchFolders()) {
    fs::path candidate = folder / std::string(name);
    if (Exists(candidate)) return AbsoluteForm(candidate);
  }
  return {};
}

// The normal form of an absolute path is never longer than the path, so one within the limit is
// found exactly when it exists.
bool IsOnSearchPath(std::string_view name, fs::file_status* examined) {
  if (!name.starts_with('/') || name.size() > kMaxFoundPathBytes)
    return !FindOnSearchPath(name).empty();
  const fs::file_status status = StatusOf(std::string(name));
  if (examined != nullptr) *examined = status;
  return fs::exists(status);
}

std::string UserConfigDir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    std::string folder(xdg);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
  }
  const char* home = std::getenv("HOME");
  std::string base = (home != nullptr && home[0] != '\0') ? std::string(home) : std::string("/tmp");
  return AddBackslash(base, PathStyle::kPosix) + ".config";
}

std::string WindowsDir() { return UserConfigDir(); }

std::string SettingsFolder() {
  return AddBackslash(UserConfigDir(), PathStyle::kPosix) + "parvelox";
}

std::string ExecutablePath() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.string();
}

std::string ExecutableDir() { return DirOf(ExecutablePath(), PathStyle::kPosix); }

std::string ExecutableFileName() { return FileNameOf(ExecutablePath(), PathStyle::kPosix); }

// No ".exe" here: the value must name the file that exists, as the system reports it.
std::string RegisteredExecutablePath() { return ExecutablePath(); }

}  // namespace parvelox::platform
