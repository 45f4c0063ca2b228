#pragma once

// The object names of the windows and their controls, in one place for the windows that set them
// and the tests and tools that look the controls up by them. The names stay as they are, since
// they are what the outside sees; the constants say what each control is.
namespace parvelox::names {

// ---- The main window ----
inline constexpr char kMainWindow[] = "Form1";
inline constexpr char kTabStrip[] = "TabStrip1";
// One panel per tab, in the order of the tabs.
inline constexpr char kBasicPanel[] = "Picture1_1";
inline constexpr char kTransferPanel[] = "Picture1_2";
inline constexpr char kDescriptionPanel[] = "Picture1_3";
inline constexpr char kCommandPanel[] = "Picture1_4";
inline constexpr char kCreatorPanel[] = "Picture1_5";
inline constexpr const char* kPanels[] = {kBasicPanel, kTransferPanel, kDescriptionPanel,
                                          kCommandPanel, kCreatorPanel};

// Tab 1, the basic settings.
inline constexpr char kTitleLabel[] = "Label1_0";
inline constexpr char kTitleField[] = "Text1";
inline constexpr char kVersionLabel[] = "Label1_1";
inline constexpr char kVersionField[] = "Text2";
inline constexpr char kBiosLabel[] = "Label1_2";
inline constexpr char kBiosField[] = "Text3";
inline constexpr char kIconLabel[] = "Label1_7";
inline constexpr char kIconField[] = "Text7";

// Tab 2, the files to transfer.
inline constexpr char kPexLabel[] = "Label1_5";
inline constexpr char kPexField[] = "Text5";
inline constexpr char kOtherFilesLabel[] = "Label1_6";
inline constexpr char kOtherFilesList[] = "ListView1";
inline constexpr char kClearListButton[] = "Command6";
inline constexpr char kDeleteRowButton[] = "Command8";

// Tab 3, the description.
inline constexpr char kReadmeLabel[] = "Label1_4";
inline constexpr char kReadmeField[] = "Text6";
inline constexpr char kMessageLabel[] = "Label1_3";
inline constexpr char kMessageField[] = "Text4";

// Tab 4, making and saving.
inline constexpr char kCreateInfoButton[] = "Command1";
inline constexpr char kCreateArchiveButton[] = "Command2";
inline constexpr char kSaveButton[] = "Command3";
inline constexpr char kExitButton[] = "Command5";

// Tab 5, the creator.
inline constexpr char kCreatorNameLabel[] = "Label1_9";
inline constexpr char kCreatorNameField[] = "Text8";
inline constexpr char kCreatorUrlLabel[] = "Label1_8";
inline constexpr char kCreatorUrlField[] = "Text9";
inline constexpr char kCreatorEmailLabel[] = "Label1_10";
inline constexpr char kCreatorEmailField[] = "Text10";
inline constexpr char kSaveCreatorButton[] = "Command7";

// ---- The start dialog ----
inline constexpr char kStartDialog[] = "Form2";

// The side for a new package: where its information goes.
inline constexpr char kNewPackageOption[] = "Option1";
inline constexpr char kLocationFrame[] = "Frame1";
inline constexpr char kFolderLabel[] = "Label1_0";
inline constexpr char kFolderField[] = "Text1";
inline constexpr char kBrowseFolderButton[] = "Command1";
inline constexpr char kInfoNameLabel[] = "Label1_1";
inline constexpr char kInfoNameField[] = "Text2";
inline constexpr char kInfoExtensionLabel[] = "Label2";

// The side for an existing file.
inline constexpr char kExistingOption[] = "Option2";
inline constexpr char kExistingFrame[] = "Frame2";
inline constexpr char kExistingFileField[] = "Text3";
inline constexpr char kPickFileButton[] = "Command4";

// The dialog's own buttons.
inline constexpr char kOkButton[] = "Command2";
inline constexpr char kCancelButton[] = "Command3";

}  // namespace parvelox::names
