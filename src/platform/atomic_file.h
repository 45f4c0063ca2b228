#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/file_kinds.h"

// The one way the tool replaces a file: the new content is written to a temporary file beside the
// target (so that the rename stays on one file system) and takes the target's name only when it
// is complete, so the target is at every moment either the whole old or the whole new file.
//
// The durability promise: the new content is flushed to disk before the rename, and the folder
// after it, so that once a commit has returned, a crash brings back the new file, never the old
// one and never a cut one.
//
// A folder, FIFO, device or socket at the target, also one behind a symbolic link, is refused
// and stays untouched: the rename would replace it. A symbolic link to a plain file is replaced
// by the new file; a caller that must keep the link resolves it first (FollowSymlinks).
//
// Every way out but a successful commit removes the temporary file and leaves the target as it
// was. Errors are the system's error numbers in the generic category.
namespace parvelox::platform {

class AtomicFile {
 public:
  explicit AtomicFile(std::filesystem::path target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Makes the temporary file. The new file gets `attributes` (the owner only where the process
  // may give it), or without them the permissions any new file gets (0666 less the umask).
  std::error_code Open(const std::optional<FileAttributes>& attributes = std::nullopt);

  // Appends to the new content; bytes are collected and written in large pieces.
  std::error_code Write(std::span<const std::uint8_t> bytes);

  // Flushes the content to disk, renames the file onto the target, then flushes the folder. The
  // new file is in place once the rename succeeded: a folder that cannot be flushed after it is
  // not reported, since the target would no longer be what a failure promises.
  std::error_code Commit();

 private:
  std::error_code Flush();
  std::error_code ApplyAttributes() const;

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  std::optional<FileAttributes> attributes_;
  int fd_ = -1;
  bool committed_ = false;
  std::vector<std::uint8_t> buffer_;
};

// `target` replaced by `bytes` through an AtomicFile.
std::error_code WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                    const std::optional<FileAttributes>& attributes);

// `target` replaced by a copy of the plain file `source`, with the source's permissions, through
// an AtomicFile. A source that is the target already is left as it is: copying it onto itself
// would cut it before reading it.
std::error_code CopyFileAtomically(const std::filesystem::path& source,
                                   const std::filesystem::path& target);

// The disk or the user's quota is full, as against any other failure to write.
bool IsDiskFull(const std::error_code& error);

// The steps of a commit that make it durable, each told after it succeeded, with the temporary
// file, the target, and the target's folder respectively.
enum class CommitStep { kContentFlushed, kRenamed, kFolderFlushed };
using CommitObserver = void (*)(CommitStep step, const std::filesystem::path& path);
// Called at each step of every commit (tests use it to check the promise against the disk).
void SetCommitObserver(CommitObserver observer);

}  // namespace parvelox::platform
