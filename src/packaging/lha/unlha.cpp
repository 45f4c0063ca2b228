#include "packaging/lha/unlha.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "packaging/lha/archive_writer.h"
#include "util/file_kinds.h"
#include "util/shift_jis.h"

// The archiver reads exactly the command line the archive command builds,
//   a ARCHIVE -x1r2a2 FOLDER/ *.*
// and writes a new archive of every file under FOLDER: subfolders recursively (-r2), hidden files
// included (-a2), paths stored relative to FOLDER (-x1), "*.*" matching every name.
//
// Links inside the folder: a link to a file is archived as that file (its bytes and time); a
// link to a folder is not followed, so that a link back up the tree cannot loop, and is left
// out; a link that leads nowhere is a file that cannot be read. Sockets, pipes and devices are
// not files of a package and are left out.
namespace parvelox {
namespace {

namespace fs = std::filesystem;
using lha::ArchiveEntry;

constexpr std::string_view kCommandAdd = "a";
constexpr std::string_view kSwitches = "-x1r2a2";
constexpr std::string_view kPatternAll = "*.*";
constexpr char kFolderSeparator = '/';
constexpr std::size_t kWriteBuffer = 1 << 20;

struct Outcome {
  int result = kUnlhaOk;
  std::string summary;
};

Outcome Refused(int result, std::string summary) { return {result, std::move(summary)}; }

std::string ErrorText(int error) { return std::generic_category().message(error); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Arguments separated by blanks; a double quote starts or ends a part in which blanks belong to
// the argument. Nothing when a quote is left open.
std::optional<std::vector<std::string>> SplitArguments(std::string_view text) {
  std::vector<std::string> arguments;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if (IsBlank(c) && !quoted) {
      if (inArgument) arguments.push_back(std::move(current));
      current.clear();
      inArgument = false;
    } else {
      current.push_back(c);
      inArgument = true;
    }
  }
  if (quoted) return std::nullopt;
  if (inArgument) arguments.push_back(std::move(current));
  return arguments;
}

struct CommandLine {
  std::string archive;
  std::string folder;
};

std::optional<CommandLine> ParseCommandLine(const char* text) {
  if (text == nullptr) return std::nullopt;
  std::optional<std::vector<std::string>> arguments = SplitArguments(text);
  if (!arguments || arguments->size() != 5) return std::nullopt;
  const std::vector<std::string>& a = *arguments;
  if (a[0] != kCommandAdd || a[2] != kSwitches || a[4] != kPatternAll) return std::nullopt;
  if (a[1].empty() || a[1].back() == kFolderSeparator) return std::nullopt;
  if (a[3].empty() || a[3].back() != kFolderSeparator) return std::nullopt;
  return CommandLine{a[1], a[3]};
}

// Collects the members under one folder, names converted to CP932.
class FolderScan {
 public:
  explicit FolderScan(std::optional<std::int64_t> sourceDateEpoch)
      : sourceDateEpoch_(sourceDateEpoch) {}

  Outcome Scan(const fs::path& folder, const std::string& storedDir,
               const std::string& displayDir) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return CannotRead(displayDir.empty() ? folder.string() : displayDir, error.value());
    for (; it != fs::directory_iterator(); it.increment(error)) {
      if (Outcome outcome = Add(it->path(), storedDir, displayDir); outcome.result != kUnlhaOk)
        return outcome;
    }
    if (error) return CannotRead(displayDir.empty() ? folder.string() : displayDir, error.value());
    return {};
  }

  std::vector<ArchiveEntry> TakeEntries() { return std::move(entries_); }

 private:
  static Outcome CannotRead(const std::string& display, int error) {
    return Refused(kUnlhaCannotReadFile, "cannot read " + display + ": " + ErrorText(error));
  }

  // Only what is archived needs a Shift_JIS name: left-out links and special files do not.
  Outcome Add(const fs::path& path, const std::string& storedDir, const std::string& displayDir) {
    const std::string name = path.filename().string();
    const std::string display = displayDir + name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return CannotRead(display, errno);
    const bool isLink = S_ISLNK(info.st_mode);
    if (isLink && ::stat(path.c_str(), &info) != 0) return CannotRead(display, errno);
    const bool isFolder = S_ISDIR(info.st_mode) && !isLink;
    if (!isFolder && !S_ISREG(info.st_mode)) return {};
    std::optional<std::string> storedName = Utf8ToCp932Strict(name);
    if (!storedName)
      return Refused(kUnlhaNameNotShiftJis, "name not representable in Shift_JIS: " + display);
    if (!isFolder) {
      entries_.push_back(Entry(storedDir, *storedName, false, path, info, display));
      return {};
    }
    const std::string folderDir =
        storedDir + *storedName + static_cast<char>(lha::kStoredSeparator);
    entries_.push_back(Entry(folderDir, "", true, path, info, display + kFolderSeparator));
    return Scan(path, folderDir, display + kFolderSeparator);
  }

  ArchiveEntry Entry(const std::string& storedDir, const std::string& storedName, bool isFolder,
                     const fs::path& path, const struct stat& info, const std::string& display) {
    ArchiveEntry entry;
    entry.storedDir = storedDir;
    entry.storedName = storedName;
    entry.isFolder = isFolder;
    entry.source = path;
    entry.time = lha::MemberTime(static_cast<std::int64_t>(info.st_mtim.tv_sec), sourceDateEpoch_);
    entry.displayPath = display;
    if (!isFolder) entry.size = static_cast<std::uint64_t>(info.st_size);
    return entry;
  }

  std::optional<std::int64_t> sourceDateEpoch_;
  std::vector<ArchiveEntry> entries_;
};

Outcome CollectEntries(const fs::path& folder, std::vector<ArchiveEntry>& entries) {
  FolderScan scan(lha::SourceDateEpochFromEnvironment());
  if (Outcome outcome = scan.Scan(folder, "", ""); outcome.result != kUnlhaOk) return outcome;
  entries = scan.TakeEntries();
  lha::SortIntoArchiveOrder(entries);
  if (const auto duplicate = lha::FindDuplicateStoredPath(entries))
    return Refused(kUnlhaNameNotShiftJis,
                   "names identical in Shift_JIS: " + entries[duplicate->first].displayPath + ", " +
                       entries[duplicate->second].displayPath);
  return {};
}

int WriteResultOf(int error) {
  return error == ENOSPC || error == EDQUOT ? kUnlhaDiskFull : kUnlhaCannotWrite;
}

int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return 0;
}

// The archive being written: a new file beside the final path, renamed onto it only when it is
// complete and on disk, and removed on every other way out.
class TemporaryArchive {
 public:
  explicit TemporaryArchive(fs::path target) : target_(std::move(target)) {}
  ~TemporaryArchive() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty() && !committed_) ::unlink(path_.c_str());
  }
  TemporaryArchive(const TemporaryArchive&) = delete;
  TemporaryArchive& operator=(const TemporaryArchive&) = delete;

  // 0 or an errno value. The file gets the permissions a new file would (0666 less the umask).
  int Create() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const fs::path candidate =
          target_.parent_path() /
          ("." + target_.filename().string() + "." + std::to_string(::getpid()) + "-" +
           std::to_string(counter++) + "-" + std::to_string(random()) + ".tmp");
      fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0) {
        path_ = candidate;
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  }

  int Write(std::span<const std::uint8_t> bytes) {
    if (buffer_.size() + bytes.size() > kWriteBuffer) {
      if (int error = Flush(); error != 0) return error;
      if (bytes.size() >= kWriteBuffer) return WriteAll(fd_, bytes);
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    return 0;
  }

  int Commit() {
    if (int error = Flush(); error != 0) return error;
    if (::fsync(fd_) != 0) return errno;
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) return errno;
    if (::rename(path_.c_str(), target_.c_str()) != 0) return errno;
    committed_ = true;
    SyncFolder();
    return 0;
  }

 private:
  int Flush() {
    const int error = WriteAll(fd_, buffer_);
    buffer_.clear();
    return error;
  }

  // Makes the rename durable; the archive is complete either way, so failures do not count.
  void SyncFolder() const {
    fs::path folder = target_.parent_path();
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
  }

  fs::path target_;
  fs::path path_;
  int fd_ = -1;
  bool committed_ = false;
  std::vector<std::uint8_t> buffer_;
};

Outcome CannotWrite(const std::string& archive, int error) {
  return Refused(WriteResultOf(error), "cannot write " + archive + ": " + ErrorText(error));
}

Outcome OutcomeOfWrite(const lha::WriteReport& report, const std::string& archive) {
  switch (report.status) {
    case lha::WriteStatus::kOk:
      return {};
    case lha::WriteStatus::kCannotRead:
      return Refused(kUnlhaCannotReadFile,
                     "cannot read " + report.displayPath + ": " + ErrorText(report.error));
    case lha::WriteStatus::kFileTooLarge:
      return Refused(kUnlhaCannotWrite, "file of 4 GiB or more: " + report.displayPath);
    case lha::WriteStatus::kHeaderTooLong:
      return Refused(kUnlhaCannotWrite, "path too long for the archive: " + report.displayPath);
    case lha::WriteStatus::kCannotWrite:
      return CannotWrite(archive, report.error);
  }
  return CannotWrite(archive, EIO);
}

std::string SuccessSummary(const lha::WriteReport& report, const std::string& archive) {
  return archive + ": " + std::to_string(report.files) + " files (" +
         std::to_string(report.compressedFiles) + " compressed), " +
         std::to_string(report.folders) + " folders, " + std::to_string(report.bytesIn) +
         " bytes in " + std::to_string(report.bytesOut) + " bytes";
}

Outcome WriteArchiveFile(const std::vector<ArchiveEntry>& entries, const std::string& archive) {
  if (IsFolder(archive)) return CannotWrite(archive, EISDIR);
  // The new archive is renamed onto the path: a pipe or a device there would be replaced.
  if (struct stat info{}; ::stat(archive.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    return CannotWrite(archive, EEXIST);
  TemporaryArchive file{fs::path(archive)};
  if (int error = file.Create(); error != 0) return CannotWrite(archive, error);
  // Large members' streams wait beside the archive, on the disk it goes to.
  fs::path spoolFolder = fs::path(archive).parent_path();
  if (spoolFolder.empty()) spoolFolder = ".";
  const lha::WriteReport report = lha::WriteArchive(
      entries, [&](std::span<const std::uint8_t> bytes) { return file.Write(bytes); }, 0,
      lha::kDefaultHeldBudget, spoolFolder);
  if (Outcome outcome = OutcomeOfWrite(report, archive); outcome.result != kUnlhaOk) return outcome;
  if (int error = file.Commit(); error != 0) return CannotWrite(archive, error);
  return {kUnlhaOk, SuccessSummary(report, archive)};
}

Outcome Archive(const char* commandLine) {
  std::optional<CommandLine> command = ParseCommandLine(commandLine);
  if (!command)
    return Refused(kUnlhaBadCommandLine,
                   "command line not understood; expected: a ARCHIVE -x1r2a2 FOLDER/ *.*");
  if (!IsFolder(command->folder))
    return Refused(kUnlhaFolderNotFound, "folder not found: " + command->folder);
  std::vector<ArchiveEntry> entries;
  if (Outcome outcome = CollectEntries(command->folder, entries); outcome.result != kUnlhaOk)
    return outcome;
  return WriteArchiveFile(entries, command->archive);
}

// Copies as much of the summary as fits with its NUL, never splitting a UTF-8 character.
void WriteSummary(const std::string& summary, char* output, std::uint32_t outputSize) {
  if (output == nullptr || outputSize == 0) return;
  std::size_t length = std::min<std::size_t>(summary.size(), outputSize - 1);
  if (length < summary.size())
    while (length > 0 && (static_cast<unsigned char>(summary[length]) & 0xC0U) == 0x80U) --length;
  std::memcpy(output, summary.data(), length);
  output[length] = '\0';
}

}  // namespace

int Unlha(WindowHandle owner, const char* commandLine, char* output, std::uint32_t outputSize) {
  (void)owner;  // the archiver shows nothing
  Outcome outcome;
  try {
    outcome = Archive(commandLine);
  } catch (const std::exception& error) {
    outcome = Refused(kUnlhaCannotWrite, std::string("archiver failure: ") + error.what());
  }
  WriteSummary(outcome.summary, output, outputSize);
  return outcome.result;
}

}  // namespace parvelox
