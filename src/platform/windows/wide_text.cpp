/*
 * Converts text by calling the Win32 converter twice, first to measure and then to fill a string
 * of exactly that length, and maps Win32 error codes to errno values.
 */
#include "platform/windows/wide_text.h"

#include <windows.h>

#include <cerrno>

namespace parvelox::platform::windows {

std::wstring WideFromUtf8(std::string_view utf8) {
  // The converter rejects a length of zero as an invalid parameter, so empty text is answered
  // here.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // With an explicit size no terminator is needed or counted: the two bytes of "é" give a length
  // of 1.
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::error_code SystemError(unsigned long win32Error) {
  // Codes not listed below stay EIO, so an unfamiliar failure still tests as an error.
  int code = EIO;
  switch (win32Error) {
    case ERROR_SUCCESS:
      return {};
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      code = ENOENT;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      code = EACCES;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      code = EEXIST;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      code = ENOSPC;
      break;
    case ERROR_DIRECTORY:
      code = ENOTDIR;
      break;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME:
      code = ENAMETOOLONG;
      break;
    default:
      break;
  }
  return {code, std::generic_category()};
}

// Call this straight after the failed call, since another Win32 call may overwrite the thread's
// error.
std::error_code LastSystemError() { return SystemError(::GetLastError()); }

}  // namespace parvelox::platform::windows
