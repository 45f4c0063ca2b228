#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <string>
#include <vector>

#include "app/session.h"
#include "ui/qt/design_layout.h"
#include "ui/start_dialog_logic.h"
#include "ui/startup.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace parvelox::qt {

class CaptionFrame;

// The start dialog (object name Form2): a new package's folder and name, or an existing package
// or project file. It has no close box and no default or cancel button, so it is left only
// through OK or "キャンセル" (a close offered by the window manager all the same is "キャンセル").
class StartDialog final : public QDialog {
  Q_OBJECT

 public:
  StartDialog(Session& session, MainWindowView& mainWindow, QWidget* parent = nullptr);
  ~StartDialog() override;

  void SetFolderAndName(const std::string& folder, const std::string& name);
  void HideLocationFrame();
  void HideExistingFrame();
  void HideExistingOption();

  DialogOutcome Outcome() const { return outcome_; }
  const QStringList& LayoutAdjustments() const { return layoutAdjustments_; }

  // Escape triggers nothing.
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct FocusPlace {
    int place;
    QWidget* widget;
  };

  void BuildLocationFrame(DesignLayout& layout);
  void BuildExistingFrame(DesignLayout& layout);
  void BuildButtons(DesignLayout& layout);
  void LineFramesUpWithOptions();
  void SetFocusOrder();
  void ConnectControls();
  void SetInitialState();

  QLabel* AddLabel(DesignLayout& layout, QWidget* parent, const char* name);
  QLineEdit* AddField(DesignLayout& layout, QWidget* parent, const char* name);
  QPushButton* AddButton(DesignLayout& layout, QWidget* parent, const char* name);
  QRadioButton* AddOption(DesignLayout& layout, const char* name);

  void ChooseNewPackage();
  void ChooseExistingFile();
  void BrowseFolder();
  void PickFile();
  void AcceptEntries();
  void ShowField(StartField field);
  void CancelRun();
  void CloseByCode(DialogOutcome outcome);

  Session& session_;
  MainWindowView& mainWindow_;
  DialogOutcome outcome_ = DialogOutcome::kCancel;
  bool closingByCode_ = false;
  QStringList layoutAdjustments_;
  std::vector<FocusPlace> focusPlaces_;

  QRadioButton* newPackage_ = nullptr;     // Option1
  QRadioButton* existing_ = nullptr;       // Option2
  CaptionFrame* locationFrame_ = nullptr;  // Frame1
  CaptionFrame* existingFrame_ = nullptr;  // Frame2
  QLabel* folderLabel_ = nullptr;          // Label1_0
  QLabel* nameLabel_ = nullptr;            // Label1_1
  QLabel* extensionLabel_ = nullptr;       // Label2
  QLineEdit* folder_ = nullptr;            // Text1
  QLineEdit* name_ = nullptr;              // Text2
  QLineEdit* existingFile_ = nullptr;      // Text3
  QPushButton* browseFolder_ = nullptr;    // Command1
  QPushButton* pickFile_ = nullptr;        // Command4
  QPushButton* ok_ = nullptr;              // Command2
  QPushButton* cancel_ = nullptr;          // Command3
};

// Form2 as the start-up sequence sees it.
class StartDialogHost final : public StartDialogView {
 public:
  StartDialogHost(Session& session, MainWindowView& mainWindow);
  ~StartDialogHost() override;

  void Load() override;
  void Unload() override;
  bool IsLoaded() const override;
  void SetFolderAndName(const std::string& folder, const std::string& name) override;
  void HideLocationFrame() override;
  void HideExistingFrame() override;
  void HideExistingOption() override;
  DialogOutcome ShowModal() override;

  // The dialog, or nullptr when it is not loaded.
  StartDialog* Dialog() const;

 private:
  Session& session_;
  MainWindowView& mainWindow_;
  QPointer<StartDialog> dialog_;
};

}  // namespace parvelox::qt
