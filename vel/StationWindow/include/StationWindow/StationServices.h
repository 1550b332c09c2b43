#pragma once
// What the station windows build for their menus, tooltips and commands:
// the object menus, the tooltip text, the object watch and the filter of
// the logic-fault database, with the rights they ask.
#include <cstdint>
#include <string>
#include <vector>

#include "Net/ControlRights.h"
#include "recstore/schema.h"
#include "wl/langpack.h"

class TVelStation;
namespace wl { class TWindow; }

// The rights of this workstation: control of a station (HasControlRights,
// by station number), and commands at all: the server may, a pupil's
// workstation never, any other when it holds right 31.
bool MayGiveCommands();
// The confirmation dialog: the question under the caption (both in the
// interface's code page); true for OK. A stand-in that asks with a message
// box of OK and Cancel (src/StationStandIns.cpp).
bool RunConfirmDlg(wl::TWindow& parent, const std::string& question, const std::string& caption);
// The title of a rolling unit in menus, which its number follows
// (stand-in).
std::string UnitTitle(const recstore::PeRec& unit);
// The client id the logic-fault database gave this workstation (0 until
// it connected), and its outside client showing, over the window, the
// faults that a filter selects, given the connection settings and the game
// second (stand-ins).
int32_t LogicFaultClientId();
void LogicFaultDatabaseShow(wl::TWindow* window, const std::string& connection, int32_t gameSecond,
                            const std::string& filter);

// ---- The object menu (ObjectMenu.cpp) ----
// The menu resources of the object menus and the rolling unit's submenu.
inline constexpr unsigned kSimulationObjectMenu = 134;
inline constexpr unsigned kPlainObjectMenu = 135;
inline constexpr unsigned kUnitMenuFirst = 5100;
// Set while an object menu is tracked: no second one opens, and tooltips
// and hit-tests do nothing meanwhile.
bool ObjectMenuOpen();
// The element under the mouse cell as the menus see it (the switch, else
// the painted element; a number board stands for its first slave); it
// becomes the window's current object. 0 when none.
uint32_t ObjectUnderCursor(TVelStation& window);
// The items of the object menu of `object` at the window's mouse cell
// (simulation: menu 134, else 135); it fills the window's object list with
// the rolling units on a track element.
std::vector<wl::TMenuItem> ObjectMenuItems(TVelStation& window, uint32_t object, bool simulation);
// The window's own reaction where the menu finds no element: in a
// simulation the train radio dialog (when [ТренажерНастройка]
// "БыстрВызовПоезднРадиосвязь", default on).
void ShowWindowMenu(TVelStation& window);

// ---- The object watch ----
// The element whose state change stops the black-box replay's scrolling.
void WatchObject(uint32_t address);
uint32_t WatchedObject();

// ---- The tooltip (StationTooltip.cpp) ----
// The text of one rolling unit, and the text of the element at the mouse
// cell: the units on a track element, one after the other with a line of
// ten dashes between two, or a signal's name and gradients; empty when
// there is none.
std::string UnitTooltipText(uint32_t unit);
std::string ElementTooltipText(uint32_t element);
// The tip of a button linking to another station (its name begins with
// ".."): the linked station's name, code and kilometre text. Of a node in
// the 700s the code follows the dots, else it is the window station's own;
// a code below 799 has none.
std::string StationLinkTooltipText(const std::string& button, int32_t ownCode);

// ---- The logic-fault database (LogicFaultFilter.cpp) ----
// The filter condition that selects the faults of one object: those of the
// client whose location bears the object's name (without its station
// character) in the client's list entry of the station code. The name is
// quoted as an SQL string, every special character escaped.
std::string LogicFaultFilter(int32_t clientId, const std::string& objectName, int32_t stationCode);
