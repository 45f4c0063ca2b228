/*
 * Holds a byte stream in memory until it reaches a limit, then moves it to an unnamed temporary
 * file, so small streams never touch the disk. Append fills the buffer and Spill empties it into
 * the file, which is opened on the first spill. CopyTo replays the file part and then the buffer,
 * which is the order the bytes arrived in.
 */
#include "packaging/lha/member_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

namespace parvelox::lha {
namespace {

// Returns 0 or an errno value; a short write just continues with the remaining bytes.
int WriteFully(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return 0;
}

// A file nobody else can open: O_TMPFILE where the file system has it, else a named file that is
// unlinked at once.
int OpenUnnamedFile(const std::filesystem::path& folder) {
#ifdef O_TMPFILE
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  std::string pattern = (folder / ".parvelox-spool-XXXXXX").string();
  const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (named < 0) return -1;
  ::unlink(pattern.c_str());
  return named;
}

}  // namespace

// The limit is at least 1 because CopyTo sizes its read buffer by it, and an empty buffer would
// read nothing.
MemberSpool::MemberSpool(std::filesystem::path folder, std::size_t memoryLimit)
    : folder_(std::move(folder)), memoryLimit_(std::max<std::size_t>(memoryLimit, 1)) {}

MemberSpool::~MemberSpool() {
  if (fd_ >= 0) ::close(fd_);
}

int MemberSpool::OpenFile() {
  fd_ = OpenUnnamedFile(folder_);
  return fd_ < 0 ? errno : 0;
}

int MemberSpool::Spill() {
  if (fd_ < 0) {
    if (int error = OpenFile(); error != 0) return error;
  }
  const int error = WriteFully(fd_, memory_);
  memory_.clear();
  return error;
}

int MemberSpool::Append(std::span<const std::uint8_t> bytes) {
  size_ += bytes.size();
  memory_.insert(memory_.end(), bytes.begin(), bytes.end());
  if (memory_.size() < memoryLimit_) return 0;
  return Spill();
}

int MemberSpool::CopyTo(const std::function<int(std::span<const std::uint8_t>)>& sink) {
  if (fd_ >= 0) {
    std::vector<std::uint8_t> buffer(std::min<std::uint64_t>(memoryLimit_, size_));
    std::uint64_t offset = 0;
    // With a limit of 4, appends of 3, 3 and 2 bytes leave 6 in the file and 2 in memory: 8 - 2 =
    // 6.
    const std::uint64_t inFile = size_ - memory_.size();
    while (offset < inFile) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), inFile - offset));
      // pread leaves the file offset alone, so a later spill still writes at the end.
      const ssize_t got = ::pread(fd_, buffer.data(), want, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return errno;
      // The file ended before the counted bytes did; without this the loop would never finish.
      if (got == 0) return EIO;
      if (int error = sink(std::span(buffer).first(static_cast<std::size_t>(got))); error != 0)
        return error;
      offset += static_cast<std::uint64_t>(got);
    }
  }
  if (memory_.empty()) return 0;
  return sink(memory_);
}

}  // namespace parvelox::lha
