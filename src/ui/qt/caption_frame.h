#pragma once

#include <QFrame>

namespace parvelox::qt {

// A frame without a caption of its own: an option button laid over its top edge serves as its
// title, so the top line runs through that button's middle rather than along the frame's edge.
class CaptionFrame final : public QFrame {
  Q_OBJECT

 public:
  explicit CaptionFrame(QWidget* parent = nullptr);

  // How far below the frame's top the top line runs.
  void SetTopLineOffset(int pixels);
  int TopLineOffset() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int topLineOffset_ = 0;
};

}  // namespace parvelox::qt
