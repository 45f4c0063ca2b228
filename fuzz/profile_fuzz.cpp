// The profile layer on hostile files: random file bytes and a random sequence of key writes, key
// removals and section deletes, first on the bytes in memory and then through the real file calls.
//
// Checked on every step:
//   - nothing crashes or hangs;
//   - a key written reads back as written, line breaks mended to blanks, whenever the names and
//     the value are ones a profile file can hold;
//   - every line outside the changed one keeps its bytes: a write changes or adds one key line
//     (and a header with it when the section is new), a key removal takes away one line, a
//     section delete one block of lines that starts with a header;
//   - no other key changes its value; writing the same value again changes no byte;
//   - the file calls leave exactly the bytes the in-memory functions give, in the file's encoding
//     (a file that starts with FF FE stays UTF-16LE with its mark), replace the file only when a
//     byte changes, and read at most 255 bytes, a prefix of the stored value;
//   - a write holding a text a Shift_JIS file cannot hold changes no byte and tells one message;
//   - a caller's name with a tab at an end is part of the name: only spaces are ignored.
//
// Input: the operations are taken from the end of the input, the file's bytes are what is left at
// the front, so that a real profile file makes a good seed as it stands.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/shift_jis.h"
#include "profile/profile_access.h"
#include "profile/profile_encoding.h"
#include "profile/profile_text.h"

namespace {

using namespace parvelox;
using parvelox::fuzz::Escaped;
using parvelox::fuzz::Fail;
using parvelox::platform::Cp932ToUtf8;
using parvelox::platform::IsCp932LeadByte;
using parvelox::platform::Utf8ToCp932;
using parvelox::platform::Utf8ToCp932Strict;
namespace text = parvelox::profile_text;

// Names the files of this system use, names that look like other kinds of lines, and Shift_JIS
// names whose trail bytes are "\" or "]" or that are a full-width blank.
constexpr std::array<std::string_view, 24> kNames = {"INSTALL",
                                                     "install",
                                                     "FILES",
                                                     "N",
                                                     "2",
                                                     "TITLE",
                                                     "MESSAGE",
                                                     "Parvelox",
                                                     "Path",
                                                     "ver",
                                                     " PEX ",
                                                     "A B",
                                                     "x[y",
                                                     "k;v",
                                                     "a]b",
                                                     "k=v",
                                                     "[S",
                                                     ";c",
                                                     "\t",
                                                     "\x96\xbc\x91\x4f",
                                                     "\x83\x5c\x95\x5c",
                                                     "\x81\x40",
                                                     "\x81\x5d",
                                                     "\x82\xa0"};

enum class Kind : std::uint8_t { kSet, kRemoveKey, kRemoveSection, kRead };

struct Operation {
  Kind kind = Kind::kRead;
  std::string section;
  std::string key;
  std::string value;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v'; }
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

std::string Mended(std::string_view value) {
  std::string mended;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!IsLineBreak(value[i])) {
      mended.push_back(value[i]);
      continue;
    }
    mended.push_back(' ');
    if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
  }
  return mended;
}

std::string Trimmed(std::string_view value) {
  while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
  while (!value.empty() && IsBlank(value.back())) value.remove_suffix(1);
  return std::string(value);
}

// Only spaces at the ends of a caller's name are ignored; a tab or vertical tab there is part of
// the name, although the file's own names are trimmed of every blank.
std::string AsCallerName(std::string_view name) {
  const std::string mended = Mended(name);
  const std::size_t begin = mended.find_first_not_of(' ');
  if (begin == std::string::npos) return std::string();
  return mended.substr(begin, mended.find_last_not_of(' ') + 1 - begin);
}

// A caller's name with a tab or vertical tab at an end is no name the file can give back.
bool HasBlankAtAnEnd(std::string_view name) {
  return !name.empty() && (IsBlank(name.front()) || IsBlank(name.back()));
}

bool IsTrailByte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// A section name survives "[" name "]" when the first "]" that stands as a character of its own
// is the closing one.
bool IsRepresentableSection(std::string_view name) {
  const std::string t = AsCallerName(name);
  if (t.empty() || HasBlankAtAnEnd(t)) return false;
  const std::string line = t + "]";
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == ']') return i == t.size();
    const bool pair = i + 1 < line.size() && IsCp932LeadByte(static_cast<unsigned char>(line[i])) &&
                      IsTrailByte(static_cast<unsigned char>(line[i + 1]));
    i += pair ? 2 : 1;
  }
  return false;
}

bool IsRepresentableKey(std::string_view name) {
  const std::string t = AsCallerName(name);
  return !t.empty() && !HasBlankAtAnEnd(t) && t.find('=') == std::string::npos &&
         t.front() != '[' && t.front() != ';';
}

bool IsRepresentableValue(std::string_view value) {
  const std::string m = Mended(value);
  if (m.empty() || m.find('\0') != std::string::npos || Trimmed(m) != m) return false;
  return !(m.size() >= 2 && (m.front() == '"' || m.front() == '\'') && m.back() == m.front());
}

bool SameName(std::string_view a, std::string_view b) {
  return text::NamesEqual(AsCallerName(a), AsCallerName(b));
}

// ---- reading the input

std::string ConsumeName(FuzzedDataProvider& in) {
  const auto choice = in.ConsumeIntegralInRange<std::size_t>(0, kNames.size());
  if (choice < kNames.size()) return std::string(kNames[choice]);
  const auto length = in.ConsumeIntegralInRange<std::size_t>(1, 8);
  std::string name;
  for (std::size_t i = 0; i < length; ++i)
    name.push_back(static_cast<char>(in.ConsumeIntegral<std::uint8_t>()));
  return name;
}

std::string ConsumeValue(FuzzedDataProvider& in) {
  // Long values cross the 255-byte read limit; a repeated pattern keeps the input short.
  const auto length = in.ConsumeIntegralInRange<std::size_t>(0, 12);
  std::string unit;
  for (std::size_t i = 0; i < length; ++i)
    unit.push_back(static_cast<char>(in.ConsumeIntegral<std::uint8_t>()));
  const auto repeats = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::size_t>(1, 40) : 1;
  std::string value;
  for (std::size_t i = 0; i < repeats; ++i) value += unit;
  return value;
}

std::vector<Operation> ConsumeOperations(FuzzedDataProvider& in) {
  std::vector<Operation> operations(in.ConsumeIntegralInRange<std::size_t>(0, 8));
  for (Operation& operation : operations) {
    operation.kind = static_cast<Kind>(in.ConsumeIntegralInRange<std::uint8_t>(0, 3));
    operation.section = ConsumeName(in);
    operation.key = ConsumeName(in);
    if (operation.kind == Kind::kSet) {
      operation.value = ConsumeValue(in);
      if (operation.value.empty()) operation.value = "v";
    }
  }
  return operations;
}

// ---- lines

// Whole lines, each with its line end (CR LF, lone CR or lone LF).
std::vector<std::string_view> SplitLines(std::string_view content) {
  std::vector<std::string_view> lines;
  std::size_t begin = 0;
  while (begin < content.size()) {
    std::size_t end = begin;
    while (end < content.size() && !IsLineBreak(content[end])) ++end;
    if (end < content.size() && content[end] == '\r') {
      ++end;
      if (end < content.size() && content[end] == '\n') ++end;
    } else if (end < content.size()) {
      ++end;
    }
    lines.push_back(content.substr(begin, end - begin));
    begin = end;
  }
  return lines;
}

// The lines that differ between two versions: a common run of lines at the start and one at the
// end are set aside, and what is left in between is the change.
struct Change {
  std::vector<std::string_view> removed;
  std::vector<std::string_view> added;
};

Change ChangeBetween(std::string_view before, std::string_view after) {
  const std::vector<std::string_view> a = SplitLines(before);
  const std::vector<std::string_view> b = SplitLines(after);
  std::size_t prefix = 0;
  while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix + prefix < a.size() && suffix + prefix < b.size() &&
         a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
    ++suffix;
  Change change;
  change.removed.assign(a.begin() + static_cast<std::ptrdiff_t>(prefix),
                        a.end() - static_cast<std::ptrdiff_t>(suffix));
  change.added.assign(b.begin() + static_cast<std::ptrdiff_t>(prefix),
                      b.end() - static_cast<std::ptrdiff_t>(suffix));
  return change;
}

bool HasLineEnd(std::string_view line) { return !line.empty() && IsLineBreak(line.back()); }

bool IsHeaderLine(std::string_view line) {
  const std::string t = Trimmed(line);
  return !t.empty() && t.front() == '[';
}

std::string Describe(std::string_view what, const Operation& operation, std::string_view before,
                     std::string_view after) {
  return std::string(what) + "\n  section: " + Escaped(operation.section) +
         "\n  key: " + Escaped(operation.key) + "\n  value: " + Escaped(operation.value) +
         "\n  before: " + Escaped(before, 600) + "\n  after: " + Escaped(after, 600);
}

// A write changes at most one line (the key's, or a last line that gains its line end) and adds
// at most the key line and a header.
void CheckSetChange(const Operation& op, std::string_view before, std::string_view after) {
  const Change change = ChangeBetween(before, after);
  if (change.removed.empty() && change.added.empty()) return;
  const std::string keyLine = AsCallerName(op.key) + "=" + Mended(op.value) + "\r\n";
  const std::string header = "[" + AsCallerName(op.section) + "]\r\n";
  std::size_t added = 0;
  if (change.removed.size() == 1) {
    const std::string_view old = change.removed[0];
    FUZZ_CHECK(!change.added.empty(), Describe("a write removed a line", op, before, after));
    const std::string_view now = change.added[0];
    const bool gainedLineEnd = !HasLineEnd(old) && now == std::string(old) + "\r\n";
    const std::size_t equals = old.find('=');
    const bool sameKey =
        equals != std::string_view::npos && now.substr(0, equals + 1) == old.substr(0, equals + 1);
    FUZZ_CHECK(gainedLineEnd || sameKey,
               Describe("a write changed another line", op, before, after));
    added = 1;
  } else {
    FUZZ_CHECK(change.removed.empty(),
               Describe("a write changed several lines", op, before, after));
  }
  for (; added < change.added.size(); ++added) {
    const std::string_view line = change.added[added];
    FUZZ_CHECK(line == keyLine || line == header,
               Describe("a write added a foreign line", op, before, after));
  }
  FUZZ_CHECK(change.added.size() <= 3, Describe("a write added too many lines", op, before, after));
}

// A key removal takes away exactly the bytes of one whole line, the key's, and keeps every other
// byte. (When the line before ends in a lone CR and the line after is an empty LF line, the two
// line ends then read as one CR LF; no byte is lost and no key changes, so that is accepted.)
void CheckRemoveKeyChange(const Operation& op, std::string_view before, std::string_view after) {
  if (before == after) return;
  std::size_t begin = 0;
  for (std::string_view line : SplitLines(before)) {
    const std::size_t end = begin + line.size();
    const std::size_t equals = line.find('=');
    if (equals != std::string_view::npos &&
        text::NamesEqual(Trimmed(line.substr(0, equals)), AsCallerName(op.key)) &&
        before.size() - line.size() == after.size() &&
        before.substr(0, begin) == after.substr(0, begin) &&
        before.substr(end) == after.substr(begin))
      return;
    begin = end;
  }
  Fail(Describe("a key removal changed more than its line", op, before, after));
}

// A section delete takes away one block of whole lines: a header and the lines up to the next.
void CheckRemoveSectionChange(const Operation& op, std::string_view before,
                              std::string_view after) {
  if (before == after) return;
  FUZZ_CHECK(after.size() < before.size(),
             Describe("a section delete added bytes", op, before, after));
  const std::vector<std::string_view> a = SplitLines(before);
  const std::vector<std::string_view> b = SplitLines(after);
  const std::size_t count = a.size() - b.size();
  for (std::size_t start = 0; start + count <= a.size(); ++start) {
    bool matches = true;
    for (std::size_t i = 0; i < start && matches; ++i) matches = a[i] == b[i];
    for (std::size_t i = start + count; i < a.size() && matches; ++i)
      matches = a[i] == b[i - count];
    if (!matches) continue;
    if (!IsHeaderLine(a[start])) continue;
    bool oneSection = true;
    for (std::size_t i = start + 1; i < start + count; ++i)
      oneSection = oneSection && !IsHeaderLine(a[i]);
    if (oneSection) return;
  }
  Fail(Describe("a section delete removed something other than one section", op, before, after));
}

// ---- other keys keep their values

struct Probe {
  std::string section;
  std::string key;
};

// The keys watched while the operations run: a few that every file of this system has, and the
// operation's own key and a neighbour in each operation's section.
std::vector<Probe> ProbesFor(const std::vector<Operation>& operations) {
  std::vector<Probe> probes = {
      {"INSTALL", "TITLE"}, {"FILES", "N"}, {"FILES", "2"}, {"Parvelox", "Path"}};
  const auto add = [&probes](const std::string& section, const std::string& key) {
    for (const Probe& probe : probes)
      if (probe.section == section && probe.key == key) return;
    probes.push_back({section, key});
  };
  for (const Operation& operation : operations) {
    add(operation.section, operation.key);
    add(operation.section, "N");
  }
  return probes;
}

std::vector<std::optional<std::string>> ValuesOf(std::string_view content,
                                                 const std::vector<Probe>& probes) {
  std::vector<std::optional<std::string>> values;
  for (const Probe& probe : probes)
    values.push_back(text::FindValue(content, probe.section, probe.key));
  return values;
}

bool MayChange(const Operation& op, const Probe& probe) {
  if (op.kind == Kind::kRemoveSection) return SameName(op.section, probe.section);
  return SameName(op.section, probe.section) && SameName(op.key, probe.key);
}

void CheckOtherKeys(const Operation& op, const std::vector<Probe>& probes,
                    const std::vector<std::optional<std::string>>& before,
                    const std::vector<std::optional<std::string>>& after,
                    std::string_view oldContent, std::string_view newContent) {
  for (std::size_t i = 0; i < probes.size(); ++i) {
    if (before[i] == after[i] || MayChange(op, probes[i])) continue;
    Fail(Describe(
        "another key changed: [" + Escaped(probes[i].section) + "] " + Escaped(probes[i].key), op,
        oldContent, newContent));
  }
}

// ---- one operation on the bytes

std::string ApplyInMemory(const Operation& op, std::string_view content) {
  switch (op.kind) {
    case Kind::kSet:
      return text::SetKey(content, op.section, op.key, op.value);
    case Kind::kRemoveKey:
      return text::RemoveKey(content, op.section, op.key);
    case Kind::kRemoveSection:
      return text::RemoveSection(content, op.section);
    case Kind::kRead:
      break;
  }
  return std::string(content);
}

void CheckWrittenKeyReadsBack(const Operation& op, std::string_view before,
                              const std::string& after) {
  if (!IsRepresentableSection(op.section) || !IsRepresentableKey(op.key)) return;
  const std::optional<std::string> read = text::FindValue(after, op.section, op.key);
  FUZZ_CHECK(read.has_value(), Describe("a key written is not found", op, before, after));
  if (IsRepresentableValue(op.value))
    FUZZ_CHECK(
        *read == Mended(op.value),
        Describe("a key written reads back otherwise: " + Escaped(*read), op, before, after));
  FUZZ_CHECK(text::SetKey(after, op.section, op.key, op.value) == after,
             Describe("writing the same value again changed the file", op, before, after));
}

void CheckReadLimit(const Operation& op, std::string_view content) {
  const std::optional<std::string> value = text::FindValue(content, op.section, op.key);
  if (!value) return;
  const std::string cut = text::CutToReadLength(*value);
  FUZZ_CHECK(cut.size() <= text::kMaxValueBytes && value->starts_with(cut),
             "the read cut is not a prefix");
  FUZZ_CHECK(cut.size() == value->size() || cut.size() + 1 >= text::kMaxValueBytes,
             "the read cut is shorter than it must be: " + Escaped(*value, 300));
}

std::string RunInMemory(const std::vector<Operation>& operations, std::string content) {
  const std::vector<Probe> probes = ProbesFor(operations);
  std::vector<std::optional<std::string>> valuesBefore = ValuesOf(content, probes);
  for (const Operation& op : operations) {
    std::string next = ApplyInMemory(op, content);
    std::vector<std::optional<std::string>> valuesAfter = ValuesOf(next, probes);
    switch (op.kind) {
      case Kind::kSet:
        CheckSetChange(op, content, next);
        CheckWrittenKeyReadsBack(op, content, next);
        if (IsRepresentableSection(op.section) && IsRepresentableKey(op.key))
          CheckOtherKeys(op, probes, valuesBefore, valuesAfter, content, next);
        break;
      case Kind::kRemoveKey:
        CheckRemoveKeyChange(op, content, next);
        CheckOtherKeys(op, probes, valuesBefore, valuesAfter, content, next);
        break;
      case Kind::kRemoveSection:
        CheckRemoveSectionChange(op, content, next);
        CheckOtherKeys(op, probes, valuesBefore, valuesAfter, content, next);
        break;
      case Kind::kRead:
        CheckReadLimit(op, content);
        break;
    }
    content = std::move(next);
    valuesBefore = std::move(valuesAfter);
  }
  return content;
}

// ---- the same operations through the file calls

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The operation as the in-memory functions see it after the file calls' conversion: the texts
// pass through UTF-8 and stop at a NUL, then go into the file's encoding. A write holding a text
// a Shift_JIS file cannot hold is refused whole; a read looks names up as "?" for what Shift_JIS
// lacks, as the ANSI functions do.
struct SeenCall {
  Operation op;
  std::string sectionUtf8;
  std::string keyUtf8;
  std::string valueUtf8;
  bool refused = false;
};

SeenCall AsFileCallSees(const Operation& op, ProfileEncoding encoding) {
  SeenCall seen{op, Cp932ToUtf8(op.section), Cp932ToUtf8(op.key), Cp932ToUtf8(op.value), false};
  const auto cText = [](const std::string& utf8) { return utf8.substr(0, utf8.find('\0')); };
  const auto toFile = [&](const std::string& utf8, bool written) {
    if (!written && encoding == ProfileEncoding::kShiftJis) return Utf8ToCp932(cText(utf8));
    std::optional<std::string> bytes = TextToRuleBytes(cText(utf8), encoding);
    if (!bytes) seen.refused = true;
    return bytes.value_or(std::string());
  };
  const bool write = op.kind != Kind::kRead;
  seen.op.section = toFile(seen.sectionUtf8, write);
  seen.op.key = toFile(seen.keyUtf8, write && op.kind != Kind::kRemoveSection);
  seen.op.value = toFile(seen.valueUtf8, op.kind == Kind::kSet);
  if (op.kind == Kind::kSet && seen.op.value.empty()) seen.op.kind = Kind::kRemoveKey;
  return seen;
}

void CheckFileRead(const SeenCall& seen, ProfileEncoding encoding, const std::string& rule,
                   const std::string& file) {
  const std::string read = ReadProfileString(seen.sectionUtf8, seen.keyUtf8, "\x01", file);
  const std::optional<std::string> stored = text::FindValue(rule, seen.op.section, seen.op.key);
  if (!stored) {
    FUZZ_CHECK(read == "\x01", "a missing key did not read as the default");
    return;
  }
  if (encoding == ProfileEncoding::kUtf16) {
    FUZZ_CHECK(read == CutTextToReadLength(RuleBytesToText(*stored, encoding)),
               "a value of a UTF-16LE file reads otherwise: " + Escaped(read));
    return;
  }
  // Only a value in valid Shift_JIS can be compared byte for byte after the trip through UTF-8.
  if (Utf8ToCp932Strict(Cp932ToUtf8(*stored)) != *stored) return;
  const std::optional<std::string> back = Utf8ToCp932Strict(read);
  FUZZ_CHECK(back.has_value(), "a value read does not convert back");
  FUZZ_CHECK(back->size() <= text::kMaxValueBytes, "a value read is longer than 255 bytes");
  FUZZ_CHECK(stored->starts_with(*back), "a value read is not the start of the stored value");
  FUZZ_CHECK(back->size() == stored->size() || back->size() + 1 >= text::kMaxValueBytes,
             "a value read was cut short");
}

// Each call leaves the bytes the in-memory functions give on the file's rule bytes, in the
// file's encoding (a UTF-16LE file keeps its mark), or no change at all and one message when it
// was refused.
void RunOnFile(const std::vector<Operation>& operations, std::string content) {
  const std::string file = (parvelox::fuzz::ScratchRoot() / "profile.ini").string();
  parvelox::fuzz::WriteFile(file, content);
  parvelox::fuzz::QuietUi ui;
  for (const Operation& op : operations) {
    const ProfileEncoding encoding = EncodingOf(content);
    const std::string rule = ToRuleBytes(content, encoding);
    const SeenCall seen = AsFileCallSees(op, encoding);
    const std::string expectedRule = seen.refused ? rule : ApplyInMemory(seen.op, rule);
    const std::string expected =
        expectedRule == rule ? content : FromRuleBytes(expectedRule, content);
    const ino_t inodeBefore = InodeOf(file);
    ui.messages.clear();
    switch (op.kind) {
      case Kind::kSet:
        WriteProfileString(seen.sectionUtf8, seen.keyUtf8, seen.valueUtf8, file, ui);
        break;
      case Kind::kRemoveKey:
        WriteProfileString(seen.sectionUtf8, seen.keyUtf8, "", file, ui);
        break;
      case Kind::kRemoveSection:
        DeleteProfileSection(seen.sectionUtf8, file, ui);
        break;
      case Kind::kRead:
        CheckFileRead(seen, encoding, rule, file);
        break;
    }
    FUZZ_CHECK(ui.messages.size() == (seen.refused ? 1u : 0u),
               "a file call failed or was not refused: " +
                   (ui.messages.empty() ? std::string("no message") : ui.messages[0]));
    const std::string onDisk = parvelox::fuzz::ReadFile(file);
    FUZZ_CHECK(onDisk == expected,
               Describe("the file differs from the in-memory result", seen.op, expected, onDisk));
    if (expected == content)
      FUZZ_CHECK(InodeOf(file) == inodeBefore, "a call that changed nothing replaced the file");
    content = onDisk;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::vector<Operation> operations = ConsumeOperations(in);
  const std::string content = in.ConsumeRemainingBytesAsString();
  RunInMemory(operations, content);
  RunOnFile(operations, content);
  return 0;
}
