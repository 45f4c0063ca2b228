#pragma once

#include <set>
#include <string>

#include "app/session.h"
#include "support/temp_dir.h"

namespace parvelox::testing {

// A package in a temporary folder: its package file `folder`/game.pvx (in the temporary folder
// itself when `folder` is empty; the name may hold a blank), the package folder pkg/ and the
// information file pkg/game.qvi beside it, and the required fields filled, the .pex a source file
// `pexName` holding `pexBytes`.
struct Package {
  explicit Package(const std::string& folder = "", const std::string& pexName = "game.pex",
                   const std::string& pexBytes = "pex");

  // A source file base/src/`relative` holding `bytes`, its folders made.
  std::string Source(const std::string& relative, const std::string& bytes) const;
  // The path of `name` in the package folder.
  std::string InPackage(const std::string& name) const;
  // The names in the package folder.
  std::set<std::string> PackageContents() const;

  TempDir dir;
  std::string base;  // the package file's folder
  Session session;
};

}  // namespace parvelox::testing
