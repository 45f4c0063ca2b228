/*
 * Builds temporary file names around a target's name and takes them apart again, so leftovers can
 * be recognised by name alone. Building and parsing share the same constants, so a change to one
 * changes both. The cleanup lists a folder, filters by name, then by kind, and hands what remains
 * to the replacement code.
 */
#include "platform/temporary_names.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/atomic_file_system.h"

namespace parvelox::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNameCharacters =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::size_t kNameTagLength = 6;
constexpr std::string_view kTemporaryMark = ".parvelox-";
constexpr std::string_view kTemporaryEnd = ".tmp";

// Drawn from the system for every name, so that processes forked from one another never walk
// the same sequence of names.
std::string NameTag() {
  std::random_device random;
  // Six base-62 digits need under 36 of these 64 bits.
  std::uint64_t bits = (static_cast<std::uint64_t>(random()) << 32) | random();
  std::string tag;
  for (std::size_t i = 0; i < kNameTagLength; ++i) {
    tag.push_back(kNameCharacters[bits % kNameCharacters.size()]);
    bits /= kNameCharacters.size();
  }
  return tag;
}

bool IsNameTag(std::string_view tag) {
  return tag.size() == kNameTagLength &&
         tag.find_first_not_of(kNameCharacters) == std::string_view::npos;
}

}  // namespace

std::string TemporaryNameFor(std::string_view targetName) {
  return "." + std::string(targetName) + std::string(kTemporaryMark) + NameTag() +
         std::string(kTemporaryEnd);
}

// Measured from the end, so a target name may itself contain the mark. The tail is 10 + 6 + 4 = 20
// bytes: ".a.zip.parvelox-Ab12Cd.tmp" has 26, the mark starts at 6, and "a.zip" is returned. The
// result points into `name` and must not outlive its text.
std::optional<std::string_view> TargetNameOf(std::string_view name) {
  const std::size_t tail = kTemporaryMark.size() + kNameTagLength + kTemporaryEnd.size();
  // At least one byte must remain for the target, so an empty target name is never returned.
  if (name.size() <= tail + 1 || name.front() != '.' || !name.ends_with(kTemporaryEnd))
    return std::nullopt;
  const std::size_t mark = name.size() - tail;
  if (name.substr(mark, kTemporaryMark.size()) != kTemporaryMark) return std::nullopt;
  if (!IsNameTag(name.substr(mark + kTemporaryMark.size(), kNameTagLength))) return std::nullopt;
  return name.substr(1, mark - 1);
}

bool IsTemporaryFileName(std::string_view name) { return TargetNameOf(name).has_value(); }

bool IsTemporaryFileNameOf(std::string_view name, std::string_view targetName) {
  const std::optional<std::string_view> target = TargetNameOf(name);
  return target && *target == targetName;
}

// An empty `targetName` selects the temporary files of every target.
void RemoveStaleTemporaryFiles(const fs::path& folder, std::string_view targetName) {
  std::vector<fs::path> names;
  ListFolder(folder, names);
  for (const fs::path& entry : names) {
    const std::u8string name8 = entry.u8string();
    const std::string name(name8.begin(), name8.end());
    const bool ofTheTool =
        targetName.empty() ? IsTemporaryFileName(name) : IsTemporaryFileNameOf(name, targetName);
    // The name is tested first, so other entries are never examined; folders and links stay even
    // under a matching name.
    EntryStatus status;
    if (ofTheTool && ExamineEntry(folder / entry, status) == 0 &&
        status.kind == EntryStatus::Kind::kFile && !status.isLink)
      replacement::RemoveIfAbandoned(folder / entry);
  }
}

}  // namespace parvelox::platform
