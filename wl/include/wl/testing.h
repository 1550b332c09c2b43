#pragma once
// Test access to the window layer: run it headless (QT_QPA_PLATFORM=
// offscreen), find windows and controls, click and type, answer message
// boxes, act inside modal loops and take screenshots.
#include <functional>
#include <string>
#include <vector>

#include "wl/langpack.h"
#include "wl/window.h"

namespace wl { class TListView; }

namespace wl::testing {

// One message box as it was asked for; texts in UTF-8.
struct BoxRecord {
  std::string caption;
  std::string text;
  unsigned type = 0;
  int answer = 0;
  THandle owner = kNoHandle;  // the window the box was asked for
};

// Every box shown, in order (the hook's answers included).
std::vector<BoxRecord>& BoxLog();
// A hook that sees each box before it is shown: a non-zero result answers
// the box without showing it. None removes the hook.
void SetMessageBoxHook(std::function<int(const BoxRecord&)> hook);
// The kinds of MessageBeep calls, in order.
std::vector<unsigned>& BeepLog();

// Called once a modal window runs its loop (inside the loop), for each
// modal window. None removes it.
void SetModalHook(std::function<void(TWindow&)> hook);

// Sees each pop-up menu as it is tracked, with its items and enablers
// applied; a non-zero result is the command chosen, posted to the owner as
// WM_COMMAND. None removes it.
void SetPopupMenuHook(std::function<unsigned(const std::vector<TMenuItem>&)> hook);
// A hook's answer that leaves the pop-up open, as a user who has not chosen
// yet: it stays open (not drawn) until ClosePopupMenu or its owner goes.
inline constexpr unsigned kPopupLeftOpen = ~0u;

// A descendant control of `window` by id, or none.
TWindow* FindControl(TWindow& window, int id);
// The top-level window whose caption is `caption` (UTF-8), or none.
TWindow* FindTopLevel(const std::string& captionUtf8);
// Whether the window (or the widget it hands its focus to) has the
// keyboard focus.
bool HasFocus(TWindow& window);
// Presses a button (the click goes through the toolkit's signal path).
bool Click(TWindow& window, int id);
// Holds a button down (as a press not yet released) or lets it up again.
bool HoldDown(TWindow& window, int id, bool down);
// Types text (UTF-8) into an edit or a combo box's edit field, as
// keystrokes would.
bool TypeText(TWindow& window, int id, const std::string& utf8);
// Presses the Up key (steps > 0) or the Down key (steps < 0) |steps|
// times on a control with spin arrows, as the keyboard does; false when
// the control has none.
bool StepArrows(TWindow& window, int id, int steps);
// The window text of a control or window, in UTF-8.
std::string TextOf(TWindow& window);
// The control's place in its dialog's client area.
TRect PlaceOf(TWindow& control);
// A left click on a list view's column header, or on a row's cell, given
// at once to the toolkit as the mouse gives it; false when the list has no
// such column or row.
bool ClickColumnHeader(TListView& list, int column);
bool ClickListCell(TListView& list, int row, int column);
// A click (`twice`: a double click) on a row at `x` of the list's client
// area.
bool ClickListAt(TListView& list, int row, int x, bool twice = false);
// A click on a row's check box (a list with SetCheckBoxes).
bool ClickListCheckBox(TListView& list, int row);
// Posts a left click to the window's widget at a client point, as the
// system queues input.
void QueueMouseClick(TWindow& window, TPoint at);
// Posts one press (down) or release of the left (MK_LBUTTON) or right
// (MK_RBUTTON) button at a client point; `heldAfter` are the buttons (MK_*)
// down once it happened, `shift` holds the Shift key.
void QueueMouseButton(TWindow& window, TPoint at, unsigned button, bool down, unsigned heldAfter, bool shift = false);
// Posts a move of the mouse, no button held, to the window's widget at a
// client point, as the system queues input.
void QueueMouseMove(TWindow& window, TPoint at);
// Posts a key press to the window's widget: a virtual key (VK_*, or a
// letter or digit) or, with key 0, a typed character (UTF-8); `control`
// holds the Ctrl key.
void QueueKey(TWindow& window, unsigned virtualKey, const std::string& typedUtf8 = {}, bool control = false);
// Posts the toolkit's tooltip request at a client point; once pumped,
// ShownWindowTip is what the window's tip shows (UTF-8, lines split by
// "\n"; empty when it shows none).
void QueueToolTipRequest(TWindow& window, TPoint at);
std::string ShownWindowTip();
// Posts the toolkit's context-menu request to the window's widget: from the
// mouse at a client point, or from the keyboard's context-menu key.
void QueueContextMenu(TWindow& window, TPoint at, bool fromKeyboard = false);
// The tip set on a window (SetToolTipUtf8), UTF-8.
std::string ToolTipOf(TWindow& window);
// Runs what is queued and one idle turn.
void Pump();
// Saves the window (with its children) as a PNG file.
bool SaveScreenshot(TWindow& window, const std::string& path);
// The same with the program's other visible top-level windows (dialogs and
// bars over it) painted where they stand over the window.
bool SaveScreenshotWithTopLevels(TWindow& window, const std::string& path);

}  // namespace wl::testing
