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
// path & CR LF & "は同名のファイルが既に登録されているので除外しました".
bool RegisterListedFile(AppState& state, const std::string& path, NoticeSink& sink);
// Stands in for the sink of many RegisterListedFile calls (a package file's rows) and tells
// their refusals to `sink` as one message per reason when told to: a refusal names its path
// first, then its reason, so several of one reason become "以下のファイル" & reason, then the
// paths (the first kListedRefusals of them, then how many more). A single refusal, and every
// other notice, is told as it was. A file of thousands of repeated names gives one box.
class GroupedRefusals final : public NoticeSink {
 public:
  static constexpr std::size_t kListedRefusals = 20;

  explicit GroupedRefusals(NoticeSink& sink) : sink_(sink) {}
  void Tell(NoticeKind kind, const std::string& text) override;
  // Tells what was gathered, in the order the reasons first came, and forgets it.
  void TellGathered();

 private:
  struct Group {
    std::string reason;
    std::vector<std::string> paths;  // the first kListedRefusals
    std::size_t count = 0;
    std::string firstText;
  };
  NoticeSink& sink_;
  std::vector<Group> groups_;
};

// Removes the row registered under the bare name `name`.
void ForgetListedFile(AppState& state, std::string_view name);
// Replaces the registry by a new, empty one; every row goes with it.
void ClearListedFiles(AppState& state);

}  // namespace parvelox
