/*
 * Checks how keys and sections of INI files are read, written and deleted, one call at a time and
 * in batches. Tables of cases put exact bytes into a file, run a call and compare the whole file
 * afterwards, so a change outside the addressed line fails too. The fixture gives each test its
 * own folder, file path and message sink; the sink collects what a failed write tells the user.
 * The later tests cover refused writes, permission bits, links and replacement of the file. The
 * batch tests also register an observer that records replaced paths in a vector shared by the
 * whole file, so it is cleared and unregistered around each test.
 */
#include "profile/profile_access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/profile_writes.h"
#include "support/program_runner.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"

namespace parvelox {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::RecordingSink;
using testing::TempDir;
using testing::WriteBytes;
using testing::WriteFailedText;

// Shift_JIS spellings used below, written out so that the expectations do not rest on the
// converter under test.
constexpr std::string_view kGameSjis = "\x83\x51\x81\x5B\x83\x80";  // ゲーム
constexpr std::string_view kZoneSjis = "\x83\x5D\x81\x5B\x83\x93";  // ゾーン (ゾ ends in "]")
constexpr std::string_view kNewSjis = "\x90\x56";                   // 新

// `text` with its one occurrence of `find` replaced; fails the test when `find` is not there
// exactly once, so that an expectation never splices the wrong place.
std::string Spliced(const std::string& text, std::string_view find, std::string_view replacement) {
  // EXPECT does not stop the function, so the checks below run even when `find` is missing.
  const std::size_t at = text.find(find);
  EXPECT_NE(at, std::string::npos) << find;
  // When `find` is missing, npos + 1 wraps to 0 and this search starts over from the beginning. It
  // finds nothing again, so only the check above reports the failure. Starting at `at + 1` rather
  // than behind the match also notices overlapping occurrences.
  EXPECT_EQ(text.find(find, at + 1), std::string::npos) << find;
  // Without this return, `at + find.size()` would wrap to a small offset and a tail of the text
  // would be appended a second time, hiding the real cause behind a strange diff.
  if (at == std::string::npos) return text;
  return text.substr(0, at) + std::string(replacement) + text.substr(at + find.size());
}

// The names directly inside `folder`, not those in its subfolders. Directory iteration has no
// defined order, so the names are sorted before tests compare them with a fixed list. A stray
// temporary file or a file created by mistake shows up here as an extra name.
std::vector<std::string> FolderListing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// fs::status follows symbolic links, so for a link this gives the bits of its target.
fs::perms PermissionsOf(const std::string& path) { return fs::status(path).permissions(); }

// Holds a fresh folder and sink for each test, because GoogleTest builds a new fixture object
// every time. Nothing exists at `file` until a test writes it, which the tests of missing files
// rely on.
class ProfileAccess : public ::testing::Test {
 protected:
  TempDir dir;
  RecordingSink sink;
  // Built from `dir`, so it has to be declared after it: members are initialized in declaration
  // order.
  std::string file = dir / "test.ini";
};

// A call on `file`, telling what fails to `notices`.
using Call = std::function<void(const std::string& file, NoticeSink& notices)>;

// A call on a file holding `before` must leave exactly `after`, with no message.
struct EditCase {
  const char* what;
  std::string before;
  Call call;
  std::string after;
};

// Packs a write into a Call that a table can hold. The lambda copies the three texts, since the
// parameters are gone by the time ExpectEdits runs it. An empty value asks for removal of the key.
Call Write(std::string section, std::string key, std::string value) {
  return [=](const std::string& file, NoticeSink& notices) {
    WriteProfileString(section, key, value, file, notices);
  };
}

// Like Write, it captures by copy and leaves the file and sink to be supplied when the case runs.
Call DeleteSection(std::string section) {
  return [=](const std::string& file, NoticeSink& notices) {
    DeleteProfileSection(section, file, notices);
  };
}

// Runs the cases one after another on the same path. Comparing the whole content, not just the
// addressed key, is what proves that neighbouring lines, line ends and odd bytes survive.
void ExpectEdits(const std::string& file, RecordingSink& sink, const std::vector<EditCase>& cases) {
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from its own bytes, so the order of the cases does not matter and a failed
    // one does not disturb the next.
    WriteBytes(file, c.before);
    c.call(file, sink);
    EXPECT_EQ(ReadBytes(file), c.after);
    EXPECT_TRUE(sink.messages.empty());
    // A message from a failing case would otherwise be reported again for all cases after it.
    sink.messages.clear();
  }
}

// --- Writes and deletes on a file shared with another program -----------------------------

// The fixture holds comments, blank lines, odd spacing, bytes that are not valid Shift_JIS, a
// NUL, LF and lone CR line ends, a duplicate section and a last line without a line end. Each
// call must change the one line it names and keep every other byte.
TEST_F(ProfileAccess, EditsOfASharedFileChangeOnlyTheirLine) {
  // Read as raw bytes. Each expected result is spliced from this text, so whatever the splice does
  // not name must come back byte for byte.
  const std::string shared = ReadBytes(testing::FixturePath("profile/shared.ini"));
  const std::string zone(kZoneSjis);
  // Has to match the fixture's header line exactly, since the deletion case below looks for it as
  // part of one long run of bytes. Text behind the closing bracket belongs to the header line and
  // goes with it.
  const std::string zoneHeader = "[ " + zone + " ]  text after the bracket\r\n";
  const std::string title = "TITLE=" + std::string(kGameSjis) + "\r\n";
  // Only what follows the = is replaced: "  OUTPUT  =  game.pex  " becomes "  OUTPUT  =x.pex",
  // keeping the blanks in front of the sign and dropping those around the old value. Deleting a
  // section takes everything from its header up to the next header, comments and blank lines
  // included, while removing a key takes a single line.
  ExpectEdits(
      file, sink,
      {
          {"value replaced in the first copy of the section", shared, Write("PEX", "TITLE", "新"),
           Spliced(shared, title, "TITLE=" + std::string(kNewSjis) + "\r\n")},
          {"spacing before = and the file's spelling kept", shared, Write("pex", "output", "x.pex"),
           Spliced(shared, "  OUTPUT  =  game.pex  \r\n", "  OUTPUT  =x.pex\r\n")},
          {"new key after the last key, before the comment and blank line", shared,
           Write("PEX", "ICON", "i.bmp"),
           Spliced(shared, "game.pex  \r\n; a comment", "game.pex  \r\nICON=i.bmp\r\n; a comment")},
          {"section with a double-byte name whose trail byte is ]", shared,
           Write("ゾーン", "Added", "1"), Spliced(shared, "Last=3\r\n", "Last=3\r\nAdded=1\r\n")},
          {"a line with invalid Shift_JIS rewritten", shared, Write("ゾーン", "bad", "good"),
           Spliced(shared, "Bad=\x81\x7F\xFF\xFE bad\r\n", "Bad=good\r\n")},
          {"the rest of a line after a NUL goes with the value", shared,
           Write("ゾーン", "Nul", "x"),
           Spliced(shared, std::string("Nul=abc\0def\r\n", 13), "Nul=x\r\n")},
          {"an LF line end kept", shared, Write("ゾーン", "LfOnly", "9"),
           Spliced(shared, "LfOnly=1\n", "LfOnly=9\n")},
          {"a lone CR line end kept", shared, Write("ゾーン", "CrOnly", "8"),
           Spliced(shared, "CrOnly=2\r", "CrOnly=8\r")},
          {"a last line without a line end gains CR LF", shared, Write("Tail", "K", "w"),
           Spliced(shared, "[Tail]\r\nK=v", "[Tail]\r\nK=w\r\n")},
          {"a new key after a last line without a line end", shared, Write("Tail", "N", "1"),
           Spliced(shared, "[Tail]\r\nK=v", "[Tail]\r\nK=v\r\nN=1\r\n")},
          {"a new section at the end, CR LF added first, no blank line", shared,
           Write("New", "A", "1"), shared + "\r\n[New]\r\nA=1\r\n"},
          {"the first line of a key removed", shared, Write("PEX", "TITLE", ""),
           Spliced(shared, "[PEX]\r\n" + title, "[PEX]\r\n")},
          {"the header stays when its last key goes", shared, Write("Tail", "K", ""),
           Spliced(shared, "[Tail]\r\nK=v", "[Tail]\r\n")},
          {"a section deleted with its comment and blank lines", shared, DeleteSection("pex"),
           Spliced(
               shared,
               "[PEX]\r\n" + title + "  OUTPUT  =  game.pex  \r\n; a comment = not a key\r\n\r\n",
               "")},
          {"a section with odd line ends and bad bytes deleted", shared, DeleteSection(" ゾーン "),
           Spliced(shared,
                   zoneHeader + "Bad=\x81\x7F\xFF\xFE bad\r\n" +
                       std::string("Nul=abc\0def\r\n", 13) + "LfOnly=1\nCrOnly=2\rLast=3\r\n",
                   "")},
          {"the last section deleted", shared, DeleteSection("TAIL"),
           Spliced(shared, "[Tail]\r\nK=v", "")},
          {"removing a missing key changes nothing", shared, Write("PEX", "NONE", ""), shared},
          {"a comment is never a key", shared, Write("PEX", "; a comment", ""), shared},
          {"deleting a missing section changes nothing", shared, DeleteSection("NONE"), shared},
      });
}

// These cases fix which line a call addresses and where a new one goes. The first section of a
// matching name counts and, inside it, the first matching key; later copies are left alone. So
// writing b=3 to "[S] a=1 [S] b=2" adds b=3 behind a=1 in the first copy instead of changing the
// second.
TEST_F(ProfileAccess, WritesFollowTheLineRules) {
  // Letter case is folded by character, not by byte. The bytes 83 61 and 83 41 are two different
  // characters although 61 and 41 are "a" and "A" on their own, so writing the key 83 41 adds a
  // line and leaves the 83 61 line as it was.
  ExpectEdits(
      file, sink,
      {
          {"an existing key keeps the file's spelling", "[INSTALL]\r\nTITLE=Old\r\n",
           Write("install", "title", "New"), "[INSTALL]\r\nTITLE=New\r\n"},
          {"a new key and section are spelled as the caller spells them", "[A]\r\nk=1\r\n",
           Write("nEw", "KeY", "v"), "[A]\r\nk=1\r\n[nEw]\r\nKeY=v\r\n"},
          {"spaces around the caller's names are ignored", "[S]\r\nk=1\r\n",
           Write(" S ", " j ", "2"), "[S]\r\nk=1\r\nj=2\r\n"},
          {"a new key goes after the last key line, before comments and blanks",
           "[A]\r\nk=1\r\nnot a key\r\n; c\r\n\r\n[B]\r\n", Write("A", "j", "2"),
           "[A]\r\nk=1\r\nj=2\r\nnot a key\r\n; c\r\n\r\n[B]\r\n"},
          {"a new key in a section without keys goes after its header", "[A]\r\n\r\n[B]",
           Write("A", "j", "2"), "[A]\r\nj=2\r\n\r\n[B]"},
          {"a header without a line end at the end of the file", "[A]", Write("A", "j", "2"),
           "[A]\r\nj=2\r\n"},
          {"a new section in an empty file", "", Write("S", "K", "V"), "[S]\r\nK=V\r\n"},
          {"a new section after a file ending in a lone CR", "x\r", Write("S", "K", "V"),
           "x\r[S]\r\nK=V\r\n"},
          {"lines before the first header belong to no section", "k=1\r\n[S]\r\n",
           Write("S", "k", "2"), "k=1\r\n[S]\r\nk=2\r\n"},
          {"the first of duplicate keys is rewritten", "[S]\r\nk=1\r\nK=2\r\n",
           Write("S", "k", "3"), "[S]\r\nk=3\r\nK=2\r\n"},
          {"a key in a later copy of the section is not used", "[S]\r\na=1\r\n[S]\r\nb=2\r\n",
           Write("S", "b", "3"), "[S]\r\na=1\r\nb=3\r\n[S]\r\nb=2\r\n"},
          {"the value is written exactly, blanks and quotes included", "[S]\r\nk=1\r\n",
           Write("S", "k", "  \"q\"  "), "[S]\r\nk=  \"q\"  \r\n"},
          {"a trail byte that looks like a letter is not folded", "[S]\r\n\x83\x61=1\r\n",
           Write("S", "ア", "2"), "[S]\r\n\x83\x61=1\r\n\x83\x41=2\r\n"},
          {"a header line naming the section with text after the ]", "[S] junk\r\nk=1\r\n",
           Write("s", "k", "2"), "[S] junk\r\nk=2\r\n"},
          {"a header without ] names the rest of its line", "[S \r\nk=1\r\n", Write("S", "k", "2"),
           "[S \r\nk=2\r\n"},
          {"a ; inside a value is ordinary text", "[S]\r\nk=1\r\n", Write("S", "k", "a ;b"),
           "[S]\r\nk=a ;b\r\n"},
          {"# does not make a comment", "[S]\r\n#k=1\r\n", Write("S", "#k", "2"),
           "[S]\r\n#k=2\r\n"},
          {"a file with the UTF-8 mark is UTF-8 and keeps its mark", "\xEF\xBB\xBF[S]\r\nk=1\r\n",
           Write("S", "k", "ゲーム"), "\xEF\xBB\xBF[S]\r\nk=ゲーム\r\n"},
          {"the empty value removes the key", "[S]\r\na=1\r\nk=2\r\nb=3\r\n", Write("S", "k", ""),
           "[S]\r\na=1\r\nb=3\r\n"},
          {"removing a key that is not there changes nothing", "[S]\r\na=1\r\n",
           Write("S", "k", ""), "[S]\r\na=1\r\n"},
          {"removing from a section that is not there changes nothing", "[S]\r\na=1\r\n",
           Write("T", "a", ""), "[S]\r\na=1\r\n"},
          {"deleting the first copy of a duplicate section", "[S]\r\na=1\r\n[T]\r\n[S]\r\nb=2\r\n",
           DeleteSection("s"), "[T]\r\n[S]\r\nb=2\r\n"},
          {"a deleted and rewritten section comes back at the end",
           "[FILES]\r\nN=1\r\n[INSTALL]\r\nTITLE=G\r\n",
           [](const std::string& f, NoticeSink& notices) {
             // Once the section is gone, the write finds no [FILES] and appends a new one, so it
             // ends up behind [INSTALL]. Callers that rebuild a section this way change its place
             // in the file.
             DeleteProfileSection("FILES", f, notices);
             WriteProfileString("FILES", "N", "2", f, notices);
           },
           "[INSTALL]\r\nTITLE=G\r\n[FILES]\r\nN=2\r\n"},
          {"a removed key written again comes back at the end of its section",
           "[S]\r\na=1\r\nb=2\r\n[T]\r\n",
           [](const std::string& f, NoticeSink& notices) {
             // The removal forgets the old position. The second write treats the key as new and
             // puts it behind b=2, the last key of [S], not at the top where it stood.
             WriteProfileString("S", "a", "", f, notices);
             WriteProfileString("S", "a", "3", f, notices);
           },
           "[S]\r\nb=2\r\na=3\r\n[T]\r\n"},
      });
}

// The bytes of a UTF-16LE text, written out here so that the expectations do not rest on the
// layer's own conversion.
std::string Utf16Le(std::u16string_view text) {
  // Takes code units as they are, so a surrogate pair gives four bytes and a lone surrogate is
  // passed through unchecked, which the cases below need.
  std::string bytes;
  for (const char16_t unit : text) {
    // Low byte first, then the high one: the mark U+FEFF becomes FF FE.
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// Where the layer once differed from the Windows functions it follows.
TEST_F(ProfileAccess, DetailsFollowTheWindowsFunctions) {
  // Two things a strict UTF-16 decoder would reject: a high surrogate without its partner, and a
  // single byte at the end that makes only half a unit. The blank after \xD800 also ends the hex
  // escape.
  const std::string lone = Utf16Le(u"; \xD800 and an odd byte\r\n") + "\x41";
  // Blanks around a caller's name are ignored, but a tab or vertical tab there is part of the
  // name, so "k\t" does not match the key k and is added as a new one. A value that already reads
  // the same leaves the line untouched: writing "v" over "k = v " keeps its spacing, while "w"
  // turns it into "k =w". Quotes count as a difference here, so k="v" is rewritten as k=v.
  ExpectEdits(
      file, sink,
      {
          {"a tab at the end of a caller's key is part of the key", "[S]\r\nk=1\r\n",
           Write("S", "k\t", "2"), "[S]\r\nk=1\r\nk\t=2\r\n"},
          {"a vertical tab at the start of a caller's section is part of it", "[S]\r\nk=1\r\n",
           Write("\vS", "k", "2"), "[S]\r\nk=1\r\n[\vS]\r\nk=2\r\n"},
          {"a tab-ended key is no key of the file to remove", "[S]\r\nk=1\r\n",
           Write("S", "\tk", ""), "[S]\r\nk=1\r\n"},
          {"the value a key has already changes no byte", "[S]\r\nk = v \r\n", Write("S", "K", "v"),
           "[S]\r\nk = v \r\n"},
          {"nor on a last line without a line end", "[S]\r\nk =\tv", Write("S", "k", "v"),
           "[S]\r\nk =\tv"},
          {"another value replaces what follows the =", "[S]\r\nk = v \r\n", Write("S", "k", "w"),
           "[S]\r\nk =w\r\n"},
          {"a quoted value is not the same value", "[S]\r\nk=\"v\"\r\n", Write("S", "k", "v"),
           "[S]\r\nk=v\r\n"},
          {"a UTF-16LE file stays UTF-16LE with its mark and holds any character",
           Utf16Le(u"\uFEFF; é😀 ～〜\r\n[S]\r\nk=1\r\n"), Write("S", "k", "Über 😀"),
           Utf16Le(u"\uFEFF; é😀 ～〜\r\n[S]\r\nk=Über 😀\r\n")},
          {"a new key and section in a UTF-16LE file", Utf16Le(u"\uFEFF[S]\r\nk=1"),
           [](const std::string& f, NoticeSink& notices) {
             // The last line has no line end yet, so this call has to add one before it can append
             // j. The next call finds the file properly ended and adds only the section's two
             // lines.
             WriteProfileString("S", "j", "ゲーム", f, notices);
             WriteProfileString("T", "k", "x", f, notices);
           },
           Utf16Le(u"\uFEFF[S]\r\nk=1\r\nj=ゲーム\r\n[T]\r\nk=x\r\n")},
          {"an odd last byte stays last when a section is added",
           Utf16Le(u"\uFEFF[S]\r\nk=1") + "\x41", Write("T", "k", "x"),
           Utf16Le(u"\uFEFF[S]\r\nk=1\r\n[T]\r\nk=x\r\n") + "\x41"},
          {"a lone surrogate and an odd last byte are kept",
           Utf16Le(u"\uFEFF[S]\r\nk=1\r\n") + lone, Write("S", "k", "2"),
           Utf16Le(u"\uFEFF[S]\r\nk=2\r\n") + lone},
          {"the section of a UTF-16LE file deleted", Utf16Le(u"\uFEFF[S]\r\nk=1\r\n[T]\r\n"),
           DeleteSection("s"), Utf16Le(u"\uFEFF[T]\r\n")},
          {"a UTF-16LE file saved by a batch of many calls", Utf16Le(u"\uFEFF[S]\r\nk=1\r\n"),
           [](const std::string& f, NoticeSink& notices) {
             // After the delete only the mark is left. The first write brings [S] back and the
             // others line up behind it, with everything still encoded as UTF-16LE.
             ProfileBatch batch(f);
             batch.DeleteSection("S");
             for (const char* key : {"a", "b", "c", "d"}) batch.WriteString("S", key, "ω");
             batch.Commit(notices);
           },
           Utf16Le(u"\uFEFF[S]\r\na=ω\r\nb=ω\r\nc=ω\r\nd=ω\r\n")},
      });
  WriteBytes(file, "[S]\r\nk=1\r\n");
  // The vertical tab belongs to the caller's key, so no key matches and the default comes back;
  // the next read shows that plain blanks around the names are dropped.
  EXPECT_EQ(ReadProfileString("S", "k\v", "d", file), "d");
  EXPECT_EQ(ReadProfileString(" S ", " k ", "d", file), "1");
  // Neither Ü nor é exists in Shift_JIS, so this read only succeeds if names and values are
  // compared and returned without a detour through that encoding. The blanks around the value go
  // first, then the pair of quotes, which leaves the inner blank.
  WriteBytes(file, Utf16Le(u"\uFEFF[Ü]\r\nk = 'Ω é' \r\n"));
  EXPECT_EQ(ReadProfileString("Ü", "K", "d", file), "Ω é");
}

// A value or name that still holds a line break would add a line to the file and could plant a
// key; each CR LF, CR and LF is written as one blank instead.
TEST_F(ProfileAccess, LineBreaksInTextsAreWrittenAsBlanks) {
  // CR LF counts as one break and gives one blank; LF CR is not a pair and gives two. So
  // "a\r\nb\rc\nd" becomes "a b c d", and "a\n\rb" becomes "a  b".
  ExpectEdits(
      file, sink,
      {
          {"CR LF, CR and LF in a value", "[S]\r\nk=1\r\n", Write("S", "k", "a\r\nb\rc\nd"),
           "[S]\r\nk=a b c d\r\n"},
          {"LF CR is two breaks", "[S]\r\nk=1\r\n", Write("S", "k", "a\n\rb"), "[S]\r\nk=a  b\r\n"},
          {"a planted section stays inside the value", "", Write("S", "k", "1\r\n[EVIL]\r\nx=2"),
           "[S]\r\nk=1 [EVIL] x=2\r\n"},
          {"breaks in new section and key names", "", Write("A\r\nB", "k\nj", "v"),
           "[A B]\r\nk j=v\r\n"},
      });
  EXPECT_EQ(ReadProfileString("EVIL", "x", "none", file), "none");
  // The last case left [A B] with "k j=v" in the file, and the names with blanks find it again.
  EXPECT_EQ(ReadProfileString("A B", "k j", "none", file), "v");
}

// The whole refusal message for `file`. `lines` names each refused text once, followed by its
// characters that cannot be written; several texts are separated by kLineBreak.
std::string UnwritableText(const std::string& file, const std::string& lines) {
  return file + "\r\nには Shift_JIS で書けない文字があるので、何も書き込みませんでした\r\n" + lines;
}

// Written as "?", a path would name no file when read again: nothing of the save is written.
TEST_F(ProfileAccess, CharactersShiftJisLacksAreRefusedAndNothingIsWritten) {
  struct RefusalCase {
    const char* what;
    // nullopt means that no file exists before the call, and then none may exist afterwards
    // either.
    std::optional<std::string> before;
    std::function<bool(const std::string&)> call;
    std::string lines;
  };
  // Names are checked as well as values, and for a deletion too. Only the offending characters are
  // listed: in the first case 表 can be written, so just é and 😀 appear. A byte that is no valid
  // UTF-8 is shown as its hex value.
  const std::vector<RefusalCase> cases = {
      {"a value, into a new file", std::nullopt,
       [&](const std::string& f) { return WriteProfileString("S", "k", "é😀表", f, sink); },
       "「é😀表」の「é」「😀」"},
      {"a path, into a file that stays byte for byte", "[FILES]\r\nPEX = /home/x.pex \r\n",
       [&](const std::string& f) {
         return WriteProfileString("FILES", "PEX", "/home/josé/g.pex", f, sink);
       },
       "「/home/josé/g.pex」の「é」"},
      {"a key name", "[S]\r\n",
       [&](const std::string& f) { return WriteProfileString("S", "Über", "1", f, sink); },
       "「Über」の「Ü」"},
      {"a section to delete, and a byte that is no UTF-8", "[S]\r\n",
       [&](const std::string& f) { return DeleteProfileSection("S\xFF", f, sink); },
       "「S\xFF」の「0xFF」"},
      {"one text among the calls of a batch: none of them is written", "[S]\r\na=1\r\n",
       [&](const std::string& f) {
         // The title's Über spoils the whole batch: a stays 1 and the section is not deleted,
         // although those steps could be written on their own. The same text occurs in two steps
         // but is named once.
         ProfileBatch batch(f);
         batch.WriteString("S", "a", "2");
         batch.WriteString("S", "title", "Über");
         batch.WriteString("S", "c", "Über");
         batch.DeleteSection("S");
         return batch.Commit(sink);
       },
       "「Über」の「Ü」"},
      {"texts after the first refused one in a batch of many calls, each named once",
       "[S]\r\na=1\r\n",
       [&](const std::string& f) {
         // All steps are checked before anything is reported, so the user learns of Sé in the last
         // step too, not only of the first refused text. The texts appear in the order of their
         // first use.
         ProfileBatch batch(f);
         batch.DeleteSection("S");
         batch.WriteString("S", "a", "2");
         batch.WriteString("S", "title", "Über");
         batch.WriteString("S", "b", "3");
         batch.WriteString("S", "c", "Über");
         batch.WriteString("Sé", "d", "4");
         return batch.Commit(sink);
       },
       "「Über」の「Ü」" + std::string(kLineBreak) + "「Sé」の「é」"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The file of the previous case must go, or a case that expects no file would find one.
    fs::remove(file);
    if (c.before) WriteBytes(file, *c.before);
    sink.messages.clear();
    EXPECT_FALSE(c.call(file));
    // One message for the whole call, even if a batch has several refused steps. A failed write to
    // the disk behaves differently and gives one message per step.
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{UnwritableText(file, c.lines)});
    if (c.before) {
      EXPECT_EQ(ReadBytes(file), *c.before);
    } else {
      // symlink_status does not follow links, so even a dangling link left at this path would be
      // noticed.
      EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
    }
  }
}

TEST_F(ProfileAccess, ANulEndsTheCallersText) {
  // The explicit length of 5 puts the NUL and "cd" into the string; without it the constructor
  // itself would stop at the NUL and the test would prove nothing.
  WriteProfileString("S", "k", std::string("ab\0cd", 5), file, sink);
  EXPECT_EQ(ReadBytes(file), "[S]\r\nk=ab\r\n");
}

// --- The sequences the file formats rely on ---------------------------------------------------

TEST_F(ProfileAccess, ANewFileWrittenKeyByKeyKeepsWriteOrder) {
  // A new key goes behind the last key of its section and a new section at the end of the file, so
  // the order of the calls becomes the order of the lines.
  WriteProfileString("INSTALL", "TITLE", "Game", file, sink);
  EXPECT_EQ(ReadBytes(file), "[INSTALL]\r\nTITLE=Game\r\n");
  WriteProfileString("INSTALL", "VERSION", "1.00", file, sink);
  WriteProfileString("FILES", "N", "1", file, sink);
  EXPECT_EQ(ReadBytes(file), "[INSTALL]\r\nTITLE=Game\r\nVERSION=1.00\r\n[FILES]\r\nN=1\r\n");
  // Changing an existing key keeps its place even though [FILES] has been added behind its
  // section.
  WriteProfileString("INSTALL", "VERSION", "2.00", file, sink);
  EXPECT_EQ(ReadBytes(file), "[INSTALL]\r\nTITLE=Game\r\nVERSION=2.00\r\n[FILES]\r\nN=1\r\n");
  EXPECT_TRUE(sink.messages.empty());
}

// With nothing to remove, both calls count as done: no message, and no empty file as a side
// effect. This holds while the folder exists; in a missing folder the same calls report a failure.
TEST_F(ProfileAccess, RemovalsFromAMissingFileCreateNothing) {
  WriteProfileString("S", "k", "", file, sink);
  DeleteProfileSection("S", file, sink);
  EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
  EXPECT_TRUE(FolderListing(dir.path()).empty());
  EXPECT_TRUE(sink.messages.empty());
}

// Another program may change the file between two calls; each call starts from the disk.
TEST_F(ProfileAccess, EachCallReadsTheFileAfresh) {
  WriteProfileString("S", "a", "1", file, sink);
  // Replaces the content behind the layer's back. Had the last write below worked from remembered
  // content, the comment and b=2 would be lost.
  WriteBytes(file, "; edited elsewhere\r\n[S]\r\na=1\r\nb=2\r\n");
  EXPECT_EQ(ReadProfileString("S", "b", "", file), "2");
  WriteProfileString("S", "a", "3", file, sink);
  EXPECT_EQ(ReadBytes(file), "; edited elsewhere\r\n[S]\r\na=3\r\nb=2\r\n");
}

// --- Reading -----------------------------------------------------------------------------------

struct ReadCase {
  const char* what;
  std::string content;
  std::string section;
  std::string key;
  // The default is treated as well: its trailing spaces are dropped and it is cut at 255 bytes.
  // The cases use "d" or another visible text where a found but empty value must be told apart
  // from a key that was not found.
  std::string defaultValue;
  std::string expected;
};

// A value is cut to 255 bytes counted in Shift_JIS, never in the middle of a character. After 254
// letters a two-byte character would end at byte 256, so it is dropped and 254 bytes remain; after
// 253 letters it ends exactly at 255 and stays. Blanks and quotes around the value are taken off
// before counting.
TEST_F(ProfileAccess, ReadsFollowTheLineRules) {
  const std::string a300(300, 'a');
  const std::vector<ReadCase> cases = {
      {"letter case of section and key", "[install]\r\ntitle=x\r\n", "INSTALL", "Title", "d", "x"},
      {"blanks trimmed around names and value", "  [ Sec ]  \r\n \t key \v =  value  \r\n", "Sec",
       "key", "d", "value"},
      {"blanks around the caller's names", "[Sec]\r\nkey=v\r\n", " Sec ", " key ", "d", "v"},
      {"double quotes removed, inner blanks kept", "[S]\r\nk=  \" a b \"  \r\n", "S", "k", "d",
       " a b "},
      {"single quotes removed", "[S]\r\nk='x'\r\n", "S", "k", "d", "x"},
      {"mismatched quotes kept", "[S]\r\nk=\"abc'\r\n", "S", "k", "d", "\"abc'"},
      {"a lone quote kept", "[S]\r\nk=\"\r\n", "S", "k", "d", "\""},
      {"an empty pair of quotes", "[S]\r\nk=\"\"\r\n", "S", "k", "d", ""},
      {"key= is the empty value, not the default", "[S]\r\nk=\r\n", "S", "k", "d", ""},
      {"a ; inside a value is text", "[S]\r\nk=a ;b\r\n", "S", "k", "d", "a ;b"},
      {"a comment line is never a key", "[S]\r\n;k=1\r\n", "S", ";k", "d", "d"},
      {"# is an ordinary character", "[S]\r\n#k=1\r\n", "S", "#k", "d", "1"},
      {"a line without = is no key", "[S]\r\nk\r\n", "S", "k", "d", "d"},
      {"lines before the first header", "k=1\r\n[S]\r\n", "S", "k", "d", "d"},
      {"the first of duplicate keys", "[S]\r\nk=1\r\nK=2\r\n", "S", "k", "d", "1"},
      {"a later copy of a section is not used", "[S]\r\na=1\r\n[S]\r\nb=2\r\n", "S", "b", "d", "d"},
      {"a NUL ends the value", std::string("[S]\r\nk=ab\0cd\r\n", 14), "S", "k", "d", "ab"},
      {"a header without ]", "[Sec  \r\nk=1\r\n", "Sec", "k", "d", "1"},
      {"text after the ] is ignored", "[Sec] ; note\r\nk=1\r\n", "Sec", "k", "d", "1"},
      {"a header whose trail byte is ]", "[\x83\x5D]\r\nk=1\r\n", "ゾ", "k", "d", "1"},
      {"a trail byte is not folded", "[S]\r\n\x83\x61=1\r\n", "S", "ア", "d", "d"},
      {"the folded trail byte is not found either", "[S]\r\n\x83\x41=1\r\n", "S", "ヂ", "d", "d"},
      {"LF and lone CR line ends", "[S]\rk=1\n[T]\rj=2", "T", "j", "d", "2"},
      {"a file with the UTF-8 mark is read as UTF-8", "\xEF\xBB\xBF[S]\r\nk=ゲーム\r\n", "S", "k",
       "d", "ゲーム"},
      {"Shift_JIS value", "[S]\r\nk=\x83\x51\x81\x5B\x83\x80\r\n", "S", "k", "d", "ゲーム"},
      {"invalid bytes become U+FFFD, 0xFF is U+F8F3 as on Windows", "[S]\r\nk=a\x81\x20\xFF\r\n",
       "S", "k", "d", "a\xEF\xBF\xBD \uF8F3"},
      {"a missing section", "[S]\r\nk=1\r\n", "T", "k", "0", "0"},
      {"a missing key", "[S]\r\nk=1\r\n", "S", "j", "0", "0"},
      {"trailing spaces of the default go", "", "S", "k", "0  ", "0"},
      {"only spaces are trimmed from the default", "", "S", "k", " x\t ", " x\t"},
      {"300 bytes cut to 255", "[S]\r\nk=" + a300 + "\r\n", "S", "k", "d", a300.substr(0, 255)},
      {"a long default is cut too", "", "S", "k", a300, a300.substr(0, 255)},
      {"a double-byte character at byte 255 is left out",
       "[S]\r\nk=" + std::string(254, 'a') + "\x82\xA0" + "\r\n", "S", "k", "d",
       std::string(254, 'a')},
      {"a double-byte character ending at byte 255 is kept",
       "[S]\r\nk=" + std::string(253, 'a') + "\x82\xA0" + "bc\r\n", "S", "k", "d",
       std::string(253, 'a') + "あ"},
      {"128 double-byte characters give 127",
       "[S]\r\nk=" +
           [] {
             // 128 characters of two bytes are 256 bytes, one more than fits.
             std::string s;
             for (int i = 0; i < 128; ++i) s += "\x82\xA0";
             return s;
           }() +
           "\r\n",
       "S", "k", "d",
       [] {
         // 127 characters take 254 bytes in the file. The result is UTF-8, where あ needs three
         // bytes, so the returned string is 381 bytes long: the limit does not apply to its size.
         std::string s;
         for (int i = 0; i < 127; ++i) s += "あ";
         return s;
       }()},
      {"the cut counts from after the quotes", "[S]\r\nk=\"" + a300 + "\"\r\n", "S", "k", "d",
       a300.substr(0, 255)},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(file, c.content);
    EXPECT_EQ(ReadProfileString(c.section, c.key, c.defaultValue, file), c.expected);
  }
  EXPECT_TRUE(sink.messages.empty());
}

TEST_F(ProfileAccess, ReadsOfTheSharedFixture) {
  const std::string shared = testing::FixturePath("profile/shared.ini");
  EXPECT_EQ(ReadProfileString("PEX", "TITLE", "d", shared), "ゲーム");
  EXPECT_EQ(ReadProfileString("pex", "Output", "d", shared), "game.pex");
  EXPECT_EQ(ReadProfileString("ゾーン", "Nul", "d", shared), "abc");
  EXPECT_EQ(ReadProfileString("ゾーン", "CrOnly", "d", shared), "2");
  // 7F cannot follow 81 as a second byte, so 81 alone becomes U+FFFD and 7F is read as a character
  // of its own. FF and FE map to U+F8F3 and U+F8F2.
  EXPECT_EQ(ReadProfileString("ゾーン", "Bad", "d", shared), "\xEF\xBF\xBD\x7F\uF8F3\uF8F2 bad");
  EXPECT_EQ(ReadProfileString("Tail", "K", "d", shared), "v");
}

TEST_F(ProfileAccess, UnreadableFilesGiveTheDefault) {
  // Reads have no way to report a problem: a missing file, a folder, an empty path and a missing
  // folder all look like a missing key to the caller.
  EXPECT_EQ(ReadProfileString("FILES", "N", "0", dir / "missing.ini"), "0");
  EXPECT_EQ(ReadProfileString("FILES", "N", "0", dir.path().string()), "0");
  EXPECT_EQ(ReadProfileString("FILES", "N", "0", ""), "0");
  EXPECT_EQ(ReadProfileString("FILES", "N", "0", dir / "no/such/folder.ini"), "0");
  // Opening a fifo for reading normally waits until someone opens it for writing. Nobody does
  // here, so a read that simply opened the path would hang the test.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(ReadProfileString("FILES", "N", "0", dir / "fifo"), "0");
  EXPECT_TRUE(sink.messages.empty());
}

// --- Failures ----------------------------------------------------------------------------------

struct FailureCase {
  const char* what;
  Call call;
};

// One call for each way to change a file. On a file with k in [S], as in the read-only test, each
// of them has something to change, so it cannot pass by finding nothing to do.
std::vector<FailureCase> EveryKindOfWrite() {
  return {
      {"a value written", Write("S", "k", "new")},
      {"a key removed", Write("S", "k", "")},
      {"a section deleted", DeleteSection("S")},
  };
}

TEST_F(ProfileAccess, WritesIntoAMissingFolderFailAndCreateNothing) {
  // The folder is missing, not just the file. Here even the two removals must fail with a message,
  // unlike removals from a missing file in an existing folder.
  const std::string missing = dir / "nowhere/x.ini";
  for (const FailureCase& c : EveryKindOfWrite()) {
    SCOPED_TRACE(c.what);
    sink.messages.clear();
    c.call(missing, sink);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].text, WriteFailedText(missing));
    EXPECT_EQ(sink.messages[0].kind, NoticeKind::kWarning);
    EXPECT_TRUE(FolderListing(dir.path()).empty());
  }
}

TEST_F(ProfileAccess, EachFailedCallShowsItsOwnMessage) {
  const std::string missing = dir / "nowhere/x.ini";
  // Equal messages are not merged at this level: twelve failed calls give twelve messages.
  for (int i = 0; i < 12; ++i) WriteProfileString("INSTALL", "TITLE", "Game", missing, sink);
  EXPECT_EQ(sink.Texts(), std::vector<std::string>(12, WriteFailedText(missing)));
}

// Root may write any file; the layer still refuses one whose permission bits let no one write.
TEST_F(ProfileAccess, AReadOnlyFileStaysAsItWas) {
  const std::string before = "[S]\r\nk=old\r\n";
  WriteBytes(file, before);
  // Takes away all write bits, giving 0444. The folder stays writable, so replacing the file by a
  // new one would succeed if the layer did not look at the bits first.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  for (const FailureCase& c : EveryKindOfWrite()) {
    SCOPED_TRACE(c.what);
    sink.messages.clear();
    c.call(file, sink);
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{WriteFailedText(file)});
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_EQ(PermissionsOf(file), fs::perms(0444));
    // A refused write must not leave a half-finished temporary file beside the original.
    EXPECT_EQ(FolderListing(dir.path()), std::vector<std::string>{"test.ini"});
  }
}

TEST_F(ProfileAccess, APathThatIsAFolderFails) {
  fs::create_directory(dir / "folder.ini");
  WriteProfileString("S", "k", "v", dir / "folder.ini", sink);
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{WriteFailedText(dir / "folder.ini")});
  EXPECT_TRUE(fs::is_empty(dir / "folder.ini"));
}

TEST_F(ProfileAccess, AFolderThatCannotBeWrittenFails) {
  // Permission bits do not hold root back, so the folder below would accept the write and the
  // expected failure would not happen.
  if (geteuid() == 0) GTEST_SKIP() << "root may write into any folder";
  const std::string folder = dir / "locked";
  fs::create_directory(folder);
  const std::string inside = folder + "/test.ini";
  WriteBytes(inside, "[S]\r\nk=old\r\n");
  // The file inside keeps its own write permission. What fails is putting a new entry into the
  // folder, which replacing the file needs just as much as creating new.ini does.
  fs::permissions(folder, fs::perms(0555));
  WriteProfileString("S", "k", "new", inside, sink);
  WriteProfileString("S", "k", "new", folder + "/new.ini", sink);
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{WriteFailedText(inside),
                                                    WriteFailedText(folder + "/new.ini")}));
  EXPECT_EQ(ReadBytes(inside), "[S]\r\nk=old\r\n");
  EXPECT_EQ(FolderListing(folder), std::vector<std::string>{"test.ini"});
}

// --- How the file is replaced ------------------------------------------------------------------

TEST_F(ProfileAccess, PermissionBitsAreKept) {
  // A replacement is a new file, so its mode has to be copied from the old one. If creation alone
  // decided, 0660 under a umask of 022 would come back as 0640. All four modes let the owner
  // write, since a file without write bits is refused.
  for (fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0604), fs::perms(0660)}) {
    SCOPED_TRACE(static_cast<int>(mode));
    WriteBytes(file, "[S]\r\nk=1\r\n");
    fs::permissions(file, mode);
    WriteProfileString("S", "k", "2", file, sink);
    EXPECT_EQ(PermissionsOf(file), mode);
    fs::permissions(file, fs::perms(0600));
    EXPECT_EQ(ReadBytes(file), "[S]\r\nk=2\r\n");
  }
  EXPECT_TRUE(sink.messages.empty());
}

TEST_F(ProfileAccess, ANewFileFollowsTheUmask) {
  // The umask belongs to the whole process, so it is put back right after the write, before an
  // expectation can fail. A new file asks for 0666, and 0666 without the bits of 027 is 0640.
  const mode_t previous = umask(027);
  WriteProfileString("S", "k", "v", file, sink);
  umask(previous);
  EXPECT_EQ(PermissionsOf(file), fs::perms(0640));
}

TEST_F(ProfileAccess, ASymbolicLinkIsFollowedAndStays) {
  fs::create_directory(dir / "real");
  WriteBytes(dir / "real/target.ini", "[S]\r\nk=1\r\n");
  // A relative target is resolved from the folder of the link, not from the working directory; the
  // write has to do the same to find real/target.ini.
  fs::create_symlink("real/target.ini", dir / "relative.ini");
  // A link to a link: following just one step would end at relative.ini and replace that link by a
  // plain file.
  fs::create_symlink(dir / "relative.ini", dir / "chain.ini");
  WriteProfileString("S", "k", "2", dir / "relative.ini", sink);
  WriteProfileString("S", "j", "3", dir / "chain.ini", sink);
  EXPECT_TRUE(fs::is_symlink(dir / "relative.ini"));
  EXPECT_TRUE(fs::is_symlink(dir / "chain.ini"));
  EXPECT_EQ(ReadBytes(dir / "real/target.ini"), "[S]\r\nk=2\r\nj=3\r\n");
  // The temporary file must be gone from the target's folder as well, not only from the folder of
  // the link.
  EXPECT_EQ(FolderListing(dir / "real"), std::vector<std::string>{"target.ini"});
  EXPECT_TRUE(sink.messages.empty());
}

TEST_F(ProfileAccess, ALinkToAMissingFileCreatesItsTarget) {
  // The link points to nothing yet. The write has to create target.ini and leave the link in place
  // instead of putting a plain file where the link was.
  fs::create_symlink("target.ini", dir / "link.ini");
  WriteProfileString("S", "k", "v", dir / "link.ini", sink);
  EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
  EXPECT_EQ(ReadBytes(dir / "target.ini"), "[S]\r\nk=v\r\n");
}

TEST_F(ProfileAccess, NoTemporaryFileIsLeftBehind) {
  WriteProfileString("S", "k", "v", file, sink);
  WriteProfileString("S", "k", "w", file, sink);
  DeleteProfileSection("S", file, sink);
  EXPECT_EQ(FolderListing(dir.path()), std::vector<std::string>{"test.ini"});
  // Deleting the only section leaves an empty file; the file itself is not removed.
  EXPECT_EQ(ReadBytes(file), "");
}

// The file is replaced, not rewritten in place: a reader that opened the old file keeps reading
// whole old content, never a mixture.
TEST_F(ProfileAccess, TheOldFileIsReplacedWhole) {
  WriteBytes(file, "[S]\r\nk=1\r\n");
  // The open handle stays tied to the old file even after another file has taken over its name.
  std::FILE* reader = std::fopen(file.c_str(), "rb");
  ASSERT_NE(reader, nullptr);
  WriteProfileString("S", "k", "2", file, sink);
  char buffer[64] = {};
  // The first read comes after the write on purpose. Had the file been rewritten in place, the
  // handle would deliver k=2 or a mixture.
  const std::size_t count = std::fread(buffer, 1, sizeof buffer, reader);
  std::fclose(reader);
  EXPECT_EQ(std::string(buffer, count), "[S]\r\nk=1\r\n");
  EXPECT_EQ(ReadBytes(file), "[S]\r\nk=2\r\n");
}

// --- The bytes other programs see --------------------------------------------------------------

std::string DecodedByIconvCommand(const std::string& file) {
  const testing::ProgramResult run =
      testing::RunProgram({"iconv", "-f", "CP932", "-t", "UTF-8", file});
  // On failure the tool's output is returned as text, so the comparison in the test fails and
  // shows the reason.
  return run.status == 0 ? run.out : "iconv failed: " + run.out + run.err;
}

// An independent decoder confirms the bytes. The characters are picked for being awkward: ソ and 表
// have a backslash as their second byte, ～, ∥, － and ￢ are mapped differently by other Shift_JIS
// tables, and ①, Ⅰ and ㈱ exist only in the extended CP932 set.
TEST_F(ProfileAccess, AWrittenFileDecodesWithIconvToTheTextWritten) {
  WriteProfileString("インストール", "タイトル", "ソフト表示～∥－￢①Ⅰ㈱", file, sink);
  WriteProfileString("インストール", "説明", "ゾーン$n２行目", file, sink);
  WriteProfileString("ファイル", "N", "1", file, sink);
  EXPECT_EQ(DecodedByIconvCommand(file),
            "[インストール]\r\nタイトル=ソフト表示～∥－￢①Ⅰ㈱\r\n説明=ゾーン$n２行目\r\n"
            "[ファイル]\r\nN=1\r\n");
  EXPECT_EQ(ReadProfileString("インストール", "タイトル", "", file), "ソフト表示～∥－￢①Ⅰ㈱");
}

// --- Batches and the write observer ------------------------------------------------------------

std::vector<std::string> replacedFiles;
// Keeps the path in a vector outside the fixture, since a plain function has no access to the test
// object.
void RecordReplacement(const std::string& file) { replacedFiles.push_back(file); }

// Records replacements for the length of one test. The observer is a global setting, so TearDown
// has to remove it; otherwise tests that run later would go on filling the vector.
class ProfileBatchTest : public ProfileAccess {
 protected:
  void SetUp() override {
    replacedFiles.clear();
    SetProfileWriteObserver(&RecordReplacement);
  }
  void TearDown() override { SetProfileWriteObserver(nullptr); }
};

TEST_F(ProfileBatchTest, TheObserverSeesEachReplacementOnly) {
  WriteProfileString("S", "k", "1", file, sink);
  WriteProfileString("S", "k", "1", file, sink);  // the same bytes: the file is left alone
  WriteProfileString("S", "j", "", file, sink);   // nothing to remove
  DeleteProfileSection("S", file, sink);
  // Four calls but two replacements: the first creates the file and the last deletes the section,
  // while the two between them change no bytes.
  EXPECT_EQ(replacedFiles, (std::vector<std::string>{file, file}));
}

TEST_F(ProfileBatchTest, ACommitGivesTheBytesOfSeparateCallsInOneReplacement) {
  const std::string before = "; keep\r\n[FILES]\r\nN=1\r\n1=a\r\n[INSTALL]\r\nTITLE=Old\r\n";
  WriteBytes(file, before);
  ProfileBatch batch(file);
  // The steps are applied in this order at the commit. [FILES] is removed first and comes back
  // behind [INSTALL]; "install" and "title" find the existing lines and keep the file's spelling;
  // the break in "b\r\nc" becomes a blank, as in a single call.
  batch.DeleteSection("FILES");
  batch.WriteString("install", "title", "New");
  batch.WriteString("INSTALL", "VERSION", "1.00");
  batch.WriteString("FILES", "N", "1");
  batch.WriteString("FILES", "1", "b\r\nc");
  EXPECT_EQ(ReadBytes(file), before);  // nothing reaches the file before the commit
  EXPECT_TRUE(batch.Commit(sink));
  EXPECT_EQ(ReadBytes(file),
            "; keep\r\n[INSTALL]\r\nTITLE=New\r\nVERSION=1.00\r\n[FILES]\r\nN=1\r\n1=b c\r\n");
  EXPECT_EQ(replacedFiles, std::vector<std::string>{file});
  EXPECT_TRUE(sink.messages.empty());
}

TEST_F(ProfileBatchTest, ACommitStartsFromTheFileAsItIsThen) {
  WriteBytes(file, "[S]\r\nk=1\r\n");
  ProfileBatch batch(file);
  // The batch stores only the step, not the file's content at this time. Otherwise the commit
  // would write the old content back and drop the section [T] added below.
  batch.WriteString("S", "k", "2");
  WriteBytes(file, "[T]\r\nx=9\r\n[S]\r\nk=1\r\n");  // another program's change meanwhile
  EXPECT_TRUE(batch.Commit(sink));
  EXPECT_EQ(ReadBytes(file), "[T]\r\nx=9\r\n[S]\r\nk=2\r\n");
}

TEST_F(ProfileBatchTest, ACommitThatChangesNothingLeavesTheFileAlone) {
  WriteBytes(file, "[S]\r\nk=1\r\n");
  ProfileBatch batch(file);
  batch.WriteString("S", "k", "1");
  // Removing a key that is not there is a step without effect and does not make the commit fail.
  batch.WriteString("S", "gone", "");
  EXPECT_TRUE(batch.Commit(sink));
  EXPECT_TRUE(replacedFiles.empty());
  // A save of many calls that deletes a section and writes it again as it was, as a package save
  // does: the lines are compared, not the calls.
  const std::string rows = "[S]\r\nk=1\r\n[T]\r\n1=a\r\n2=b\r\n3=c\r\n";
  WriteBytes(file, rows);
  ProfileBatch again(file);
  // [T] is the last section, so the rebuilt one lands where the old one stood and the lines come
  // out as before. With another section behind it, the delete would move it and the file would
  // change.
  again.DeleteSection("T");
  again.WriteString("T", "1", "a");
  again.WriteString("T", "2", "b");
  again.WriteString("T", "3", "c");
  again.WriteString("S", "k", "1");
  EXPECT_TRUE(again.Commit(sink));
  EXPECT_TRUE(replacedFiles.empty());
  EXPECT_EQ(ReadBytes(file), rows);
  // A batch that only removes succeeds on a missing file and creates nothing, the same as a single
  // removal.
  ProfileBatch onMissing(dir / "missing.ini");
  onMissing.DeleteSection("S");
  EXPECT_TRUE(onMissing.Commit(sink));
  EXPECT_FALSE(fs::exists(dir / "missing.ini"));
  // A batch without steps succeeds and has nothing to tell.
  EXPECT_TRUE(ProfileBatch(file).Commit(sink));
  EXPECT_TRUE(sink.messages.empty());
}

TEST_F(ProfileBatchTest, AFailedCommitShowsOneMessagePerStep) {
  const std::string before = "[S]\r\nk=1\r\n";
  WriteBytes(file, before);
  fs::permissions(file, fs::perms(0444));
  ProfileBatch batch(file);
  batch.WriteString("S", "k", "2");
  batch.WriteString("S", "j", "3");
  // There is no [T], so this step alone would change nothing. It still gets its message, because
  // the commit fails as a whole: three steps, three messages.
  batch.DeleteSection("T");
  EXPECT_FALSE(batch.Commit(sink));
  EXPECT_EQ(sink.Texts(), std::vector<std::string>(3, WriteFailedText(file)));
  EXPECT_EQ(ReadBytes(file), before);
  EXPECT_TRUE(replacedFiles.empty());
  EXPECT_EQ(FolderListing(dir.path()), std::vector<std::string>{"test.ini"});
}

}  // namespace
}  // namespace parvelox
