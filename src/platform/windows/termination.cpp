#include "platform/termination.h"

#include <io.h>
#include <windows.h>

#include "platform/termination_list.h"

// The console's handler runs on a thread of its own while the others go on; a temporary file they
// hold open cannot be deleted by name, so it is marked for deletion through its handle and goes
// when the process ends and closes it.
namespace parvelox::platform {
namespace {

constexpr UINT kInterrupted = 130;  // as SIGINT
constexpr UINT kHungUp = 129;       // as SIGHUP: the console was closed
constexpr UINT kTerminated = 143;   // as SIGTERM: logoff or shutdown

void RemoveFile(const wchar_t* path, int fd) {
  if (fd >= 0) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle != INVALID_HANDLE_VALUE &&
        ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition))
      return;
  }
  ::DeleteFileW(path);
}

void RemoveFolder(const wchar_t* path) { ::RemoveDirectoryW(path); }

UINT StatusOf(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return kInterrupted;
    case CTRL_CLOSE_EVENT:
      return kHungUp;
    default:
      return kTerminated;
  }
}

BOOL WINAPI EndOnConsoleEvent(DWORD event) {
  termination::RemoveListedPaths(RemoveFile, RemoveFolder);
  ::ExitProcess(StatusOf(event));
}

}  // namespace

void EndCleanlyOnTerminationSignals() { ::SetConsoleCtrlHandler(EndOnConsoleEvent, TRUE); }

}  // namespace parvelox::platform
