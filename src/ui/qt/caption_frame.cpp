#include "ui/qt/caption_frame.h"

#include <qdrawutil.h>
#include <QPainter>

namespace parvelox::qt {

CaptionFrame::CaptionFrame(QWidget* parent) : QFrame(parent) { setFocusPolicy(Qt::NoFocus); }

void CaptionFrame::SetTopLineOffset(int pixels) {
  topLineOffset_ = pixels;
  update();
}

// An etched line, drawn here rather than by the style: a style's group-box frame keeps room for a
// title of its own above its top line (Fusion's a whole line of text), which put the line through
// the first caption inside the frame.
void CaptionFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect line = rect().adjusted(0, topLineOffset_, -1, -1);
  qDrawShadeRect(&painter, line, palette(), true, 1, 0);
}

int CaptionFrame::TopLineOffset() const { return topLineOffset_; }

}  // namespace parvelox::qt
