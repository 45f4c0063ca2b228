#include "profile/package_file.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string_view>
#include <utility>

#include "app/listed_files.h"
#include "profile/profile_access.h"
#include "profile/profile_encoding.h"
#include "profile/profile_snapshot.h"
#include "profile/profile_text.h"
#include "util/path_text.h"

namespace parvelox {
namespace {

constexpr std::string_view kInstall = "INSTALL";
constexpr std::string_view kFiles = "FILES";
constexpr std::string_view kStoredLineBreak = "$n";

// The first numbered key holds the first row.
constexpr std::size_t kFirstRowKey = 2;

std::string EncodeMessage(const std::string& message) {
  return ReplaceAll(message, kLineBreak, kStoredLineBreak);
}

std::string DecodeMessage(const std::string& stored) {
  return ReplaceAll(stored, kStoredLineBreak, kLineBreak);
}

void RecordInstallSection(ProfileBatch& batch, const PackageInfo& info) {
  batch.WriteString(kInstall, "TITLE", info.Title);
  batch.WriteString(kInstall, "VERSION", info.Version);
  batch.WriteString(kInstall, "BIOS", info.Bios);
  batch.WriteString(kInstall, "MESSAGE", EncodeMessage(info.Message));
  batch.WriteString(kInstall, "README", info.Readme);
  batch.WriteString(kInstall, "ICON", info.Icon);
}

void RecordFilesSection(ProfileBatch& batch, const PackageInfo& info, const ListedFiles& list) {
  batch.WriteString(kFiles, "PEX", info.Pex);
  const std::vector<std::string>& rows = list.Rows();
  batch.WriteString(kFiles, "N", std::to_string(rows.size() + 1));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    batch.WriteString(kFiles, std::to_string(i + kFirstRowKey), rows[i]);
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// N as a whole number of decimal digits, blanks around it allowed; anything else (a sign, a
// fraction, letters, nothing) counts as 0. Too many digits saturate: the caller bounds it anyway.
std::size_t ParseKeyCount(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return 0;
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  std::size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    const auto digit = static_cast<std::size_t>(c - '0');
    if (value > (kMax - digit) / 10) return kMax;
    value = value * 10 + digit;
  }
  return value;
}

// How many lines the content has, each end of line (CR LF, LF or a lone CR) closing one.
std::size_t CountLines(std::string_view content) {
  std::size_t lines = 0;
  bool openLine = false;
  char previous = '\0';
  for (const char c : content) {
    if (c == '\n') {
      if (previous != '\r') ++lines;
      openLine = false;
    } else if (c == '\r') {
      ++lines;
      openLine = false;
    } else {
      openLine = true;
    }
    previous = c;
  }
  return lines + (openLine ? 1 : 0);
}

// The last numbered key worth asking for. Each numbered key needs a line of its own in the file,
// so a damaged or hostile N cannot make the loader ask for more keys than the file has lines.
std::size_t LastRowKey(std::size_t storedN, const ProfileSnapshot& file) {
  if (storedN < kFirstRowKey) return 0;
  const std::size_t lines = CountLines(file.Bytes());
  const std::size_t rowsClaimed = storedN - kFirstRowKey + 1;
  const std::size_t rows = rowsClaimed < lines ? rowsClaimed : lines;
  return rows == 0 ? 0 : kFirstRowKey + rows - 1;
}

// Reads the values a save writes back, noting each one the read could not keep whole.
class SavedValueReader {
 public:
  SavedValueReader(const ProfileSnapshot& file, PackageLoadReport& report)
      : file_(file), report_(report) {}

  std::string Read(std::string_view section, std::string_view key) {
    ProfileSnapshot::ValueRead read = file_.ReadValue(section, key, "");
    if (read.cut || read.undecodable) {
      const std::string name = "[" + std::string(section) + "] " + std::string(key);
      report_.lost.push_back({name, read.cut, read.undecodable});
    }
    return std::move(read.text);
  }

 private:
  const ProfileSnapshot& file_;
  PackageLoadReport& report_;
};

void ReadInstallSection(PackageInfo& info, SavedValueReader& file) {
  info.Title = file.Read(kInstall, "TITLE");
  info.Version = file.Read(kInstall, "VERSION");
  info.Bios = file.Read(kInstall, "BIOS");
  info.Message = DecodeMessage(file.Read(kInstall, "MESSAGE"));
  info.Readme = file.Read(kInstall, "README");
  info.Icon = file.Read(kInstall, "ICON");
}

// Each row is read one ahead of its registration, so that the lookup of its name is already on
// its way from memory when its turn comes: for a large list that wait is most of the work.
void ReadListedRows(AppState& state, std::size_t lastKey, SavedValueReader& file,
                    NoticeSink& sink) {
  GroupedRefusals refusals(sink);
  std::string next = kFirstRowKey <= lastKey ? file.Read(kFiles, std::to_string(kFirstRowKey)) : "";
  for (std::size_t key = kFirstRowKey; key <= lastKey; ++key) {
    const std::string row = std::move(next);
    next = key < lastKey ? file.Read(kFiles, std::to_string(key + 1)) : "";
    if (!next.empty()) state.ListedNames.PrepareToRegister(next);
    // A gap in the numbering is no row: an empty path would only claim the bare name "".
    if (row.empty()) continue;
    RegisterListedFile(state, row, refusals);
  }
  refusals.TellGathered();
}

std::string LossText(const LostValue& value) {
  std::string text;
  if (value.cut) text = "255 バイトを超える部分が切れています";
  if (value.undecodable)
    text += std::string(text.empty() ? "" : "、") + "文字にならないバイトがあります";
  return value.key + " (" + text + ")";
}

// A line "[name]" (blanks around it and the name aside) that opens one of the package's sections.
bool OpensPackageSection(std::string_view line) {
  line = profile_text::TrimBlanks(line);
  if (line.size() < 2 || line.front() != '[') return false;
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  const std::string_view name = profile_text::TrimBlanks(line.substr(1, close - 1));
  return profile_text::NamesEqual(name, kInstall) || profile_text::NamesEqual(name, kFiles);
}

}  // namespace

bool HoldsPackageText(std::string_view fileBytes) {
  const std::string text = ToRuleBytes(fileBytes, EncodingOf(fileBytes));
  if (text.empty()) return true;
  if (text.find('\0') != std::string::npos) return false;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    if (OpensPackageSection(std::string_view(text).substr(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

bool Put_pvx(const Session& session, NoticeSink& sink) {
  // The calls go to the file as one replacement: a crash or a full disk part-way through a save
  // must not leave a package file whose [FILES] section has been deleted and not yet rewritten.
  ProfileBatch batch(session.state.PackagePath);
  batch.DeleteSection(kFiles);
  RecordInstallSection(batch, session.info);
  RecordFilesSection(batch, session.info, session.state.ListedNames);
  return batch.Commit(sink);
}

PackageLoadReport LoadPackageFile(Session& session, const std::string& path, NoticeSink& sink) {
  // The file is read once: every value and the line count come from that one reading, so the
  // load sees one version of the file however another program changes it meanwhile.
  const ProfileSnapshot file(path);
  PackageLoadReport report;
  SavedValueReader saved(file, report);
  // N is not saved as read (a save counts the rows), so it is read as it stands.
  const std::size_t storedN = ParseKeyCount(file.ReadString(kFiles, "N", "0"));
  ReadInstallSection(session.info, saved);
  session.info.Pex = saved.Read(kFiles, "PEX");
  ReadListedRows(session.state, LastRowKey(storedN, file), saved, sink);
  return report;
}

std::string LostValueLines(const PackageLoadReport& report) {
  std::string lines;
  const std::size_t listed = std::min(report.lost.size(), kListedLostValues);
  for (std::size_t i = 0; i < listed; ++i) {
    if (i > 0) lines += kLineBreak;
    lines += LossText(report.lost[i]);
  }
  if (report.lost.size() > listed)
    lines +=
        std::string(kLineBreak) + "ほか " + std::to_string(report.lost.size() - listed) + " 件";
  return lines;
}

std::string LostValuesWarning(const std::string& path, const PackageLoadReport& report) {
  return TwoLines(TwoLines(path,
                           "の次の値はそのままには読み込めませんでした。保存すると、読み込んだとお"
                           "りに書き込まれます"),
                  LostValueLines(report));
}

}  // namespace parvelox
