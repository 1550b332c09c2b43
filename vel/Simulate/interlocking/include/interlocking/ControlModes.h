#pragma once
// Station control modes: 1 "СУ" (station control), 2 "РУ" or "АУ" (reserve
// or autonomous control, told apart by the station's ControlFlags), 3 "ДУ"
// (dispatcher control); 0 not set. The control-mode buttons ("___СУ_",
// "___ОСУ_", "РУ_" with the station suffix) change a station's mode; the
// lamps "___СУ_", "РУ_", "ru_indicate" and "ru" show it, and the station
// window's caption names it.
//
// All run with the model lock held.
#include <cstdint>
#include <string>

// The mode of a station (number or code); 0 outside the composition.
int32_t StationControlModeOf(int32_t station);
// The mode a station starts in: 3 for the codes 700 to 799; else by the
// roles of the stations of its code (see the folder's README).
int32_t InitialControlMode(int32_t station, int32_t defaultMode);
// 6 allows the station's commands, 16 refuses them, 0 leaves it open.
int32_t StationCommandRights(int32_t station);
bool IsControlModeButtonName(const std::string& name);
// What becomes of a button command of a station window, asked before it is
// sent on the window's command road: sent as usual, dropped, or (a
// control-mode button of a station that refuses commands) sent and taken
// there, with nothing more of the click's work.
enum class ControlModeFilter { SendAsUsual, Drop, SendAsControlModeButton };
ControlModeFilter FilterControlModeCommand(const std::string& name);
// The lamps, the report and the mode of all stations with the station's code.
void SetStationControlIndication(int32_t mode, int32_t station);
// Every station of the code gets the mode (the caption follows).
void ApplyControlMode(int32_t code, int32_t mode);
// Button kind 22: a control-mode button pressed or released from `source`.
bool ControlModeButton(const std::string& name, int press, int source);
// The loading pass: the starting mode of every station (all of them with
// the flag, else those still without a mode).
void InitStationControlModes(bool all);

// The last control-mode button beginning with "РУ_" (empty when another
// name came after it); the station window's menu asks it.
const std::string& RememberedControlButton();
void RememberControlButton(const std::string& name);
