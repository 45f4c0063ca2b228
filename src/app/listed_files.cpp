/*
 * Keeps the rows of listed files and finds them by bare name through a hash table of row numbers,
 * so rows and slots have to change together. Registering looks the name up, fills a slot and then
 * appends the row; removal marks the slot and renumbers the later ones, and the marks vanish when
 * the table is rebuilt. The functions on AppState judge a name by the Windows rule before asking
 * the table and word refusals as warnings, which GroupedRefusals can gather until TellGathered is
 * called.
 */
#include "app/listed_files.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/app_state.h"
#include "platform/shift_jis.h"
#include "util/slot_hash.h"
#include "util/windows_names.h"

namespace parvelox {
namespace {

std::string DuplicateNameMessage(const std::string& path) {
  return TwoLines(path, "は同名のファイルが既に登録されているので除外しました");
}

std::string UnusableNameMessage(const std::string& path, WindowsNameFault fault) {
  return TwoLines(TwoLines(path, "は Windows で使えない名前なので除外しました"),
                  WindowsNameFaultText(fault));
}

// A name Shift_JIS cannot hold is left to the checks made where it is written (the profile layer
// and the archiver refuse it); the rule judges the bytes the package would hold.
WindowsNameFault FaultOfBareName(const std::string& path, PathStyle style) {
  const std::optional<std::string> stored = platform::Utf8ToCp932Strict(FileNameOf(path, style));
  return stored ? FaultOfWindowsName(*stored) : WindowsNameFault::kNone;
}

constexpr std::uint32_t kEmptySlot = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kRemovedSlot = kEmptySlot - 1;

// Folded by the same A-Z-only rule as EqualsIgnoringAsciiCase, so that names the registry takes
// for one hash alike.
std::uint32_t HashOfName(std::string_view name) {
  SlotHash hash;
  for (const char c : name) hash.Add((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
  return hash.Finish();
}

bool IsRow(const std::uint32_t row) { return row != kEmptySlot && row != kRemovedSlot; }

}  // namespace

bool ListedFiles::Register(const std::string& path) {
  const std::string name = FileNameOf(path, style_);
  if (FindName(name) != rows_.size()) return false;
  // Row numbers must stay below the two reserved slot values, or a real row would read as an empty
  // or removed slot.
  if (rows_.size() >= kRemovedSlot) throw std::length_error("too many listed files");
  // The slot is filled before the row is appended: AddName takes rows_.size() as the count without
  // the new name, both to size a rebuilt table and to reset usedSlots_.
  AddName(HashOfName(name), rows_.size());
  rows_.push_back(path);
  return true;
}

void ListedFiles::AddName(std::uint32_t hash, std::size_t row) {
  // Removed marks count as used, so at least half the slots stay empty and a probe loop meets one
  // to stop at. With 16 slots the eighth name still fits (8 * 2 = 16); the ninth gives 18 and
  // forces a rebuild, to 32 slots if all eight rows remain.
  if ((usedSlots_ + 1) * 2 > slots_.size()) {
    std::size_t size = 16;
    while (size < (rows_.size() + 1) * 2) size *= 2;
    std::vector<NameSlot> slots(size, NameSlot{0, kEmptySlot});
    for (const NameSlot& slot : slots_) {
      if (!IsRow(slot.row)) continue;
      // The mask works only because the size is a power of two. The stored hash saves reading the
      // names again.
      std::size_t i = slot.hash & (size - 1);
      while (slots[i].row != kEmptySlot) i = (i + 1) & (size - 1);
      slots[i] = slot;
    }
    slots_ = std::move(slots);
    usedSlots_ = rows_.size();
  }
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].row != kEmptySlot) i = (i + 1) & mask;
  slots_[i] = {hash, static_cast<std::uint32_t>(row)};
  ++usedSlots_;
}

void ListedFiles::Forget(std::string_view name) { RemoveRow(FindName(name)); }

void ListedFiles::RemoveRow(std::size_t index) {
  if (index >= rows_.size()) return;
  // The rows after it move up one, and so do their numbers in the slots.
  for (NameSlot& slot : slots_) {
    if (!IsRow(slot.row)) continue;
    if (slot.row == index) {
      // An empty mark here would end the search for a name that had been pushed past this slot.
      // usedSlots_ keeps counting the mark, since probes still have to step over it.
      slot.row = kRemovedSlot;
    } else if (slot.row > index) {
      // Removing row 1 of four turns the numbers 2 and 3 into 1 and 2.
      --slot.row;
    }
  }
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
}

void ListedFiles::Clear() {
  rows_.clear();
  slots_.clear();
  usedSlots_ = 0;
}

bool ListedFiles::Contains(std::string_view name) const { return FindName(name) != rows_.size(); }

void ListedFiles::PrepareToRegister(const std::string& path) const {
  // With no slots, size() - 1 would wrap round and index far outside the table.
  if (slots_.empty()) return;
  __builtin_prefetch(&slots_[HashOfName(FileNameOf(path, style_)) & (slots_.size() - 1)]);
}

// Names are unique among the rows, so the first slot whose row has the name is the one.
std::size_t ListedFiles::FindName(std::string_view name) const {
  if (slots_.empty()) return rows_.size();
  const std::uint32_t hash = HashOfName(name);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask; slots_[i].row != kEmptySlot; i = (i + 1) & mask) {
    const NameSlot& slot = slots_[i];
    // Different names can share a hash, so the text decides; comparing hashes first spares most of
    // those text comparisons.
    if (IsRow(slot.row) && slot.hash == hash &&
        EqualsIgnoringAsciiCase(FileNameOf(rows_[slot.row], style_), name))
      return slot.row;
  }
  return rows_.size();
}

bool RegisterListedFile(AppState& state, const std::string& path, NoticeSink& sink) {
  if (const WindowsNameFault fault = FaultOfBareName(path, state.ListedNames.Style());
      fault != WindowsNameFault::kNone) {
    sink.Warn(UnusableNameMessage(path, fault));
    return false;
  }
  if (state.ListedNames.Register(path)) return true;
  // The message names the refused path, not the one that holds the name already.
  sink.Warn(DuplicateNameMessage(path));
  return false;
}

std::optional<std::string> ListedFileRefusal(const AppState& state, const std::string& path) {
  // The same tests in the same order as RegisterListedFile, so both give the same reason; a change
  // to one belongs in the other.
  if (const WindowsNameFault fault = FaultOfBareName(path, state.ListedNames.Style());
      fault != WindowsNameFault::kNone) {
    return WindowsNameFaultText(fault);
  }
  if (state.ListedNames.Contains(FileNameOf(path, state.ListedNames.Style())))
    return "同名のファイルが既に登録されています";
  return std::nullopt;
}

void GroupedRefusals::Tell(NoticeKind kind, const std::string& text) {
  const std::size_t lineBreak = text.find(kLineBreak);
  // These go straight through, so they can reach the sink ahead of warnings gathered earlier.
  if (kind != NoticeKind::kWarning || lineBreak == std::string::npos) return sink_.Tell(kind, text);
  // Everything after the first line break is the reason, including the Windows fault on a third
  // line, so different faults form separate groups.
  const std::string reason = text.substr(lineBreak + kLineBreak.size());
  auto group = std::find_if(groups_.begin(), groups_.end(),
                            [&reason](const Group& g) { return g.reason == reason; });
  if (group == groups_.end()) group = groups_.insert(groups_.end(), Group{reason, {}, 0, text});
  if (group->paths.size() < kListedRefusals) group->paths.push_back(text.substr(0, lineBreak));
  ++group->count;
}

void GroupedRefusals::TellGathered() {
  for (const Group& group : groups_) {
    if (group.count == 1) {
      sink_.Warn(group.firstText);
      continue;
    }
    std::string message = "以下のファイル" + group.reason;
    for (const std::string& path : group.paths) message += std::string(kLineBreak) + path;
    // With 23 refusals for one reason, 20 paths are listed and this line says 3 more.
    if (group.count > group.paths.size())
      message += std::string(kLineBreak) + "ほか " +
                 std::to_string(group.count - group.paths.size()) + " 件";
    sink_.Warn(message);
  }
  groups_.clear();
}

void ForgetListedFile(AppState& state, std::string_view name) { state.ListedNames.Forget(name); }

void ClearListedFiles(AppState& state) {
  // The style is handed over because a default-made registry would go back to kPackagePathStyle.
  state.ListedNames = ListedFiles(state.ListedNames.Style());
}

}  // namespace parvelox
