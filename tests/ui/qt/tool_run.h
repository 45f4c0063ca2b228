#pragma once

#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <string>

#include "app/session.h"
#include "qt/qt_test_support.h"
#include "ui/control_names.h"
#include "ui/qt/main_window.h"
#include "ui/qt/start_dialog.h"
#include "ui/startup.h"

namespace parvelox::testing {

// The session, both windows and the services, as the program sets them up, with a
// configuration folder and a scratch folder of their own.
struct ToolParts {
  IsolatedConfig config;
  ScriptedQtUi ui;
  TempDir tmp;
  Session session;
  qt::MainWindowHost mainWindow{session};
  qt::StartDialogHost dialog{session, mainWindow};
};

// A run of the tool, from its command line, driven through the main window.
struct ToolRun : ToolParts {
  StartupResult Start(const std::string& tail) { return Main(tail, session, dialog, mainWindow); }

  qt::MainWindow* Window() const { return mainWindow.Window(); }

  template <typename T>
  T* Get(const char* name) const {
    return Child<T>(Window(), name);
  }

  void SelectTab(int tab) {
    auto* tabs = Get<QTabBar>(names::kTabStrip);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab - 1).center());
  }

  void Click(const char* button, int tab) {
    SelectTab(tab);
    QTest::mouseClick(Get<QPushButton>(button), Qt::LeftButton);
  }
};

}  // namespace parvelox::testing
