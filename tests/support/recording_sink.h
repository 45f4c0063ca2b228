#pragma once

#include <string>
#include <vector>

#include "util/notices.h"

namespace parvelox::testing {

// What a fake was told, in the order told, with the queries the tests share. `Record` has a
// `text` member.
template <typename Record>
class Recorded {
 public:
  std::vector<Record> messages;

  // The texts of all messages, for compact assertions.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    texts.reserve(messages.size());
    for (const Record& message : messages) texts.push_back(message.text);
    return texts;
  }
};

struct Notice {
  NoticeKind kind;
  std::string text;
};

// The sink the tests of the core hand in: it records every notice with its kind.
class RecordingSink final : public NoticeSink, public Recorded<Notice> {
 public:
  void Tell(NoticeKind kind, const std::string& text) override;
};

}  // namespace parvelox::testing
