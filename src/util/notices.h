#pragma once

#include <string>
#include <string_view>

#include "util/line_break.h"

// How the core tells the author something: a one-way sink that the caller hands in. The core
// never waits for an answer, so the window shows a box, the batch tool prints a line and a test
// records the notice, each at the moment it is told.
namespace parvelox {

enum class NoticeKind {
  kInformation,  // something was done
  kWarning,      // something was refused or failed
};

class NoticeSink {
 public:
  virtual ~NoticeSink() = default;
  // `text` is UTF-8, its lines joined with kLineBreak.
  virtual void Tell(NoticeKind kind, const std::string& text) = 0;

  void Inform(const std::string& text) { Tell(NoticeKind::kInformation, text); }
  void Warn(const std::string& text) { Tell(NoticeKind::kWarning, text); }
};

// A sink that drops every notice, for callers that check the returned result only.
class SilentSink final : public NoticeSink {
 public:
  void Tell(NoticeKind, const std::string&) override {}
};

// `first` and `second` on two lines.
inline std::string TwoLines(std::string_view first, std::string_view second) {
  std::string text(first);
  text += kLineBreak;
  text += second;
  return text;
}

}  // namespace parvelox
