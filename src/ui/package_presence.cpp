#include "ui/package_presence.h"

#include <map>

#include "platform/native_path.h"
#include "platform/presence_lock.h"

namespace parvelox {
namespace {

// One process is one window, so the presence is the process's: it ends with it. The window
// joins once per package; a package joined already is not told again.
std::map<std::string, platform::PresenceLock>& Presences() {
  static std::map<std::string, platform::PresenceLock> presences;
  return presences;
}

}  // namespace

void JoinPackagePresence(const std::string& packagePath, NoticeSink& sink) {
  if (packagePath.empty() || Presences().count(packagePath) != 0) return;
  platform::PresenceLock presence =
      platform::PresenceLock::Join(platform::PathFromUtf8(packagePath));
  const bool othersPresent = presence.OthersWerePresent();
  Presences().emplace(packagePath, std::move(presence));
  if (othersPresent) sink.Inform(OpenElsewhereText(packagePath));
}

std::string OpenElsewhereText(const std::string& packagePath) {
  return TwoLines(packagePath, "は他のウィンドウでも開かれています");
}

}  // namespace parvelox
