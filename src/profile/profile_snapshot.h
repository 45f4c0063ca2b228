#pragma once

#include <string>
#include <string_view>

#include "profile/profile_text.h"

namespace parvelox {

// One reading of a profile file that answers many reads: the file is read once when the snapshot
// is made, and every read answers as ReadProfileString would on those bytes, without rescanning
// them. A missing or unreadable file, a folder, a device or a FIFO reads as empty.
class ProfileSnapshot {
 public:
  explicit ProfileSnapshot(const std::string& file);
  ProfileSnapshot(const ProfileSnapshot&) = delete;
  ProfileSnapshot& operator=(const ProfileSnapshot&) = delete;

  // As ReadProfileString on the snapshot's bytes.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;

  // The bytes read (Shift_JIS, as on disk); empty when the file could not be read.
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
  profile_text::ValueIndex index_;
};

}  // namespace parvelox
