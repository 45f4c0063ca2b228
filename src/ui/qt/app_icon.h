#pragma once

#include <QIcon>

namespace parvelox::qt {

// The tool's own icon: a handheld beside a package box, at every size that was drawn.
QIcon AppIcon();

}  // namespace parvelox::qt
