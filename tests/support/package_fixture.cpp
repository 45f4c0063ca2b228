/*
 * Lays out a package on disk for a test and fills a session whose paths point into it. Only the
 * base folder and the source file are made here; the package folder is just a path until something
 * else creates it.
 */
#include "support/package_fixture.h"

#include <filesystem>

#include "platform/native_path.h"

namespace parvelox::testing {

// `base` is built from `dir`, so `dir` must stay declared first.
Package::Package(const std::string& folder, const std::string& pexName, const std::string& pexBytes)
    : base(folder.empty() ? platform::Utf8FromPath(dir.path()) : dir / folder) {
  std::filesystem::create_directories(platform::PathFromUtf8(base));
  session.state.PackagePath = base + "/game.pvx";
  session.state.PackageDir = base + "/pkg";
  session.state.InfoPath = session.state.PackageDir + "/game.qvi";
  session.info.Title = "Game";
  session.info.Version = "1.00";
  session.info.CreatorName = "Maker";
  session.info.Pex = Source(pexName, pexBytes);
}

std::string Package::Source(const std::string& relative, const std::string& bytes) const {
  const std::string path = base + "/src/" + relative;
  std::filesystem::create_directories(platform::PathFromUtf8(path).parent_path());
  WriteBytes(path, bytes);
  return path;
}

std::string Package::InPackage(const std::string& name) const {
  return session.state.PackageDir + "/" + name;
}

// Throws while the package folder does not exist yet.
std::set<std::string> Package::PackageContents() const {
  return EntriesOf(platform::PathFromUtf8(session.state.PackageDir));
}

}  // namespace parvelox::testing
