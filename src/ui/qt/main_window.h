#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "app/session.h"
#include "profile/info_file.h"
#include "ui/qt/design_layout.h"
#include "ui/saved_description.h"
#include "ui/startup.h"
#include "ui/window_file_commands.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace parvelox::qt {

class FileDropList;
class PathDropLineEdit;
class TabStrip;

// The main window (object name Form1): a fixed window with a tab strip over five panels that show
// and edit the session's package description. Every edit of a field goes into the description at
// once, so each command reads what the author sees.
class MainWindow final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPanelCount = design::kPanelCount;

  explicit MainWindow(Session& session, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The fields and the list take the description's current values, which count as saved.
  void ShowPackageInfo();
  // Runs the unload handling once (the placement of a window that was shown is saved) and hides
  // the window; nothing is asked.
  void Unload();
  bool IsUnloaded() const { return unloaded_; }

  // The panel shown, 1 to 5.
  int CurrentTab() const { return currentTab_; }
  // What the layout changed against the design so that every caption shows in full.
  const QStringList& LayoutAdjustments() const { return layoutAdjustments_; }

  // Brings the field's tab to the front with the focus in the field.
  void ShowField(RequiredField field);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct FocusPlace {
    int place;
    QWidget* widget;
  };

  void BuildTabStrip(DesignLayout& layout);
  void BuildPanels(DesignLayout& layout);
  void BuildBasicPanel(DesignLayout& layout, QWidget* panel);
  void BuildTransferPanel(DesignLayout& layout, QWidget* panel);
  void BuildDescriptionPanel(DesignLayout& layout, QWidget* panel);
  void BuildCommandPanel(DesignLayout& layout, QWidget* panel);
  void BuildCreatorPanel(DesignLayout& layout, QWidget* panel);
  void SetFocusOrder();
  void ConnectFields();
  void ConnectCommands();
  void ConnectDrops();
  void ConnectFileChoosers();
  void ChooseFileFor(PathDropLineEdit* field, PathField kind);
  void RunLoadHandling();
  void RunUnloadHandling();
  void PlaceAtDesignedPosition();

  QLabel* AddLabel(DesignLayout& layout, QWidget* parent, const char* name);
  QLineEdit* AddField(DesignLayout& layout, QWidget* parent, QLineEdit* field, const char* name);
  QPushButton* AddButton(DesignLayout& layout, QWidget* parent, const char* name);
  void PlaceDesigned(DesignLayout& layout, QWidget* widget);

  void SwitchTab(int index);
  void TakeDropOnField(QLineEdit* field, const std::vector<std::string>& paths);
  void TakeDropOnList(const std::vector<std::string>& paths);
  void ShowListRows();
  void SetButtonEnabled(QPushButton* button, bool enabled);

  Session& session_;
  bool unloaded_ = false;
  bool shown_ = false;
  SavedDescription saved_;
  bool refreshing_ = false;
  int currentTab_ = 1;
  QStringList layoutAdjustments_;
  std::vector<FocusPlace> focusPlaces_;

  TabStrip* tabStrip_ = nullptr;
  std::array<QWidget*, kPanelCount> panels_{};
  QLineEdit* title_ = nullptr;            // Text1
  QLineEdit* version_ = nullptr;          // Text2
  QLineEdit* bios_ = nullptr;             // Text3
  QPlainTextEdit* message_ = nullptr;     // Text4
  PathDropLineEdit* pex_ = nullptr;       // Text5
  PathDropLineEdit* readme_ = nullptr;    // Text6
  PathDropLineEdit* icon_ = nullptr;      // Text7
  QLineEdit* creatorName_ = nullptr;      // Text8
  QLineEdit* creatorUrl_ = nullptr;       // Text9
  QLineEdit* creatorEmail_ = nullptr;     // Text10
  FileDropList* list_ = nullptr;          // ListView1
  QPushButton* createInfo_ = nullptr;     // Command1
  QPushButton* createArchive_ = nullptr;  // Command2
  QPushButton* save_ = nullptr;           // Command3
  QPushButton* exit_ = nullptr;           // Command5
  QPushButton* clear_ = nullptr;          // Command6
  QPushButton* saveCreator_ = nullptr;    // Command7
  QPushButton* deleteRow_ = nullptr;      // Command8
};

// Form1 as the start-up sequence sees it: loading creates the window hidden, unloading runs its
// unload handling and destroys it.
class MainWindowHost final : public MainWindowView {
 public:
  explicit MainWindowHost(Session& session);
  ~MainWindowHost() override;

  void Load() override;
  void Unload() override;
  bool IsLoaded() const override;
  WindowHandle Handle() override;
  void ShowPackageInfo() override;

  // The window, or nullptr when it is not loaded.
  MainWindow* Window() const;

 private:
  Session& session_;
  QPointer<MainWindow> window_;
};

}  // namespace parvelox::qt
