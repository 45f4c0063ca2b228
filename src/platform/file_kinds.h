#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What stands at a path, what the system records about a file besides its bytes, and reading a
// plain file without ever waiting on something that is not one.
namespace parvelox::platform {

// Both follow links and never throw: a path that cannot be examined is neither, and so is "".
bool IsPlainFile(const std::filesystem::path& path);
bool IsFolder(const std::filesystem::path& path);
// Something stands at the path itself, a dangling link included.
bool IsAnythingAt(const std::filesystem::path& path);

// The file a path finally names, following symbolic links (also one whose target does not exist
// yet), so that a write can replace the target and keep the link.
std::string FollowSymlinks(const std::string& path);

// `path` made absolute with every link along it followed, those that lead nowhere yet included,
// and "." and ".." taken out: two spellings of one place give one path, so that "is it inside
// that folder" is decided on where a write will land, not on how the path was typed. Never fails:
// a part that cannot be examined is kept as it is written.
std::filesystem::path ResolvedPath(const std::filesystem::path& path);

// The folder that holds `path`: its parent, or "." for a bare name, which is in the current folder.
std::filesystem::path FolderOf(const std::filesystem::path& path);

struct FileOwner {
  std::uint32_t user = 0;
  std::uint32_t group = 0;
};

// What a replacement of a file can keep besides the content.
struct FileAttributes {
  std::uint32_t permissions = 0;  // the permission bits, with the set-id and sticky bits
  std::optional<FileOwner> owner;
};

// What a read finds at a path.
struct FileOnDisk {
  enum class State { kMissing, kRegular, kUnusable };
  State state = State::kUnusable;
  std::string bytes;          // the whole content of a regular file
  FileAttributes attributes;  // those of a regular file
};

// Reads the whole file at `path`. Nothing at the path is kMissing; a folder, FIFO, device or
// socket, a file that cannot be read, and "" are kUnusable, and none of them is ever waited on.
FileOnDisk ReadFileOnDisk(const std::string& path);

// Whether a write may replace the regular file at `path` with these attributes. A file whose
// permissions let no one write it is read-only for the tool even when the process could write it
// anyway (as root can), as Windows honours its read-only flag.
bool MayReplace(const std::string& path, const FileAttributes& attributes);

// What a folder scan learns of one of its entries. A symbolic link is described by what it points
// to, and says that it is one.
struct EntryStatus {
  enum class Kind { kFile, kFolder, kOther };
  Kind kind = Kind::kOther;
  bool isLink = false;
  std::uint64_t size = 0;
  std::int64_t modifiedSeconds = 0;  // since 1970-01-01 00:00 UTC
};

// The entry at `path`, or the errno that kept it from being examined.
int ExamineEntry(const std::filesystem::path& path, EntryStatus& status);

// The names of the entries directly in `folder`, "." and ".." aside, in the order the system gives
// them: 0, or the errno that kept the folder from being read. Every scan of a folder goes through
// it: on Windows the C library's folder reading stops at MAX_PATH characters.
int ListFolder(const std::filesystem::path& folder, std::vector<std::filesystem::path>& names);

// A plain file found under a folder (a link to one included), by its path below that folder.
struct FileUnderFolder {
  std::filesystem::path relative;  // its name alone when it lies in the folder itself
  std::uint64_t size = 0;          // 0 unless asked for
  bool direct = false;             // in the folder itself, not in a subfolder
};

// Every plain file under `folder`, subfolders included but not those behind a link, as the
// archiver finds them; their sizes only when `withSizes` (on POSIX systems each costs a call).
// What cannot be read is passed over.
std::vector<FileUnderFolder> PlainFilesUnder(const std::filesystem::path& folder, bool withSizes);

// A descriptor of the C library opened for reading only, in binary mode, not inherited by the
// programs the tool starts; -1 with errno set when the file cannot be opened.
int OpenForReading(const std::filesystem::path& path);

// Whether the file at `path` (UTF-8 text) can be opened for reading now, as a copy of it will
// open it. It is closed again at once; nothing is read.
bool CanOpenForReading(const std::string& path);

// Reads up to `size` bytes as read(2) does: the count, 0 at the end, -1 with errno set.
std::ptrdiff_t ReadSome(int fd, void* buffer, std::size_t size);

// Writes up to `size` bytes as write(2) does: the count, or -1 with errno set. A call may write
// fewer bytes than asked, so a caller loops.
std::ptrdiff_t WriteSome(int fd, const void* buffer, std::size_t size);

// The size of the plain file open as `fd` (64 bits on every system): 0, EISDIR when it is no
// plain file, or the errno that kept it from being examined.
int PlainFileSize(int fd, std::uint64_t& size);

// Closes a descriptor of OpenForReading or OpenUnnamedTemporaryFile.
void CloseFile(int fd);

}  // namespace parvelox::platform
