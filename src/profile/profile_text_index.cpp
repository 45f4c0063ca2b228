#include "profile/profile_text.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "profile/profile_text_lines.h"

// The value index: every key of a content found by one hash lookup.
namespace parvelox::profile_text {

std::optional<std::string> FindValue(std::string_view content, std::string_view section,
                                     std::string_view key) {
  return ValueIndex(content).Find(section, key);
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

std::optional<std::string> ValueIndex::Find(std::string_view section, std::string_view key,
                                            bool* cutAtNul) const {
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
  const std::size_t nul = value.find('\0');
  if (cutAtNul != nullptr) *cutAtNul = nul != std::string_view::npos;
  value = value.substr(0, nul);
  return std::string(UnquoteValue(TrimBlanks(value)));
}

}  // namespace parvelox::profile_text
