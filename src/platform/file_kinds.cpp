#include "platform/file_kinds.h"

#include <system_error>
#include <vector>

// The kinds the standard library tells alike on every system.
namespace parvelox::platform {

namespace fs = std::filesystem;

bool IsPlainFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(fs::status(path, error));
}

bool IsFolder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(fs::status(path, error));
}

fs::path FolderOf(const fs::path& path) {
  const fs::path parent = path.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

bool IsAnythingAt(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

namespace {

void AddPlainFilesUnder(const fs::path& folder, const fs::path& below,
                        std::vector<FileUnderFolder>& files) {
  std::vector<fs::path> names;
  if (ListFolder(folder, names) != 0) return;
  for (const fs::path& name : names) {
    EntryStatus status;
    if (ExamineEntry(folder / name, status) != 0) continue;
    const fs::path relative = below.empty() ? name : below / name;
    if (status.kind == EntryStatus::Kind::kFile) {
      files.push_back({relative, status.size, below.empty()});
    } else if (status.kind == EntryStatus::Kind::kFolder && !status.isLink) {
      AddPlainFilesUnder(folder / name, relative, files);
    }
  }
}

}  // namespace

std::vector<FileUnderFolder> PlainFilesUnder(const fs::path& folder) {
  std::vector<FileUnderFolder> files;
  AddPlainFilesUnder(folder, {}, files);
  return files;
}

}  // namespace parvelox::platform
