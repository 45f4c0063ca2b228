#pragma once

// windows.h for the window front end. Its MessageBox macro would rename UiServices::MessageBox
// in every file that sees it, so it goes; the Win32 box is called as MessageBoxW.
#include <windows.h>
#undef MessageBox
