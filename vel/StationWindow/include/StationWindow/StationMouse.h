#pragma once
// What the station windows do with the mouse buttons: a press or release
// becomes the mouse cell, the button at that cell goes to the command sink,
// and a left release lets go of the held buttons of the station.
#include <cstdint>

class TVelStation;

// Mouse control of the station windows ([настройка] "УправлениеМышью",
// default off): off, a click sends nothing and a left release opens the
// reference of the object at the cell.
bool MouseControlOn();
void SetMouseControl(bool on);
// Reads the setting; the loading pass calls it once.
void ReadMouseControlSetting();

// The repeat timer of a left press under mouse control: it lets go of the
// held buttons when the left button came up over another window.
inline constexpr unsigned kRepeatTimerId = 7123;
inline constexpr unsigned kRepeatTimerPeriodMs = 10;

// The click flags: a left button going down sets the left press and
// release values, a right one the right values; only a change of the
// both-buttons state clears them, so the releases that follow a chord of
// both buttons do nothing until the next press.
enum : uint32_t { kClickLeftPress = 1, kClickLeftRelease = 2, kClickRightPress = 4, kClickRightRelease = 8 };

// The source number of the station windows' commands.
inline constexpr int kStationWindowSource = 515;

// The object menu of the element at the mouse cell, at the cursor
// (src/ObjectMenu.cpp); nothing while one is open.
void ShowObjectMenu(TVelStation& window);
