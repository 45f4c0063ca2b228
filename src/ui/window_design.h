#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The designed controls of the two windows, as every front end builds them and their tests check
// them: kind, caption, place in twips relative to the container, and place in the focus order.
#include "app/package_info.h"

namespace parvelox::design {

enum class ControlKind {
  kTabStrip,
  kPanel,
  kLabel,
  kTextBox,           // one line
  kMultiLineTextBox,  // several lines with a vertical scroll bar
  kPathBox,           // one line, takes file drops and offers a file chooser
  kButton,
  kListView,  // report mode, one column, takes file drops
  kOption,
  kFrame,
};

enum class TextAlign { kLeft, kRight };

// A place and size in twips (1/1440 inch; 15 twips per pixel at 96 dpi).
struct TwipsRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct DesignedControl {
  const char* name;       // the object name of names::
  const char* container;  // the window's or a panel's or frame's name
  ControlKind kind;
  const char* caption;  // "" for none
  TwipsRect rect;
  int focus;  // the place in the focus order; labels, frames and panels never take the focus
  TextAlign align = TextAlign::kLeft;
};

// The main window (Form1): its client area and its corner on the screen before a stored placement
// applies, the tab strip, the five panels and their controls, panel by panel.
inline constexpr int kMainClientWidth = 5685;
inline constexpr int kMainClientHeight = 2550;
inline constexpr int kMainDesignedLeft = 975;
inline constexpr int kMainDesignedTop = 1815;
inline constexpr int kPanelCount = 5;
inline constexpr const char* kTabCaptions[kPanelCount] = {"基本設定", "転送ファイル設定",
                                                          "説明関係", "作成・保存", "製作者情報"};
inline constexpr const char* kListColumnCaption = "ファイル名";
inline constexpr int kListColumnWidth = 4000;
std::span<const DesignedControl> MainWindowDesign();

// The start dialog (Form2): its client area and its controls, frames before what they hold.
inline constexpr int kStartClientWidth = 4725;
inline constexpr int kStartClientHeight = 3105;
std::span<const DesignedControl> StartDialogDesign();

// The control of `design` named `name`, or nullptr.
const DesignedControl* FindControl(std::span<const DesignedControl> design, std::string_view name);

// Labels, frames and panels never take the focus.
bool TakesFocus(ControlKind kind);

// The controls of `design` that take the focus, in the design's order.
std::vector<const DesignedControl*> FocusOrder(std::span<const DesignedControl> design);

// The main window's one-line fields and the member of the description each one holds (the
// description box Text4 and the list hold theirs through their own conversions).
struct FieldBinding {
  const char* name;
  std::string PackageInfo::*member;
};
std::span<const FieldBinding> OneLineFields();

// The captions and keys of what the windows offer beyond the design: the list's menu, the path
// fields' chooser, the hint of an empty list.
inline constexpr const char* kAddFilesCaption = "ファイルを追加...";
inline constexpr const char* kRemoveRowCaption = "削除";
inline constexpr const char* kChooseFileCaption = "ファイルを選択...";
inline constexpr const char* kEmptyListHint =
    "ここにファイルをドロップするか、\n右クリックで追加します";

// Ctrl+Tab and Ctrl+PageDown step to the next tab, with Shift or PageUp to the one before; the
// steps wrap around. `current` counts from 0.
int SteppedTab(int current, int count, int step);

}  // namespace parvelox::design
