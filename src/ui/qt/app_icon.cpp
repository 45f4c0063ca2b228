/*
 * Builds one QIcon from resource images in seven sizes, 16 to 256 pixels.
 */
#include "ui/qt/app_icon.h"

namespace parvelox::qt {

QIcon AppIcon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/parvelox/icons/parvelox-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

}  // namespace parvelox::qt
