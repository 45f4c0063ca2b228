#pragma once

#include <string>
#include <string_view>

#include "util/path_text.h"

// How the tool reads a path it is given, one rule for all of them: a path a package file names
// (a row, the .pex, the description file, the icon), an argument, the archive path. It is the
// system's own reading. On Windows "\" and "/" both separate; a drive-absolute path (C:\work),
// a UNC path (\\server\share\…) and a device path (\\?\…, \\.\…) stand as they are given; a
// root-relative path (\work\a.dat) lies on a drive and a drive-relative one (C:work\a.dat) in the
// current folder of its drive. On Linux "/" begins an absolute path. Only a relative path is ever
// taken from another folder.
namespace parvelox::platform {

enum class PathForm {
  kRelative,       // data\stage1.dat
  kAbsolute,       // C:\work\a.dat on Windows, /home/me/a.dat elsewhere
  kUnc,            // \\server\share\a.dat
  kDevice,         // \\?\C:\work\a.dat, \\.\C:\work\a.dat: the system takes them verbatim
  kRootRelative,   // \work\a.dat: on the drive of the path it is read against
  kDriveRelative,  // C:work\a.dat: in the current folder of drive C:
};

// The form of `path` as a system of `style` reads it; a path of the POSIX style is absolute or
// relative. "" is relative.
PathForm FormOfPath(std::string_view path, PathStyle style = kNativePathStyle);

// A path a package file at `packagePath` (an absolute path) names, as the system will open it: a
// relative one taken from the package file's folder, a root-relative one on the package file's
// drive or share, a drive-relative one in its drive's current folder, any other one as it is. On
// Linux every "\" is read as "/" first (kPackagePathStyle). Double quotes around the path stay
// around the result; "" and a package path without a folder leave the text as it is.
std::string PathFromPackageFile(const std::string& text, const std::string& packagePath);

// `given` made absolute the way the system makes it, against the current folder (on Windows, the
// current folder of the drive it names), with "." and ".." taken out; on Windows every "/" becomes
// "\" and a device path stays as it is given. "" stays "".
std::string FullPathOf(const std::string& given);

// `given` made absolute where the system opens it for writing a file there: on Windows as
// FullPathOf gives it (the system takes ".." out before it looks at any link); elsewhere with
// the links of its folder followed before each ".." is applied, as the kernel does, so that
// "link/../x.lzh" lies beside the folder the link leads to. The last name is kept as it is
// given (a link there is what the write replaces). "" stays "".
std::string PathAsOpened(const std::string& given);

}  // namespace parvelox::platform
