/*
 * Settles which package file and archive a run works on, each function working from its arguments
 * alone and CheckPackageFile stopping at the first test that fails, so the user gets one reason at
 * a time.
 */
#include "cli/pack_paths.h"

#include <filesystem>
#include <system_error>

#include "app/package_paths.h"
#include "packaging/archive_rules.h"
#include "platform/file_kinds.h"
#include "platform/native_path.h"
#include "platform/path_rule.h"
#include "util/notices.h"
#include "util/path_text.h"

namespace parvelox::cli {

using platform::IsAnythingAt;
using platform::IsPlainFile;

std::string AbsolutePath(const std::string& given) { return platform::FullPathOf(given); }

std::string CheckPackageFile(const std::string& given) {
  if (given.empty()) return "パッケージファイル (.pvx) を指定してください";
  if (LowerAscii(ExtensionOf(given)) != "pvx") {
    return TwoLines(given, "はパッケージファイル (.pvx) ではありません");
  }
  // Asked before IsPlainFile, so that a missing file and a folder named like "tool.pvx" get
  // different messages.
  if (!IsAnythingAt(platform::PathFromUtf8(given))) return TwoLines(given, "が見つかりません");
  if (!IsPlainFile(platform::PathFromUtf8(given)))
    return TwoLines(given, "はファイルではありません");
  return PackageFileNameRefusal(given).value_or("");
}

std::string ArchivePathFor(const std::optional<std::string>& given, const AppState& state) {
  if (given) return given->empty() ? "" : ArchiveDestination(*given);
  return ProposedArchivePath(state);
}

}  // namespace parvelox::cli
