#include "ui/win32/window_builder.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/design_fit.h"

#include "ui/win32/resource_ids.h"
#include "ui/win32/wide.h"

namespace parvelox::win32 {
namespace {

using design::ControlKind;
using design::DesignedControl;

constexpr int kFirstControlId = 1000;
constexpr int kTwipsPerInch = 1440;
constexpr int kDesignPointSize = 9;
constexpr double kTwipsPerInchD = 1440.0;
// Room for a push button's bevel on each side of its caption, and between an option's circle and
// its caption.
constexpr int kButtonBevelTwips = 90;
constexpr int kOptionGapTwips = 60;

struct ClassAndStyle {
  const wchar_t* className;
  DWORD style;
  DWORD exStyle;
};

ClassAndStyle ClassAndStyleOf(const DesignedControl& control) {
  const DWORD align = control.align == design::TextAlign::kRight ? DWORD{ES_RIGHT} : DWORD{ES_LEFT};
  switch (control.kind) {
    case ControlKind::kTabStrip:
      return {WC_TABCONTROLW, WS_TABSTOP | TCS_FOCUSONBUTTONDOWN, 0};
    case ControlKind::kPanel:
      return {WC_STATICW, SS_LEFT, 0};
    case ControlKind::kLabel:
      return {WC_STATICW,
              (control.align == design::TextAlign::kRight ? DWORD{SS_RIGHT} : DWORD{SS_LEFT}) |
                  DWORD{SS_NOPREFIX},
              0};
    case ControlKind::kTextBox:
      return {WC_EDITW, WS_TABSTOP | ES_AUTOHSCROLL | align, WS_EX_CLIENTEDGE};
    case ControlKind::kPathBox:
      return {WC_EDITW, WS_TABSTOP | ES_AUTOHSCROLL | align, WS_EX_CLIENTEDGE | WS_EX_ACCEPTFILES};
    case ControlKind::kMultiLineTextBox:
      return {WC_EDITW,
              WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | align,
              WS_EX_CLIENTEDGE};
    case ControlKind::kButton:
      return {WC_BUTTONW, WS_TABSTOP | BS_PUSHBUTTON, 0};
    case ControlKind::kListView:
      return {WC_LISTVIEWW,
              WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
              WS_EX_CLIENTEDGE | WS_EX_ACCEPTFILES};
    case ControlKind::kOption:
      return {WC_BUTTONW, WS_TABSTOP | BS_AUTORADIOBUTTON, 0};
    case ControlKind::kFrame:
      return {WC_BUTTONW, BS_GROUPBOX, WS_EX_TRANSPARENT};
  }
  return {WC_STATICW, 0, 0};
}

// Panels and frames last; among the rest, the focus order, labels after what takes the focus.
int CreationRank(const DesignedControl& control) {
  if (control.kind == ControlKind::kPanel || control.kind == ControlKind::kFrame) return 2;
  return design::TakesFocus(control.kind) ? 0 : 1;
}

}  // namespace

int PixelsOf(int twips, UINT dpi) {
  return static_cast<int>(std::lround(static_cast<double>(twips) * dpi / kTwipsPerInch));
}

int ControlIdOf(std::span<const DesignedControl> design, std::string_view name) {
  for (std::size_t i = 0; i < design.size(); ++i) {
    if (name == design[i].name) return kFirstControlId + static_cast<int>(i);
  }
  return 0;
}

HWND ControlOf(HWND window, std::span<const DesignedControl> design, std::string_view name) {
  const int id = ControlIdOf(design, name);
  return id == 0 ? nullptr : ::GetDlgItem(window, id);
}

bool RegisterToolWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(kAppIconId));
  windowClass.hIconSm = windowClass.hIcon;
  windowClass.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = name;
  return ::RegisterClassExW(&windowClass) != 0;
}

bool IsPushButton(HWND control) {
  wchar_t className[16] = {};
  ::GetClassNameW(control, className, 16);
  if (::lstrcmpiW(className, WC_BUTTONW) != 0) return false;
  const auto type = ::GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

HFONT CreateDesignFont(UINT dpi) {
  LOGFONTW font{};
  font.lfHeight = -::MulDiv(kDesignPointSize, static_cast<int>(dpi), 72);
  font.lfCharSet = SHIFTJIS_CHARSET;
  font.lfQuality = DEFAULT_QUALITY;
  wcscpy_s(font.lfFaceName, L"MS UI Gothic");
  return ::CreateFontIndirectW(&font);
}

WindowBuilder::WindowBuilder(HWND window, std::span<const DesignedControl> design)
    : window_(window), design_(design) {}

HWND WindowBuilder::Create(HINSTANCE instance, const DesignedControl& control) {
  const ClassAndStyle kind = ClassAndStyleOf(control);
  const std::wstring caption = Wide(control.caption);
  const auto id = static_cast<INT_PTR>(ControlIdOf(design_, control.name));
  HWND made = ::CreateWindowExW(kind.exStyle, kind.className, caption.c_str(),
                                WS_CHILD | WS_CLIPSIBLINGS | kind.style, 0, 0, 0, 0, window_,
                                reinterpret_cast<HMENU>(id), instance, nullptr);
  ::SetPropW(made, L"ParveloxName", const_cast<char*>(control.name));
  return made;
}

void WindowBuilder::CreateControls(HINSTANCE instance) {
  std::vector<const DesignedControl*> order;
  for (const DesignedControl& control : design_) order.push_back(&control);
  std::stable_sort(order.begin(), order.end(),
                   [](const DesignedControl* a, const DesignedControl* b) {
                     if (CreationRank(*a) != CreationRank(*b)) {
                       return CreationRank(*a) < CreationRank(*b);
                     }
                     return CreationRank(*a) == 0 && a->focus < b->focus;
                   });
  for (const DesignedControl* control : order)
    made_.push_back({control, Create(instance, *control)});
}

// What the control's caption needs in pixels with the window's font selected into `dc`; nothing
// for controls without a caption.
SIZE WindowBuilder::CaptionSize(HDC dc, const Made& made, UINT dpi) const {
  const design::ControlKind kind = made.design->kind;
  if (kind == ControlKind::kTabStrip) {
    const auto count = static_cast<int>(::SendMessageW(made.window, TCM_GETITEMCOUNT, 0, 0));
    RECT last{};
    if (count == 0 || !::SendMessageW(made.window, TCM_GETITEMRECT, static_cast<WPARAM>(count - 1),
                                      reinterpret_cast<LPARAM>(&last))) {
      return {0, 0};
    }
    return {last.right + 2, last.bottom - last.top};
  }
  if (*made.design->caption == '\0') return {0, 0};
  const std::wstring caption = Wide(made.design->caption);
  SIZE text{};
  ::GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  switch (kind) {
    case ControlKind::kLabel:
      return {text.cx, metrics.tmHeight};
    case ControlKind::kButton:
      return {text.cx + 2 * PixelsOf(kButtonBevelTwips, dpi), metrics.tmHeight + 2};
    case ControlKind::kOption: {
      const int box = ::GetSystemMetricsForDpi(SM_CXMENUCHECK, dpi);
      return {box + PixelsOf(kOptionGapTwips, dpi) + text.cx, std::max<int>(metrics.tmHeight, box)};
    }
    default:
      return {0, 0};
  }
}

void WindowBuilder::Apply(UINT dpi, int clientWidthTwips, int clientHeightTwips) {
  HFONT previous = font_;
  font_ = CreateDesignFont(dpi);
  for (const Made& made : made_) {
    ::SendMessageW(made.window, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }
  HDC dc = ::GetDC(window_);
  HGDIOBJ oldFont = ::SelectObject(dc, font_);
  std::vector<design::FitEntry> fit;
  for (const Made& made : made_) {
    int container = -1;
    for (std::size_t i = 0; i < made_.size(); ++i) {
      if (std::string_view(made_[i].design->name) == made.design->container) {
        container = static_cast<int>(i);
      }
    }
    const SIZE wanted = CaptionSize(dc, made, dpi);
    fit.push_back({made.design->name,
                   container,
                   made.design->rect,
                   static_cast<int>(wanted.cx),
                   static_cast<int>(wanted.cy),
                   {}});
  }
  ::SelectObject(dc, oldFont);
  ::ReleaseDC(window_, dc);
  wchar_t className[32] = {};
  ::GetClassNameW(window_, className, 32);
  const design::FitResult result = design::FitCaptions(
      fit, {0, 0, clientWidthTwips, clientHeightTwips}, dpi / kTwipsPerInchD, Utf8(className));
  adjustments_ = result.adjustments;
  factor_ = result.factor;
  for (std::size_t i = 0; i < made_.size(); ++i) {
    design::PixelRect place = fit[i].pixels;
    for (int c = fit[i].container; c >= 0; c = fit[static_cast<std::size_t>(c)].container) {
      place.left += fit[static_cast<std::size_t>(c)].pixels.left;
      place.top += fit[static_cast<std::size_t>(c)].pixels.top;
    }
    ::SetWindowPos(made_[i].window, nullptr, place.left, place.top, place.width, place.height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT frame{0, 0, result.client.width, result.client.height};
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_EXSTYLE));
  ::AdjustWindowRectExForDpi(&frame, style, FALSE, exStyle, dpi);
  ::SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  if (previous != nullptr) ::DeleteObject(previous);
}

WindowBuilder::~WindowBuilder() {
  if (font_ != nullptr) ::DeleteObject(font_);
}

HWND WindowBuilder::Control(std::string_view name) const {
  for (const Made& made : made_) {
    if (name == made.design->name) return made.window;
  }
  return nullptr;
}

std::vector<HWND> WindowBuilder::ControlsIn(std::string_view container) const {
  std::vector<HWND> inside;
  for (const Made& made : made_) {
    for (const DesignedControl* c = made.design; c != nullptr;
         c = design::FindControl(design_, c->container)) {
      if (container == c->container) {
        inside.push_back(made.window);
        break;
      }
    }
  }
  return inside;
}

}  // namespace parvelox::win32
