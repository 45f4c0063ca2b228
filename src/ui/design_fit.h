#pragma once

#include <string>
#include <vector>

#include "ui/window_design.h"

// How a window's designed controls become pixels so that every caption shows in full, whatever
// the toolkit: the design was made for a narrower font than the ones found here. Each control is
// placed at its twips converted at the window's dpi; a control whose caption does not fit grows
// to the right when the room beside it is free; where it is not, the whole window and all its
// controls widen in proportion until the tightest caption fits. A caption taller than its control
// grows it about its middle. The front ends measure the captions and apply the pixels.
namespace parvelox::design {

// A rectangle in pixels; right and bottom are one past the last pixel.
struct PixelRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int Right() const { return left + width; }
  int Bottom() const { return top + height; }
  bool Contains(const PixelRect& other) const;
  bool Intersects(const PixelRect& other) const;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct FitEntry {
  std::string name;
  int container = -1;   // the index of the container's entry; -1 for the window
  TwipsRect design;     // relative to the container
  int wantedWidth = 0;  // what the caption needs, 0 for none
  int wantedHeight = 0;
  PixelRect pixels;  // relative to the container, after FitCaptions
};

struct FitResult {
  double factor = 1.0;                   // by which the horizontal measures were widened
  PixelRect client;                      // the window's client area
  std::vector<std::string> adjustments;  // one line per change to the design, for the developer
};

FitResult FitCaptions(std::vector<FitEntry>& entries, const TwipsRect& client, double pixelsPerTwip,
                      const std::string& windowName);

}  // namespace parvelox::design
