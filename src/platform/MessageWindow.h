#pragma once
// Hidden message windows: a handle (a 32-bit number, never reused within a run)
// whose window procedure receives posted messages on the main thread, in the
// order they were posted from any one thread.

#include "WinTypes.h"

#include <functional>

namespace peltaro {

using TWndMethod = std::function<void(TMessage &)>;

// Main thread only; needs a QCoreApplication (or QApplication) to deliver.
HWND AllocateHWnd(TWndMethod Method);

// Main thread only. Messages still queued for the handle are dropped, never delivered;
// a procedure may release its own window while it runs.
void DeallocateHWnd(HWND Wnd);

// Any thread. Queues the message for the window's procedure and returns true;
// a message to an unknown or released handle is dropped and gives false.
bool PostMessage(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam);

} // namespace peltaro
