#pragma once
// The telecontrol windows that the input opens: the confirmation windows of
// the telecontrol kinds, the responsible-command window, the mouse
// confirmation of a switch command and the command windows. The
// confirmation windows are src/TuConfirmWindows.cpp, the switch's
// src/TuSwitchConfirm.cpp, the station list src/TuListDialogs.cpp; the
// command windows, until they are built, say they are not available and
// open nothing: src/TuWindowsStandIn.cpp.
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
// Whether the station has a command panel of the kind (1..5), and its
// command window.
bool HasTuCommandWindow(int32_t station, int kind);
void OpenTuCommandWindow(wl::TWindow* parent, int kind, const TuStationEntry& entry);
// `TU_StationListDialog` (template 13) with the station list text (built
// with the marks given); the station chosen in it becomes current.
void RunTuStationListDialog(wl::TWindow* parent, const std::string& text, bool markCurrent, bool noMarks);
