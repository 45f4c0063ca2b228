#include "app/listed_files.h"

#include "app/app_state.h"
#include "ui/ui_services.h"

namespace parvelox {
namespace {

std::string DuplicateNameMessage(const std::string& path) {
  return path + "\r\n" + "は同名のファイルが既に登録されているので除外しました";
}

}  // namespace

bool ListedFiles::Register(const std::string& path) {
  if (Contains(FileNameOf(path, style_))) {
    // The message names the refused path, not the one that holds the name already.
    Ui().MessageBox(DuplicateNameMessage(path), kIconExclamation, kButtonsOk);
    return false;
  }
  rows_.push_back(path);
  return true;
}

void ListedFiles::Forget(std::string_view name) { RemoveRow(FindName(name)); }

void ListedFiles::RemoveRow(std::size_t index) {
  if (index >= rows_.size()) return;
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
}

void ListedFiles::Clear() { rows_.clear(); }

bool ListedFiles::Contains(std::string_view name) const { return FindName(name) < rows_.size(); }

std::size_t ListedFiles::FindName(std::string_view name) const {
  // The bare names are derived from the rows on demand, so rows and names cannot drift apart.
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (EqualsIgnoringAsciiCase(FileNameOf(rows_[i], style_), name)) return i;
  }
  return rows_.size();
}

bool RegisterListedFile(AppState& state, const std::string& path) {
  return state.ListedNames.Register(path);
}

void ForgetListedFile(AppState& state, std::string_view name) { state.ListedNames.Forget(name); }

void ClearListedFiles(AppState& state) {
  state.ListedNames = ListedFiles(state.ListedNames.Style());
}

}  // namespace parvelox
