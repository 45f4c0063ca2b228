#include <gtest/gtest.h>

#include <string>

#include "support/fake_ui.h"
#include "ui/ui_services.h"

// The core's notices, as the window shows them: the tests below the window record the kind of a
// notice only, so the box it becomes is checked here once.
namespace parvelox {
namespace {

using testing::FakeUi;

TEST(NoticeBoxes, ANoticeIsABoxWithOkAloneItsIconFromItsKind) {
  const struct {
    NoticeKind kind;
    MessageIcon icon;
  } cases[] = {
      {NoticeKind::kInformation, MessageIcon::kInformation},
      {NoticeKind::kWarning, MessageIcon::kExclamation},
  };
  for (const auto& c : cases) {
    FakeUi ui;
    NoticeSink& notices = Ui();

    notices.Tell(c.kind, "first line\r\nsecond line");

    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "first line\r\nsecond line");
    EXPECT_EQ(ui.messages[0].icon, c.icon);
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::kOk);
    EXPECT_EQ(ui.messages[0].defaultButton, DefaultButton::kFirst);
  }
}

}  // namespace
}  // namespace parvelox
