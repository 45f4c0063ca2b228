#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/notices.h"
#include "util/path_text.h"

namespace parvelox {

struct AppState;

// The other files to transfer: the list rows (full paths, in list order) together with the
// registry of their bare file names. One type owns both, so every row's bare name is registered
// and every registered name belongs to exactly one row. Names compare ignoring the case of A–Z.
// A bare name is what follows the last separator of the style: by default "\" or "/" on every
// system, as the rows of a package file are read (kPackagePathStyle).
class ListedFiles {
 public:
  explicit ListedFiles(PathStyle style = kPackagePathStyle) : style_(style) {}

  // Appends a row for `path` unless its bare name is listed already; false when it is.
  bool Register(const std::string& path);
  // Removes the row whose bare name is `name` (letter case of A–Z aside); no such row: nothing.
  void Forget(std::string_view name);
  // Removes the row at `index` (counted from 0) and frees its name; an index past the end: nothing.
  void RemoveRow(std::size_t index);
  void Clear();

  bool Contains(std::string_view name) const;
  // Starts fetching from memory the place where Register(path) will look its bare name up, so
  // that a load registering many rows in turn need not wait for each lookup. Changes nothing.
  void PrepareToRegister(const std::string& path) const;
  const std::vector<std::string>& Rows() const { return rows_; }
  std::size_t Count() const { return rows_.size(); }
  PathStyle Style() const { return style_; }

 private:
  // Where each row's bare name is found by a hash of it, A-Z folded, so that a lookup need not
  // visit every row: open addressing over row numbers, at most half full. A slot is 8 bytes where
  // a set of the names would spend a node and a string per row, and a lookup touches one slot
  // instead of a chain of nodes. Only the members that change rows_ change it, always together.
  struct NameSlot {
    std::uint32_t hash = 0;
    std::uint32_t row = 0;  // kEmptySlot or kRemovedSlot when no row is there
  };
  std::size_t FindName(std::string_view name) const;  // Rows().size() when absent
  void AddName(std::uint32_t hash, std::size_t row);
  PathStyle style_;
  std::vector<std::string> rows_;
  std::vector<NameSlot> slots_;
  std::size_t usedSlots_ = 0;  // rows and removed ones
};

// The registry operations on the run's state. RegisterListedFile appends the row when it accepts
// the path (true); a refusal adds nothing (false) and tells `sink` the warning
// path & CR LF & "は同名のファイルが既に登録されているので除外しました". A bare name that Windows
// reads as a path or cannot hold (util/windows_names.h) is refused first, with
// path & CR LF & "は Windows で使えない名前なので除外しました" & CR LF & the reason.
bool RegisterListedFile(AppState& state, const std::string& path, NoticeSink& sink);
// Why RegisterListedFile refuses `path` now, as a phrase: the Windows name's fault
// (WindowsNameFaultText), or "同名のファイルが既に登録されています". Nothing when it takes it.
std::optional<std::string> ListedFileRefusal(const AppState& state, const std::string& path);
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
