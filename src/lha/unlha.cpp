#include "lha/unlha.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "lha/archive_check.h"
#include "lha/archive_writer.h"
#include "platform/atomic_file.h"
#include "platform/file_kinds.h"
#include "platform/native_path.h"
#include "platform/shift_jis.h"
#include "util/path_text.h"
#include "util/windows_names.h"

// The archiver reads exactly the command line the archive command builds,
//   a ARCHIVE -x1r2a2 FOLDER/ *.*   or   a ARCHIVE -x1r2a2 FOLDER/ NAME...
// and writes a new archive of every file under FOLDER: subfolders recursively (-r2), hidden files
// included (-a2), paths stored relative to FOLDER (-x1), "*.*" matching every name; or of the
// files NAME... directly in FOLDER, each once, whatever else the folder holds.
//
// Links inside the folder: a link to a file is archived as that file (its bytes and time); a
// link to a folder is not followed, so that a link back up the tree cannot loop, and is left
// out; a link that leads nowhere is a file that cannot be read. Sockets, pipes and devices are
// not files of a package and are left out.
namespace parvelox::lha {

using platform::IsFolder;
using platform::Utf8ToCp932Strict;

namespace {

namespace fs = std::filesystem;
using lha::ArchiveEntry;

constexpr std::string_view kCommandAdd = "a";
constexpr std::string_view kSwitches = "-x1r2a2";
constexpr std::string_view kPatternAll = "*.*";
constexpr char kFolderSeparator = SeparatorOf(kNativePathStyle);

struct Outcome {
  int result = kUnlhaOk;
  std::string summary;
};

Outcome Refused(int result, std::string summary) { return {result, std::move(summary)}; }

std::string ErrorText(int error) { return std::generic_category().message(error); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// "/" on every system, and the system's own separator where that is another ("\" on Windows).
bool EndsInSeparator(std::string_view text) {
  return !text.empty() && (text.back() == '/' || text.back() == kFolderSeparator);
}

// Arguments separated by blanks; a double quote starts or ends a part in which blanks belong to
// the argument, and two double quotes inside such a part stand for one. Nothing when a quote is
// left open.
std::optional<std::vector<std::string>> SplitArguments(std::string_view text) {
  std::vector<std::string> arguments;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' && quoted && i + 1 < text.size() && text[i + 1] == '"') {
      current.push_back('"');
      ++i;
    } else if (c == '"') {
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
  std::optional<std::vector<std::string>> members;  // none: "*.*"
};

// A member is a name directly in the folder: no separator, no pattern, and not the folder itself
// or its parent.
bool IsMemberName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("*?") == std::string_view::npos &&
         name.find('/') == std::string_view::npos &&
         name.find(kFolderSeparator) == std::string_view::npos;
}

std::optional<CommandLine> ParseCommandLine(const char* text) {
  if (text == nullptr) return std::nullopt;
  std::optional<std::vector<std::string>> arguments = SplitArguments(text);
  if (!arguments || arguments->size() < 5) return std::nullopt;
  const std::vector<std::string>& a = *arguments;
  if (a[0] != kCommandAdd || a[2] != kSwitches) return std::nullopt;
  if (a[1].empty() || EndsInSeparator(a[1])) return std::nullopt;
  if (!EndsInSeparator(a[3])) return std::nullopt;
  if (a.size() == 5 && a[4] == kPatternAll) return CommandLine{a[1], a[3], std::nullopt};
  std::vector<std::string> members(a.begin() + 4, a.end());
  if (!std::all_of(members.begin(), members.end(),
                   [](const std::string& name) { return IsMemberName(name); }))
    return std::nullopt;
  return CommandLine{a[1], a[3], std::move(members)};
}

// Collects the members under one folder, names converted to CP932.
class FolderScan {
 public:
  explicit FolderScan(std::optional<std::int64_t> sourceDateEpoch)
      : sourceDateEpoch_(sourceDateEpoch) {}

  Outcome Scan(const fs::path& folder, const std::string& storedDir,
               const std::string& displayDir) {
    std::vector<fs::path> names;
    if (const int error = platform::ListFolder(folder, names))
      return CannotRead(displayDir.empty() ? platform::Utf8FromPath(folder) : displayDir, error);
    for (const fs::path& name : names) {
      if (Outcome outcome = Add(folder / name, storedDir, displayDir); outcome.result != kUnlhaOk)
        return outcome;
    }
    return {};
  }

  // One named file of the folder; it must be a file (or a link to one).
  Outcome AddMember(const fs::path& folder, const std::string& name) {
    const fs::path path = folder / platform::PathFromUtf8(name);
    platform::EntryStatus info;
    if (const int error = platform::ExamineEntry(path, info)) return CannotRead(name, error);
    if (info.kind != platform::EntryStatus::Kind::kFile)
      return Refused(kUnlhaCannotReadFile, "not a file: " + name);
    return AddChecked(path, name, info, "", "");
  }

  std::vector<ArchiveEntry> TakeEntries() { return std::move(entries_); }

 private:
  static Outcome CannotRead(const std::string& display, int error) {
    return Refused(kUnlhaCannotReadFile, "cannot read " + display + ": " + ErrorText(error));
  }

  // Only what is archived needs a Shift_JIS name: left-out links and special files do not.
  Outcome Add(const fs::path& path, const std::string& storedDir, const std::string& displayDir) {
    const std::string name = platform::Utf8FromPath(path.filename());
    const std::string display = displayDir + name;
    // A temporary file of a write still going on, or of one that was killed: before it is looked
    // at, since a write that ends meanwhile takes it away.
    if (platform::IsTemporaryFileName(name)) return {};
    platform::EntryStatus info;
    if (const int error = platform::ExamineEntry(path, info)) return CannotRead(display, error);
    const bool isLink = info.isLink;
    const bool isFolder = info.kind == platform::EntryStatus::Kind::kFolder && !isLink;
    if (!isFolder && info.kind != platform::EntryStatus::Kind::kFile) return {};
    return AddChecked(path, name, info, storedDir, displayDir);
  }

  Outcome AddChecked(const fs::path& path, const std::string& name,
                     const platform::EntryStatus& info, const std::string& storedDir,
                     const std::string& displayDir) {
    const std::string display = displayDir + name;
    const bool isFolder = info.kind == platform::EntryStatus::Kind::kFolder && !info.isLink;
    std::optional<std::string> storedName = Utf8ToCp932Strict(name);
    if (!storedName)
      return Refused(kUnlhaNameNotShiftJis, "name not representable in Shift_JIS: " + display);
    if (FaultOfWindowsName(*storedName) != WindowsNameFault::kNone)
      return Refused(kUnlhaBadWindowsName, "name not usable on Windows: " + display);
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
                     const fs::path& path, const platform::EntryStatus& info,
                     const std::string& display) {
    ArchiveEntry entry;
    entry.storedDir = storedDir;
    entry.storedName = storedName;
    entry.isFolder = isFolder;
    entry.source = path;
    entry.time = lha::MemberTime(info.modifiedSeconds, sourceDateEpoch_);
    entry.displayPath = display;
    if (!isFolder) entry.size = info.size;
    return entry;
  }

  std::optional<std::int64_t> sourceDateEpoch_;
  std::vector<ArchiveEntry> entries_;
};

// Every file of the folder, or only the members named (each once).
Outcome CollectEntries(const fs::path& folder,
                       const std::optional<std::vector<std::string>>& members,
                       std::vector<ArchiveEntry>& entries) {
  FolderScan scan(lha::SourceDateEpochFromEnvironment());
  if (!members) {
    if (Outcome outcome = scan.Scan(folder, "", ""); outcome.result != kUnlhaOk) return outcome;
  } else {
    std::vector<std::string> names = *members;
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const std::string& name : names) {
      if (Outcome outcome = scan.AddMember(folder, name); outcome.result != kUnlhaOk)
        return outcome;
    }
  }
  entries = scan.TakeEntries();
  lha::SortIntoArchiveOrder(entries);
  if (const auto duplicate = lha::FindDuplicateStoredPath(entries))
    return Refused(kUnlhaNameNotShiftJis,
                   "names identical in Shift_JIS: " + entries[duplicate->first].displayPath + ", " +
                       entries[duplicate->second].displayPath);
  return {};
}

int WriteResultOf(int error) {
  return platform::IsDiskFull({error, std::generic_category()}) ? kUnlhaDiskFull
                                                                : kUnlhaCannotWrite;
}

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

std::vector<std::string> StoredPathsOf(const std::vector<ArchiveEntry>& entries) {
  std::vector<std::string> paths;
  paths.reserve(entries.size());
  for (const ArchiveEntry& entry : entries) paths.push_back(lha::ArchiveOrderKey(entry));
  return paths;
}

// What the temporary file holds is read back through its own descriptor, as it will be read from
// the archive: a fault of the encoder, of memory or of the disk never takes the archive's name.
Outcome CheckReadBack(platform::AtomicFile& file, const std::vector<ArchiveEntry>& entries,
                      std::uint64_t size, const std::string& archive) {
  const lha::ArchiveReader read = [&](std::uint64_t offset,
                                      std::span<std::uint8_t> into) -> std::ptrdiff_t {
    std::size_t got = 0;
    if (file.ReadBack(offset, into, got)) return -1;
    return static_cast<std::ptrdiff_t>(got);
  };
  const lha::ArchiveCheck check = lha::CheckWrittenArchive(read, size, StoredPathsOf(entries));
  if (check.whole) return {};
  return Refused(kUnlhaNotReadBack,
                 "archive written does not read back whole: " + archive + ": " + check.problem);
}

// The archive is written beside the final path and renamed onto it only when it is complete,
// read back whole and on disk; a folder, pipe or device at the path is refused (EISDIR, EEXIST)
// and stays as it is. The new archive has the permissions any new file gets.
Outcome WriteArchiveFile(const std::vector<ArchiveEntry>& entries, const std::string& archive) {
  platform::AtomicFile file{platform::PathFromUtf8(archive)};
  if (std::error_code error = file.Open()) return CannotWrite(archive, error.value());
  // Large members' streams wait beside the archive, on the disk it goes to.
  fs::path spoolFolder = platform::PathFromUtf8(archive).parent_path();
  if (spoolFolder.empty()) spoolFolder = ".";
  const lha::WriteReport report = lha::WriteArchive(
      entries, [&](std::span<const std::uint8_t> bytes) { return file.Write(bytes).value(); }, 0,
      lha::kDefaultHeldBudget, spoolFolder);
  if (Outcome outcome = OutcomeOfWrite(report, archive); outcome.result != kUnlhaOk) return outcome;
  if (std::error_code error = file.Flush()) return CannotWrite(archive, error.value());
  if (Outcome outcome = CheckReadBack(file, entries, report.bytesOut, archive);
      outcome.result != kUnlhaOk)
    return outcome;
  if (std::error_code error = file.Commit()) return CannotWrite(archive, error.value());
  return {kUnlhaOk, SuccessSummary(report, archive)};
}

Outcome Archive(const char* commandLine) {
  std::optional<CommandLine> command = ParseCommandLine(commandLine);
  if (!command) return Refused(kUnlhaBadCommandLine, "command line not understood");
  const fs::path folder = platform::PathFromUtf8(command->folder);
  if (!IsFolder(folder))
    return Refused(kUnlhaFolderNotFound, "folder not found: " + command->folder);
  std::vector<ArchiveEntry> entries;
  if (Outcome outcome = CollectEntries(folder, command->members, entries);
      outcome.result != kUnlhaOk)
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

int Unlha(const char* commandLine, char* output, std::uint32_t outputSize) {
  Outcome outcome;
  try {
    outcome = Archive(commandLine);
  } catch (const std::exception& error) {
    outcome = Refused(kUnlhaCannotWrite, std::string("archiver failure: ") + error.what());
  }
  WriteSummary(outcome.summary, output, outputSize);
  return outcome.result;
}

}  // namespace parvelox::lha
