#include "profile/profile_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <limits>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/shift_jis.h"
#include "util/line_break.h"
#include "util/slot_hash.h"

namespace parvelox::profile_text {

using platform::IsCp932LeadByte;

namespace {

constexpr std::string_view kLineEnd = kLineBreak;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v'; }
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

constexpr bool IsTrailByte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// The length of the character at `text[i]`: 2 for a lead byte followed by a trail byte, else 1.
// A lead byte without a proper trail byte stands alone, so it never swallows a "=" or line end.
std::size_t CharLengthAt(std::string_view text, std::size_t i) {
  if (i + 1 < text.size() && IsCp932LeadByte(static_cast<unsigned char>(text[i])) &&
      IsTrailByte(static_cast<unsigned char>(text[i + 1])))
    return 2;
  return 1;
}

char FoldAsciiCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// One line of the content: its text is [begin, textEnd), its line end [textEnd, end).
struct Line {
  std::size_t begin = 0;
  std::size_t textEnd = 0;
  std::size_t end = 0;
  bool hasLineEnd() const { return end > textEnd; }
};

// The first CR or LF at or after `from`, or the content's end. Searched with memchr, as this
// scan is most of the work of every call on a large file.
std::size_t FindLineBreak(std::string_view content, std::size_t from) {
  const char* begin = content.data() + from;
  const std::size_t length = content.size() - from;
  const void* lf = std::memchr(begin, '\n', length);
  const std::size_t lfLength =
      lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : length;
  const void* cr = std::memchr(begin, '\r', lfLength);
  return from + (cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - begin) : lfLength);
}

Line LineStartingAt(std::string_view content, std::size_t begin) {
  Line line{begin, FindLineBreak(content, begin), 0};
  line.end = line.textEnd;
  if (line.end < content.size() && content[line.end] == '\r') ++line.end;
  if (line.end < content.size() && content[line.end] == '\n' &&
      (line.end == line.textEnd || content[line.end - 1] == '\r'))
    ++line.end;
  return line;
}

// One byte, so that a line node of an edited content takes 32 bytes.
enum class LineKind : std::uint8_t { kHeader, kComment, kKey, kOther };

// What a line means to a reader: a section header with its name, a key with its name and where
// its value starts, or a line that is neither.
struct ParsedLine {
  Line line;
  LineKind kind = LineKind::kOther;
  std::string_view name;
  std::size_t valueBegin = 0;
};

std::size_t SkipBlanks(std::string_view text, std::size_t i) {
  while (i < text.size() && IsBlank(text[i])) ++i;
  return i;
}

// The header's name: up to the first "]" that is not the trail byte of a double-byte character,
// or to the end of the line when there is none.
std::string_view HeaderName(std::string_view afterBracket) {
  std::size_t i = 0;
  while (i < afterBracket.size() && afterBracket[i] != ']') i += CharLengthAt(afterBracket, i);
  return TrimBlanks(afterBracket.substr(0, i));
}

// The position of the first "=" that is a character of its own, or npos.
std::size_t FindEquals(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); i += CharLengthAt(text, i)) {
    if (text[i] == '=') return i;
  }
  return std::string_view::npos;
}

// Key lines are told apart only when `withKeys`: a search for a header needs no more than the
// first character of each line.
ParsedLine ParseLine(std::string_view content, const Line& line, bool withKeys) {
  ParsedLine parsed;
  parsed.line = line;
  const std::string_view text = content.substr(line.begin, line.textEnd - line.begin);
  const std::size_t first = SkipBlanks(text, 0);
  if (first == text.size()) return parsed;
  if (text[first] == '[') {
    parsed.kind = LineKind::kHeader;
    parsed.name = HeaderName(text.substr(first + 1));
    return parsed;
  }
  if (text[first] == ';') {
    parsed.kind = LineKind::kComment;
    return parsed;
  }
  if (!withKeys) return parsed;
  const std::size_t equals = FindEquals(text);
  if (equals == std::string_view::npos) return parsed;
  parsed.kind = LineKind::kKey;
  parsed.name = TrimBlanks(text.substr(0, equals));
  parsed.valueBegin = line.begin + equals + 1;
  return parsed;
}

// Walks the content line by line.
class LineCursor {
 public:
  LineCursor(std::string_view content, std::size_t from, bool withKeys)
      : content_(content), next_(from), withKeys_(withKeys) {}
  bool AtEnd() const { return next_ >= content_.size(); }
  ParsedLine Next() {
    const ParsedLine parsed = ParseLine(content_, LineStartingAt(content_, next_), withKeys_);
    next_ = parsed.line.end;
    return parsed;
  }

 private:
  std::string_view content_;
  std::size_t next_;
  bool withKeys_;
};

// Where the first copy of a section lies: its header line and the end of its last line.
struct SectionSpan {
  Line header;
  std::size_t end = 0;
};

std::optional<Line> FindHeader(std::string_view content, std::string_view section) {
  for (LineCursor cursor(content, 0, false); !cursor.AtEnd();) {
    const ParsedLine parsed = cursor.Next();
    if (parsed.kind == LineKind::kHeader && NamesEqual(parsed.name, section)) return parsed.line;
  }
  return std::nullopt;
}

std::optional<SectionSpan> FindSection(std::string_view content, std::string_view section) {
  const std::optional<Line> header = FindHeader(content, section);
  if (!header) return std::nullopt;
  SectionSpan span{*header, header->end};
  for (LineCursor cursor(content, header->end, false); !cursor.AtEnd();) {
    const ParsedLine parsed = cursor.Next();
    if (parsed.kind == LineKind::kHeader) break;
    span.end = parsed.line.end;
  }
  return span;
}

// The key's first line in the section, and the section's last key line (or its header when it
// holds no key), after which a new key goes.
struct KeyLookup {
  std::optional<ParsedLine> key;
  Line lastKeyLine;
};

KeyLookup FindKey(std::string_view content, const Line& header, std::string_view key) {
  KeyLookup lookup{std::nullopt, header};
  for (LineCursor cursor(content, header.end, true); !cursor.AtEnd();) {
    const ParsedLine parsed = cursor.Next();
    if (parsed.kind == LineKind::kHeader) break;
    if (parsed.kind != LineKind::kKey) continue;
    lookup.lastKeyLine = parsed.line;
    if (NamesEqual(parsed.name, key)) {
      lookup.key = parsed;
      break;
    }
  }
  return lookup;
}

// The line end a line that is to gain a successor needs: none when it has one already.
std::string_view LineEndToAdd(const Line& line) {
  return line.hasLineEnd() ? std::string_view() : kLineEnd;
}

std::string_view UnquoteValue(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

std::string Joined(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  std::string result;
  result.reserve(size);
  for (std::string_view part : parts) result.append(part);
  return result;
}

// A name the caller passes, as it is looked up and written into a new line: one line, without
// surrounding spaces. A tab or vertical tab at an end stays part of the name, as the Windows
// functions keep it, although in the file it is trimmed like any blank.
std::string CallerName(std::string_view name) {
  const std::string mended = MendLineBreaks(name);
  const std::size_t begin = mended.find_first_not_of(' ');
  if (begin == std::string::npos) return std::string();
  return mended.substr(begin, mended.find_last_not_of(' ') + 1 - begin);
}

// Writing the value a line holds already, as a reader sees it before quotes are taken off,
// changes no byte of it: the spacing around it stays, as it does on Windows.
bool HoldsValue(std::string_view content, const ParsedLine& keyLine, std::string_view value) {
  return TrimBlanks(content.substr(keyLine.valueBegin,
                                   keyLine.line.textEnd - keyLine.valueBegin)) == value;
}

std::string ReplaceValue(std::string_view content, const ParsedLine& keyLine,
                         std::string_view value) {
  return Joined({content.substr(0, keyLine.valueBegin), value, LineEndToAdd(keyLine.line),
                 content.substr(keyLine.line.textEnd)});
}

std::string KeyLineText(std::string_view key, std::string_view value) {
  return Joined({key, "=", value, kLineEnd});
}

std::string HeaderLineText(std::string_view section) {
  return Joined({"[", section, "]", kLineEnd});
}

std::string InsertKeyAfter(std::string_view content, const Line& line, std::string_view key,
                           std::string_view value) {
  return Joined({content.substr(0, line.end), LineEndToAdd(line), KeyLineText(key, value),
                 content.substr(line.end)});
}

std::string AppendSection(std::string_view content, std::string_view section, std::string_view key,
                          std::string_view value) {
  const bool needsLineEnd = !content.empty() && !IsLineBreak(content.back());
  return Joined({content, needsLineEnd ? kLineEnd : std::string_view(), HeaderLineText(section),
                 KeyLineText(key, value)});
}

std::string Without(std::string_view content, std::size_t begin, std::size_t end) {
  return Joined({content.substr(0, begin), content.substr(end)});
}

// Node indices: 32 bits keep a node small, and a content would need over four thousand million
// lines to run out of them.
using NodeId = std::uint32_t;
constexpr NodeId kNoNode = std::numeric_limits<NodeId>::max();

// One line of the edited content, or a block of whole lines that no edit has needed to look
// into yet: the body of a section (every line up to the next header) or the text before the
// first header. The bytes are the content's own or a copy an edit made; they never move.
struct Node {
  const char* data = nullptr;
  std::size_t size = 0;
  NodeId prev = kNoNode;
  NodeId next = kNoNode;
  // The next key line of the same name in the same copy of a section, the last one leading back
  // to the first, so that a chain is reached from its last line and both ends cost one step.
  NodeId nextSameKey = kNoNode;
  LineKind kind = LineKind::kOther;
  bool block = false;
};

// The key lines of one copy of a section by folded name, open addressing with linear probing:
// each slot holds the name's hash and the last line of its chain. A slot costs 8 bytes where a
// hash map node with its own string costs over 60, which is what a section of a million keys
// makes count.
struct KeySlot {
  std::uint32_t hash = 0;
  NodeId last = kNoNode;
};
constexpr NodeId kErasedSlot = kNoNode - 1;

// A hash of NameKey(name), without building it: equal names (NamesEqual) hash alike.
std::uint32_t HashOfName(std::string_view name) {
  SlotHash hash;
  const auto mix = [&hash](char c) { hash.Add(c); };
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = CharLengthAt(name, i);
    if (length == 2) {
      mix(name[i]);
      mix(name[i + 1]);
    } else {
      mix(FoldAsciiCase(name[i]));
    }
    i += length;
  }
  return hash.Finish();
}

}  // namespace

// The content as a doubly linked list of nodes with an index from each folded section name to
// its copies in file order and, per copy, from each folded key name to its key lines in order.
// Each edit finds its line through the index and changes, adds or removes only the lines SetKey,
// RemoveKey or RemoveSection would, so the joined lines are the bytes those functions give.
//
// A section's lines are split and its keys indexed only when an edit first looks into that
// copy: a save that deletes a large section and writes it anew never holds the old one line by
// line, and only the lines edits add are copied.
class EditedContent::Held {
 public:
  explicit Held(std::string_view content) {
    std::size_t blockBegin = 0;
    for (LineCursor cursor(content, 0, false); !cursor.AtEnd();) {
      const ParsedLine parsed = cursor.Next();
      if (parsed.kind != LineKind::kHeader) continue;
      AppendBlock(content, blockBegin, parsed.line.begin);
      const NodeId header = InsertBefore(
          kNoNode,
          MakeLine(content.substr(parsed.line.begin, parsed.line.end - parsed.line.begin), false));
      sections_[NameKey(parsed.name)].emplace_back(header, false);
      blockBegin = parsed.line.end;
    }
    AppendBlock(content, blockBegin, content.size());
  }

  void SetValue(std::string_view section, std::string_view key, std::string_view value) {
    const std::string keyName = CallerName(key);
    // A value without a line break, as most are, is used as it stands rather than copied.
    std::string mended;
    std::string_view text = value;
    if (FindLineBreak(value, 0) != value.size()) text = mended = MendLineBreaks(value);
    Copy* copy = CopyNamed(section);
    if (copy == nullptr) return AppendSectionLines(CallerName(section), keyName, text);
    Expand(*copy);
    const std::size_t chain = FindChain(*copy, keyName);
    if (chain != kNoChain) return ReplaceValueOf(FirstOfChain(*copy, chain), text);
    AddKeyLineAfterLast(*copy, keyName, text);
  }

  void EraseKey(std::string_view section, std::string_view key) {
    Copy* copy = CopyNamed(section);
    if (copy == nullptr) return;
    Expand(*copy);
    const std::size_t chain = FindChain(*copy, CallerName(key));
    if (chain == kNoChain) return;
    const NodeId keyLine = PopFirstOfChain(*copy, chain);
    if (keyLine == copy->lastKey) copy->lastKey = PreviousKeyOrHeader(keyLine);
    EraseNodes(keyLine, nodes_[keyLine].next);
  }

  void EraseSection(std::string_view section) {
    const auto found = sections_.find(NameKey(CallerName(section)));
    if (found == sections_.end()) return;
    const NodeId header = found->second.front().header;
    lastCopy_ = nullptr;
    found->second.pop_front();
    if (found->second.empty()) sections_.erase(found);
    NodeId end = nodes_[header].next;
    while (end != kNoNode && nodes_[end].kind != LineKind::kHeader) end = nodes_[end].next;
    EraseNodes(header, end);
  }

  void ForEachPiece(const std::function<void(std::string_view)>& piece) const {
    for (NodeId n = head_; n != kNoNode; n = nodes_[n].next) piece(Bytes(n));
  }

  std::string JoinedLines() const {
    std::size_t size = 0;
    for (NodeId n = head_; n != kNoNode; n = nodes_[n].next) size += nodes_[n].size;
    std::string content;
    content.reserve(size);
    for (NodeId n = head_; n != kNoNode; n = nodes_[n].next) content.append(Bytes(n));
    return content;
  }

 private:
  static constexpr std::size_t kNoChain = std::numeric_limits<std::size_t>::max();
  // Chunks start small and double, so that a save with a few edits neither asks for nor touches
  // a megabyte, while a million rows still take few allocations.
  static constexpr std::size_t kFirstArenaChunk = std::size_t{4} << 10;
  static constexpr std::size_t kLargestArenaChunk = std::size_t{1} << 20;

  // One copy of a section: its header, its last key line (the header when it has none), after
  // which a new key goes, and, once expanded, its key lines by folded name.
  struct Copy {
    Copy(NodeId headerLine, bool indexed)
        : header(headerLine), lastKey(headerLine), expanded(indexed) {}
    NodeId header = kNoNode;
    NodeId lastKey = kNoNode;
    bool expanded = false;
    std::vector<KeySlot> slots;  // empty, or a power of two in size
    std::size_t usedSlots = 0;   // live chains and erased ones
    std::size_t liveChains = 0;
  };

  std::string_view Bytes(NodeId n) const { return {nodes_[n].data, nodes_[n].size}; }

  ParsedLine Parse(NodeId n) const {
    const std::string_view bytes = Bytes(n);
    return ParseLine(bytes, LineStartingAt(bytes, 0), true);
  }

  // Room for `size` bytes that stays where it is while more are added.
  char* Reserve(std::size_t size) {
    if (size > arenaLeft_) {
      const std::size_t chunk = std::max(size, nextChunk_);
      nextChunk_ = std::min(2 * nextChunk_, kLargestArenaChunk);
      arena_.push_back(std::make_unique_for_overwrite<char[]>(chunk));
      arenaNext_ = arena_.back().get();
      arenaLeft_ = chunk;
    }
    char* room = arenaNext_;
    arenaNext_ += size;
    arenaLeft_ -= size;
    return room;
  }

  const char* Store(std::string_view bytes) {
    char* stored = Reserve(bytes.size());
    if (!bytes.empty()) std::memcpy(stored, bytes.data(), bytes.size());
    return stored;
  }

  // A line node for `bytes` (one whole line), copied into the arena unless they are the
  // content's own.
  Node MakeLine(std::string_view bytes, bool copy) {
    Node node;
    node.data = copy ? Store(bytes) : bytes.data();
    node.size = bytes.size();
    node.kind = ParseLine(bytes, LineStartingAt(bytes, 0), true).kind;
    return node;
  }

  // A line node for key=value and a line end, joined straight into the arena.
  Node MakeKeyLine(std::string_view key, std::string_view value) {
    const std::size_t size = key.size() + 1 + value.size() + kLineEnd.size();
    char* const line = Reserve(size);
    char* at = line;
    for (const std::string_view part : {key, std::string_view("="), value, kLineEnd}) {
      if (!part.empty()) std::memcpy(at, part.data(), part.size());
      at += part.size();
    }
    return MakeLine(std::string_view(line, size), false);
  }

  // Links `node` in before `at` (kNoNode: at the end) and returns its id.
  NodeId InsertBefore(NodeId at, Node node) {
    if (nodes_.size() >= kErasedSlot) throw std::length_error("profile content has too many lines");
    const auto id = static_cast<NodeId>(nodes_.size());
    node.next = at;
    node.prev = at == kNoNode ? tail_ : nodes_[at].prev;
    nodes_.push_back(node);
    if (node.prev == kNoNode) {
      head_ = id;
    } else {
      nodes_[node.prev].next = id;
    }
    if (at == kNoNode) {
      tail_ = id;
    } else {
      nodes_[at].prev = id;
    }
    return id;
  }

  NodeId InsertAfter(NodeId at, Node node) { return InsertBefore(nodes_[at].next, node); }

  void AppendBlock(std::string_view content, std::size_t begin, std::size_t end) {
    if (begin == end) return;
    Node block;
    block.data = content.data() + begin;
    block.size = end - begin;
    block.block = true;
    InsertBefore(kNoNode, block);
  }

  // Turns block `n` into one node per line; returns the node after the last of them.
  NodeId SplitBlock(NodeId n) {
    const std::string_view bytes = Bytes(n);
    const NodeId after = nodes_[n].next;
    const Line first = LineStartingAt(bytes, 0);
    const Node firstLine = MakeLine(bytes.substr(0, first.end), false);
    nodes_[n].size = firstLine.size;
    nodes_[n].kind = firstLine.kind;
    nodes_[n].block = false;
    for (std::size_t begin = first.end; begin < bytes.size();) {
      const Line line = LineStartingAt(bytes, begin);
      InsertBefore(after, MakeLine(bytes.substr(begin, line.end - begin), false));
      begin = line.end;
    }
    return after;
  }

  // The last line of node `n` as a node of its own, split off when `n` is a block.
  NodeId LastLineOf(NodeId n) {
    if (!nodes_[n].block) return n;
    const std::string_view bytes = Bytes(n);
    // The line before the last one ends in a CR or LF, and the last line holds none but its
    // own line end.
    std::size_t begin = bytes.size() - 1;
    while (begin > 0 && !IsLineBreak(bytes[begin - 1])) --begin;
    if (begin > 0 && bytes[begin - 1] == '\r' && bytes[begin] == '\n') {
      // A CR LF pair is one line end; the CR belongs to this one.
      --begin;
      while (begin > 0 && !IsLineBreak(bytes[begin - 1])) --begin;
    }
    if (begin == 0) {
      SplitBlock(n);
      return n;
    }
    nodes_[n].size = begin;
    return InsertAfter(n, MakeLine(bytes.substr(begin), false));
  }

  // The first line of node `n` as a node of its own, split off when `n` is a block.
  NodeId FirstLineOf(NodeId n) {
    if (!nodes_[n].block) return n;
    const std::string_view bytes = Bytes(n);
    const std::size_t end = LineStartingAt(bytes, 0).end;
    if (end < bytes.size()) {
      Node rest = nodes_[n];
      rest.data += end;
      rest.size -= end;
      InsertAfter(n, rest);
    }
    const Node line = MakeLine(bytes.substr(0, end), false);
    nodes_[n].size = line.size;
    nodes_[n].kind = line.kind;
    nodes_[n].block = false;
    return n;
  }

  void SetBytes(NodeId n, std::string_view bytes) {
    const Node line = MakeLine(bytes, true);
    nodes_[n].data = line.data;
    nodes_[n].size = line.size;
    nodes_[n].kind = line.kind;
  }

  // A save of many keys names one section over and over: the copy found last is kept with the
  // name as the caller spelled it, until a copy goes away.
  Copy* CopyNamed(std::string_view section) {
    if (lastCopy_ != nullptr && section == lastSection_) return lastCopy_;
    Copy* copy = FirstCopy(CallerName(section));
    if (copy != nullptr) {
      lastSection_ = section;
      lastCopy_ = copy;
    }
    return copy;
  }

  Copy* FirstCopy(const std::string& sectionName) {
    const auto found = sections_.find(NameKey(sectionName));
    return found == sections_.end() ? nullptr : &found->second.front();
  }

  // Splits the copy's blocks into lines and indexes its keys, the first time an edit needs them.
  void Expand(Copy& copy) {
    if (copy.expanded) return;
    for (NodeId n = nodes_[copy.header].next; n != kNoNode && nodes_[n].kind != LineKind::kHeader;)
      n = nodes_[n].block ? SplitBlock(n) : nodes_[n].next;
    copy.expanded = true;
    for (NodeId n = nodes_[copy.header].next; n != kNoNode && nodes_[n].kind != LineKind::kHeader;
         n = nodes_[n].next) {
      IndexLine(n, &copy);
    }
  }

  // Indexes a line that follows every line indexed so far in its copy; `owner` is the copy it
  // falls in (nullptr before the first header). Returns the copy the next line falls in.
  Copy* IndexLine(NodeId n, Copy* owner) {
    if (nodes_[n].kind == LineKind::kHeader) {
      std::deque<Copy>& copies = sections_[NameKey(Parse(n).name)];
      copies.emplace_back(n, true);
      return &copies.back();
    }
    if (nodes_[n].kind == LineKind::kKey && owner != nullptr) {
      AddToChain(*owner, n);
      owner->lastKey = n;
    }
    return owner;
  }

  // A key line that reads as a header starts a section in the middle of the file; rare enough
  // to split every block and index every line again.
  void IndexAllLines() {
    for (NodeId n = head_; n != kNoNode;) n = nodes_[n].block ? SplitBlock(n) : nodes_[n].next;
    sections_.clear();
    lastCopy_ = nullptr;
    Copy* owner = nullptr;
    for (NodeId n = head_; n != kNoNode; n = nodes_[n].next) owner = IndexLine(n, owner);
  }

  std::size_t FindChain(const Copy& copy, std::string_view name) const {
    if (copy.slots.empty()) return kNoChain;
    const std::uint32_t hash = HashOfName(name);
    const std::size_t mask = copy.slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const KeySlot& slot = copy.slots[i];
      if (slot.last == kNoNode) return kNoChain;
      if (slot.last != kErasedSlot && slot.hash == hash && NamesEqual(Parse(slot.last).name, name))
        return i;
    }
  }

  static void PlaceSlot(std::vector<KeySlot>& slots, KeySlot slot) {
    const std::size_t mask = slots.size() - 1;
    std::size_t i = slot.hash & mask;
    while (slots[i].last != kNoNode) i = (i + 1) & mask;
    slots[i] = slot;
  }

  // Keeps at least half the slots empty, so that a probe ends soon.
  static void MakeRoomForOneMore(Copy& copy) {
    if ((copy.usedSlots + 1) * 2 <= copy.slots.size()) return;
    std::size_t size = 16;
    while (size < (copy.liveChains + 1) * 2) size *= 2;
    std::vector<KeySlot> slots(size);
    for (const KeySlot& slot : copy.slots) {
      if (slot.last != kNoNode && slot.last != kErasedSlot) PlaceSlot(slots, slot);
    }
    copy.slots = std::move(slots);
    copy.usedSlots = copy.liveChains;
  }

  // Appends key line `n` to the chain of its name, in file order after every line there.
  void AddToChain(Copy& copy, NodeId n) {
    const std::string_view name = Parse(n).name;
    const std::size_t chain = FindChain(copy, name);
    if (chain != kNoChain) {
      const NodeId last = copy.slots[chain].last;
      nodes_[n].nextSameKey = nodes_[last].nextSameKey;
      nodes_[last].nextSameKey = n;
      copy.slots[chain].last = n;
      return;
    }
    MakeRoomForOneMore(copy);
    nodes_[n].nextSameKey = n;
    PlaceSlot(copy.slots, KeySlot{HashOfName(name), n});
    ++copy.usedSlots;
    ++copy.liveChains;
  }

  NodeId FirstOfChain(const Copy& copy, std::size_t chain) const {
    return nodes_[copy.slots[chain].last].nextSameKey;
  }

  NodeId PopFirstOfChain(Copy& copy, std::size_t chain) {
    const NodeId last = copy.slots[chain].last;
    const NodeId first = nodes_[last].nextSameKey;
    if (first == last) {
      copy.slots[chain].last = kErasedSlot;
      --copy.liveChains;
    } else {
      nodes_[last].nextSameKey = nodes_[first].nextSameKey;
    }
    return first;
  }

  void AddLineEnd(NodeId n) {
    n = LastLineOf(n);
    const std::string_view bytes = Bytes(n);
    if (!IsLineBreak(bytes.back())) SetBytes(n, Joined({bytes, kLineEnd}));
  }

  void ReplaceValueOf(NodeId n, std::string_view value) {
    const std::string_view bytes = Bytes(n);
    const ParsedLine keyLine = ParseLine(bytes, LineStartingAt(bytes, 0), true);
    if (HoldsValue(bytes, keyLine, value)) return;
    SetBytes(n, ReplaceValue(bytes, keyLine, value));
  }

  void AppendSectionLines(std::string_view section, std::string_view key, std::string_view value) {
    if (tail_ != kNoNode) AddLineEnd(tail_);
    const NodeId header = InsertBefore(kNoNode, MakeLine(HeaderLineText(section), true));
    Copy* owner = IndexLine(header, nullptr);
    IndexLine(InsertBefore(kNoNode, MakeKeyLine(key, value)), owner);
  }

  void AddKeyLineAfterLast(Copy& copy, std::string_view key, std::string_view value) {
    AddLineEnd(copy.lastKey);
    const NodeId added = InsertAfter(copy.lastKey, MakeKeyLine(key, value));
    if (nodes_[added].kind == LineKind::kHeader) return IndexAllLines();
    IndexLine(added, &copy);
  }

  NodeId PreviousKeyOrHeader(NodeId n) const {
    do n = nodes_[n].prev;
    while (nodes_[n].kind != LineKind::kKey && nodes_[n].kind != LineKind::kHeader);
    return n;
  }

  // Unlinks the nodes from `first` up to `last` (kNoNode: the end). Removing lines can bring a
  // line ending in a lone CR next to an empty line ending in LF, which a reader of the joined
  // content sees as one line ending in CR LF.
  void EraseNodes(NodeId first, NodeId last) {
    const NodeId before = nodes_[first].prev;
    if (before == kNoNode) {
      head_ = last;
    } else {
      nodes_[before].next = last;
    }
    if (last == kNoNode) {
      tail_ = before;
    } else {
      nodes_[last].prev = before;
    }
    if (before == kNoNode || last == kNoNode) return;
    if (nodes_[before].data[nodes_[before].size - 1] != '\r' || nodes_[last].data[0] != '\n')
      return;
    const NodeId lineBefore = LastLineOf(before);
    const NodeId emptyLine = FirstLineOf(last);
    SetBytes(lineBefore, Joined({Bytes(lineBefore), "\n"}));
    EraseNodes(emptyLine, nodes_[emptyLine].next);
  }

  std::deque<Node> nodes_;
  NodeId head_ = kNoNode;
  NodeId tail_ = kNoNode;
  std::unordered_map<std::string, std::deque<Copy>> sections_;
  // References to a deque's elements stay valid while copies are added at its end.
  std::string lastSection_;
  Copy* lastCopy_ = nullptr;
  std::vector<std::unique_ptr<char[]>> arena_;
  char* arenaNext_ = nullptr;
  std::size_t arenaLeft_ = 0;
  std::size_t nextChunk_ = kFirstArenaChunk;
};

bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size();) {
    const std::size_t length = CharLengthAt(a, i);
    if (length == 2) {
      if (a.substr(i, 2) != b.substr(i, 2)) return false;
    } else if (FoldAsciiCase(a[i]) != FoldAsciiCase(b[i])) {
      return false;
    }
    i += length;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string MendLineBreaks(std::string_view text) {
  // Most texts hold no line break; they are copied whole instead of byte by byte.
  if (FindLineBreak(text, 0) == text.size()) return std::string(text);
  std::string mended;
  mended.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!IsLineBreak(text[i])) {
      mended.push_back(text[i]);
      continue;
    }
    mended.push_back(' ');
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return mended;
}

std::optional<std::string> FindValue(std::string_view content, std::string_view section,
                                     std::string_view key) {
  return ValueIndex(content).Find(section, key);
}

std::string CutToReadLength(std::string_view value) {
  // Within the limit nothing is cut, whatever the characters.
  if (value.size() <= kMaxValueBytes) return std::string(value);
  std::size_t end = 0;
  while (end < value.size()) {
    const std::size_t length = CharLengthAt(value, end);
    if (end + length > kMaxValueBytes) break;
    end += length;
  }
  return std::string(value.substr(0, end));
}

std::string SetKey(std::string_view content, std::string_view section, std::string_view key,
                   std::string_view value) {
  const std::string sectionName = CallerName(section);
  const std::string keyName = CallerName(key);
  const std::string line = MendLineBreaks(value);
  const std::optional<Line> header = FindHeader(content, sectionName);
  if (!header) return AppendSection(content, sectionName, keyName, line);
  const KeyLookup lookup = FindKey(content, *header, keyName);
  if (lookup.key) {
    if (HoldsValue(content, *lookup.key, line)) return std::string(content);
    return ReplaceValue(content, *lookup.key, line);
  }
  return InsertKeyAfter(content, lookup.lastKeyLine, keyName, line);
}

std::string RemoveKey(std::string_view content, std::string_view section, std::string_view key) {
  const std::optional<Line> header = FindHeader(content, CallerName(section));
  if (!header) return std::string(content);
  const KeyLookup lookup = FindKey(content, *header, CallerName(key));
  if (!lookup.key) return std::string(content);
  return Without(content, lookup.key->line.begin, lookup.key->line.end);
}

std::string RemoveSection(std::string_view content, std::string_view section) {
  const std::optional<SectionSpan> span = FindSection(content, CallerName(section));
  if (!span) return std::string(content);
  return Without(content, span->header.begin, span->end);
}

std::string NameKey(std::string_view name) {
  std::string key(name);
  for (std::size_t i = 0; i < key.size(); i += CharLengthAt(name, i)) {
    if (CharLengthAt(name, i) == 1) key[i] = FoldAsciiCase(key[i]);
  }
  return key;
}

namespace {

constexpr std::uint32_t kNoKeyLine = std::numeric_limits<std::uint32_t>::max();

std::uint32_t HashOfKey(std::uint32_t section, std::string_view name) {
  return HashOfName(name) + section * 0x9E3779B9u;
}

}  // namespace

ValueIndex::ValueIndex(std::string_view content) : content_(content) {
  // Keys before the first header, and every key of a later copy of a section, are never read.
  std::uint32_t section = kNoKeyLine;
  for (LineCursor cursor(content, 0, true); !cursor.AtEnd();) {
    const ParsedLine parsed = cursor.Next();
    if (parsed.kind == LineKind::kHeader) {
      if (sections_.size() >= kNoKeyLine)
        throw std::length_error("profile content has too many sections");
      const auto number = static_cast<std::uint32_t>(sections_.size());
      const auto [found, first] = sections_.try_emplace(NameKey(parsed.name), number);
      section = first ? number : kNoKeyLine;
    } else if (parsed.kind == LineKind::kKey && section != kNoKeyLine) {
      keys_.push_back({parsed.line.begin, parsed.valueBegin, parsed.line.textEnd, section,
                       HashOfKey(section, parsed.name)});
    }
  }
  IndexKeys();
}

// All key lines are gathered first and then placed in one pass, so that the slot each one needs
// can be fetched from memory ahead of its turn: for a large file that wait is most of the work.
void ValueIndex::IndexKeys() {
  if (keys_.size() >= kNoKeyLine) throw std::length_error("profile content has too many keys");
  if (keys_.empty()) return;
  std::size_t size = 16;
  while (size < keys_.size() * 2) size *= 2;
  slots_.assign(size, KeySlot{0, kNoKeyLine});
  const std::size_t mask = size - 1;
  constexpr std::size_t kAhead = 16;
  for (std::size_t k = 0; k < keys_.size(); ++k) {
    if (k + kAhead < keys_.size()) __builtin_prefetch(&slots_[keys_[k + kAhead].hash & mask]);
    KeyLine& line = keys_[k];
    if (FindKey(line.section, line.hash, NameOf(line)) != nullptr) {
      // Only the first line of a key is ever read.
      line.section = kNoKeyLine;
      continue;
    }
    std::size_t i = line.hash & mask;
    while (slots_[i].key != kNoKeyLine) i = (i + 1) & mask;
    slots_[i] = {line.hash, static_cast<std::uint32_t>(k)};
  }
}

std::string_view ValueIndex::ValueOf(const KeyLine& line) const {
  return content_.substr(line.valueBegin, line.valueEnd - line.valueBegin);
}

std::string_view ValueIndex::NameOf(const KeyLine& line) const {
  return TrimBlanks(content_.substr(line.lineBegin, line.valueBegin - 1 - line.lineBegin));
}

const ValueIndex::KeyLine* ValueIndex::FindKey(std::uint32_t section, std::uint32_t hash,
                                               std::string_view name) const {
  if (slots_.empty()) return nullptr;
  const std::size_t mask = slots_.size() - 1;
  // The hash in the slot spares a visit to the key line for every slot passed over.
  for (std::size_t i = hash & mask; slots_[i].key != kNoKeyLine; i = (i + 1) & mask) {
    if (slots_[i].hash != hash) continue;
    const KeyLine& line = keys_[slots_[i].key];
    if (line.section == section && NamesEqual(NameOf(line), name)) return &line;
  }
  return nullptr;
}

std::optional<std::string> ValueIndex::Find(std::string_view section, std::string_view key) const {
  const auto number = sections_.find(NameKey(CallerName(section)));
  if (number == sections_.end()) return std::nullopt;
  const std::string name = CallerName(key);
  // A later line of a key is marked as no section's, so the guess never lands on one.
  const std::size_t guess = nextGuess_.load(std::memory_order_relaxed);
  const KeyLine* line = nullptr;
  if (guess < keys_.size() && keys_[guess].section == number->second &&
      NamesEqual(NameOf(keys_[guess]), name)) {
    line = &keys_[guess];
  } else {
    line = FindKey(number->second, HashOfKey(number->second, name), name);
  }
  if (line == nullptr) return std::nullopt;
  nextGuess_.store(static_cast<std::size_t>(line - keys_.data()) + 1, std::memory_order_relaxed);
  std::string_view value = ValueOf(*line);
  value = value.substr(0, value.find('\0'));
  return std::string(UnquoteValue(TrimBlanks(value)));
}

EditedContent::EditedContent(std::string_view content) : held_(std::make_unique<Held>(content)) {}

EditedContent::~EditedContent() = default;

void EditedContent::Apply(Edit::Kind kind, std::string_view section, std::string_view key,
                          std::string_view value) {
  switch (kind) {
    case Edit::Kind::kSetKey:
      held_->SetValue(section, key, value);
      break;
    case Edit::Kind::kRemoveKey:
      held_->EraseKey(section, key);
      break;
    case Edit::Kind::kRemoveSection:
      held_->EraseSection(section);
      break;
  }
}

std::string EditedContent::Content() const { return held_->JoinedLines(); }

void EditedContent::ForEachPiece(const std::function<void(std::string_view)>& piece) const {
  held_->ForEachPiece(piece);
}

std::string ApplyEdits(std::string_view content, const std::vector<Edit>& edits) {
  EditedContent edited(content);
  for (const Edit& edit : edits) edited.Apply(edit.kind, edit.section, edit.key, edit.value);
  return edited.Content();
}

std::string ApplyEditsOneByOne(std::string_view content, const std::vector<Edit>& edits) {
  std::string result(content);
  for (const Edit& edit : edits) {
    switch (edit.kind) {
      case Edit::Kind::kSetKey:
        result = SetKey(result, edit.section, edit.key, edit.value);
        break;
      case Edit::Kind::kRemoveKey:
        result = RemoveKey(result, edit.section, edit.key);
        break;
      case Edit::Kind::kRemoveSection:
        result = RemoveSection(result, edit.section);
        break;
    }
  }
  return result;
}

}  // namespace parvelox::profile_text
