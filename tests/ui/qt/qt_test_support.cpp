/*
 * Drives widgets from a test by building drag, drop and input-method events and sending them
 * synchronously, so the outcome is known when the helper returns. A modal dialog blocks its
 * caller, so the helper for those arms a polling timer beforehand and acts from inside the
 * dialog's event loop. Swapping an environment variable points the settings at a temporary folder.
 */
#include "qt/qt_test_support.h"

#include <stdlib.h>

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace parvelox::testing {

IsolatedConfig::IsolatedConfig() {
  // Copied before setenv, which may invalidate getenv's pointer. The optional stays empty when the
  // variable was unset, which differs from set but empty.
  if (const char* old = getenv("XDG_CONFIG_HOME")) previous_ = old;
  setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
}

IsolatedConfig::~IsolatedConfig() {
  if (previous_) {
    setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

std::string IsolatedConfig::SettingsPath() const { return dir_ / "parvelox/parvelox.ini"; }

bool Drop(QWidget* target, QMimeData* mime) {
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  if (!move.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

bool DropFiles(QWidget* target, const QStringList& paths) {
  QMimeData mime;
  QList<QUrl> urls;
  QStringList lines;
  for (const QString& path : paths) {
    urls << QUrl::fromLocalFile(path);
    lines << urls.back().toString();
  }
  // File managers send the URLs as text as well, which a plain text field would take.
  mime.setUrls(urls);
  mime.setText(lines.join(u'\n'));
  return Drop(target, &mime);
}

void CommitText(QWidget* widget, const QString& text) {
  QInputMethodEvent commit;
  commit.setCommitString(text);
  QApplication::sendEvent(widget, &commit);
}

void WhenModalShows(const std::function<void(QWidget*)>& action) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    // Stopped before the action, which may run an event loop of its own and would be started again
    // by the next tick. The timer owns the running lambda, hence deleteLater.
    timer->stop();
    timer->deleteLater();
    action(modal);
  });
  timer->start();
}

}  // namespace parvelox::testing
