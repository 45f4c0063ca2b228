#include "app/listed_files.h"

#include <optional>
#include <utility>

#include "app/app_state.h"
#include "platform/shift_jis.h"
#include "util/windows_names.h"

namespace parvelox {
namespace {

std::string DuplicateNameMessage(const std::string& path) {
  return TwoLines(path, "は同名のファイルが既に登録されているので除外しました");
}

std::string UnusableNameMessage(const std::string& path, WindowsNameFault fault) {
  return TwoLines(TwoLines(path, "は Windows で使えない名前なので除外しました"),
                  WindowsNameFaultText(fault));
}

// A name Shift_JIS cannot hold is left to the checks made where it is written (the profile layer
// and the archiver refuse it); the rule judges the bytes the package would hold.
WindowsNameFault FaultOfBareName(const std::string& path, PathStyle style) {
  const std::optional<std::string> stored = platform::Utf8ToCp932Strict(FileNameOf(path, style));
  return stored ? FaultOfWindowsName(*stored) : WindowsNameFault::kNone;
}

// Folded by the same A-Z-only rule as EqualsIgnoringAsciiCase, so the two agree on every name.
std::string NameKeyOf(std::string_view name) { return LowerAscii(name); }

}  // namespace

bool ListedFiles::Register(const std::string& path) {
  std::string key = NameKeyOf(FileNameOf(path, style_));
  if (names_.count(key) != 0) return false;
  rows_.push_back(path);
  names_.insert(std::move(key));
  return true;
}

void ListedFiles::Forget(std::string_view name) { RemoveRow(FindName(name)); }

void ListedFiles::RemoveRow(std::size_t index) {
  if (index >= rows_.size()) return;
  names_.erase(NameKeyOf(FileNameOf(rows_[index], style_)));
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
}

void ListedFiles::Clear() {
  rows_.clear();
  names_.clear();
}

bool ListedFiles::Contains(std::string_view name) const {
  return names_.count(NameKeyOf(name)) != 0;
}

// Only a name that is registered is looked for among the rows, so a miss costs one hash lookup.
std::size_t ListedFiles::FindName(std::string_view name) const {
  if (!Contains(name)) return rows_.size();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (EqualsIgnoringAsciiCase(FileNameOf(rows_[i], style_), name)) return i;
  }
  return rows_.size();
}

bool RegisterListedFile(AppState& state, const std::string& path, NoticeSink& sink) {
  if (const WindowsNameFault fault = FaultOfBareName(path, state.ListedNames.Style());
      fault != WindowsNameFault::kNone) {
    sink.Warn(UnusableNameMessage(path, fault));
    return false;
  }
  if (state.ListedNames.Register(path)) return true;
  // The message names the refused path, not the one that holds the name already.
  sink.Warn(DuplicateNameMessage(path));
  return false;
}

void ForgetListedFile(AppState& state, std::string_view name) { state.ListedNames.Forget(name); }

void ClearListedFiles(AppState& state) {
  state.ListedNames = ListedFiles(state.ListedNames.Style());
}

}  // namespace parvelox
