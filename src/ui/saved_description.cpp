/*
 * Keeps copies of the description, the list rows and the package file's bytes, and later compares
 * the session and the disk with them. One field list per destination file serves both copying and
 * comparing, so the two cannot drift apart. Each copy is made from the session and disk as they
 * stand at the call, so it belongs after the load or write it records, with PackagePath already
 * set.
 */
#include "ui/saved_description.h"

#include <tuple>

namespace parvelox {
namespace {

// The fields of each file, as a tuple of references: writable for the snapshot, read-only for
// the session.
template <typename Info>
auto PackageFields(Info& info) {
  return std::tie(info.Title, info.Version, info.Bios, info.Message, info.Pex, info.Readme,
                  info.Icon);
}

template <typename Info>
auto CreatorFields(Info& info) {
  return std::tie(info.CreatorName, info.CreatorUrl, info.CreatorEmail);
}

}  // namespace

void SavedDescription::TakeAll(const Session& session) {
  TakePackage(session);
  TakeCreator(session);
}

void SavedDescription::TakePackage(const Session& session) {
  // Assigning to a tuple of references writes through to the fields of info_; the creator fields
  // keep their earlier copy.
  PackageFields(info_) = PackageFields(session.info);
  rows_ = session.state.ListedNames.Rows();
  TakePackageFile(session);
}

void SavedDescription::TakePackageFile(const Session& session) {
  packageFile_ = platform::ReadFileOnDisk(session.state.PackagePath);
}

void SavedDescription::TakeCreator(const Session& session) {
  CreatorFields(info_) = CreatorFields(session.info);
}

bool SavedDescription::PackageChanged(const Session& session) const {
  return PackageFields(info_) != PackageFields(session.info) ||
         rows_ != session.state.ListedNames.Rows();
}

bool SavedDescription::CreatorChanged(const Session& session) const {
  return CreatorFields(info_) != CreatorFields(session.info);
}

bool SavedDescription::PackageFileChangedOnDisk(const Session& session) const {
  using State = platform::FileOnDisk::State;
  if (packageFile_.state == State::kUnusable) return false;
  const platform::FileOnDisk now = platform::ReadFileOnDisk(session.state.PackagePath);
  if (now.state == State::kUnusable) return false;
  // The state counts besides the bytes: a file that appears empty where none stood differs by its
  // state.
  return now.state != packageFile_.state || now.bytes != packageFile_.bytes;
}

}  // namespace parvelox
