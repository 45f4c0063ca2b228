#include "ui/win32/window_builder.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>

#include "ui/win32/wide.h"

namespace parvelox::win32 {
namespace {

using design::ControlKind;
using design::DesignedControl;

constexpr int kFirstControlId = 1000;
constexpr int kTwipsPerInch = 1440;
constexpr int kDesignPointSize = 9;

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

design::TwipsRect WindowBuilder::InWindow(const DesignedControl& control) const {
  design::TwipsRect rect = control.rect;
  for (const DesignedControl* container = design::FindControl(design_, control.container);
       container != nullptr; container = design::FindControl(design_, container->container)) {
    rect.left += container->rect.left;
    rect.top += container->rect.top;
  }
  return rect;
}

// Edges are scaled rather than sizes, so that controls that touch in the design touch on the
// screen.
void WindowBuilder::Apply(UINT dpi, int clientWidthTwips, int clientHeightTwips) {
  HFONT previous = font_;
  font_ = CreateDesignFont(dpi);
  for (const Made& made : made_) {
    const design::TwipsRect rect = InWindow(*made.design);
    const int left = PixelsOf(rect.left, dpi);
    const int top = PixelsOf(rect.top, dpi);
    ::SetWindowPos(made.window, nullptr, left, top, PixelsOf(rect.left + rect.width, dpi) - left,
                   PixelsOf(rect.top + rect.height, dpi) - top, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(made.window, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }
  RECT frame{0, 0, PixelsOf(clientWidthTwips, dpi), PixelsOf(clientHeightTwips, dpi)};
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_EXSTYLE));
  ::AdjustWindowRectExForDpi(&frame, style, FALSE, exStyle, dpi);
  ::SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  if (previous != nullptr) ::DeleteObject(previous);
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
