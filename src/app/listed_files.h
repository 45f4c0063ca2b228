#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "util/notices.h"
#include "util/path_text.h"

namespace parvelox {

struct AppState;

// The other files to transfer: the list rows (full paths, in list order) together with the
// registry of their bare file names. One type owns both, so every row's bare name is registered
// and every registered name belongs to exactly one row. Names compare ignoring the case of A–Z.
class ListedFiles {
 public:
  explicit ListedFiles(PathStyle style = kNativePathStyle) : style_(style) {}

  // Appends a row for `path` unless its bare name is listed already; false when it is.
  bool Register(const std::string& path);
  // Removes the row whose bare name is `name` (letter case of A–Z aside); no such row: nothing.
  void Forget(std::string_view name);
  // Removes the row at `index` (counted from 0) and frees its name; an index past the end: nothing.
  void RemoveRow(std::size_t index);
  void Clear();

  bool Contains(std::string_view name) const;
  const std::vector<std::string>& Rows() const { return rows_; }
  std::size_t Count() const { return rows_.size(); }
  PathStyle Style() const { return style_; }

 private:
  std::size_t FindName(std::string_view name) const;  // Rows().size() when absent
  PathStyle style_;
  std::vector<std::string> rows_;
  // The rows' bare names, A-Z folded, so that a lookup need not visit every row. Only the
  // members that change rows_ change it, always together with rows_.
  std::unordered_set<std::string> names_;
};

// The registry operations on the run's state. RegisterListedFile appends the row when it accepts
// the path (true); a refusal adds nothing (false) and tells `sink` the warning
// path & CR LF & "は同名のファイルが既に登録されているので除外しました". A bare name that Windows
// reads as a path or cannot hold (util/windows_names.h) is refused first, with
// path & CR LF & "は Windows で使えない名前なので除外しました" & CR LF & the reason.
bool RegisterListedFile(AppState& state, const std::string& path, NoticeSink& sink);
// Removes the row registered under the bare name `name`.
void ForgetListedFile(AppState& state, std::string_view name);
// Replaces the registry by a new, empty one; every row goes with it.
void ClearListedFiles(AppState& state);

}  // namespace parvelox
