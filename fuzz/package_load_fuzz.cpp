// The package file and the project link on random files: the input is the file.
//
// Checked:
//   - loading and importing never crash or hang and never change the file;
//   - every field loaded is at most 255 bytes of Shift_JIS, the list holds no two rows of the same
//     bare name and never more rows than the file has lines;
//   - saving a description over the random file and loading it again gives that description back,
//     and every key of another section, and every key of [INSTALL] that the save does not write,
//     keeps its value.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/listed_files.h"
#include "app/session.h"
#include "fuzz_support.h"
#include "platform/shift_jis.h"
#include "profile/package_file.h"
#include "profile/profile_encoding.h"
#include "profile/profile_text.h"
#include "profile/project_link.h"
#include "ui/startup.h"
#include "util/path_text.h"

namespace {

using namespace parvelox;
using parvelox::fuzz::Escaped;
using parvelox::platform::Utf8ToCp932;
namespace text = parvelox::profile_text;

// The start dialog as ImportProject sees it: only its two fields matter here.
class RecordingDialog final : public StartDialogView {
 public:
  void Load() override { loaded = true; }
  void Unload() override { loaded = false; }
  bool IsLoaded() const override { return loaded; }
  void SetFolderAndName(const std::string& newFolder, const std::string& newName) override {
    loaded = true;
    folder = newFolder;
    name = newName;
    ++fills;
  }
  void HideLocationFrame() override {}
  void HideExistingFrame() override {}
  void HideExistingOption() override {}
  DialogOutcome ShowModal() override { return DialogOutcome::kOk; }

  bool loaded = false;
  int fills = 0;
  std::string folder;
  std::string name;
};

struct Description {
  PackageInfo info;
  std::vector<std::string> rows;
};

// Descriptions an author could save: Japanese text, blanks inside values, an empty optional field,
// a multi-line message, rows from several folders.
std::vector<Description> SampleDescriptions() {
  Description full;
  full.info.Title = "星の狩人";
  full.info.Version = "1.00";
  full.info.Bios = "1.20";
  full.info.Message = "一行目\r\n\r\nThird line";
  full.info.Pex = "/home/author/game/star.pex";
  full.info.Readme = "/home/author/game/説明書.txt";
  full.info.Icon = "/home/author/game/icon.bmp";
  full.rows = {"/home/author/game/data/stage1.dat", "/srv/shared/ソ表.bin",
               "/home/author/a b/c d.txt"};

  Description sparse;
  sparse.info.Title = "T";
  sparse.info.Version = "0.1";
  sparse.info.Pex = "x.pex";

  Description oneRow = full;
  oneRow.info.Bios = "";
  oneRow.info.Icon = "";
  oneRow.info.Message = "";
  oneRow.rows = {"/only/row.dat"};
  return {full, sparse, oneRow};
}

std::size_t CountLines(std::string_view content) {
  std::size_t lines = 0;
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (content[i] == '\n' && (i == 0 || content[i - 1] != '\r')) ++lines;
    if (content[i] == '\r') ++lines;
  }
  const bool openLine = !content.empty() && content.back() != '\n' && content.back() != '\r';
  return lines + (openLine ? 1 : 0);
}

std::size_t Cp932Length(const std::string& utf8) { return Utf8ToCp932(utf8).size(); }

void CheckLoaded(const Session& session, std::string_view content) {
  const PackageInfo& info = session.info;
  for (const std::string* field :
       {&info.Title, &info.Version, &info.Bios, &info.Pex, &info.Readme, &info.Icon}) {
    FUZZ_CHECK(Cp932Length(*field) <= text::kMaxValueBytes,
               "a field loaded is longer than 255 bytes: " + Escaped(*field));
  }
  FUZZ_CHECK(Cp932Length(ReplaceAll(info.Message, "\r\n", "$n")) <= text::kMaxValueBytes,
             "the message loaded is longer than 255 bytes");
  const std::vector<std::string>& rows = session.state.ListedNames.Rows();
  FUZZ_CHECK(rows.size() <= CountLines(content), "more rows than the file has lines");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    FUZZ_CHECK(!rows[i].empty(), "an empty row was listed");
    for (std::size_t j = 0; j < i; ++j)
      FUZZ_CHECK(!EqualsIgnoringAsciiCase(FileNameOf(rows[i]), FileNameOf(rows[j])),
                 "two rows share a bare name: " + Escaped(rows[i]));
  }
}

// Every field that holds U+FFFD came from bytes that are no character, and the load says so:
// a save would not write them back.
void CheckReport(const PackageLoadReport& report, const Session& session,
                 std::string_view content) {
  const auto reported = [&report](const std::string& key) {
    for (const LostValue& lost : report.lost)
      if (lost.key == key && lost.undecodable) return true;
    return false;
  };
  const PackageInfo& info = session.info;
  const std::pair<const std::string*, const char*> fields[] = {
      {&info.Title, "[INSTALL] TITLE"}, {&info.Version, "[INSTALL] VERSION"},
      {&info.Bios, "[INSTALL] BIOS"},   {&info.Readme, "[INSTALL] README"},
      {&info.Icon, "[INSTALL] ICON"},   {&info.Pex, "[FILES] PEX"}};
  for (const auto& [field, key] : fields) {
    if (field->find("\xEF\xBF\xBD") != std::string::npos && !content.starts_with("\xFF\xFE"))
      FUZZ_CHECK(reported(key), std::string("an undecodable field was not reported: ") + key);
  }
}

// The keys another program put in the file, as a reader finds them: (section, key) of every key
// line, under the header above it.
std::vector<std::pair<std::string, std::string>> KeysIn(std::string_view content) {
  std::vector<std::pair<std::string, std::string>> keys;
  std::string section;
  bool inSection = false;
  std::size_t begin = 0;
  while (begin < content.size()) {
    std::size_t end = content.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) end = content.size();
    const std::string_view line = text::TrimBlanks(content.substr(begin, end - begin));
    if (!line.empty() && line.front() == '[') {
      section = std::string(text::TrimBlanks(line.substr(1, line.find(']') - 1)));
      inSection = true;
    } else if (inSection && !line.empty() && line.front() != ';' &&
               line.find('=') != std::string_view::npos) {
      keys.emplace_back(section, std::string(text::TrimBlanks(line.substr(0, line.find('=')))));
    }
    begin = end + 1;
  }
  return keys;
}

bool IsWrittenBySave(const std::string& section, const std::string& key) {
  if (text::NamesEqual(section, "FILES")) return true;
  if (!text::NamesEqual(section, "INSTALL")) return false;
  for (std::string_view written : {"TITLE", "VERSION", "BIOS", "MESSAGE", "README", "ICON"})
    if (text::NamesEqual(key, written)) return true;
  return false;
}

// A key the save removes can show an older line of the same key when the file held it twice; a
// reader only ever sees the first line.
bool HoldsKeyTwice(std::string_view content, std::string_view section, std::string_view key) {
  return text::FindValue(text::RemoveKey(content, section, key), section, key).has_value();
}

void CheckField(const std::string& saved, const std::string& loaded, std::string_view content,
                std::string_view section, std::string_view key) {
  if (saved.empty() && HoldsKeyTwice(content, section, key)) return;
  FUZZ_CHECK(saved == loaded, "a saved field loads back otherwise: [" + std::string(section) +
                                  "] " + std::string(key) + " saved " + Escaped(saved) +
                                  ", loaded " + Escaped(loaded));
}

// The keys are compared on the rule bytes, so that a UTF-16LE file is read as its lines.
void CheckSaveOver(const std::string& path, const std::string& fileBytes,
                   const Description& description) {
  const std::string original = ToRuleBytes(fileBytes, EncodingOf(fileBytes));
  parvelox::fuzz::QuietUi ui;
  Session saving;
  saving.state.PackagePath = path;
  saving.info = description.info;
  for (const std::string& row : description.rows) RegisterListedFile(saving.state, row, ui);
  FUZZ_CHECK(Put_pvx(saving, ui), "a description Shift_JIS holds was not saved");
  const std::string savedBytes = parvelox::fuzz::ReadFile(path);
  FUZZ_CHECK(EncodingOf(savedBytes) == EncodingOf(fileBytes), "a save changed the file's encoding");
  const std::string saved = ToRuleBytes(savedBytes, EncodingOf(savedBytes));

  Session loading;
  LoadPackageFile(loading, path, ui);
  const PackageInfo& in = description.info;
  const PackageInfo& out = loading.info;
  CheckField(in.Title, out.Title, original, "INSTALL", "TITLE");
  CheckField(in.Version, out.Version, original, "INSTALL", "VERSION");
  CheckField(in.Bios, out.Bios, original, "INSTALL", "BIOS");
  CheckField(in.Message, out.Message, original, "INSTALL", "MESSAGE");
  CheckField(in.Readme, out.Readme, original, "INSTALL", "README");
  CheckField(in.Icon, out.Icon, original, "INSTALL", "ICON");
  CheckField(in.Pex, out.Pex, text::RemoveSection(original, "FILES"), "FILES", "PEX");
  FUZZ_CHECK(loading.state.ListedNames.Rows() == description.rows,
             "the rows saved do not load back; file: " + Escaped(saved, 800));

  for (const auto& [section, key] : KeysIn(original)) {
    if (IsWrittenBySave(section, key)) continue;
    FUZZ_CHECK(text::FindValue(original, section, key) == text::FindValue(saved, section, key),
               "a save changed another program's key [" + Escaped(section) + "] " + Escaped(key) +
                   "\n  before: " + Escaped(original, 800) + "\n  after: " + Escaped(saved, 800));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  const std::string path = (parvelox::fuzz::ScratchRoot() / "game.pvx").string();
  parvelox::fuzz::WriteFile(path, content);
  parvelox::fuzz::QuietUi ui;

  Session loaded;
  const PackageLoadReport report = LoadPackageFile(loaded, path, ui);
  CheckLoaded(loaded, content);
  CheckReport(report, loaded, content);

  Session imported;
  RecordingDialog dialog;
  ApplyProject(ImportProject(path), imported, dialog);
  FUZZ_CHECK(Cp932Length(imported.info.Title) <= text::kMaxValueBytes &&
                 Cp932Length(imported.info.Pex) <= text::kMaxValueBytes,
             "an imported field is longer than 255 bytes");
  FUZZ_CHECK(dialog.fills == 1 && dialog.folder == parvelox::fuzz::ScratchRoot().string() &&
                 dialog.name == "game",
             "the start dialog did not get the project's folder and name");
  FUZZ_CHECK(parvelox::fuzz::ReadFile(path) == content, "loading or importing changed the file");

  static const std::vector<Description> descriptions = SampleDescriptions();
  CheckSaveOver(path, content, descriptions[size % descriptions.size()]);
  return 0;
}
