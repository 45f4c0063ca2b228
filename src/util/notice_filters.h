#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "util/notices.h"

// Sinks that stand between a command and where it reports, so that one command shows its author
// one box per failure and not one per write that failed.
namespace parvelox {

// Passes every notice on to `target`, each warning text only the first time it is told: a
// package file written in one replacement fails as one file however many keys it holds.
class OnceEachSink final : public NoticeSink {
 public:
  explicit OnceEachSink(NoticeSink& target) : target_(target) {}

  void Tell(NoticeKind kind, const std::string& text) override {
    if (kind == NoticeKind::kWarning && !told_.insert(text).second) return;
    target_.Tell(kind, text);
  }

 private:
  NoticeSink& target_;
  std::unordered_set<std::string> told_;
};

// How many refusals one box lists; the rest are counted on a last line (MoreCountText).
inline constexpr std::size_t kListedRefusalTexts = 20;

// "ほか N 件": the line that counts what a list left out.
inline std::string MoreCountText(std::size_t count) {
  return "ほか " + std::to_string(count) + " 件";
}

// Keeps the warnings told to it, in order and each text once, to be told later as one notice.
class CollectingSink final : public NoticeSink {
 public:
  void Tell(NoticeKind kind, const std::string& text) override {
    if (kind == NoticeKind::kWarning && seen_.insert(text).second) warnings_.push_back(text);
  }

  // The warnings collected, one after another, as one warning to `target`; nothing when none.
  // Past kListedRefusalTexts of them the rest are only counted, so that a drop of thousands of
  // refused files gives a box that fits on the screen.
  void TellCollected(NoticeSink& target) const {
    if (warnings_.empty()) return;
    std::string text;
    const std::size_t listed = std::min(warnings_.size(), kListedRefusalTexts);
    for (std::size_t i = 0; i < listed; ++i) {
      if (!text.empty()) text += kLineBreak;
      text += warnings_[i];
    }
    if (warnings_.size() > listed) {
      text += kLineBreak;
      text += MoreCountText(warnings_.size() - listed);
    }
    target.Warn(text);
  }

  bool Empty() const { return warnings_.empty(); }

 private:
  std::vector<std::string> warnings_;
  std::unordered_set<std::string> seen_;
};

}  // namespace parvelox
