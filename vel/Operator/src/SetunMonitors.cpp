// The monitor layout of a "Setun" workstation (Operator/SetunMonitors.h).
#include "Operator/SetunMonitors.h"

#include <algorithm>
#include <numeric>

#include "Se/StationIdentity.h"
#include "qzlib/GameSlots.h"
#include "qzlib/profile.h"
#include "vel/CommandIds.h"
#include "wl/geometry.h"
#include "wl/mdi.h"
#include "wl/window.h"

namespace {

constexpr const char* kSection = "Раскладка окон для Сетуни";
constexpr const char* kOrderKey = "ПорядокОкон";
// Has an effect only on a desktop with a single monitor, which is then cut into strips by the
// widths under the next key.
constexpr const char* kExactKey = "ТочнаяРаскладка";
constexpr const char* kWidthsKey = "ШиринаМониторов";
// The command that opens the train graph; a station's is it plus the
// station's number.
constexpr auto kOpenGraphCommand = static_cast<int32_t>(kCmTrainGraphWindow);

// What the game keeps of the desk.
struct SetunDesk {
  // Index here is the slot number that the functions below take and return; the slots follow the
  // monitors' order.
  std::vector<MonitorSlot> slots;
  std::vector<int32_t> ownStations;
};
constinit const GameSlot<SetunDesk> kSetunDeskSlot("Setun monitor layout");
SetunDesk& Desk() { return *kSetunDeskSlot; }

// The shell's main window (a window of the process, not of a game), by its
// handle: a post to a window that has gone is dropped.
wl::THandle g_mainWindow = wl::kNoHandle;

// Lower case of a Windows-1251 byte (Latin and Cyrillic letters).
char LowerCp1251(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
  if (u >= 0xC0 && u <= 0xDF) return static_cast<char>(u + 32);
  // This capital lies outside the continuous block of Cyrillic letters, so the shift by 32 does
  // not fit it.
  if (u == 0xA8) return static_cast<char>(0xB8);
  return c;
}

std::string LowerCp1251(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerCp1251(c);
  return out;
}

// Case does not matter. The result is a role bit, or 0 for an unknown or empty word, on which the
// parser stops.
int32_t RoleOfWord(std::string_view word) {
  const std::string w = LowerCp1251(word);
  if (w == "график") return kSetunRoleGraph;
  if (w == "табло") return kSetunRoleBoard;
  if (w == "станция") return kSetunRoleStations;
  return 0;
}

bool IsDispatchPostCode(int32_t code) { return code >= 700 && code <= 799; }

// The 1-based number of the first station of the composition whose code is
// the dispatch post's; 0 when there is none.
int32_t DispatchPostStationNumber() {
  // Station numbers start at 1, which leaves 0 free to mean none.
  for (int32_t n = 1; n <= StationCount(); ++n)
    if (IsDispatchPostCode(StationCode(n))) return n;
  return 0;
}

// The desktop's monitors in the screen facts' order.
std::vector<DeskRect> DesktopMonitors() {
  std::vector<DeskRect> out;
  wl::TRect monitor, work;
  for (int i = 0; ScreenFacts().MonitorInfo(i, monitor, work); ++i)
    out.push_back({monitor.left, monitor.top, monitor.right, monitor.bottom});
  return out;
}

// The command is posted, not sent: the main window handles it after the caller has returned.
// Without a main window nothing happens.
void PostToMain(int32_t command) {
  if (g_mainWindow != wl::kNoHandle) wl::PostMessage(g_mainWindow, wl::WM_COMMAND, static_cast<uint32_t>(command), 0);
}

}  // namespace

// Three entries that together give all the roles must name each role once. A list such as graph,
// graph, board has the right length but lacks the stations.
bool SetunWindowOrder::Complete() const {
  if (roles.size() != 3) return false;
  return std::accumulate(roles.begin(), roles.end(), 0, [](int32_t a, int32_t b) { return a | b; }) ==
         kSetunAllRoles;
}

// Blanks are removed first, so they may stand anywhere, even within a word. The result may be
// empty or partial; callers check it with Complete.
SetunWindowOrder ParseSetunWindowOrder(std::string_view text) {
  std::string bare;
  for (const char c : text)
    if (c != ' ' && c != '\t') bare += c;
  SetunWindowOrder order;
  if (bare.empty()) return order;
  size_t from = 0;
  // The bound includes the size itself, so a trailing comma yields one empty word, which ends the
  // list. Without it, the last step moves past the size and the loop stops.
  while (from <= bare.size()) {
    const size_t comma = std::min(bare.find(',', from), bare.size());
    const int32_t role = RoleOfWord(std::string_view(bare).substr(from, comma - from));
    // An unknown word ends the list; the words read so far stay.
    if (role == 0) break;
    order.roles.push_back(role);
    from = comma + 1;
  }
  return order;
}

// Widths are proportions, not pixels: 1 and 3 on a monitor 1920 wide give strips of 480 and 1440.
// Fewer than two widths, or one below 1, leave the monitor whole.
std::vector<DeskRect> SplitMonitorByWidths(const DeskRect& monitor, const std::vector<int32_t>& widths) {
  if (widths.size() < 2 || std::any_of(widths.begin(), widths.end(), [](int32_t w) { return w < 1; }))
    return {monitor};
  int64_t sum = 0;
  for (const int32_t w : widths) sum += w;
  std::vector<DeskRect> strips;
  int32_t left = monitor.left;
  for (const int32_t w : widths) {
    // Multiplied in 64 bits so that large widths do not overflow. Rounding is downwards: 1 and 2
    // on 1000 pixels give 333 and 666, and the last pixel belongs to no strip.
    const auto width = static_cast<int32_t>(int64_t{monitor.Width()} * w / sum);
    strips.push_back({left, monitor.top, left + width, monitor.bottom});
    left += width;
  }
  return strips;
}

// Gives each rectangle its roles by the number of monitors: one takes everything, two share board
// and stations on one side, three or more take one role each. No rectangles give no slots.
std::vector<MonitorSlot> AssignSetunRoles(const std::vector<DeskRect>& rectangles, const SetunWindowOrder& order,
                                          int32_t ownStation) {
  std::vector<MonitorSlot> slots(rectangles.size());
  for (size_t i = 0; i < slots.size(); ++i) slots[i].rectangle = rectangles[i];
  // Board slots start with the workstation's own station and flags 1; the others start with code 0
  // and flags 0. Both keep the rectangle, which is read before the slot is overwritten.
  const auto board = [&](MonitorSlot& s, int32_t roles) { s = {roles, s.rectangle, ownStation, 1}; };
  const auto other = [](MonitorSlot& s, int32_t roles) { s = {roles, s.rectangle, 0, 0}; };
  const bool complete = order.Complete();
  if (slots.size() == 1) {
    board(slots[0], kSetunAllRoles);
  } else if (slots.size() == 2) {
    // With two monitors only the first word matters: graph first puts the graph on the first
    // monitor, anything else puts it on the second. An incomplete order counts as graph first.
    if (complete && order.roles[0] != kSetunRoleGraph) {
      board(slots[0], kSetunRoleBoard | kSetunRoleStations);
      other(slots[1], kSetunRoleGraph);
    } else {
      other(slots[0], kSetunRoleGraph);
      board(slots[1], kSetunRoleBoard | kSetunRoleStations);
    }
  } else if (slots.size() >= 3) {
    for (size_t i = 0; i < slots.size(); ++i) {
      if (!complete) {
        if (i == 0) other(slots[i], kSetunRoleGraph);
        else if (i == 1) board(slots[i], kSetunRoleBoard);
        else other(slots[i], kSetunRoleStations);
        continue;
      }
      // The order has three words, so monitors from the fourth on all show stations.
      const int32_t role = i < order.roles.size() ? order.roles[i] : kSetunRoleStations;
      // A board carries the own station only on the first two monitors; in third place it starts
      // with code 0 like the other roles.
      if (i < 2 && role == kSetunRoleBoard) board(slots[i], role);
      else other(slots[i], role);
    }
  }
  return slots;
}

// Rebuilds the desk from scratch, so stations assigned to slots earlier are lost. The composition
// must be loaded before, since the own station is searched in it.
void SetupSetunMonitors() {
  SetunDesk& desk = Desk();
  desk.slots.clear();
  desk.ownStations.clear();
  // Must come before the roles are assigned: SetunStationCode(0) at the end reads this list and
  // gives -1 while it is empty.
  if (const int32_t post = DispatchPostStationNumber(); post != 0) desk.ownStations.push_back(StationCode(post));

  std::vector<DeskRect> rectangles = DesktopMonitors();
  if (rectangles.size() == 1 && ProfileReadBool(kSection, kExactKey, false))
    rectangles = SplitMonitorByWidths(rectangles[0], ProfileReadList(kSection, kWidthsKey));

  char text[257] = {};
  ProfileReadString(kSection, kOrderKey, "", text, sizeof text);
  SetunWindowOrder order = ParseSetunWindowOrder(text);
  if (!order.Complete()) {
    // Rewritten once; what is written reads back complete.
    order = ParseSetunWindowOrder(kDefaultSetunWindowOrder);
    ProfileWriteString(kSection, kOrderKey, kDefaultSetunWindowOrder);
  }
  desk.slots = AssignSetunRoles(rectangles, order, SetunStationCode(0));
}

void ClearSetunMonitors() {
  Desk().slots.clear();
  Desk().ownStations.clear();
}

const std::vector<MonitorSlot>& SetunMonitorSlots() { return Desk().slots; }

// Gives -1 for any index outside the list, and CloseMonitorWindow ignores negative codes.
int32_t SetunStationCode(int n) {
  const std::vector<int32_t>& own = Desk().ownStations;
  return n >= 0 && static_cast<size_t>(n) < own.size() ? own[static_cast<size_t>(n)] : -1;
}

void AssignMonitorSlot(int slot, int32_t stationCode, int32_t stationFlags) {
  std::vector<MonitorSlot>& slots = Desk().slots;
  if (slot < 0 || static_cast<size_t>(slot) >= slots.size()) return;
  MonitorSlot& s = slots[static_cast<size_t>(slot)];
  // Nothing to do when the slot already has this station and the flags share a bit, or the slot's
  // flags are 0 and so fit any. Slot flags 1 with asked flags 3 count as the same; 1 with 2 do
  // not.
  if (s.stationCode == stationCode && (s.stationFlags == 0 || (s.stationFlags & stationFlags) != 0)) return;
  // Kept before the overwrite, because the window to close is the one of the previous station.
  const int32_t oldCode = s.stationCode, oldFlags = s.stationFlags;
  s.stationCode = stationCode;
  s.stationFlags = stationFlags;
  CloseMonitorWindow(oldCode, oldFlags);
}

// Finds the slot by an exact match of rectangles. On a single monitor cut into strips no slot
// equals the whole monitor, so nothing is assigned.
void AssignMonitorSlotOf(int monitor, int32_t stationCode, int32_t stationFlags) {
  wl::TRect rect, work;
  if (!ScreenFacts().MonitorInfo(monitor, rect, work)) return;
  const DeskRect r{rect.left, rect.top, rect.right, rect.bottom};
  const std::vector<MonitorSlot>& slots = Desk().slots;
  for (size_t i = 0; i < slots.size(); ++i)
    if (slots[i].rectangle == r) return AssignMonitorSlot(static_cast<int>(i), stationCode, stationFlags);
}

// With roles 0 the slot is found by station code alone; otherwise one shared role bit is enough,
// and code 0 then accepts any station. The first fitting slot wins, and -1 means none.
int DcSetunButtonIndex(int32_t roles, int32_t code) {
  if (roles == 0 && code == 0) return -1;
  const std::vector<MonitorSlot>& slots = Desk().slots;
  for (size_t i = 0; i < slots.size(); ++i) {
    const MonitorSlot& s = slots[i];
    if (roles == 0 ? s.stationCode == code : (s.roles & roles) != 0 && (code == 0 || s.stationCode == code))
      return static_cast<int>(i);
  }
  return -1;
}

// Code 0 asks for the graph, other codes for a station. A slot with combined roles answers false,
// so with one monitor, which holds all roles, no button is on.
bool DcSetunButtonIsOn(int code) {
  const int index = DcSetunButtonIndex(code == 0 ? kSetunRoleGraph : 0, code);
  if (index < 0) return false;
  const int32_t roles = Desk().slots[static_cast<size_t>(index)].roles;
  return roles == kSetunRoleGraph || roles == kSetunRoleBoard || roles == kSetunRoleStations;
}

// Null forgets the window; commands and close requests are dropped from then on.
void SetSetunMainWindow(wl::TWindow* main) { g_mainWindow = main ? main->GetHandle() : wl::kNoHandle; }

wl::TWindow* SetunMainWindow() { return g_mainWindow != wl::kNoHandle ? wl::GetWindowPtr(g_mainWindow) : nullptr; }

void CloseMonitorWindow(int32_t code, int32_t flags) {
  // Code 0 must pass, as it stands for the graph; only negative codes mean no window.
  if (code < 0 || g_mainWindow == wl::kNoHandle) return;
  // The shell closes the window it shows for the code and flags: the graph
  // for 0, else the first station of that code whose flags share a bit.
  wl::PostMessage(g_mainWindow, kSetunCloseWindowMessage, static_cast<uint32_t>(code), static_cast<uint32_t>(flags));
}

// Posts the opening commands in the order dispatch post, graph, then other stations, at most one
// for each slot, and returns what it posted. With the slots graph, board, stations this opens the
// post, the graph and one more station.
std::vector<int32_t> ArrangeSetunWindows() {
  std::vector<int32_t> posted;
  std::vector<MonitorSlot>& slots = Desk().slots;
  if (slots.empty() || g_mainWindow == wl::kNoHandle) return posted;
  const auto post = [&](int32_t command) {
    PostToMain(command);
    posted.push_back(command);
  };
  size_t placed = 0;
  // The post is opened even when no slot has the board role; it still uses up one place.
  if (const int32_t post_ = DispatchPostStationNumber(); post_ != 0) {
    post(kOpenGraphCommand + post_);
    ++placed;
    for (size_t i = 0; i < slots.size(); ++i)
      if (slots[i].roles & kSetunRoleBoard) {
        slots[i].stationCode = StationCode(post_);
        slots[i].stationFlags = StationRoleFlags(post_);
        break;
      }
  }
  // On a single monitor with a dispatch post the one place is already taken, so the graph is not
  // opened.
  if (placed < slots.size() &&
      std::any_of(slots.begin(), slots.end(), [](const MonitorSlot& s) { return s.roles & kSetunRoleGraph; })) {
    post(kOpenGraphCommand);
    ++placed;
  }
  // Stations fill the slots from the first one with the stations role onwards. If there is none,
  // the index stays past the end and the loop below does not run.
  size_t slot = 0;
  while (slot < slots.size() && (slots[slot].roles & kSetunRoleStations) == 0) ++slot;
  for (int32_t n = 1; n <= StationCount() && placed < slots.size() && slot < slots.size(); ++n) {
    // The post was opened above and must not take a second place.
    if (IsDispatchPostCode(StationCode(n))) continue;
    post(kOpenGraphCommand + n);
    slots[slot].stationCode = StationCode(n);
    slots[slot].stationFlags = StationRoleFlags(n);
    ++slot;
    ++placed;
  }
  return posted;
}

// False means the frame was not moved: no such slot, no parent, an empty rectangle, or a monitor
// the client area does not reach.
bool PlaceOnMonitor(wl::TMDIChild* frame, int slot) {
  const std::vector<MonitorSlot>& slots = Desk().slots;
  if (!frame || slot < 0 || static_cast<size_t>(slot) >= slots.size()) return false;
  // A single slot covers the whole desk, so the frame is maximised and the rectangle is not used.
  if (slots.size() == 1) {
    frame->Maximize();
    return true;
  }
  const DeskRect& d = slots[static_cast<size_t>(slot)].rectangle;
  wl::TWindow* client = frame->GetParent();
  if (!client || d.Empty()) return false;
  // Slots are kept in screen coordinates, while a child window is placed relative to its parent's
  // client area.
  const wl::TPoint topLeft = client->ScreenToClient(wl::TPoint(d.left, d.top));
  const wl::TPoint bottomRight = client->ScreenToClient(wl::TPoint(d.right, d.bottom));
  // Cut to the client area, so a main window covering only part of the monitor still gets a frame
  // that fits inside it.
  const wl::TRect r = wl::TRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y) & client->GetClientRect();
  if (r.Width() <= 0 || r.Height() <= 0) return false;
  frame->SetWindowPos(r.left, r.top, r.Width(), r.Height(), wl::SWP_NOOWNERZORDER | wl::SWP_SHOWWINDOW);
  return true;
}
