#include "profile/profile_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "profile/profile_text_lines.h"

// The indexed editor: a content edited line by line through an index of its sections and keys.
namespace parvelox::profile_text {
namespace {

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

}  // namespace parvelox::profile_text
