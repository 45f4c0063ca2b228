/*
 * Builds the session of a run in layers: settings file first, then the package file, then the
 * command line's creator fields.
 */
#include "cli/pack_session.h"

#include "app/package_paths.h"
#include "profile/package_file.h"
#include "profile/settings_file.h"

namespace parvelox::cli {

Session OpenPackageSession(const std::string& packagePath, NoticeSink& sink,
                           PackageLoadReport& load) {
  Session session;
  session.state.LaunchPath = packagePath;
  session.state.SettingsPath = DefaultSettingsPath();
  LoadCreatorInfo(session);
  load = LoadPackageFile(session, packagePath, sink);
  session.state.PackagePath = packagePath;
  // Works from PackagePath, so it has to follow the assignment above.
  DerivePackagePaths(session.state);
  return session;
}

// Call after OpenPackageSession. An absent option keeps the loaded value; a present one replaces
// it, even when empty.
void ApplyCreatorOptions(const PackOptions& options, PackageInfo& info) {
  if (options.creatorName) info.CreatorName = *options.creatorName;
  if (options.creatorUrl) info.CreatorUrl = *options.creatorUrl;
  if (options.creatorEmail) info.CreatorEmail = *options.creatorEmail;
}

}  // namespace parvelox::cli
