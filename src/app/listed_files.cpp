#include "app/listed_files.h"

#include <algorithm>
#include <utility>

#include "app/app_state.h"

namespace parvelox {
namespace {

std::string DuplicateNameMessage(const std::string& path) {
  return TwoLines(path, "は同名のファイルが既に登録されているので除外しました");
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
  if (state.ListedNames.Register(path)) return true;
  // The message names the refused path, not the one that holds the name already.
  sink.Warn(DuplicateNameMessage(path));
  return false;
}

void GroupedRefusals::Tell(NoticeKind kind, const std::string& text) {
  const std::size_t lineBreak = text.find(kLineBreak);
  if (kind != NoticeKind::kWarning || lineBreak == std::string::npos) return sink_.Tell(kind, text);
  const std::string reason = text.substr(lineBreak + kLineBreak.size());
  auto group = std::find_if(groups_.begin(), groups_.end(),
                            [&reason](const Group& g) { return g.reason == reason; });
  if (group == groups_.end()) group = groups_.insert(groups_.end(), Group{reason, {}, 0, text});
  if (group->paths.size() < kListedRefusals) group->paths.push_back(text.substr(0, lineBreak));
  ++group->count;
}

void GroupedRefusals::TellGathered() {
  for (const Group& group : groups_) {
    if (group.count == 1) {
      sink_.Warn(group.firstText);
      continue;
    }
    std::string message = "以下のファイル" + group.reason;
    for (const std::string& path : group.paths) message += std::string(kLineBreak) + path;
    if (group.count > group.paths.size())
      message += std::string(kLineBreak) + "ほか " +
                 std::to_string(group.count - group.paths.size()) + " 件";
    sink_.Warn(message);
  }
  groups_.clear();
}

void ForgetListedFile(AppState& state, std::string_view name) { state.ListedNames.Forget(name); }

void ClearListedFiles(AppState& state) {
  state.ListedNames = ListedFiles(state.ListedNames.Style());
}

}  // namespace parvelox
