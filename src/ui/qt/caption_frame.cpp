#include "ui/qt/caption_frame.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace parvelox::qt {

CaptionFrame::CaptionFrame(QWidget* parent) : QFrame(parent) { setFocusPolicy(Qt::NoFocus); }

void CaptionFrame::SetTopLineOffset(int pixels) {
  topLineOffset_ = pixels;
  update();
}

void CaptionFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionFrame option;
  option.initFrom(this);
  option.rect = rect().adjusted(0, topLineOffset_, 0, 0);
  option.lineWidth = 1;
  option.midLineWidth = 0;
  option.features = QStyleOptionFrame::None;
  style()->drawPrimitive(QStyle::PE_FrameGroupBox, &option, &painter, this);
}

}  // namespace parvelox::qt
