#pragma once

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "support/fake_ui.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"
#include "ui/qt/application.h"
#include "ui/qt/qt_ui_services.h"

class QMimeData;

namespace parvelox::testing {

// Message boxes and pickers from FakeUi's scripts, window placement done by Qt itself.
using ScriptedQtUi = ScriptedUi<qt::QtUiServices>;

// A configuration folder of its own ($XDG_CONFIG_HOME) while it lives: the settings file and the
// tool registry land there.
class IsolatedConfig {
 public:
  IsolatedConfig();
  ~IsolatedConfig();
  IsolatedConfig(const IsolatedConfig&) = delete;
  IsolatedConfig& operator=(const IsolatedConfig&) = delete;

  std::string SettingsPath() const;

 private:
  TempDir dir_;
  std::optional<std::string> previous_;
};

// $HOME for the life of the object: where a typed "~/" leads.
class ScopedHome {
 public:
  explicit ScopedHome(const std::string& home) : old_(qgetenv("HOME")) {
    qputenv("HOME", QByteArray::fromStdString(home));
  }
  ~ScopedHome() { qputenv("HOME", old_); }
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;

 private:
  QByteArray old_;
};

// Drags `mime` onto `target` as the file manager would: enter, move, then drop, each sent to the
// widget. Returns whether the drop was taken; a refused enter or move ends the drag there.
bool Drop(QWidget* target, QMimeData* mime);
// The same with local file URLs for `paths`, as a file manager sends them: URLs and text.
bool DropFiles(QWidget* target, const QStringList& paths);

// Types `text` into `widget` as an input method commits it: the way Japanese text arrives, and
// the way to type what QTest::keyClicks cannot (it takes Latin-1 only).
void CommitText(QWidget* widget, const QString& text);

// Runs `action` once on the next modal window that is shown, from inside its event loop.
void WhenModalShows(const std::function<void(QWidget*)>& action);

// The named child of `root`, or nullptr.
template <typename T>
T* Child(const QWidget* root, const char* name) {
  return root->findChild<T*>(QString::fromUtf8(name));
}

// The text of a std::string for QCOMPARE.
inline QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace parvelox::testing

// The test program's main: no native dialogs (they would wait for a person), and the application
// prepared as the tool prepares it (Japanese texts, fonts).
#define PARVELOX_QTEST_MAIN(TestClass)                       \
  int main(int argc, char** argv) {                          \
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs); \
    QApplication app(argc, argv);                            \
    parvelox::qt::PrepareApplication(app);                   \
    TestClass test;                                          \
    return QTest::qExec(&test, argc, argv);                  \
  }
