#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/file_kinds.h"
#include "platform/termination.h"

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
// was, also an end by a termination signal once its handler is installed (platform/termination.h):
// the temporary file is on that list from before it is created until it is renamed or removed.
// While the file is open, its process holds it (POSIX: an flock on it; Windows: the open file
// itself, which no one may delete), so that a stale-file clean-up of another process, which may
// name the same folder, never removes it. Errors are the system's error numbers in the generic
// category, but for SourceChangedError.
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
  // Makes the temporary file with `permissions` (bits 0777 only) less the umask, as any new file
  // the process creates with them: a copy's permissions, as `cp` without `-p` gives them.
  std::error_code OpenWithPermissions(std::uint32_t permissions);

  // Appends to the new content; bytes are collected and written in large pieces.
  std::error_code Write(std::span<const std::uint8_t> bytes);

  // Writes out the bytes collected so far: a failure to write them is told here, before anything
  // is read back.
  std::error_code Flush();

  // Reads back up to `into.size()` bytes of the new content at `offset`, the bytes not yet
  // written out included: `got` is the count, 0 at the end. For a check of what was written
  // before it is committed.
  std::error_code ReadBack(std::uint64_t offset, std::span<std::uint8_t> into, std::size_t& got);

  // Flushes the content to disk, renames the file onto the target, then flushes the folder. The
  // new file is in place once the rename succeeded: a folder that cannot be flushed after it is
  // not reported, since the target would no longer be what a failure promises.
  //
  // The temporary file is only ever written, given its mode and flushed through the descriptor
  // that created it (O_CREAT | O_EXCL | O_NOFOLLOW), never reopened by name. A temporary name
  // that no longer holds that file (another process put a link or another file there) is not
  // renamed; if it changed between the check and the rename, what the rename put at the target
  // is removed. Both fail with EEXIST. Another replacement of the same target that renames its
  // file onto it right after this one's rename is no such change: its file stays, as a later
  // write would.
  std::error_code Commit();

 private:
  std::error_code Create(int mode);
  void CloseDescriptor();
  std::error_code ApplyAttributes() const;
  bool NameHoldsOurFile(const std::filesystem::path& path) const;
  bool SupersededByAnotherWrite() const;

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  std::optional<FileAttributes> attributes_;
  int fd_ = -1;
  bool committed_ = false;
  std::vector<std::uint8_t> buffer_;
  std::unique_ptr<RemovedOnTermination> onTermination_;
};

// `target` replaced by `bytes` through an AtomicFile.
std::error_code WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                    const std::optional<FileAttributes>& attributes);

// `target` replaced by a copy of the plain file `source`, through an AtomicFile. The copy gets
// the source's permission bits without set-user-ID, set-group-ID and sticky, less the umask, and
// belongs to the process, as `cp` without `-p` makes it. The source is read to its end, whatever
// size the file system reports for it (/proc files report 0). A source that is the target already
// (the target itself, not a link at the target) is left as it is: copying it onto itself would
// cut it before reading it. `sourceFailed`, when given, tells whether an error came from the
// source (it could not be opened, examined or read) rather than from the new file.
std::error_code CopyFileAtomically(const std::filesystem::path& source,
                                   const std::filesystem::path& target,
                                   bool* sourceFailed = nullptr);

// Removes the file or link at `path` (not what a link leads to) as a replacement would make way
// for a new file: on Windows a file that another program holds open without allowing its deletion
// is tried again for about two seconds, as a replacement is; a read-only file is refused at once.
// Nothing there is no error.
std::error_code RemoveFile(const std::filesystem::path& path);

// The disk or the user's quota is full, as against any other failure to write.
bool IsDiskFull(const std::error_code& error);

// What CopyFileAtomically gives (a source failure) when the source changed while it was read: its
// size or modification time is not what it was when the copy began, or it gave fewer bytes than
// its size. Such a copy matches no version of the file, and is not committed.
std::error_code SourceChangedError();
bool IsSourceChanged(const std::error_code& error);

// Called with the source's path after each piece a copy has read (tests use it to change the
// source while it is copied).
using CopyObserver = void (*)(const std::filesystem::path& source);
void SetCopyObserver(CopyObserver observer);

// The steps of a commit that make it durable, each told after it succeeded, with the temporary
// file, the target, and the target's folder respectively.
enum class CommitStep { kContentFlushed, kRenamed, kFolderFlushed };
using CommitObserver = void (*)(CommitStep step, const std::filesystem::path& path);
// Called at each step of every commit (tests use it to check the promise against the disk).
void SetCommitObserver(CommitObserver observer);

// Called with the temporary file's path right after it was created, before anything is written
// to it (tests use it to swap the file for a link between the creation and the rename).
using CreationObserver = void (*)(const std::filesystem::path& temporary);
void SetCreationObserver(CreationObserver observer);

// The one name pattern of the tool's temporary files: "." + the target's name + ".parvelox-" +
// six letters or digits + ".tmp", beside the target (".game.lzh.parvelox-a1B2c3.tmp"). A file of
// this pattern is never part of a package: the archiver leaves it out, and a command that holds
// the package's lock removes the ones a killed run left behind.
bool IsTemporaryFileName(std::string_view name);
// Whether `name` is a temporary file of the target named `targetName`.
bool IsTemporaryFileNameOf(std::string_view name, std::string_view targetName);

// Removes the plain files directly in `folder` whose names follow the pattern (only those of the
// target `targetName` when it is not "") and that no process holds any more: those of killed
// runs, never one a live run is writing. A link or anything else of that name is left alone;
// nothing is followed. Never fails aloud: what cannot be removed stays.
void RemoveStaleTemporaryFiles(const std::filesystem::path& folder,
                               std::string_view targetName = {});

}  // namespace parvelox::platform
