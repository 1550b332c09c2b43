#pragma once
// Activation of top-level windows: which of the program's windows is the
// active one, making one active, and dropping the input queued for a
// window (the insistent boxes take the activation back and swallow the
// click that tried to take it from them).
//
// A dialog hears WM_ACTIVATE when its window gains or loses the
// activation: wParam's low word WA_ACTIVE or WA_INACTIVE, its high word 1
// when minimised, lParam the handle of the window on the other side of the
// change when it is one of ours (0 otherwise). It hears WM_ACTIVATEAPP
// (wParam 1 active, 0 inactive) when the program as a whole gains or loses
// the activation.
#include <cstdint>

#include "wl/mdi.h"
#include "wl/window.h"

namespace wl {

inline constexpr uint32_t WM_ACTIVATEAPP = 0x001C;

// Makes the window's top-level window the active window and gives it the
// keyboard focus.
void SetActiveWindow(TWindow& window);
// The active top-level window, when it is ours.
TWindow* GetActiveTopLevel();
// Removes every input message (mouse and keys) queued for the window and
// its children.
void RemovePendingInput(TWindow& window);

}  // namespace wl

namespace wl::testing {
// A left click as the window system gives it to an inactive window: the
// click is queued for the window, then the window system activates its
// top-level window before the click is delivered.
void QueueActivatingClick(TWindow& window, TPoint at);
}  // namespace wl::testing
