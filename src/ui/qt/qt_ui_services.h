#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "ui/ui_services.h"

class QFontMetrics;
class QScreen;
class QWidget;

namespace parvelox::qt {

// The window system's services on Qt: message boxes, the file chooser, the folder chooser and
// window placement.
class QtUiServices final : public UiServices {
 public:
  Answer MessageBox(const std::string& text, MessageIcon icon, MessageButtons buttons,
                    DefaultButton defaultButton) override;
  std::string FileGet(const std::string& filter, const std::string& iomode,
                      const std::string& fileName) override;
  std::vector<std::string> FileGetMany(const std::string& filter,
                                       const std::string& fileName) override;
  std::string BrowseFolder(WindowHandle owner, const std::string& title,
                           const std::string& initialDir) override;
  WindowPlacement GetWindowPlacement(WindowHandle window) override;
  void SetWindowPlacement(WindowHandle window, const WindowPlacement& placement) override;
};

// The window a box or chooser belongs to, parented to and centred on: the modal dialog on top,
// else the tool's window the author is working in, else its window on screen (a drop from a file
// manager leaves that program active). nullptr when the tool shows no window.
QWidget* DialogOwner();

// The least width of a message box whose title is `title`, so that the window manager's title bar
// shows it whole beside its buttons.
int MinimumBoxWidth(const QString& title, const QFontMetrics& metrics);

// Where a window of `size` goes to stand centred on the frame `owner`, kept on `screen`.
QPoint CentredOn(const QSize& size, const QRect& owner, const QScreen* screen);

// The suffix a typed name without one gets in the save form: the first pattern's extension in
// lower case ("*.LZH" gives "lzh"), "" when the filter names none.
QString DefaultSuffixOf(const std::string& filter);

// A message's text as Qt shows it: CR LF and a lone CR both break the line.
QString MessageTextForQt(const std::string& text);

// "description|p1;p2" as Qt's filter "description (p1 p2)". Qt matches the patterns without regard
// to letter case, but a file manager's native dialog may not, so each pattern is offered in lower
// and upper case as well.
QString QtFilterOf(const std::string& filter);

// Whether the window system lets a client place its own windows (Wayland does not).
bool ClientMayPlaceWindows();

// `frame` moved onto the nearest of `screens` when it lies outside every one of them; unchanged
// when it overlaps one. A frame larger than the screen keeps its top-left corner on it.
QRect BroughtOntoScreen(const QRect& frame, const QList<QRect>& screens);

}  // namespace parvelox::qt
