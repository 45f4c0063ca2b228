#pragma once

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

// Keeps the warnings told to it, in order and each text once, to be told later as one notice.
class CollectingSink final : public NoticeSink {
 public:
  void Tell(NoticeKind kind, const std::string& text) override {
    if (kind == NoticeKind::kWarning && seen_.insert(text).second) warnings_.push_back(text);
  }

  // Every warning collected, one after another, as one warning to `target`; nothing when none.
  void TellCollected(NoticeSink& target) const {
    if (warnings_.empty()) return;
    std::string text;
    for (const std::string& warning : warnings_) {
      if (!text.empty()) text += kLineBreak;
      text += warning;
    }
    target.Warn(text);
  }

  bool Empty() const { return warnings_.empty(); }

 private:
  std::vector<std::string> warnings_;
  std::unordered_set<std::string> seen_;
};

}  // namespace parvelox
