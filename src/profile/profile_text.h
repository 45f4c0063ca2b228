#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The byte-level rules of profile (INI) files, on a file's whole content held in memory. Every
// argument and result is Shift_JIS (CP932) bytes. The editing functions return the new content:
// the one line they must change differs, every other byte is kept exactly, whether or not it is
// valid Shift_JIS. Lines end in CR LF, LF or a lone CR; new lines are written with CR LF.
//
// Names are matched ignoring the case of A-Z only, never folding the trail byte of a double-byte
// character; blanks (space, tab, vertical tab) around names and values in the file and spaces
// around the names a caller passes do not count. Only the first copy of a section, and within it
// the first line of a key, is ever read, changed or removed.
namespace parvelox::profile_text {

// The most bytes a value read may have.
inline constexpr std::size_t kMaxValueBytes = 255;

// True when the two names are the same ignoring the case of A-Z.
bool NamesEqual(std::string_view a, std::string_view b);

// `text` without blanks (space, tab, vertical tab) at either end.
std::string_view TrimBlanks(std::string_view text);

// `text` with each CR LF, lone CR and lone LF replaced by one space, so that it stays on one line.
std::string MendLineBreaks(std::string_view text);

// The value of `key` in `section` as a reader sees it: cut at a NUL, trimmed, one pair of outer
// matching quotes removed. Not yet cut to kMaxValueBytes. Nothing when the section or key is
// missing.
std::optional<std::string> FindValue(std::string_view content, std::string_view section,
                                     std::string_view key);

// `value` cut to at most kMaxValueBytes, ending before a double-byte character that would be
// split.
std::string CutToReadLength(std::string_view value);

// Sets `key` in `section` to `value` (any line breaks in the names or the value are mended). A
// line that holds `value` already, blanks around it aside, keeps every byte.
std::string SetKey(std::string_view content, std::string_view section, std::string_view key,
                   std::string_view value);

// Removes the first line of `key` in `section`; the content unchanged when there is none.
std::string RemoveKey(std::string_view content, std::string_view section, std::string_view key);

// Removes the header of `section` and every line up to the next header.
std::string RemoveSection(std::string_view content, std::string_view section);

// One change of a save made of many: SetKey, RemoveKey or RemoveSection with these arguments.
struct Edit {
  enum class Kind { kSetKey, kRemoveKey, kRemoveSection };
  Kind kind = Kind::kSetKey;
  std::string section;
  std::string key;
  std::string value;
};

// The content after `edits` in order, byte for byte what ApplyEditsOneByOne gives, in time
// linear in the size of the content plus the edits: the lines are split and indexed once, and
// each edit changes one line of that index instead of copying the whole content.
std::string ApplyEdits(std::string_view content, const std::vector<Edit>& edits);

// ApplyEdits for a caller that has its edits one at a time: each Apply changes the content as the
// next element of ApplyEdits' list would, so that a save of many keys need not hold them all as
// Edit values at once. Apply keeps copies of what it needs; `content` must outlive the object.
class EditedContent {
 public:
  explicit EditedContent(std::string_view content);
  ~EditedContent();
  EditedContent(const EditedContent&) = delete;
  EditedContent& operator=(const EditedContent&) = delete;

  void Apply(Edit::Kind kind, std::string_view section, std::string_view key,
             std::string_view value);
  // The content as the edits so far leave it.
  std::string Content() const;
  // The same bytes, in order, handed to `piece` a line or an untouched run of lines at a time,
  // so that a caller can compare or write a large content without joining it first. The pieces
  // stay valid as long as this object and `content` do.
  void ForEachPiece(const std::function<void(std::string_view)>& piece) const;

 private:
  class Held;
  std::unique_ptr<Held> held_;
};

// The same by calling SetKey, RemoveKey and RemoveSection one after another, each on the whole
// content: quadratic in the number of edits, so the writer uses it for a save of a few steps, where
// one scan each costs less than indexing the lines; ApplyEdits must give the same bytes.
std::string ApplyEditsOneByOne(std::string_view content, const std::vector<Edit>& edits);

// `name` with A-Z folded and double-byte characters kept as they are: two names are NamesEqual
// exactly when their keys are the same, so names can be looked up in a hash map.
std::string NameKey(std::string_view name);

// Where the first line of each key in the first copy of each section lies, built in one pass
// over the content, so that many reads of one content cost one scan instead of one each.
// FindValue answers through it; the content must outlive the index.
class ValueIndex {
 public:
  explicit ValueIndex(std::string_view content);

  // As FindValue. `cutAtNul`, when given, tells whether the stored value held a NUL, where the
  // value read ends.
  std::optional<std::string> Find(std::string_view section, std::string_view key,
                                  bool* cutAtNul = nullptr) const;

 private:
  // A key line of the first copy of its section. Its name is the text from the line's start to
  // the "=" just before the value, blanks aside.
  struct KeyLine {
    std::size_t lineBegin;
    std::size_t valueBegin;
    std::size_t valueEnd;
    // The number sections_ gives the section; all ones on a later line of a key, never read.
    std::uint32_t section;
    std::uint32_t hash;  // of the section and the folded name
  };
  struct KeySlot {
    std::uint32_t hash;
    std::uint32_t key;  // position in keys_
  };
  std::string_view ValueOf(const KeyLine& line) const;
  std::string_view NameOf(const KeyLine& line) const;
  // The first key line of `name` in section number `section`, or nullptr.
  const KeyLine* FindKey(std::uint32_t section, std::uint32_t hash, std::string_view name) const;
  void IndexKeys();

  std::string_view content_;
  std::unordered_map<std::string, std::uint32_t> sections_;  // by folded name
  // The key lines in file order, found by hash through open addressing over their positions, at
  // most half the slots in use: two flat arrays where a map per section spent a node and a string
  // per key, and a lookup touches one slot instead of a chain of nodes.
  std::vector<KeyLine> keys_;
  std::vector<KeySlot> slots_;
  // The key line after the one found last. Reads in file order, as a load asks for numbered keys,
  // find their line there without a lookup in the slots; any other read only checks it. Atomic so
  // that reads from several threads stay safe.
  mutable std::atomic<std::size_t> nextGuess_{0};
};

}  // namespace parvelox::profile_text
