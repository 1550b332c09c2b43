#pragma once
// The telecontrol windows that the input opens: the confirmation windows of
// the telecontrol kinds, the responsible-command window, the mouse
// confirmation of a switch command and the command windows. The
// confirmation windows are src/TuConfirmWindows.cpp, the switch's
// src/TuSwitchConfirm.cpp, the station list src/TuListDialogs.cpp, the
// command windows src/TuCommandWindow.cpp.
#include <cstdint>
#include <string>

#include "Tu/TuCommand.h"
#include "wl/types.h"

namespace wl {
class TWindow;
}

// `TU_Confirm_Window`, `TU_Neva_Window`, `TU_Don_Window`,
// `TU_Trakt_Window` (which = 0, 2, 3, 4): the kind chosen, 0 none.
int RunTuConfirmWindow(int which, wl::TWindow* parent, wl::TPoint point, const char* title, const char* name,
                       const TuCommand& record);
// `TU_OtwCommTU`: nonzero when the responsible command may go out.
int RunTuResponsibleWindow(const TuCommand& record, const char* name, int32_t station);
// `CMouseTuSwitchPodtv` with the commands found (1 plus, 2 minus, 3 both):
// 363 plus, 472 minus, 0 none.
int RunMouseSwitchConfirm(wl::TWindow* parent, wl::TPoint point, const char* text, int commands);
// Whether the station has a command panel of the kind (1..5): its first
// window description of that kind has elements.
bool HasTuCommandWindow(int32_t station, int kind);
// The command window of the kind for the station window `parent`: one open
// for that window is brought to the top whatever its kind (true); one open
// for another window is closed first. True when the window opened.
bool OpenTuCommandWindow(wl::TWindow* parent, int kind, const TuStationEntry& entry);
// Closes the open command window unless its station window is `window`.
void CloseTuCommandWindowOfOther(wl::TWindow* window);
// `TU_StationListDialog` (template 13) with the station list text (built
// with the marks given); the station chosen in it becomes current.
void RunTuStationListDialog(wl::TWindow* parent, const std::string& text, bool markCurrent, bool noMarks);
