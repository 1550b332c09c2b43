#pragma once
// The switch-current ammeter: one pop-up instrument of 90 x 84 pixels
// without caption over the main window ("Амперметр"), that plays the
// current curves of the displayed station (the game's series,
// Simulate/AmmeterSeries.h) one sample per 60 ms at the game clock's speed.
// Made once by CreateAmpermetrWindow (Tu/TuWork.h). GUI thread only.
#include <cstdint>

#include "wl/types.h"

namespace wl { class TWindow; }

// The instrument's window, or none before it is made.
wl::TWindow* AmpermetrWindow();
// Ends the instrument (its timer with it); the program's end and tests.
void DestroyAmpermetrWindow();

// The active window wants the ammeter (true) or not: shown when wanted and
// not hidden by the user, hidden when not wanted.
void ShowAmpermetr(bool wanted);
// The user's show/hide: hides a shown ammeter, shows a hidden one that the
// active window wants; the old value of the hidden-by-user flag.
bool AmpermetrToggle();
// The user's choice (not hidden by the user), not the window's state.
bool AmpermetrIsVisible();
wl::TRect AmpermetrRect();
// Places the ammeter at (x, y) kept inside the screen, shown when visible
// and wanted.
void AmpermetrPlace(int x, int y, bool visible);
// At the first activation of a child window: the ammeter placed hidden at
// (676, 126), then where the user's profile (the key
// "SOFTWARE\Ambrin\VEL\Profiles\PopupAmpermetr": x, y, visible) puts it
// when all three values read. Once.
void AmpermetrApplyProfile();
// Attaches the ammeter to a station window (none: to nothing); the next
// telecontrol station selection then sets the displayed station.
void AmpermetrAttach(wl::TWindow* child);
// The station selection of telecontrol: the station asked for becomes the
// displayed one only when an attach happened since the last call.
void AmpermetrSetStation(int32_t stationCode);
int32_t AmpermetrStation();

// The work of the 60 ms timer at the tick count `nowMs`: plays the series
// and moves the needle; the current shown, in amperes.
float AmpermetrTimerTick(uint32_t nowMs);
// The needle's end point as drawn now.
wl::TPoint AmpermetrNeedle();
float AmpermetrNominalCurrent();

// The docking of the ammeter (screen rectangles): docked to the attached
// station window when it lies within 45 pixels inside each of its edges
// and the window is larger than the ammeter; a docked ammeter snaps to the
// edges it lies within 45 pixels of (top, else bottom; left, else right);
// kept on a screen of the given size.
bool AmpermetrDocked(const wl::TRect& ammeter, const wl::TRect& child);
wl::TRect AmpermetrSnapped(const wl::TRect& ammeter, const wl::TRect& child);
wl::TRect AmpermetrKeptOnScreen(const wl::TRect& ammeter, int screenWidth, int screenHeight);
// The attached station window moved or changed size (its new rectangle on
// the screen): a docked ammeter moves with it, then snaps again.
void AmpermetrFollowChild(wl::TWindow* child, const wl::TRect& screenRect);
