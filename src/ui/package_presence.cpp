/*
 * Keeps at most one package lock for the process, in a function-local static. Joining another
 * package swaps the lock and tells the sink if others were already there; leaving drops it.
 */
#include "ui/package_presence.h"

#include <optional>
#include <utility>

#include "platform/native_path.h"
#include "platform/presence_lock.h"

namespace parvelox {
namespace {

struct Presence {
  std::string packagePath;
  platform::PresenceLock lock;
};

// One process holds one main window, and so one presence.
std::optional<Presence>& WindowsPresence() {
  static std::optional<Presence> presence;
  return presence;
}

}  // namespace

void JoinPackagePresence(const std::string& packagePath, NoticeSink& sink) {
  std::optional<Presence>& held = WindowsPresence();
  // An empty path leaves a presence already held as it is.
  if (packagePath.empty() || (held && held->packagePath == packagePath)) return;
  // The old lock goes first, so the window never holds two packages at once.
  held.reset();
  platform::PresenceLock lock = platform::PresenceLock::Join(platform::PathFromUtf8(packagePath));
  const bool othersPresent = lock.OthersWerePresent();
  held = Presence{packagePath, std::move(lock)};
  if (othersPresent) sink.Inform(OpenElsewhereText(packagePath));
}

void LeavePackagePresence() { WindowsPresence().reset(); }

std::string OpenElsewhereText(const std::string& packagePath) {
  return TwoLines(packagePath, "は他のウィンドウでも開かれています");
}

}  // namespace parvelox
