/*
 * Collects bytes in memory_ and, once they reach the limit, moves them all to a temporary file
 * that is opened at the first spill. The file thus holds the older bytes and memory_ the newest,
 * so CopyTo passes on the file first. size_ counts both parts.
 */
#include "lha/member_spool.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/file_kinds.h"
#include "platform/temporary_folder.h"

namespace parvelox::lha {
namespace {

int WriteFully(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // At most 1 GiB a call, as every system's write takes.
    constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;
    const std::size_t count = std::min(bytes.size(), kMostAtOnce);
    const std::ptrdiff_t written = platform::WriteSome(fd, bytes.data(), count);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    // A write may take fewer bytes than asked; the next round goes on with the rest.
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace

// A limit of 0 becomes 1, because CopyTo sizes its buffer by the limit and could read nothing into
// an empty one.
MemberSpool::MemberSpool(std::filesystem::path folder, std::size_t memoryLimit)
    : folder_(std::move(folder)), memoryLimit_(std::max<std::size_t>(memoryLimit, 1)) {}

MemberSpool::~MemberSpool() {
  if (fd_ >= 0) platform::CloseFile(fd_);
}

int MemberSpool::OpenFile() {
  fd_ = platform::OpenUnnamedTemporaryFile(folder_);
  return fd_ < 0 ? errno : 0;
}

int MemberSpool::Spill() {
  if (fd_ < 0) {
    if (int error = OpenFile(); error != 0) return error;
  }
  const int error = WriteFully(fd_, memory_);
  // Cleared even when the write failed, while size_ still counts these bytes, so after an error
  // the spool no longer holds all it was given.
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
    // With a limit of 100, two appends of 60 spill 120 bytes and a third of 30 stays in memory:
    // size_ is 150 and inFile 120.
    const std::uint64_t inFile = size_ - memory_.size();
    while (offset < inFile) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), inFile - offset));
      const std::ptrdiff_t got = platform::ReadAt(fd_, buffer.data(), want, offset);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return errno;
      // The file ended before inFile bytes were read; trying again would loop forever.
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
