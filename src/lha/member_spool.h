#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

namespace parvelox::lha {

// A member's packed bytes while they are made, before its header (which gives their count) can
// be written: in memory up to a limit, beyond it in an unnamed temporary file in a given folder,
// which the system removes when it is closed, however the run ends. Putting the folder beside the
// archive keeps the bytes on the disk the archive goes to.
class MemberSpool {
 public:
  MemberSpool(std::filesystem::path folder, std::size_t memoryLimit);
  ~MemberSpool();
  MemberSpool(const MemberSpool&) = delete;
  MemberSpool& operator=(const MemberSpool&) = delete;

  // 0, or the errno value of a failed write to the file.
  int Append(std::span<const std::uint8_t> bytes);
  std::uint64_t Size() const { return size_; }
  // Passes every byte, in order, to `sink` (which returns 0 or an errno value) in pieces of at
  // most the memory limit. 0, or the first errno value.
  int CopyTo(const std::function<int(std::span<const std::uint8_t>)>& sink);

 private:
  int OpenFile();
  int Spill();

  std::filesystem::path folder_;
  std::size_t memoryLimit_;
  std::vector<std::uint8_t> memory_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace parvelox::lha
