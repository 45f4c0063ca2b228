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

std::string KeyName(std::string_view section, std::string_view key) {
  return "[" + std::string(section) + "] " + std::string(key);
}

// Reads the values a save writes back, noting each one the read could not keep whole.
class SavedValueReader {
 public:
  SavedValueReader(const ProfileSnapshot& file, PackageLoadReport& report)
      : file_(file), report_(report) {}

  std::string Read(std::string_view section, std::string_view key) {
    ProfileSnapshot::ValueRead read = file_.ReadValue(section, key, "");
    if (read.cut || read.undecodable || read.cutAtNul)
      report_.lost.push_back({KeyName(section, key), read.cut, read.undecodable, read.cutAtNul});
    return std::move(read.text);
  }

  // Only the rows a message can list are kept: a file of a million refused rows is told by its
  // first ones and their count.
  void Refused(const AppState& state, std::size_t key, const std::string& path) {
    ++report_.refusedRows;
    if (report_.refused.size() >= kListedLostValues) return;
    report_.refused.push_back(
        {KeyName(kFiles, std::to_string(key)), path, ListedFileRefusal(state, path).value_or("")});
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
    if (!RegisterListedFile(state, row, refusals)) file.Refused(state, key, row);
  }
  refusals.TellGathered();
}

std::string LossText(const LostValue& value) {
  std::vector<std::string_view> losses;
  if (value.cutAtNul) losses.push_back("NUL 文字のところで切れています");
  if (value.cut) losses.push_back("255 バイトを超える部分が切れています");
  if (value.undecodable) losses.push_back("文字にならないバイトがあります");
  std::string text;
  for (const std::string_view loss : losses)
    text += std::string(text.empty() ? "" : "、") + std::string(loss);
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

std::string RefusalText(const RefusedRow& row) {
  return row.key + " " + row.path + "（" + row.reason + "）";
}

// One line per entry, at most kListedLostValues of them, then how many more of `total`.
std::string ListedLines(const std::vector<std::string>& lines, std::size_t total) {
  std::string text;
  const std::size_t listed = std::min(lines.size(), kListedLostValues);
  for (std::size_t i = 0; i < listed; ++i) {
    if (i > 0) text += kLineBreak;
    text += lines[i];
  }
  if (total > listed)
    text += std::string(kLineBreak) + "ほか " + std::to_string(total - listed) + " 件";
  return text;
}

// Each value a save writes, as the save writes it, read from the file as it is now: true when the
// file holds every one whole already. Empty values match absent keys, as a write of "" removes one.
bool FileHoldsDescription(const Session& session) {
  const ProfileSnapshot file(session.state.PackagePath);
  if (file.Bytes().empty()) return false;
  const auto holds = [&file](std::string_view section, std::string_view key,
                             const std::string& value) {
    const ProfileSnapshot::ValueRead read = file.ReadValue(section, key, "");
    return !read.cut && !read.undecodable && !read.cutAtNul && read.text == value;
  };
  const PackageInfo& info = session.info;
  const std::vector<std::string>& rows = session.state.ListedNames.Rows();
  if (!holds(kInstall, "TITLE", info.Title) || !holds(kInstall, "VERSION", info.Version) ||
      !holds(kInstall, "BIOS", info.Bios) ||
      !holds(kInstall, "MESSAGE", EncodeMessage(info.Message)) ||
      !holds(kInstall, "README", info.Readme) || !holds(kInstall, "ICON", info.Icon) ||
      !holds(kFiles, "PEX", info.Pex) || !holds(kFiles, "N", std::to_string(rows.size() + 1)))
    return false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!holds(kFiles, std::to_string(i + kFirstRowKey), rows[i])) return false;
  }
  return true;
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
  // Rewritten, the file would hold the same description in the tool's own order and spelling:
  // what the author or another program arranged in it is kept instead.
  if (FileHoldsDescription(session)) return true;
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
  report.utf8WithoutMark =
      file.Encoding() == ProfileEncoding::kShiftJis && LooksLikeUtf8WithoutMark(file.Bytes());
  return report;
}

std::string LostValueLines(const PackageLoadReport& report) {
  std::vector<std::string> lines;
  for (const LostValue& value : report.lost) lines.push_back(LossText(value));
  return ListedLines(lines, lines.size());
}

std::string LostValuesWarning(const std::string& path, const PackageLoadReport& report) {
  return TwoLines(TwoLines(path,
                           "の次の値はそのままには読み込めませんでした。保存すると、読み込んだとお"
                           "りに書き込まれます"),
                  LostValueLines(report));
}

std::string NotKeptWholeText(const std::string& path, const PackageLoadReport& report) {
  if (report.utf8WithoutMark) return Utf8WithoutMarkText(path, "何も書き込まずに終了します");
  std::vector<std::string> lines;
  lines.reserve(report.lost.size() + report.refused.size());
  for (const LostValue& value : report.lost) lines.push_back(LossText(value));
  for (const RefusedRow& row : report.refused) lines.push_back(RefusalText(row));
  return TwoLines(
      TwoLines(path, "の次の値をそのままには読み込めないので、何も書き込まずに終了します"),
      ListedLines(lines, report.lost.size() + report.refusedRows));
}

std::string Utf8WithoutMarkText(const std::string& path, std::string_view outcome) {
  return TwoLines(TwoLines(path, "は UTF-8 で書かれているようです。" + std::string(outcome)),
                  "UTF-8 のまま使うにはファイルの先頭に BOM (EF BB BF) を付け、そうでなければ "
                  "Shift_JIS で保存し直してください");
}

}  // namespace parvelox
