#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Lookups that ask the operating system.
namespace parvelox::platform {

// The one existence test for files and folders. A name with a folder part is found when a file or
// folder exists at that path; a bare name is looked for in the executable's folder, the current
// folder, then each folder of PATH. Returns the absolute path found, or "" ("" is never found).
std::string FindOnSearchPath(std::string_view name);
// Whether FindOnSearchPath finds `name`, without making the path it would return where the
// answer does not need it. When the test examined `name` itself as a path, `examined` (if given)
// receives what stands there, links followed; otherwise it is left as it was.
bool IsOnSearchPath(std::string_view name, std::filesystem::file_status* examined = nullptr);

// The folder shared by related tools, without a trailing separator: on Linux the per-user
// configuration folder ($XDG_CONFIG_HOME, else ~/.config).
std::string WindowsDir();

// The per-user configuration folder ($XDG_CONFIG_HOME when it is an absolute path, else ~/.config).
std::string UserConfigDir();

// The folder that holds the tool's own settings file, without a trailing separator: on Windows
// the executable's folder, elsewhere "parvelox" in the per-user configuration folder.
std::string SettingsFolder();

// The running executable, as the system reports it (/proc/self/exe on Linux).
std::string ExecutablePath();
// Its folder, without a trailing separator.
std::string ExecutableDir();
// Its file name, without the folder.
std::string ExecutableFileName();

// The executable's path as related tools read it to find and start this one: the file that
// exists, as the system reports it; on Windows its folder and its name with the extension ".exe".
std::string RegisteredExecutablePath();

}  // namespace parvelox::platform
