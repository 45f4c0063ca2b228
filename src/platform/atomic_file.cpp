#include "platform/atomic_file.h"

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/atomic_file_system.h"
#include "platform/native_path.h"
#include "platform/temporary_folder.h"
#include "platform/temporary_names.h"

// The part of the atomic replacement that every system shares: the temporary name, the buffered
// writes, the copy and the observers. The system halves (posix/, windows/) create, commit and
// remove the file.
namespace parvelox::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kWriteBuffer = 1 << 20;
constexpr std::size_t kCopyChunk = 1 << 16;
constexpr int kNameAttempts = 100;
constexpr std::uint32_t kPermissionBits = 0777;
constexpr int kNewFileMode = 0666;

CommitObserver commitObserver = nullptr;
CreationObserver creationObserver = nullptr;
CopyObserver copyObserver = nullptr;

class CopyErrorCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "parvelox copy"; }
  std::string message(int) const override { return "the source changed while it was copied"; }
};

const CopyErrorCategory& CopyErrors() {
  static const CopyErrorCategory category;
  return category;
}

std::error_code LastError() { return {errno, std::generic_category()}; }

// Hidden, and named after the target, so that one left by a killed process shows whose it was.
fs::path TemporaryNameBeside(const fs::path& target) {
  return target.parent_path() / PathFromUtf8(TemporaryNameFor(Utf8FromPath(target.filename())));
}

std::error_code WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const std::ptrdiff_t written = WriteSome(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return LastError();
    if (written == 0) return std::make_error_code(std::errc::io_error);
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

// A source that is no plain file is refused before anything is read from it.
class SourceFile {
 public:
  explicit SourceFile(const fs::path& path)
      : path_(path), fd_(replacement::OpenCopySource(path, openError_)) {}
  ~SourceFile() {
    if (fd_ >= 0) CloseFile(fd_);
  }
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  std::error_code Examine(FileAttributes& attributes) {
    if (fd_ < 0) return openError_;
    return replacement::ExamineCopySource(fd_, attributes, version_);
  }

  // Read until the end, never to the size the system reported: pseudo-files report 0.
  std::error_code CopyInto(AtomicFile& file, bool& readFailed) {
    std::vector<std::uint8_t> chunk(kCopyChunk);
    for (;;) {
      const std::ptrdiff_t count = ReadSome(fd_, chunk.data(), chunk.size());
      if (count == 0) return {};
      if (count < 0 && errno == EINTR) continue;
      readFailed = count < 0;
      if (count < 0) return LastError();
      bytesRead_ += static_cast<std::uint64_t>(count);
      if (copyObserver != nullptr) copyObserver(path_);
      const std::span<const std::uint8_t> bytes(chunk.data(), static_cast<std::size_t>(count));
      if (std::error_code error = file.Write(bytes)) return error;
    }
  }

  // The bytes read are one version of the file: the one examined first, still there at the end,
  // and read whole. A file that reports size 0 (a pseudo-file) gives what it gives.
  bool ReadOneVersion() const {
    FileAttributes attributes;
    replacement::SourceVersion now;
    if (replacement::ExamineCopySource(fd_, attributes, now)) return false;
    return now == version_ && (version_.size == 0 || bytesRead_ == version_.size);
  }

 private:
  fs::path path_;
  std::error_code openError_;
  int fd_;
  replacement::SourceVersion version_;
  std::uint64_t bytesRead_ = 0;
};

}  // namespace

void replacement::Tell(CommitStep step, const fs::path& path) {
  if (commitObserver != nullptr) commitObserver(step, path);
}

AtomicFile::AtomicFile(fs::path target) : target_(std::move(target)) {}

// The file goes before its entry on the termination list does.
AtomicFile::~AtomicFile() {
  CloseDescriptor();
  if (!temporary_.empty() && !committed_) replacement::RemoveTemporaryFile(temporary_);
}

void AtomicFile::CloseDescriptor() {
  if (fd_ < 0) return;
  if (onTermination_) onTermination_->SetOpenFile(-1);
  CloseFile(fd_);
  fd_ = -1;
}

std::error_code AtomicFile::Open(const std::optional<FileAttributes>& attributes) {
  if (std::error_code refused = replacement::RefuseNonFile(target_)) return refused;
  attributes_ = attributes;
  return Create(kNewFileMode);
}

std::error_code AtomicFile::OpenWithPermissions(std::uint32_t permissions) {
  if (std::error_code refused = replacement::RefuseNonFile(target_)) return refused;
  attributes_.reset();
  return Create(static_cast<int>(permissions & kPermissionBits));
}

// A fresh name each attempt; the system half never opens anything that stood at the name before.
// A name another process's clean-up took away between the creation and the hold is given up.
std::error_code AtomicFile::Create(int mode) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const fs::path candidate = TemporaryNameBeside(target_);
    auto listed = std::make_unique<RemovedOnTermination>(candidate);
    bool stillNamed = false;
    const int error = replacement::CreateHeldFile(candidate, mode, fd_, stillNamed);
    if (error == 0 && stillNamed) {
      temporary_ = candidate;
      onTermination_ = std::move(listed);
      onTermination_->SetOpenFile(fd_);
      if (creationObserver != nullptr) creationObserver(temporary_);
      return {};
    }
    fd_ = -1;
    if (error != 0 && error != EEXIST) return {error, std::generic_category()};
  }
  return std::make_error_code(std::errc::file_exists);
}

std::error_code AtomicFile::Write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
  if (buffer_.size() + bytes.size() > kWriteBuffer) {
    if (std::error_code error = Flush()) return error;
    if (bytes.size() >= kWriteBuffer) return WriteAll(fd_, bytes);
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  return {};
}

std::error_code AtomicFile::ReadBack(std::uint64_t offset, std::span<std::uint8_t> into,
                                     std::size_t& got) {
  got = 0;
  if (fd_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
  if (std::error_code error = Flush()) return error;
  for (;;) {
    const std::ptrdiff_t count = ReadAt(fd_, into.data(), into.size(), offset);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return LastError();
    got = static_cast<std::size_t>(count);
    return {};
  }
}

std::error_code AtomicFile::Flush() {
  const std::error_code error = WriteAll(fd_, buffer_);
  buffer_.clear();
  return error;
}

std::error_code WriteFileAtomically(const fs::path& target, std::string_view bytes,
                                    const std::optional<FileAttributes>& attributes) {
  AtomicFile file(target);
  if (std::error_code error = file.Open(attributes)) return error;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  if (std::error_code error = file.Write({data, bytes.size()})) return error;
  return file.Commit();
}

// A failed read is the source's failure, as a source that cannot be opened or examined is.
std::error_code CopyFileAtomically(const fs::path& source, const fs::path& target,
                                   bool* sourceFailed) {
  bool unused = false;
  bool& fromSource = sourceFailed != nullptr ? *sourceFailed : unused;
  fromSource = false;
  if (replacement::IsSameFile(source, target)) return {};
  SourceFile from(source);
  FileAttributes attributes;
  if (std::error_code error = from.Examine(attributes)) {
    fromSource = true;
    return error;
  }
  AtomicFile file(target);
  if (std::error_code error = file.OpenWithPermissions(attributes.permissions)) return error;
  if (std::error_code error = from.CopyInto(file, fromSource)) return error;
  if (!from.ReadOneVersion()) {
    fromSource = true;
    return SourceChangedError();
  }
  return file.Commit();
}

std::error_code SourceChangedError() { return {1, CopyErrors()}; }

bool IsSourceChanged(const std::error_code& error) { return error.category() == CopyErrors(); }

void SetCommitObserver(CommitObserver observer) { commitObserver = observer; }

void SetCopyObserver(CopyObserver observer) { copyObserver = observer; }

void SetCreationObserver(CreationObserver observer) { creationObserver = observer; }

}  // namespace parvelox::platform
