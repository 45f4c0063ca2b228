#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/file_kinds.h"

// What each system's half of the atomic replacement gives the portable half in
// platform/atomic_file.cpp: the calls that differ between POSIX and Win32, and nothing else.
// Private to the platform layer.
namespace parvelox::platform::replacement {

// Tells the commit observer, if any, that `step` succeeded (portable).
void Tell(CommitStep step, const std::filesystem::path& path);

// A folder, device or other non-file at the target that the rename would replace, refused; also
// what else the system refuses to replace. Nothing at the target is left to the file calls.
std::error_code RefuseNonFile(const std::filesystem::path& target);

// Creates `path`, which must not exist yet, for reading and writing, with `mode` less the umask
// where the system has modes: 0 and the descriptor, or the errno (EEXIST when the name is taken).
// Then holds it as the live file of this process, and tells whether `path` still names it: a
// stale-file clean-up of another process may have removed it between the creation and the hold
// (false: the descriptor is closed, and the caller takes another name).
int CreateHeldFile(const std::filesystem::path& path, int mode, int& fd, bool& stillNamed);

// Removes the temporary file of a replacement that did not commit; never fails aloud.
void RemoveTemporaryFile(const std::filesystem::path& path);

// Removes the plain file at `path` unless a live process holds it (CreateHeldFile).
void RemoveIfAbandoned(const std::filesystem::path& path);

// The source of a copy is the target itself (not a link at the target), which a copy would cut.
bool IsSameFile(const std::filesystem::path& source, const std::filesystem::path& target);

// Opens the source of a copy for reading, without waiting on something that is no plain file:
// its descriptor, or -1 and why not.
int OpenCopySource(const std::filesystem::path& path, std::error_code& error);
// What tells one version of a copy's source from another.
struct SourceVersion {
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // the modification time, in the system's finest unit
  bool operator==(const SourceVersion&) const = default;
};
// The permission bits and the version of the plain file open as `fd`; a source of another kind is
// refused.
std::error_code ExamineCopySource(int fd, FileAttributes& attributes, SourceVersion& version);

}  // namespace parvelox::platform::replacement
