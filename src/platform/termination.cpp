#include "platform/termination.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <thread>

#include "platform/termination_list.h"

namespace parvelox::platform {
namespace {

using termination::ListedPath;

// More than the tool ever has at once: the archive, or one copy, and the dry run's four.
constexpr std::size_t kSlots = 64;
constexpr int kFolderPasses = 4;  // the depth of nested folders removed, innermost first

std::array<std::atomic<ListedPath*>, kSlots> slots{};
std::atomic<bool> ending{false};

// The handler runs on another thread (Windows), or the signal came while a slot was being
// taken: the process ends in a moment, and the entry must not be created unlisted meanwhile.
[[noreturn]] void WaitForTheEnd() {
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

}  // namespace

RemovedOnTermination::RemovedOnTermination(const std::filesystem::path& path, Kind kind)
    : slot_(-1) {
  auto* entry = new ListedPath;
  entry->text = path.native();
  entry->folder = kind == Kind::kFolder;
  for (std::size_t i = 0; i < kSlots; ++i) {
    ListedPath* empty = nullptr;
    if (slots[i].compare_exchange_strong(empty, entry)) {
      slot_ = static_cast<int>(i);
      break;
    }
  }
  if (slot_ < 0) delete entry;
  // Set before the handler looked at the slots, or the handler saw the entry.
  if (ending.load()) WaitForTheEnd();
}

RemovedOnTermination::~RemovedOnTermination() {
  if (slot_ < 0) return;
  ListedPath* entry = slots[static_cast<std::size_t>(slot_)].exchange(nullptr);
  // A handler that began before the exchange may still read the entry: it stays.
  if (!ending.load()) delete entry;
}

void RemovedOnTermination::SetOpenFile(int fd) {
  if (slot_ < 0) return;
  if (ListedPath* entry = slots[static_cast<std::size_t>(slot_)].load()) entry->fd.store(fd);
}

void termination::RemoveListedPaths(
    void (*removeFile)(const std::filesystem::path::value_type* path, int fd),
    void (*removeFolder)(const std::filesystem::path::value_type* path)) {
  ending.store(true);
  for (const std::atomic<ListedPath*>& slot : slots) {
    const ListedPath* entry = slot.load();
    if (entry != nullptr && !entry->folder) removeFile(entry->text.c_str(), entry->fd.load());
  }
  // A folder that still holds another listed folder is removed in a later pass.
  for (int pass = 0; pass < kFolderPasses; ++pass) {
    for (const std::atomic<ListedPath*>& slot : slots) {
      const ListedPath* entry = slot.load();
      if (entry != nullptr && entry->folder) removeFolder(entry->text.c_str());
    }
  }
}

}  // namespace parvelox::platform
