#include "ui/window_design.h"

#include <algorithm>
#include <iterator>

#include "ui/control_names.h"

namespace parvelox::design {
namespace {

using K = ControlKind;
constexpr TextAlign kRight = TextAlign::kRight;

const DesignedControl kMainWindow[] = {
    {names::kTabStrip, names::kMainWindow, K::kTabStrip, "", {0, 120, 5655, 375}, 0},
    {names::kBasicPanel, names::kMainWindow, K::kPanel, "", {120, 600, 5415, 1935}, 1},
    {names::kTransferPanel, names::kMainWindow, K::kPanel, "", {120, 600, 5415, 1935}, 8},
    {names::kDescriptionPanel, names::kMainWindow, K::kPanel, "", {120, 600, 5415, 1935}, 11},
    {names::kCommandPanel, names::kMainWindow, K::kPanel, "", {120, 600, 5415, 1935}, 17},
    {names::kCreatorPanel, names::kMainWindow, K::kPanel, "", {120, 600, 5415, 1935}, 27},
    // Tab 1
    {names::kTitleLabel,
     names::kBasicPanel,
     K::kLabel,
     "アプリケーション名(*)",
     {0, 0, 1815, 255},
     3},
    {names::kTitleField, names::kBasicPanel, K::kTextBox, "", {120, 240, 5175, 270}, 2},
    {names::kVersionLabel,
     names::kBasicPanel,
     K::kLabel,
     "バージョン番号(*)",
     {120, 645, 1455, 255},
     7},
    {names::kVersionField, names::kBasicPanel, K::kTextBox, "", {1680, 600, 975, 270}, 4, kRight},
    {names::kBiosLabel,
     names::kBasicPanel,
     K::kLabel,
     "対応BIOSバージョン",
     {120, 1000, 1575, 255},
     6},
    {names::kBiosField, names::kBasicPanel, K::kTextBox, "", {1680, 960, 975, 270}, 5, kRight},
    {names::kIconLabel,
     names::kBasicPanel,
     K::kLabel,
     "アイコンファイル",
     {0, 1320, 1575, 255},
     26},
    {names::kIconField, names::kBasicPanel, K::kPathBox, "", {120, 1560, 5175, 270}, 25},
    // Tab 2
    {names::kPexLabel,
     names::kTransferPanel,
     K::kLabel,
     "転送するpexファイル(*)",
     {0, 0, 1935, 255},
     10},
    {names::kPexField, names::kTransferPanel, K::kPathBox, "", {120, 240, 5175, 270}, 9},
    {names::kOtherFilesLabel,
     names::kTransferPanel,
     K::kLabel,
     "その他の転送ファイル",
     {0, 600, 1695, 255},
     16},
    {names::kOtherFilesList, names::kTransferPanel, K::kListView, "", {120, 840, 4335, 1095}, 24},
    {names::kClearListButton,
     names::kTransferPanel,
     K::kButton,
     "Clear",
     {4560, 840, 735, 615},
     23},
    {names::kDeleteRowButton, names::kTransferPanel, K::kButton, "Del", {4560, 1560, 735, 375}, 35},
    // Tab 3
    {names::kReadmeLabel,
     names::kDescriptionPanel,
     K::kLabel,
     "説明ファイル",
     {0, 0, 975, 255},
     14},
    {names::kReadmeField, names::kDescriptionPanel, K::kPathBox, "", {120, 240, 5175, 270}, 12},
    {names::kMessageLabel,
     names::kDescriptionPanel,
     K::kLabel,
     "簡単な説明",
     {0, 720, 975, 255},
     15},
    {names::kMessageField,
     names::kDescriptionPanel,
     K::kMultiLineTextBox,
     "",
     {120, 960, 3975, 735},
     13},
    // Tab 4
    {names::kCreateInfoButton,
     names::kCommandPanel,
     K::kButton,
     "qviファイル作成",
     {600, 120, 1695, 375},
     18},
    {names::kCreateArchiveButton,
     names::kCommandPanel,
     K::kButton,
     "アプリ格納書庫作成",
     {600, 720, 1695, 375},
     19},
    {names::kSaveButton, names::kCommandPanel, K::kButton, "保存", {3120, 120, 1695, 375}, 20},
    {names::kExitButton, names::kCommandPanel, K::kButton, "終了", {1920, 1320, 1575, 375}, 22},
    // Tab 5
    {names::kCreatorNameLabel,
     names::kCreatorPanel,
     K::kLabel,
     "製作者(*)",
     {0, 300, 1095, 255},
     31,
     kRight},
    {names::kCreatorNameField, names::kCreatorPanel, K::kTextBox, "", {1200, 240, 4095, 270}, 28},
    {names::kCreatorUrlLabel,
     names::kCreatorPanel,
     K::kLabel,
     "ＵＲＬ",
     {0, 645, 1095, 255},
     30,
     kRight},
    {names::kCreatorUrlField, names::kCreatorPanel, K::kTextBox, "", {1200, 600, 4095, 270}, 29},
    {names::kCreatorEmailLabel,
     names::kCreatorPanel,
     K::kLabel,
     "メールアドレス",
     {0, 1000, 1095, 255},
     32,
     kRight},
    {names::kCreatorEmailField, names::kCreatorPanel, K::kTextBox, "", {1200, 960, 4095, 270}, 33},
    {names::kSaveCreatorButton,
     names::kCreatorPanel,
     K::kButton,
     "製作者情報の保存",
     {1920, 1440, 1695, 375},
     34},
};

const DesignedControl kStartDialog[] = {
    {names::kLocationFrame, names::kStartDialog, K::kFrame, "", {120, 120, 4455, 1455}, 0},
    {names::kFolderLabel,
     names::kLocationFrame,
     K::kLabel,
     "パッケージ情報格納ディレクトリ",
     {120, 240, 3015, 255},
     6},
    {names::kFolderField, names::kLocationFrame, K::kTextBox, "", {240, 480, 3615, 270}, 1},
    {names::kBrowseFolderButton,
     names::kLocationFrame,
     K::kButton,
     "...",
     {3960, 480, 255, 255},
     3},
    {names::kInfoNameLabel,
     names::kLocationFrame,
     K::kLabel,
     "Orvanta情報ファイル名",
     {120, 1020, 2775, 255},
     5},
    {names::kInfoNameField, names::kLocationFrame, K::kTextBox, "", {2760, 960, 1095, 270}, 2},
    {names::kInfoExtensionLabel,
     names::kLocationFrame,
     K::kLabel,
     ".qvi",
     {3885, 1020, 375, 255},
     4},
    {names::kNewPackageOption,
     names::kStartDialog,
     K::kOption,
     "新規作成",
     {240, 120, 1095, 180},
     9},
    {names::kExistingFrame, names::kStartDialog, K::kFrame, "", {120, 1680, 4455, 855}, 10},
    {names::kExistingFileField, names::kExistingFrame, K::kTextBox, "", {240, 360, 3615, 270}, 12},
    {names::kPickFileButton, names::kExistingFrame, K::kButton, "...", {3960, 360, 255, 255}, 13},
    {names::kExistingOption,
     names::kStartDialog,
     K::kOption,
     "既存のファイルから読込",
     {240, 1680, 2175, 255},
     11},
    {names::kOkButton, names::kStartDialog, K::kButton, "OK", {600, 2640, 1215, 375}, 8},
    {names::kCancelButton,
     names::kStartDialog,
     K::kButton,
     "キャンセル",
     {2880, 2640, 1215, 375},
     7},
};

const FieldBinding kOneLineFields[] = {
    {names::kTitleField, &PackageInfo::Title},
    {names::kVersionField, &PackageInfo::Version},
    {names::kBiosField, &PackageInfo::Bios},
    {names::kPexField, &PackageInfo::Pex},
    {names::kReadmeField, &PackageInfo::Readme},
    {names::kIconField, &PackageInfo::Icon},
    {names::kCreatorNameField, &PackageInfo::CreatorName},
    {names::kCreatorUrlField, &PackageInfo::CreatorUrl},
    {names::kCreatorEmailField, &PackageInfo::CreatorEmail},
};

}  // namespace

std::span<const FieldBinding> OneLineFields() { return kOneLineFields; }

std::span<const DesignedControl> MainWindowDesign() { return kMainWindow; }

std::span<const DesignedControl> StartDialogDesign() { return kStartDialog; }

bool TakesFocus(ControlKind kind) {
  return kind != ControlKind::kLabel && kind != ControlKind::kPanel && kind != ControlKind::kFrame;
}

std::vector<const DesignedControl*> FocusOrder(std::span<const DesignedControl> design) {
  std::vector<const DesignedControl*> order;
  for (const DesignedControl& control : design) {
    if (TakesFocus(control.kind)) order.push_back(&control);
  }
  std::stable_sort(
      order.begin(), order.end(),
      [](const DesignedControl* a, const DesignedControl* b) { return a->focus < b->focus; });
  return order;
}

const DesignedControl* FindControl(std::span<const DesignedControl> design, std::string_view name) {
  const auto found = std::find_if(design.begin(), design.end(),
                                  [name](const DesignedControl& c) { return name == c.name; });
  return found == design.end() ? nullptr : &*found;
}

int SteppedTab(int current, int count, int step) {
  if (count <= 0) return current;
  return ((current + step) % count + count) % count;
}

}  // namespace parvelox::design
