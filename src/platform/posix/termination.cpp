#include "platform/termination.h"

#include <signal.h>
#include <unistd.h>

#include "platform/termination_list.h"

// Only async-signal-safe calls in the handler: unlink, rmdir, signal, raise. The signal is then
// raised again with its default action, so the caller sees the run ended by it (a shell's status
// 128 + n) and a script or loop around the tool stops on Ctrl-C as it would for any program.
namespace parvelox::platform {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveFile(const char* path, int /*fd*/) { ::unlink(path); }
void RemoveFolder(const char* path) { ::rmdir(path); }

extern "C" void EndOnSignal(int signal) {
  termination::RemoveListedPaths(RemoveFile, RemoveFolder);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

void EndCleanlyOnTerminationSignals() {
  struct sigaction action {};
  action.sa_handler = EndOnSignal;
  sigemptyset(&action.sa_mask);
  // One handler at a time: a second signal waits until the first has ended the process.
  for (const int signal : kSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

}  // namespace parvelox::platform
