#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <vector>

#include "lha/archive_writer.h"
#include "platform/file_kinds.h"

// Reading a member's file through its descriptor: opened once, examined through the descriptor
// and read to its end. Private to lha/.
namespace parvelox::lha {

// The largest file the header's 32-bit sizes hold.
inline constexpr std::uint64_t kMaxMemberSize = std::numeric_limits<std::uint32_t>::max();

struct FileBytes {
  WriteStatus status = WriteStatus::kOk;
  int error = 0;
  std::vector<std::uint8_t> bytes;
};

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) platform::CloseFile(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads the rest of the open file; it may change size while being read, and what was read is
// what counts.
FileBytes ReadWholeFile(int fd, std::uint64_t sizeAtOpen);

// Opens a member's file; its size then, or the failure.
struct OpenedFile {
  WriteStatus status = WriteStatus::kOk;
  int error = 0;
  std::uint64_t size = 0;
};

OpenedFile OpenMemberFile(const std::filesystem::path& path, std::optional<FileDescriptor>& file);

}  // namespace parvelox::lha
