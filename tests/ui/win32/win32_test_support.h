#pragma once

#include <string>
#include <vector>

#include "support/fake_ui.h"
#include "support/scripted_ui.h"
#include "ui/win32/win32_ui_services.h"
#include "ui/win32/windows_api.h"

namespace parvelox::testing {

// Message boxes and pickers from FakeUi's scripts, window placement done by the system.
using ScriptedWin32Ui = ScriptedUi<win32::Win32UiServices>;

// The shell's drop of `paths` (UTF-8) on `target`: an HDROP in global memory, a DROPFILES header
// and the wide paths, sent as WM_DROPFILES. The receiver frees it.
void DropFiles(HWND target, const std::vector<std::string>& paths);

// The text of a window or control, as UTF-8.
std::string TextOf(HWND window);

// Runs the pending messages of this thread.
void PumpMessages();

}  // namespace parvelox::testing
