#pragma once

#include <optional>
#include <string>
#include <string_view>

// The encodings a profile file can have, and the bytes the line rules (profile_text.h) work on
// for each. A file without a mark is Shift_JIS, and its bytes are the rule bytes as they stand. A
// file that starts with the UTF-16LE mark FF FE is UTF-16LE, as Windows reads and keeps it, and
// one that starts with the UTF-8 mark EF BB BF is UTF-8: their rule bytes hold each character in
// Shift_JIS where Shift_JIS has it (so that names and values match and read as in any other
// file), and every other UTF-16 code unit as two double-byte pairs whose lead bytes (0x85 or
// 0x86, then 0xEB) no character of code page 932 uses; a byte of a UTF-8 file that starts no
// valid character is kept the same way, as a value above every code unit. A last odd byte of a
// UTF-16LE file belongs to no line and stays outside them. The way back gives every byte of the
// file again, its mark included.
namespace parvelox {

enum class ProfileEncoding { kShiftJis, kUtf16, kUtf8 };

ProfileEncoding EncodingOf(std::string_view fileBytes);

// The file's bytes as rule bytes, and the rule bytes after an edit as the file's bytes in the
// encoding the file had before (its UTF-16LE mark, and a last odd byte, put back).
std::string ToRuleBytes(std::string_view fileBytes, ProfileEncoding encoding);
std::string FromRuleBytes(std::string_view ruleBytes, std::string_view fileBytesBefore);

// A file without a mark (so read as Shift_JIS) whose bytes are valid UTF-8 and hold at least one
// character of more than one byte: what an editor saving UTF-8 without its mark writes, and
// what Shift_JIS text of any length almost never is.
bool LooksLikeUtf8WithoutMark(std::string_view fileBytes);

// A caller's UTF-8 text as rule bytes; nothing when the file cannot hold it (a character
// Shift_JIS lacks, in a Shift_JIS file). A UTF-16LE file holds every text.
std::optional<std::string> TextToRuleBytes(std::string_view utf8, ProfileEncoding encoding);

// Rule bytes as UTF-8; bytes that are no character (also a kept byte of a UTF-8 file) become
// U+FFFD.
std::string RuleBytesToText(std::string_view ruleBytes, ProfileEncoding encoding);

// A value of a UTF-16LE or UTF-8 file as an ANSI program reads it: at most 255 bytes of Shift_JIS,
// where a character Shift_JIS lacks counts as the one "?" it would become, and a double-byte
// character that would end past the limit is left out. The characters kept are returned as they
// are.
std::string CutTextToReadLength(std::string_view utf8);

}  // namespace parvelox
