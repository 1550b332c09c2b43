#pragma once
// The monitor layout of a "Setun" dispatch workstation: every monitor (or
// strip of one monitor) shows the train graph, the dispatch post's board or
// station panels. The slots are rebuilt whenever panel descriptions are
// loaded and belong to the game in hand. The desktop's monitors come from
// the window layer's screen facts (wl/geometry.h), which tests replace.
// GUI thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wl {
class TMDIChild;
}

namespace wl { class TWindow; }

// The roles of a monitor, a bit set.
inline constexpr int32_t kSetunRoleGraph = 1;     // "график"
inline constexpr int32_t kSetunRoleBoard = 2;     // "табло"
inline constexpr int32_t kSetunRoleStations = 4;  // "станция"
inline constexpr int32_t kSetunAllRoles = 7;

struct DeskRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t Width() const { return right - left; }
  bool Empty() const { return right <= left || bottom <= top; }
  bool operator==(const DeskRect&) const = default;
};

struct MonitorSlot {
  int32_t roles = 0;
  DeskRect rectangle;
  // 0 = none (for the graph: the graph window), -1 = unknown.
  int32_t stationCode = -1;
  int32_t stationFlags = 0;
  bool operator==(const MonitorSlot&) const = default;
};

// The order of the roles as the setting "ПорядокОкон" gives it: the words
// in order up to the first unknown one; complete when there are exactly
// three whose roles together are 7.
struct SetunWindowOrder {
  std::vector<int32_t> roles;
  bool Complete() const;
};
SetunWindowOrder ParseSetunWindowOrder(std::string_view text);
// The value written back for an order that is not complete.
inline constexpr const char* kDefaultSetunWindowOrder = "график,табло,станция";

// The strips of one monitor by relative widths: each as wide as the
// monitor × value / sum (truncated), left to right. Fewer than two values
// or a value below 1 leave the monitor whole.
std::vector<DeskRect> SplitMonitorByWidths(const DeskRect& monitor, const std::vector<int32_t>& widths);

// The roles and stations of the slots over these rectangles, for the
// workstation's first own station (-1 when none).
std::vector<MonitorSlot> AssignSetunRoles(const std::vector<DeskRect>& rectangles, const SetunWindowOrder& order,
                                          int32_t ownStation);

// ---- The game's slots ----
// Rebuilds the slots: the monitors of the desktop (split by the settings of
// [Раскладка окон для Сетуни]), the order read (an incomplete one rewritten
// to the default), the roles given.
void SetupSetunMonitors();
// Without panel descriptions there are no slots.
void ClearSetunMonitors();
const std::vector<MonitorSlot>& SetunMonitorSlots();
// The n-th own station of the workstation (the dispatch post, a station of
// code 700 to 799); -1 when there is none.
int32_t SetunStationCode(int n);
// Gives the slot the station; when it changes, the window shown there so
// far is closed (CloseMonitorWindow). An index outside the slots does
// nothing.
void AssignMonitorSlot(int slot, int32_t stationCode, int32_t stationFlags);
// The same for the slot whose rectangle is that monitor's (screen facts'
// monitor index); nothing when none matches.
void AssignMonitorSlotOf(int monitor, int32_t stationCode, int32_t stationFlags);
int DcSetunButtonIndex(int32_t roles, int32_t code);
// Whether the station (0: the graph) has a monitor of its own: its slot
// has exactly one role.
bool DcSetunButtonIsOn(int code);

// The message posted to the main window to close the window shown for a
// station code (wParam) and flags (lParam); code 0 is the train graph.
inline constexpr uint32_t kSetunCloseWindowMessage = 0x0400 + 0x45D;

// Closing and opening the windows goes through the main window; the shell
// names it once it exists (none: nothing is posted).
void SetSetunMainWindow(wl::TWindow* main);
wl::TWindow* SetunMainWindow();
// The window of the station (code, flags) has to go: code 0 closes the
// train graph's, a negative code nothing. Posts WM_CLOSE to the station
// window's frame through the shell's hook of station windows.
void CloseMonitorWindow(int32_t code, int32_t flags);
// Opens the windows of the slots (the train graph's command, and a
// station's as the graph's plus the station number, posted to the main
// window); the commands in the order posted. Only with panel descriptions
// and a main window.
std::vector<int32_t> ArrangeSetunWindows();
// Puts the frame of a station or train-graph window on the monitor of the
// slot: a desk of one slot maximises it in its MDI client, any other moves
// it onto the slot's rectangle, clipped to the client area, and shows it.
// False outside the desk's slots and for an empty rectangle.
bool PlaceOnMonitor(wl::TMDIChild* frame, int slot);
