// The system's message boxes as Win32UiServices shows them, answered from another thread as an
// author would answer them: the box is found by its caption and its buttons pressed.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ui/win32/application.h"
#include "ui/win32/wide.h"
#include "ui/win32/win32_ui_services.h"
#include "win32/win32_test_support.h"

namespace parvelox::testing {
namespace {

// Filled by the answering thread and read by the test only after join, so it needs no lock.
struct SeenBox {
  std::string text;
  int defaultId = 0;                  // the button Enter presses
  std::vector<std::string> captions;  // of IDOK, IDCANCEL, IDYES, IDNO where present
};

// Waits for the tool's box, records it and presses `press`.
std::thread AnswerBox(SeenBox& seen, int press) {
  // Holds a reference to the caller's record, which must outlive the thread; the caller has to
  // join it.
  return std::thread([&seen, press] {
    HWND box = nullptr;
    // Looks every 25 ms, up to 400 times, so it gives up after about ten seconds and leaves the
    // record empty.
    for (int i = 0; i < 400 && box == nullptr; ++i) {
      box = ::FindWindowW(L"#32770", L"Parvelox");
      if (box == nullptr) ::Sleep(25);
    }
    if (box == nullptr) return;
    // 0xFFFF is the ID a system message box gives its text.
    seen.text = TextOf(::GetDlgItem(box, 0xFFFF));
    // Captions are recorded in the order of this list, not as they stand on screen.
    for (int id : {IDOK, IDCANCEL, IDYES, IDNO}) {
      HWND button = ::GetDlgItem(box, id);
      if (button == nullptr) continue;
      seen.captions.push_back(TextOf(button));
      if ((::GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
        seen.defaultId = id;
      }
    }
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(press, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(box, press)));
  });
}

TEST(Win32UiServices, AQuestionShowsItsTextAndDefaultAndGivesTheAnswer) {
  win32::PrepareApplication();
  win32::Win32UiServices services;
  struct Case {
    DefaultButton defaultButton;
    int press;
    int expectedDefault;
    Answer expected;
  };
  // The button pressed is never the default one, so an answer taken from the default instead of
  // the press would fail.
  for (const Case& c : {Case{DefaultButton::kSecond, IDOK, IDCANCEL, Answer::kOk},
                        Case{DefaultButton::kFirst, IDCANCEL, IDOK, Answer::kCancel}}) {
    SeenBox seen;
    std::thread answer = AnswerBox(seen, c.press);
    const Answer got = services.MessageBox("一行目\r\n二行目", MessageIcon::kQuestion,
                                           MessageButtons::kOkCancel, c.defaultButton);
    answer.join();
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(seen.text, "一行目\r\n二行目");
    EXPECT_EQ(seen.defaultId, c.expectedDefault);
  }
}

TEST(Win32UiServices, TheCloseQuestionHasTheToolsOwnButtons) {
  win32::PrepareApplication();
  win32::Win32UiServices services;
  const std::pair<int, Answer> presses[] = {
      {IDYES, Answer::kSave}, {IDNO, Answer::kDiscard}, {IDCANCEL, Answer::kCancel}};
  for (auto [press, expected] : presses) {
    SeenBox seen;
    std::thread answer = AnswerBox(seen, press);
    EXPECT_EQ(services.AskSaveDiscardCancel("保存しますか？"), expected);
    answer.join();
    // In the order IDOK, IDCANCEL, IDYES, IDNO, with no OK button present: cancel, save, do not
    // save.
    EXPECT_EQ(seen.captions, (std::vector<std::string>{"キャンセル", "保存", "保存しない"}));
  }
}

TEST(Win32UiServices, TheFilterAndTheLineBreaksAreTheSystemsOwn) {
  // The parts are separated by nulls and closed by two: 14 + 1 + 5 + 2 = 22 characters. The length
  // is given because the literal would otherwise end at its first null.
  EXPECT_EQ(win32::CommonDialogFilterOf("アプリ格納書庫[*.LZH]|*.LZH"),
            std::wstring(L"アプリ格納書庫[*.LZH]\0*.LZH\0\0", 22));
  // A lone CR and a lone LF each become CR LF, while an existing CR LF stays single.
  EXPECT_EQ(win32::MessageTextForWindows("a\rb\nc\r\nd"), "a\r\nb\r\nc\r\nd");
}

}  // namespace
}  // namespace parvelox::testing
