#pragma once

#include "ui/win32/windows_api.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/window_design.h"

// Creates a window's designed controls as Win32 child windows and keeps them at their designed
// places at the window's dpi. Panels and frames are containers in the design only: their controls
// are children of the window itself, placed at the container's corner plus their own offset, so
// that the focus order is the creation order and one message procedure sees every command.
namespace parvelox::win32 {

// The control ID of the design's control named `name`; 0 when there is none.
int ControlIdOf(std::span<const design::DesignedControl> design, std::string_view name);
// The child of `window` made from the design's control named `name`, or nullptr.
HWND ControlOf(HWND window, std::span<const design::DesignedControl> design, std::string_view name);

// Pixels for `twips` at `dpi` (15 twips per pixel at 96 dpi).
int PixelsOf(int twips, UINT dpi);

class WindowBuilder {
 public:
  WindowBuilder(HWND window, std::span<const design::DesignedControl> design);
  ~WindowBuilder();
  WindowBuilder(const WindowBuilder&) = delete;
  WindowBuilder& operator=(const WindowBuilder&) = delete;

  // Creates every control: those that take the focus in the design's focus order, then labels,
  // then frames and panels at the bottom, so that nothing they hold is drawn over.
  void CreateControls(HINSTANCE instance);
  // Sets the font for `dpi` and places every control, each caption fitted by the rule of
  // ui/design_fit.h; also sizes the window's client area.
  void Apply(UINT dpi, int clientWidthTwips, int clientHeightTwips);
  // What the fitting changed against the design, and the widening factor (1 for none).
  const std::vector<std::string>& Adjustments() const { return adjustments_; }
  double WideningFactor() const { return factor_; }

  HWND Control(std::string_view name) const;
  // The controls the design puts into `container`, directly or inside a frame of it.
  std::vector<HWND> ControlsIn(std::string_view container) const;
  HFONT Font() const { return font_; }

 private:
  struct Made {
    const design::DesignedControl* design;
    HWND window;
  };
  SIZE CaptionSize(HDC dc, const Made& made, UINT dpi) const;
  HWND Create(HINSTANCE instance, const design::DesignedControl& control);

  HWND window_;
  std::span<const design::DesignedControl> design_;
  std::vector<Made> made_;
  HFONT font_ = nullptr;
  std::vector<std::string> adjustments_;
  double factor_ = 1.0;
};

// Registers a top-level window class of the tool: its icon, the dialog background, the arrow.
bool RegisterToolWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure);

// Whether `control` is a push button, the kind Enter presses when it has the focus.
bool IsPushButton(HWND control);

// The window's design font: 9-point MS UI Gothic, Shift_JIS, at `dpi`.
HFONT CreateDesignFont(UINT dpi);

}  // namespace parvelox::win32
