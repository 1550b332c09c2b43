// Switches: the icon-painted element, the switch's state byte and its
// reaction to losing and regaining its position, and its small services.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Se/Boards.h"
#include "Se/ElementEvents.h"
#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Se/Lamps.h"
#include "Se/Tracks.h"
#include "Se/composition/Composition.h"
#include "Se/composition/IconFont.h"
#include "Se/composition/StationLoading.h"
#include "Se/composition/VectorIcon.h"
#include "SwitchState.h"
#include "qzlib/EventPro.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "wl/dc.h"
#include "wl/window.h"
#include "qzlib/GameSlots.h"

namespace {

using recstore::DbAddr;

// The train graph's events of a plain strip that became occupied or free.
constexpr uint32_t kHemStripOccupied = 44;
constexpr uint32_t kHemStripFreed = 45;

constexpr int kSwitchNature = 4;

void* AlarmKey(DbAddr address) { return reinterpret_cast<void*>(static_cast<uintptr_t>(address)); }

// The icon set a station draws with: the set of the station's icon file
// (names compared in any case).
const IconSet* StationIconSet(const StationRecord& station) {
  for (const IconSet& set : IconSetTable())
    if (strcasecmp(set.Name.c_str(), station.IconFile) == 0) return &set;
  return nullptr;
}

// A state for the lamp of the switch named `name`: its live byte, as the
// interlocking's state setter leaves it.
void SetLampState(const std::string& name, uint8_t state) {
  const o_base lamp(name, true);
  if (lamp.Address() == 0 || lamp.HARD_POS < 1) return;
  ModelMemory::Instance().WriteLiveState(lamp.HARD_POS, state);
}

}  // namespace

std::vector<DbAddr> ObjectRecordsNamed(const std::string& name) {
  std::vector<DbAddr> found;
  if (name.empty() || !recstore::IsOpen()) return found;
  for (int s = recstore::FindKey(recstore::OBJNAME, name); s == recstore::kOk;
       s = recstore::NextKey(recstore::OBJNAME)) {
    DbAddr a = 0;
    recstore::GetCurrentRecord(&a);
    obj_rec image{};
    if (!ReadObjectRecord(a, image)) break;
    if (std::string(image.OBJNAME, strnlen(image.OBJNAME, sizeof image.OBJNAME)) != name) break;
    found.push_back(a);
  }
  return found;
}

uint8_t SwitchStateFromPosition(const o_base& element) {
  // The position the live byte holds, or the last one it keeps.
  ModelMemory& memory = ModelMemory::Instance();
  if (element.HARD_POS < 0 || !memory.Contains(element.HARD_POS)) return 0;
  const uint8_t b = memory.Live()[static_cast<size_t>(element.HARD_POS)];
  return static_cast<uint8_t>(((b & 3) != 0 ? b & 3 : b >> 2) & 3);
}

void o_ipaint::Paint(wl::TDC& dc) {
  if (!Station().Window) return;
  ModelMemory& memory = ModelMemory::Instance();
  if (!memory.Contains(HARD_POS) || HARD_POS < 0) return;
  const uint8_t s = memory.PaintView()[static_cast<size_t>(HARD_POS)];
  const int code = (OBJ_NATURE & kSwitchNature) != 0 ? (s & 3) : s;
  const int k = StateIndex(code);
  if (k < 0) {
    LogError("Assertion failed: %s, file %s, line %d", "k >= 0", "O_ipaint", 32);
    return;
  }
  const IconSet* icons = StationIconSet(Station());
  if (!icons || !icons->Vectors.Built) SystemFailureAt("\"Нет вектора икон\"", "O_ipaint", 38);
  const VectorIconDescriptor* d = icons->Vectors.Find(static_cast<uint8_t>(STATE[k].ICCLR));
  if (d) DrawVectorIcon(icons->Vectors, dc, wl::TPoint(8 * OBJ_X, 8 * OBJ_Y), *d, 1);
  if ((static_cast<uint8_t>(OBJ_BROKED) & 0xF0) != 0) PaintFrame(dc);
}

void o_ipaint::Invalidate(wl::TWindow* window, wl::TDC* dc, bool whole) {
  if (!window) return;
  wl::TPoint a(8 * OBJ_X, 8 * OBJ_Y), b(8 * OBJ_X + 10, 8 * OBJ_Y + 10);
  if (dc) {
    a = dc->LPtoDP(a);
    b = dc->LPtoDP(b);
  }
  window->InvalidateRect(wl::TRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)),
                         whole);
}

o_switch::o_switch(int stationNumber, int x, int y) : o_ipaint(o_base(stationNumber, x, y, 2, kSwitchNature), SeCopy{}) {
  if (Address() == 0) {
    OBJTYPE = 2;
    OBJ_NATURE = kSwitchNature;
  }
  Accept(SeClass::o_switch, OBJTYPE == 2);
}

int o_switch::Position() const {
  ModelMemory& memory = ModelMemory::Instance();
  if (HARD_POS < 0 || !memory.Contains(HARD_POS)) return 0;
  const uint8_t b = memory.StateView()[static_cast<size_t>(HARD_POS)];
  return ((b & 3) != 0 ? b & 3 : b >> 2) & 3;
}

int o_switch::StateChanged(int oldState, int newState) {
  const bool here = IsSimulatorMode() && TheElementEvents().ModelIsLocal();
  const std::string name = FullName().substr(0, 12);
  GameClock& clock = GameClock::Instance();
  int r = newState & 3;
  if (r == 0 && (oldState & 3) != 0) {
    // Each game's clock gets the handler at its first alarm; a different
    // handler installed before is the clock's fatal stop.
    clock.SetAlarmHandler(&EventAlarmHandler);
    if (!LoadingInProgress())
      clock.AddAlarm(static_cast<uint32_t>(std::max(0, SimTimings::Instance().switchAlarmDelay)), AlarmKey(Address()));
    if (here) {
      SetLampState("!" + name, 1);
      SetLampState("+" + name, 0);
      SetLampState("-" + name, 0);
    }
  } else if (r != 0 && (oldState & 3) == 0) {
    if (here) SetLampState("!" + name, 0);
    if (!clock.RemoveAlarm(AlarmKey(Address()))) {
      // The alarm fell due while the position was lost: the switch stood
      // without position too long.
      EventBody body{};
      body.kind = kEventStateChange;
      SetEventStation(body, StationNumber());
      body.code = 1;
      body.flags = 0;
      body.object = Address();
      EventPro::Instance().Add(body);
      if (here) TheElementEvents().SwitchBurstReason(StationNumber(), false);
    }
  }
  if (r == 0) r = Position() * 4;
  ModelMemory& memory = ModelMemory::Instance();
  if (newState != r && HARD_POS > 0 && memory.Contains(HARD_POS))
    memory.Live()[static_cast<size_t>(HARD_POS)] = static_cast<uint8_t>(r);
  return r;
}

void o_switch::Invalidate(wl::TWindow* window, wl::TDC* dc, bool whole) {
  std::vector<DbAddr> places = ObjectRecordsNamed(FullName());
  if (places.empty()) {
    o_ipaint::Invalidate(window, dc, whole);
    return;
  }
  for (DbAddr a : places) {
    o_switch place{o_base(a)};
    place.o_ipaint::Invalidate(window, dc, whole);
    o_base master;
    if (LoadObjectClassified(place, master)) o_spaint(master).Invalidate(window, dc, true);
  }
}

DbAddr o_switch::FindNamesake() const {
  if (Address() == 0) return 0;
  for (DbAddr a : ObjectRecordsNamed(FullName()))
    if (a != Address()) return a;
  return 0;
}

void o_switch::QueueCommand(int32_t delay, char command, uint8_t value) const {
  int binding = 0;
  switch (command) {
    case '"': case '$': case '&': binding = 2; break;
    case '#': case '%': case '\'': binding = 1; break;
    default: break;
  }
  ElementEvents& events = TheElementEvents();
  const int32_t index = o_base(Find()).HARD_POS;
  if (binding != 0 && events.LayoutThrowsItself(index)) delay = 0;
  events.QueueTimedCommand(delay, command, Address(), value);
  if (binding != 0) events.SetLayoutValue(index, binding);
}

void o_switch::CheckMarkup() const {
  if (Station().Columns <= 0 || OBJ_X < 0 || OBJ_Y < 0 || OBJ_X >= Station().Columns || OBJ_Y >= Station().Rows)
    return;
  std::vector<StationRecord>& table = StationTable();
  const int number = StationNumber();
  if (number < 1 || static_cast<size_t>(number) > table.size()) return;
  std::vector<uint8_t>& grid = table[static_cast<size_t>(number) - 1].Grid;
  const size_t cell = static_cast<size_t>(OBJ_Y) * static_cast<size_t>(Station().Columns) + static_cast<size_t>(OBJ_X);
  if (cell >= grid.size()) return;
  const int marked = static_cast<uint8_t>(STATE[0].ICCLR), found = grid[cell];
  if (marked != found) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "Ошибка разметки: стрелка %s(%d) в точке %d,%d\nДля разметки использована икона номер %d,\n"
                  "а сейчас на мнемосхеме икона номер %d.\nНеобходима повторная разметка стрелки.",
                  BaseName().c_str(), static_cast<unsigned char>(Suffix()), OBJ_X, OBJ_Y, marked, found);
    SystemFailureText(text);
  }
  grid[cell] = 255;
}

o_strip::o_strip(DbAddr address) : o_spaint(o_base(address), SeCopy{}) {
  if (OBJ_NATURE != 1) {
    OBJTYPE = 0;
    OBJ_NATURE = 0;
    std::memset(OBJNAME, 0, 4);
  }
}

void o_strip::StateChanged(int oldState, int newState) {
  // A track section writes its state changes to the event protocol as
  // every painted element does ("Занят путь ..."), then informs its board.
  o_spaint::StateChanged(oldState, newState);
  const DbAddr masterAddress = MasterAddress();
  if (masterAddress == 0) return;
  o_base master(masterAddress);
  if (master.Address() == 0) SystemFailureAt("A", "O_strip", 54);
  if (master.OBJTYPE != 11 && master.OBJTYPE != 12) return;
  ClassifyObject(master);  // a hard, soft or haul board
  o_numbas board(master);
  board.Refresh();
  ModelMemory& memory = ModelMemory::Instance();
  const uint8_t b =
      memory.Contains(board.HARD_POS) && board.HARD_POS >= 0 ? memory.LiveView()[static_cast<size_t>(board.HARD_POS)] : 0;
  // An unlit board no longer shows a number for this strip.
  if (b == 0) board.PaintNumber(NumberDisplayRecord{}, Address(), 0);
  if (OBJTYPE != 3 || !TheElementEvents().SpyStationTracked(StationNumber())) return;
  if ((oldState & 1) != 0 && (b & 1) == 0) TheElementEvents().TrainGraphReport(kHemStripFreed, 0, Address(), 0);
  else if ((oldState & 1) == 0 && (b & 1) != 0) TheElementEvents().TrainGraphReport(kHemStripOccupied, 0, Address(), 0);
}

int SwitchSpeedLimit(int32_t trainNumber) {
  static const int passenger = [] {
    const int v = ProfileReadInt("ТренажерНастройка", "СкоростьНаСтрелкахПасс", 50);
    return v > 0 ? v : 50;
  }();
  static const int freight = [] {
    const int v = ProfileReadInt("ТренажерНастройка", "СкоростьНаСтрелкахГруз", 40);
    return v > 0 ? v : 40;
  }();
  const bool isPassenger = (trainNumber >= 1 && trainNumber <= 999) || (trainNumber >= 6001 && trainNumber <= 6999);
  return isPassenger ? passenger : freight;
}

namespace {
// The game in hand's simulation timings.
constinit const GameSlot<SimTimings> kSimTimingsSlot("simulation timings");
}  // namespace

SimTimings& SimTimings::Instance() { return *kSimTimingsSlot; }

void SimTimings::Fill() {
  // The layout's motors and the panels' relays are slower than the model.
  const bool slow = ExchangeMode() != Exchange::Field &&
                    TheElementEvents().LayoutHardwarePresent();
  singleThrow = slow ? 6 : 3;
  namesakeThrow = slow ? 12 : 6;
  switchAlarmDelay = slow ? 15 : 10;
}

bool IsTrailThroughText(const char* text) {
  return text && (std::strncmp(text, "ВЗРЕЗ_В_МИНУС", 13) == 0 || std::strncmp(text, "ВЗРЕЗ_В_ПЛЮС", 12) == 0);
}

void EventAlarmHandler(void* object) {
  if (object == nullptr) SystemFailureAt("A", "EventPro", 33);
  // The key is the element's record address. A switch that stood without
  // position too long gives its station's switch-burst bell a reason (the
  // logic-fault control, told first, is not in this build); a link-control
  // lamp's alarm is the lamp's.
  const o_base element(static_cast<recstore::DbAddr>(reinterpret_cast<uintptr_t>(object)));
  if (element.OBJTYPE == 2) {
    TheElementEvents().SwitchBurstReason(element.StationNumber(), true);
    return;
  }
  LinkLampAlarm(element);
}
