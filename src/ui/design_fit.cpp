/*
 * Turns designed controls into pixel rectangles in two phases. FitCaptions first places every
 * entry unwidened through a Fitter, which writes into the caller's own entries, and measures each
 * caption against that placement to find one common widening factor. If the factor exceeds 1 it
 * places everything again, and only then grows single controls, since a placement recomputes the
 * pixels from the design and would undo earlier growth. Containers and siblings are judged by
 * their placed pixels, so a placement must come before the check for room.
 */
#include "ui/design_fit.h"

#include <cmath>
#include <cstdio>

namespace parvelox::design {
namespace {

int ScaledEdge(int twips, double pixelsPerTwip, double factor) {
  return static_cast<int>(std::lround(twips * pixelsPerTwip * factor));
}

// Horizontal edges are scaled by the widening factor, vertical ones are not; scaling the edges
// rather than the sizes keeps controls that touch in the design touching on the screen.
PixelRect ScaledRect(const TwipsRect& rect, double pixelsPerTwip, double factor) {
  // At 1/15 pixel per twip and factor 1, a control at 100 twips and 100 wide gets the edges 7 and
  // 13, so it is 6 px wide, though 100 twips alone would round to 7.
  const int left = ScaledEdge(rect.left, pixelsPerTwip, factor);
  const int right = ScaledEdge(rect.left + rect.width, pixelsPerTwip, factor);
  const int top = ScaledEdge(rect.top, pixelsPerTwip, 1.0);
  const int bottom = ScaledEdge(rect.top + rect.height, pixelsPerTwip, 1.0);
  return {left, top, right - left, bottom - top};
}

class Fitter {
 public:
  Fitter(std::vector<FitEntry>& entries, const TwipsRect& client, double pixelsPerTwip)
      : entries_(entries), client_(client), pixelsPerTwip_(pixelsPerTwip) {}

  void Place(double factor) {
    factor_ = factor;
    for (FitEntry& entry : entries_)
      entry.pixels = ScaledRect(entry.design, pixelsPerTwip_, factor_);
  }

  PixelRect Client() const { return ScaledRect(client_, pixelsPerTwip_, factor_); }

  int ContainerWidthOf(const FitEntry& entry) const {
    if (entry.container < 0) return Client().width;
    return entries_[static_cast<std::size_t>(entry.container)].pixels.width;
  }

  // True when the strip a wider control would newly cover lies inside its container and over no
  // sibling but the frame it sits on.
  bool RoomToTheRight(const FitEntry& entry, int wantedWidth) const {
    const PixelRect& now = entry.pixels;
    if (now.left + wantedWidth > ContainerWidthOf(entry)) return false;
    // Right() is one past the last pixel, so a control at 10 that is 80 px wide and wants 100
    // tests the 20 px from 90 on.
    const PixelRect strip{now.Right(), now.top, wantedWidth - now.width, now.height};
    for (const FitEntry& other : entries_) {
      // Pixels are relative to the container, so only entries of the same container can be
      // compared.
      if (&other == &entry || other.container != entry.container) continue;
      if (other.pixels.Contains(now)) continue;  // the frame or panel under the control
      if (other.pixels.Intersects(strip)) return false;
    }
    return true;
  }

 private:
  std::vector<FitEntry>& entries_;
  TwipsRect client_;
  double pixelsPerTwip_;
  double factor_ = 1.0;
};

// The text is cut after 159 bytes, so a very long name can lose the numbers behind it.
std::string Line(const char* format, const std::string& name, int a, int b) {
  char text[160];
  std::snprintf(text, sizeof text, format, name.c_str(), a, b);
  return text;
}

}  // namespace

bool PixelRect::Contains(const PixelRect& other) const {
  return other.left >= left && other.top >= top && other.Right() <= Right() &&
         other.Bottom() <= Bottom() && other.width > 0 && other.height > 0;
}

// Rectangles that merely touch do not intersect, and an empty one intersects nothing.
bool PixelRect::Intersects(const PixelRect& other) const {
  return width > 0 && height > 0 && other.width > 0 && other.height > 0 && left < other.Right() &&
         other.left < Right() && top < other.Bottom() && other.top < Bottom();
}

FitResult FitCaptions(std::vector<FitEntry>& entries, const TwipsRect& client, double pixelsPerTwip,
                      const std::string& windowName) {
  FitResult result;
  Fitter fitter(entries, client, pixelsPerTwip);
  fitter.Place(1.0);
  double needed = 1.0;
  std::string tightest;
  for (const FitEntry& entry : entries) {
    const int width = entry.pixels.width;
    // A control without width gives no ratio to divide by; the growing loop below still widens it
    // to its caption.
    if (entry.wantedWidth <= width || width <= 0) continue;
    const bool room = fitter.RoomToTheRight(entry, entry.wantedWidth);
    result.adjustments.push_back(
        Line("%s: caption needs %d px, designed %d px", entry.name, entry.wantedWidth, width) +
        (room ? " (room beside it)" : ""));
    if (room) continue;
    // One pixel more than the caption needs, so that rounding the edges never cuts it.
    const double ratio = static_cast<double>(entry.wantedWidth + 1) / width;
    // A caption of 100 px in an 80 px control asks for 101 / 80 = 1.2625; the largest ratio wins,
    // since one factor serves the whole window.
    if (ratio > needed) {
      needed = ratio;
      tightest = entry.name;
    }
  }
  if (needed > 1.0) {
    fitter.Place(needed);
    char text[160];
    std::snprintf(text, sizeof text,
                  "%s: window and every control widened by %.1f %% (tightest: %s)",
                  windowName.c_str(), (needed - 1.0) * 100.0, tightest.c_str());
    result.adjustments.push_back(text);
  }
  for (FitEntry& entry : entries) {
    if (entry.wantedWidth <= entry.pixels.width) continue;
    result.adjustments.push_back(Line("%s: %d px wide for %d px designed, grown to the right",
                                      entry.name, entry.wantedWidth, entry.pixels.width));
    entry.pixels.width = entry.wantedWidth;
  }
  for (FitEntry& entry : entries) {
    const int height = entry.pixels.height;
    if (entry.wantedHeight <= height) continue;
    result.adjustments.push_back(Line("%s: %d px high for %d px designed, grown about its middle",
                                      entry.name, entry.wantedHeight, height));
    // Growing from 20 px to 25 moves the top up by 2 and the bottom down by 3: the division drops
    // the half pixel.
    entry.pixels.top -= (entry.wantedHeight - height) / 2;
    entry.pixels.height = entry.wantedHeight;
  }
  result.factor = needed;
  result.client = fitter.Client();
  return result;
}

}  // namespace parvelox::design
