#include "profile/profile_encoding.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/shift_jis.h"
#include "profile/profile_text.h"
#include "util/utf8.h"

namespace parvelox {

using platform::Cp932ToUtf8;
using platform::IsCp932LeadByte;
using platform::Utf8ToCp932Strict;

namespace {

constexpr std::string_view kUtf16Mark = "\xFF\xFE";
constexpr char32_t kReplacement = 0xFFFD;

// The escape of a code unit is two pairs: the first's lead byte is 0x85 or 0x86 and its trail
// carries the unit divided by 188, the second's lead is 0xEB and its trail the rest. Code page 932
// assigns none of these lead bytes.
constexpr std::size_t kTrailCount = 188;
constexpr unsigned char kEscapeLow = 0x85;
constexpr unsigned char kEscapeHigh = 0x86;
constexpr unsigned char kEscapeSecond = 0xEB;

// The range leaves out 0x7F, which gives 63 + 125 = 188 values, the kTrailCount the escape
// arithmetic divides by.
bool IsTrailByte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// `index` must be below 188: 0 gives 0x40, 62 gives 0x7E, 63 jumps over 0x7F to 0x80, and 187
// gives 0xFC.
char TrailByte(std::size_t index) {
  return static_cast<char>(index < 63 ? 0x40 + index : 0x80 + (index - 63));
}

// The inverse of TrailByte, meaningful only for bytes that IsTrailByte accepts.
std::size_t TrailIndex(unsigned char byte) {
  return byte <= 0x7E ? static_cast<std::size_t>(byte - 0x40)
                      : static_cast<std::size_t>(byte - 0x80 + 63);
}

// For the unit 0xD83D (55357), 55357 / 188 is 294 with 85 left over; 294 is past 187, so the lead
// is 0x86 and the trail stands for 106, giving 86 AB EB 96. The largest unit, 0xFFFF, gives a
// quotient of 348, below the 376 that two lead bytes can express.
void AppendEscape(std::uint32_t value, std::string& out) {
  const std::size_t high = value / kTrailCount;
  out.push_back(static_cast<char>(high < kTrailCount ? kEscapeLow : kEscapeHigh));
  out.push_back(TrailByte(high % kTrailCount));
  out.push_back(static_cast<char>(kEscapeSecond));
  out.push_back(TrailByte(value % kTrailCount));
}

// The escaped value that starts at `text[i]`, if one does.
std::optional<std::uint32_t> EscapeAt(std::string_view text, std::size_t i) {
  if (i + 3 >= text.size()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[i]);
  const auto trail = static_cast<unsigned char>(text[i + 1]);
  const auto second = static_cast<unsigned char>(text[i + 2]);
  const auto rest = static_cast<unsigned char>(text[i + 3]);
  if ((lead != kEscapeLow && lead != kEscapeHigh) || !IsTrailByte(trail) ||
      second != kEscapeSecond || !IsTrailByte(rest))
    return std::nullopt;
  // Undoes AppendEscape: in 86 AB EB 96 the trail AB is 106, plus 188 is 294, and 294 * 188 + 85
  // is 55357 again.
  const std::size_t high = TrailIndex(trail) + (lead == kEscapeHigh ? kTrailCount : 0);
  return static_cast<std::uint32_t>(high * kTrailCount + TrailIndex(rest));
}

// ---- UTF-8 and UTF-16

// The length of the UTF-8 sequence a byte starts; 1 for a byte that starts none.
std::size_t Utf8LengthOf(unsigned char lead) {
  // 0xC0 and 0xC1 could only start overlong forms and 0xF5 upwards only values past U+10FFFF, so
  // they count as starting nothing, like stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

// The character whose UTF-8 sequence starts at `utf8[i]`, and its length; nothing when the byte
// there starts no valid sequence (it is then a stray byte on its own).
std::optional<char32_t> CharacterAt(std::string_view utf8, std::size_t i, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(utf8[i]);
  length = Utf8LengthOf(lead);
  if (lead >= 0x80 && length == 1) return std::nullopt;
  constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = lead & kLeadBits[length];
  if (i + length > utf8.size()) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(utf8[i + k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
  if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return c;
}

// Calls `character(c)` for each character of `utf8`, and `stray(byte)` for each byte that starts
// no valid sequence.
template <typename OnCharacter, typename OnStray>
void ForEachUtf8(std::string_view utf8, OnCharacter character, OnStray stray) {
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t length = 1;
    if (const std::optional<char32_t> c = CharacterAt(utf8, i, length)) {
      character(*c);
      i += length;
    } else {
      stray(static_cast<unsigned char>(utf8[i]));
      ++i;
    }
  }
}

// The characters of a UTF-8 text; a byte that starts no valid sequence is U+FFFD on its own.
std::vector<char32_t> CodePointsOf(std::string_view utf8) {
  std::vector<char32_t> points;
  ForEachUtf8(
      utf8, [&points](char32_t c) { points.push_back(c); },
      [&points](unsigned char) { points.push_back(kReplacement); });
  return points;
}

void AppendUnits(char32_t c, std::vector<std::uint16_t>& units) {
  if (c < 0x10000) {
    units.push_back(static_cast<std::uint16_t>(c));
    return;
  }
  // U+1F600 leaves 0xF600, whose upper bits 0x3D and lower ten bits 0x200 give the pair D83D DE00.
  const char32_t v = c - 0x10000;
  units.push_back(static_cast<std::uint16_t>(0xD800 + (v >> 10)));
  units.push_back(static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF)));
}

bool IsHighSurrogate(std::uint16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(std::uint16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The Shift_JIS bytes of `c` when Shift_JIS has it and reads them back as `c` (a character that
// only converts one way would not give the file's bytes again).
std::optional<std::string> ShiftJisOf(char32_t c) {
  std::string utf8;
  AppendUtf8(c, utf8);
  std::optional<std::string> bytes = Utf8ToCp932Strict(utf8);
  if (!bytes || Cp932ToUtf8(*bytes) != utf8) return std::nullopt;
  return bytes;
}

// One character of a UTF-16 text, given as its code units, onto the rule bytes.
void AppendRuleCharacter(char32_t c, const std::uint16_t* units, std::size_t count,
                         std::string& out) {
  // ASCII keeps its single byte, so the brackets, "=", blanks and line ends of a UTF-16 file are
  // visible to the line rules.
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
    return;
  }
  if (const std::optional<std::string> bytes = ShiftJisOf(c)) {
    out += *bytes;
    return;
  }
  // A character outside the 16-bit range has two units and so becomes two escapes, eight bytes in
  // all.
  for (std::size_t k = 0; k < count; ++k) AppendEscape(units[k], out);
}

std::string UnitsToRuleBytes(const std::vector<std::uint16_t>& units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size();) {
    const std::uint16_t unit = units[i];
    if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      const char32_t c = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      AppendRuleCharacter(c, &units[i], 2, out);
      i += 2;
      continue;
    }
    // A lone surrogate is no character: it is kept as its unit.
    if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      AppendEscape(unit, out);
    } else {
      AppendRuleCharacter(unit, &units[i], 1, out);
    }
    ++i;
  }
  return out;
}

void AppendShiftJisRun(std::string_view run, std::vector<std::uint16_t>& units) {
  if (run.empty()) return;
  for (const char32_t c : CodePointsOf(Cp932ToUtf8(run))) AppendUnits(c, units);
}

// Splits rule bytes into runs of Shift_JIS, each given to `run` (never empty), and escaped values,
// each given to `escape`, in order. An escape is only looked for where a character starts, so the
// trail byte of a pair never begins one.
template <typename OnRun, typename OnEscape>
void ForEachRulePiece(std::string_view rule, OnRun run, OnEscape escape) {
  std::size_t runBegin = 0;
  std::size_t i = 0;
  const auto endRun = [&](std::size_t end) {
    if (end > runBegin) run(rule.substr(runBegin, end - runBegin));
  };
  while (i < rule.size()) {
    if (const std::optional<std::uint32_t> escaped = EscapeAt(rule, i)) {
      endRun(i);
      escape(*escaped);
      i += 4;
      runBegin = i;
      continue;
    }
    const bool pair = i + 1 < rule.size() && IsCp932LeadByte(static_cast<unsigned char>(rule[i])) &&
                      IsTrailByte(static_cast<unsigned char>(rule[i + 1]));
    i += pair ? 2 : 1;
  }
  endRun(rule.size());
}

// Rule bytes of a UTF-16 file back to its code units.
std::vector<std::uint16_t> RuleBytesToUnits(std::string_view rule) {
  std::vector<std::uint16_t> units;
  ForEachRulePiece(
      rule, [&units](std::string_view run) { AppendShiftJisRun(run, units); },
      [&units](std::uint32_t escaped) { units.push_back(static_cast<std::uint16_t>(escaped)); });
  return units;
}

std::string Utf16ToUtf8(const std::vector<std::uint16_t>& units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const std::uint16_t unit = units[i];
    if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      // The pair is joined into one character, since UTF-8 has no form for a surrogate; one left
      // alone becomes U+FFFD below.
      AppendUtf8(0x10000 + ((char32_t{unit} - 0xD800) << 10) + (units[i + 1] - 0xDC00), out);
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      AppendUtf8(kReplacement, out);
    } else {
      AppendUtf8(unit, out);
    }
  }
  return out;
}

// ---- UTF-8 files

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
// A stray byte b of a UTF-8 file is kept as the escaped value kKeptByte + b, above every code
// unit, so that it is written back as it was.
constexpr std::uint32_t kKeptByte = 0x10000;

void AppendRuleCodePoint(char32_t c, std::string& out) {
  std::vector<std::uint16_t> units;
  AppendUnits(c, units);
  AppendRuleCharacter(c, units.data(), units.size(), out);
}

std::string Utf8ToRuleBytes(std::string_view utf8, bool keepStrayBytes) {
  std::string out;
  out.reserve(utf8.size());
  ForEachUtf8(
      utf8, [&out](char32_t c) { AppendRuleCodePoint(c, out); },
      [&out, keepStrayBytes](unsigned char byte) {
        if (keepStrayBytes) {
          AppendEscape(kKeptByte + byte, out);
        } else {
          AppendRuleCodePoint(kReplacement, out);
        }
      });
  return out;
}

// Rule bytes of a UTF-8 file back to UTF-8: each kept byte as itself for the file, or as U+FFFD
// for a caller, to whom it is no character.
std::string RuleBytesToUtf8(std::string_view rule, bool keptBytesAsReplacement) {
  std::string out;
  std::vector<std::uint16_t> units;  // escaped code units not yet joined into characters
  const auto flushUnits = [&out, &units] {
    out += Utf16ToUtf8(units);
    units.clear();
  };
  ForEachRulePiece(
      rule,
      [&out, &flushUnits](std::string_view run) {
        flushUnits();
        out += Cp932ToUtf8(run);
      },
      [&](std::uint32_t escaped) {
        if (escaped < kKeptByte) {
          units.push_back(static_cast<std::uint16_t>(escaped));
          return;
        }
        flushUnits();
        if (keptBytesAsReplacement) {
          AppendUtf8(kReplacement, out);
        } else {
          out.push_back(static_cast<char>(escaped - kKeptByte));
        }
      });
  flushUnits();
  return out;
}

}  // namespace

bool LooksLikeUtf8WithoutMark(std::string_view fileBytes) {
  if (EncodingOf(fileBytes) != ProfileEncoding::kShiftJis) return false;
  bool multiByte = false;
  for (std::size_t i = 0; i < fileBytes.size();) {
    // Most of a package file is ASCII: it needs no decoding.
    if (static_cast<unsigned char>(fileBytes[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 1;
    if (!CharacterAt(fileBytes, i, length)) return false;
    multiByte = multiByte || length > 1;
    i += length;
  }
  return multiByte;
}

ProfileEncoding EncodingOf(std::string_view fileBytes) {
  if (fileBytes.starts_with(kUtf16Mark)) return ProfileEncoding::kUtf16;
  if (fileBytes.starts_with(kUtf8Mark)) return ProfileEncoding::kUtf8;
  return ProfileEncoding::kShiftJis;
}

std::string ToRuleBytes(std::string_view fileBytes, ProfileEncoding encoding) {
  if (encoding == ProfileEncoding::kShiftJis) return std::string(fileBytes);
  if (encoding == ProfileEncoding::kUtf8) {
    if (fileBytes.starts_with(kUtf8Mark)) fileBytes.remove_prefix(kUtf8Mark.size());
    return Utf8ToRuleBytes(fileBytes, true);
  }
  if (fileBytes.starts_with(kUtf16Mark)) fileBytes.remove_prefix(kUtf16Mark.size());
  std::vector<std::uint16_t> units;
  units.reserve(fileBytes.size() / 2);
  for (std::size_t i = 0; i + 1 < fileBytes.size(); i += 2) {
    units.push_back(
        static_cast<std::uint16_t>(static_cast<unsigned char>(fileBytes[i]) |
                                   (static_cast<unsigned char>(fileBytes[i + 1]) << 8)));
  }
  return UnitsToRuleBytes(units);
}

std::string FromRuleBytes(std::string_view ruleBytes, std::string_view fileBytesBefore) {
  const ProfileEncoding encoding = EncodingOf(fileBytesBefore);
  if (encoding == ProfileEncoding::kShiftJis) return std::string(ruleBytes);
  if (encoding == ProfileEncoding::kUtf8)
    return std::string(kUtf8Mark) + RuleBytesToUtf8(ruleBytes, false);
  const std::vector<std::uint16_t> units = RuleBytesToUnits(ruleBytes);
  std::string out(kUtf16Mark);
  out.reserve(kUtf16Mark.size() + units.size() * 2 + 1);
  for (const std::uint16_t unit : units) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
  if (fileBytesBefore.size() % 2 != 0) out.push_back(fileBytesBefore.back());
  return out;
}

std::optional<std::string> TextToRuleBytes(std::string_view utf8, ProfileEncoding encoding) {
  if (encoding == ProfileEncoding::kShiftJis) return Utf8ToCp932Strict(utf8);
  if (encoding == ProfileEncoding::kUtf8) return Utf8ToRuleBytes(utf8, false);
  std::vector<std::uint16_t> units;
  for (const char32_t c : CodePointsOf(utf8)) AppendUnits(c, units);
  return UnitsToRuleBytes(units);
}

std::string RuleBytesToText(std::string_view ruleBytes, ProfileEncoding encoding) {
  if (encoding == ProfileEncoding::kShiftJis) return Cp932ToUtf8(ruleBytes);
  if (encoding == ProfileEncoding::kUtf8) return RuleBytesToUtf8(ruleBytes, true);
  return Utf16ToUtf8(RuleBytesToUnits(ruleBytes));
}

std::string CutTextToReadLength(std::string_view utf8) {
  std::string kept;
  std::size_t length = 0;
  for (const char32_t c : CodePointsOf(utf8)) {
    std::size_t bytes = 1;
    if (c >= 0x80) {
      std::string one;
      AppendUtf8(c, one);
      // Strict conversion returns nothing for a character Shift_JIS lacks, so it counts as one
      // byte: after 254 ASCII characters it still fits, while a double-byte one would reach 256.
      bytes = Utf8ToCp932Strict(one).value_or("?").size();
    }
    // Reading stops at the first character that does not fit, even if a narrower one follows.
    if (length + bytes > profile_text::kMaxValueBytes) break;
    length += bytes;
    // Valid UTF-8 is rebuilt byte for byte, so ProfileSnapshot::ReadValue can detect a cut by
    // comparing sizes.
    AppendUtf8(c, kept);
  }
  return kept;
}

}  // namespace parvelox
