/*
 * Appends each notice to the inherited list, keeping order and repeats.
 */
#include "support/recording_sink.h"

namespace parvelox::testing {

void RecordingSink::Tell(NoticeKind kind, const std::string& text) {
  messages.push_back({kind, text});
}

}  // namespace parvelox::testing
