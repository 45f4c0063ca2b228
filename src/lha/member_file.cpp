/*
 * Opens a member's file and reads it to its end, turning failures into a status with an error
 * number and refusing files above kMaxMemberSize both when they are opened and while they are
 * read.
 */
#include "lha/member_file.h"

#include <cerrno>

namespace parvelox::lha {
namespace {

FileBytes ReadFailure(WriteStatus status, int error) {
  FileBytes result;
  result.status = status;
  result.error = error;
  return result;
}

}  // namespace

FileBytes ReadWholeFile(int fd, std::uint64_t sizeAtOpen) {
  FileBytes result;
  // The spare byte leaves room for the read that reports the end: a 10-byte file fills 10 of 11
  // bytes, and the next read returns 0 without the buffer being doubled.
  result.bytes.resize(static_cast<std::size_t>(sizeAtOpen) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == result.bytes.size()) {
      if (filled > kMaxMemberSize) return ReadFailure(WriteStatus::kFileTooLarge, EFBIG);
      result.bytes.resize(filled * 2);
    }
    const std::ptrdiff_t got =
        platform::ReadSome(fd, result.bytes.data() + filled, result.bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ReadFailure(WriteStatus::kCannotRead, errno);
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  // The last buffer can be larger than the limit without being full, a case the check in the loop
  // does not see.
  if (filled > kMaxMemberSize) return ReadFailure(WriteStatus::kFileTooLarge, EFBIG);
  result.bytes.resize(filled);
  return result;
}

OpenedFile OpenMemberFile(const std::filesystem::path& path, std::optional<FileDescriptor>& file) {
  file.emplace(platform::OpenForReading(path));
  if (file->get() < 0) return {WriteStatus::kCannotRead, errno, 0};
  std::uint64_t size = 0;
  if (const int error = platform::PlainFileSize(file->get(), size))
    return {WriteStatus::kCannotRead, error, 0};
  if (size > kMaxMemberSize) return {WriteStatus::kFileTooLarge, EFBIG, 0};
  return {WriteStatus::kOk, 0, size};
}

}  // namespace parvelox::lha
