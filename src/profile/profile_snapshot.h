#pragma once

#include <string>
#include <string_view>

#include "profile/profile_encoding.h"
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

  // A value as ReadString gives it, and what the read could not keep of the value stored, so
  // that a caller can refuse to write such a value back as if it were whole.
  struct ValueRead {
    std::string text;
    bool cut = false;          // longer than the read limit
    bool undecodable = false;  // holds bytes that are no character (read as U+FFFD)
    bool cutAtNul = false;     // holds a NUL, where the read ends
  };
  ValueRead ReadValue(std::string_view section, std::string_view key,
                      std::string_view defaultValue) const;

  // The bytes the line rules work on (as on disk for a Shift_JIS file, profile_encoding.h for a
  // UTF-16LE one); empty when the file could not be read.
  const std::string& Bytes() const { return bytes_; }
  ProfileEncoding Encoding() const { return encoding_; }

 private:
  struct FromBytes {};
  ProfileSnapshot(FromBytes, std::string fileBytes);

  ProfileEncoding encoding_;
  std::string bytes_;
  profile_text::ValueIndex index_;
};

}  // namespace parvelox
