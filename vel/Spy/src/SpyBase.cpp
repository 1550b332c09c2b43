// The observers' entry: the redraw pass hands over each changed object of
// an observed station; the changes wait in a queue until the pass ends,
// then they are ordered by priority and settled in passes. A handler may
// ask to wait (10) while other changes of the same pass are settled; once a
// pass settles nothing, the rest are handled without waiting.
#include "Spy/SpyBase.h"
#include "Spy/SpyRecovery.h"
#include "Spy/SpyInnerTracks.h"
#include "Spy/SpyInfoCentreReports.h"
#include "Spy/SpyAutoblock.h"
#include "Spy/SpyFalseSwitch.h"
#include "Spy/SpySignals.h"
#include "Spy/SpyRegulation.h"
#include "Lgk/KtsController.h"
#include "Lgk/ObjectChangeStats.h"
#include "Lgk/LgkTable.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "Se/Adjacency.h"
#include "Se/Boards.h"
#include "Se/ElementEvents.h"
#include "Se/ModelMemory.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/composition/StationLoading.h"
#include "Se/o_base.h"
#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include <string>
#include <cstring>
#include "recstore/schema.h"
#include "HemPlaces/HemPlaces.h"
#include "qzlib/GameSlots.h"
#include "Spy/Observers.h"
#include "Spy/Occupancy.h"
#include "Spy/SpyForget.h"
#include "Spy/SpyActions.h"
#include "Spy/SpyFreed.h"
#include "Spy/SpyLog.h"
#include "Spy/SpyOccupied.h"
#include "Spy/SpyUnit.h"
#include "qzlib/DbSlots.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"

namespace {

constinit const GameSlot<SpyStatusTable> kSpySlot("movement observers");

int32_t Now() { return GameClock::Instance().Now(); }

// The cast to an unsigned byte keeps a value with the top bit set from turning negative in
// comparisons.
uint8_t Nature(const o_base& e) { return static_cast<uint8_t>(e.OBJ_NATURE); }
uint8_t Type(const o_base& e) { return static_cast<uint8_t>(e.OBJTYPE); }

// The part of a station's slice of the model memory that lies inside it.
bool StationSlice(int stationNumber, uint32_t& first, uint32_t& last) {
  const std::vector<StationRecord>& stations = StationTable();
  // Station numbers start at 1, while the table starts at 0.
  if (stationNumber < 1 || static_cast<size_t>(stationNumber) > stations.size()) return false;
  const StationRecord& s = stations[static_cast<size_t>(stationNumber) - 1];
  const uint32_t count = ModelMemory::Instance().Count();
  if (s.FirstIndex < 1 || s.LastIndex < s.FirstIndex) return false;
  first = static_cast<uint32_t>(s.FirstIndex);
  // The end is cut to the last index in memory: 900 with 800 objects becomes 799. With no objects
  // it becomes 0, which lies before any valid first index, so the result is false.
  last = std::min(static_cast<uint32_t>(s.LastIndex), count == 0 ? 0u : count - 1);
  return first <= last;
}

}  // namespace

SpyStatusTable& SpyTable() { return *kSpySlot; }

// Null beyond the table, which is also the case for every index while the table is empty. The
// pointer does not survive a new reading of the settings.
SpyObjectStatus* SpyStatusAt(uint32_t index) {
  SpyStatusTable& t = SpyTable();
  return index < t.status.size() ? &t.status[index] : nullptr;
}

const char* SpyStatusName(int32_t status) {
  switch (status) {
    case kSpyOk: return "OK";
    case kSpyLz: return "LZ";
    case kSpyLs: return "LS";
    case kSpyZn: return "ZN";
    case kSpySw: return "SW";
    default: return "";
  }
}

// Decides whether a change enters the queue. A switch (type 2) counts when its low two bits
// change, types 6 and 9 count in any case, the rest when bit 0 changes. Types 1 and 3 are also
// taken on reaching 2: 0 to 2 is accepted, 2 to 0 is not.
bool SpyChangeAccepted(int type, uint32_t newState, uint32_t oldState) {
  if (type < 1 || type > 10) return false;
  if (type == 2) return ((newState ^ oldState) & 3) != 0;
  if (type == 6 || type == 9) return true;
  if ((newState ^ oldState) & 1) return true;
  return (type == 1 || type == 3) && newState == 2;
}

// The lower number is settled first: key objects of the automatic block, switches, occupied
// sections, freed sections, then signals. Occupations come before freeings, so a unit's head can
// be moved on before a section is taken from its tail.
int SpyChangePriority(const SpyChange& c) {
  if (SpyAutoblockSetOf(c.object) != nullptr) return 1;
  if (c.type == 2) return 2;
  if (c.type == 1 || c.type == 3) {
    // Name class 1 goes first among occupied sections (3 before 4) and last among the others (7
    // before 8).
    if (c.newState == 1) return c.nameClass == 1 ? 3 : 4;
    return c.nameClass == 1 ? 8 : 7;
  }
  if (c.type == 7) return 10;
  if (c.type == 8) return 11;
  return 20;
}

void SpyApplyUntrackedList(const std::string& value, std::vector<uint8_t>& tracked) {
  std::string text;
  for (const char ch : value)
    if (ch != ' ' && ch != '\t') text += ch;
  size_t from = 0;
  // Runs once more when the text ends in a comma; the empty item this gives is skipped below.
  while (from <= text.size()) {
    size_t comma = text.find(',', from);
    if (comma == std::string::npos) comma = text.size();
    const std::string item = text.substr(from, comma - from);
    char* end = nullptr;
    const long n = std::strtol(item.c_str(), &end, 10);
    // The whole item must be a number within the table: "3, 7,x" clears stations 3 and 7 and
    // passes over x. Entry 0 is not touched.
    if (!item.empty() && end != nullptr && *end == '\0' && n > 0 && static_cast<size_t>(n) < tracked.size())
      tracked[static_cast<size_t>(n)] = 0;
    from = comma + 1;
  }
}

bool SpyTrackingOn() {
  SpyStatusTable& t = SpyTable();
  // The setting is read once. SpyReadSettings can later switch tracking off when memory fails, and
  // the flag keeps that from being undone by another reading.
  if (!t.trackingRead) {
    t.trackingRead = true;
    t.trackingOn = ProfileReadBool("настройка", "отслеживание", false);
  }
  return t.trackingOn;
}

bool SpyTrackingListEmpty() { return SpyTable().trackedStations.empty(); }

bool SpyStationTracked(int32_t station) {
  const std::vector<uint8_t>& tracked = SpyTable().trackedStations;
  int32_t number = station;
  // Accepts a station number or a code: a value above the number of stations is looked up as a
  // code. With 40 stations, 12 is a number and 999 a code.
  if (station > StationCount()) number = StationIndexByCode(station);
  if (number <= 0 || static_cast<size_t>(number) >= tracked.size()) return false;
  return tracked[static_cast<size_t>(number)] != 0;
}

// Takes a station code only, unlike SpyStationTracked. Switching on seeds the statuses of occupied
// sections through mode 8; switching off forgets the station's units through mode 7 before the
// flag is cleared.
void SpySetStationTracked(int32_t stationCode, bool on) {
  const int32_t number = StationIndexByCode(stationCode);
  std::vector<uint8_t>& tracked = SpyTable().trackedStations;
  if (number <= 0 || number > StationCount()) return;
  if (on) {
    SpyStationReset(number, 8);
    if (static_cast<size_t>(number) < tracked.size()) tracked[static_cast<size_t>(number)] = 1;
    return;
  }
  SpyStationReset(number, 7);
  if (static_cast<size_t>(number) < tracked.size()) tracked[static_cast<size_t>(number)] = 0;
  if (!GameSlots::AnyInstalled()) return;
  const int32_t index = HemRealIndexOfPe(0x7B000000 + number);
  // A station without such a thread is finished here. Otherwise only bit 0 of the thread's last
  // event is cleared, and its earlier events stay as they are.
  if (index < 0) return;
  Vect_thread& v = HEM_global().vReal;
  const std::span<HemEvent> events = v.Events(index);
  if (!events.empty()) events.back().Ops &= ~int32_t(1);
}

void SpySetAllStationsTracked(bool on) {
  // The loop counts station numbers, but the setter wants codes, hence the conversion.
  for (int32_t s = 1; s <= StationCount(); ++s) SpySetStationTracked(StationCodeByIndex(s), on);
}

bool SpyIsWatched(uint32_t address) {
  const o_base e(address);
  if (e.Address() == 0) return false;
  if (Type(e) == 1) {
    // An approach belongs to the stations at both ends of its span.
    // The ends are station numbers; one beyond the composition (a
    // neighbour outside it) is not observed here.
    const uint32_t ends = SpanBoundaryCodes(address);
    // The two ends share one word: 0x00030005 names stations 3 and 5. One observed end is enough;
    // when neither is, the object's own station decides.
    for (const uint32_t end : {ends >> 16, ends & 0xFFFF})
      if (end >= 1 && end <= static_cast<uint32_t>(StationCount()) && SpyStationTracked(static_cast<int32_t>(end)))
        return true;
  }
  return SpyStationTracked(e.StationNumber());
}

bool SpyKeepsBadSwitchState() { return SpyTable().keepBadSwitch; }

void SpyStationAction(int stationNumber, int kind) { SpyStationReset(stationNumber, kind); }

// Sizes the tables to the loaded model and reads the settings. SpyObjectChanged calls it at the
// end of a pass, before any change is queued. The tables must exist before the station resets
// below, which write into them.
void SpyReadSettings() {
  SpyStatusTable& t = SpyTable();
  const uint32_t count = ModelMemory::Instance().Count();
  try {
    t.status.assign(count, SpyObjectStatus{});
  } catch (const std::bad_alloc&) {
    // The observers cannot follow anything without their table: tracking
    // goes off instead of the program stopping.
    LogError("Отслеживание: нет памяти для таблицы состояний (%u объектов)", count);
    t.status.clear();
    t.trackingOn = false;
    // Counts as read even on failure, so the allocation is not tried again on each pass.
    t.settingsRead = true;
    return;
  }
  // One entry more than there are stations, since numbers start at 1. All start as observed, and
  // the setting's list then switches some off.
  t.trackedStations.assign(static_cast<size_t>(std::max(StationCount(), 0)) + 1, 1);
  char value[101] = "";
  ProfileReadString("ИВЦ", "отсл_выкл", "", value, sizeof value);
  SpyApplyUntrackedList(value, t.trackedStations);
  t.viaBlock = ProfileReadBool("настройка", "через_БУ", false);
  t.viaPocket = ProfileReadBool("настройка", "через_КАРМАН", false);
  t.keepBadSwitch = ProfileReadBool("настройка", "ОтклОшСтр", false);
  t.stopAtEntry = ProfileReadBool("настройка", "ОстВхСв", false);
  t.pendingCapacity = 100;
  t.settingsRead = true;
  SpyReadSpecialStations();
  SpyReadAnalysisSettings();
  SpyInfoCentreLoadReference();
  SpyInfoCentreHello();
  for (int s = 1; s <= StationCount(); ++s)
    if (TheElementEvents().IsStationActive(s)) SpyStationReset(s, 8);
  SpyReadAutoblockSets();
  // Runs parallel to the status table, with the same index; 0 means no route entry is recorded for
  // the section.
  t.routeEntry.assign(count, 0);
  if (ProfileReadBool("отладка", "ВизуализацияСостоянияОтслеживания", false)) {
    char watched[512] = "";
    ProfileReadString("отладка", "ОбъектыОтслеживания", "", watched, sizeof watched);
    SpyWatchObjectsOfSetting(watched);
  }
}

// Settles one change. The result 10 asks to wait and is honoured only while `defer` is true; with
// any other result the caller removes the change from the queue.
int SpyProcessChange(const SpyChange& c, bool defer) {
  // Types 6 and 9 are queued without a comparison, so equal states can come this far.
  if (c.newState == c.oldState) return 0;
  const o_base e(c.object);
  if (e.Address() == 0) {
    LogError("Отслеживание: объект %X не прочитан", c.object);
    return 0;
  }
  // A new change of the object makes the logic control's event for it
  // stale.
  if (KtsController* kts = KtsControllerOfGame(); kts && kts->IsEventPending(c.object))
    kts->CancelPendingEvent(c.object);
  if (ObjectChangeStats* changes = ObjectChangeStatsOfGame())
    changes->Record(c.index, static_cast<int32_t>(c.oldState), static_cast<int32_t>(c.newState), Now());
  // A change at an inactive station counts as settled: no handler acts on it, but the caller still
  // stores the new state.
  if (!TheElementEvents().IsStationActive(e.StationNumber())) return 0;
  const uint8_t nature = Nature(e);
  if (nature & 1) {
    // The top bit is left out, so a section where only that bit changed has no change of
    // occupancy.
    const uint32_t n = c.newState & 0x7F, o = c.oldState & 0x7F;
    if (n == o) return 0;
    if (n == 1) {
      const int r = SpyTrackOccupied(e.Address(), defer);
      // A section set in a route (2) that becomes occupied loses its route entry 3 seconds later:
      // at second 5000 the release is due at 5003. A handler that asks to wait queues no release,
      // or the retry would queue a second one.
      if (r != 10 && o == 2) SpyTable().routeReleases.push_back({c.object, Now() + 3});
      return r;
    }
    // Leaving state 1 for any other state is a freeing. Changes between other states, such as 0 to
    // 2, have no handler here.
    if (o == 1) return SpyTrackFreed(e.Address(), defer);
  }
  if (nature & 2) {
    // A signal that opens gets the logic control's two checks (the
    // section beyond it free, its own occupied); other aspects named below
    // are the logic control's signal event.
    const uint8_t type = Type(e);
    if (type == 6) {
      if (c.oldState == 0 && c.newState == 1) {
        LgkSignalCheckAhead(c.object);
        LgkSignalCheckBehind(c.object);
        SpyMarkRouteEntry(c.object);
      } else if (c.newState & 0x80) {
        KtsRecordAccess(c.object, kLgkSignalAspect, nullptr, 0, nullptr, 0);
      }
      return 0;
    }
    if (type == 7) {
      const int bits = static_cast<int>(e.HARD_BITS);
      // Signals of type 7 with other hardware bits take no part in tracking.
      if (bits != 1 && bits != 2) return 0;
      if (c.oldState != 1 && c.newState == 1) {
        LgkSignalCheckAhead(c.object);
        LgkSignalCheckBehind(c.object);
        SpySignalOpened(c.object);
        SpyMarkRouteEntry(c.object);
        return 0;
      }
      if (c.oldState == 1 && c.newState != 1) {
        // A closing waits while other changes of the batch are still being settled, so its handler
        // sees the units after their moves.
        if (defer) return 10;
        SpySignalClosed(c.object);
        return 0;
      }
      // Reached only when the signal neither opened nor closed, so the old state here was
      // something other than 1.
      if (bits == 2 && c.newState == 0) KtsRecordAccess(c.object, kLgkSignalAspect, nullptr, 0, nullptr, 0);
      return 0;
    }
    // Type 8 opens with 0x81 instead of 1, the same value that SpyCheckSignalStop takes as open.
    if (type == 8 && c.oldState == 0 && c.newState == 0x81) SpySignalOpened(c.object);
    return 0;
  }
  if (nature & 4) {
    SpySwitchChanged(c.object, c.newState, c.oldState);
    return SpyFalseSwitch(c.object, c.newState, defer);
  }
  if (nature & 8) SpyAutoblockKeyChanged(c.object, c.newState, c.oldState);
  return 0;
}

// With an address, queues the change; with address 0, the pass has ended and the queue is settled.
void SpyObjectChanged(uint32_t address, uint8_t newState, uint8_t oldState, int type, int nameKind, int index) {
  SpyStatusTable& t = SpyTable();
  if (!SpyTrackingOn()) return;
  if (!t.settingsRead) {
    // The settings are read only at the end of a pass. Changes that arrive before that are
    // dropped, and occupied sections get their first status from the station resets instead.
    if (address != 0 || !t.queue.empty()) return;
    SpyReadSettings();
    if (!t.trackingOn) return;
  }
  if (address != 0) {
    const int low = type & 0xFF;
    // Bit 0x40 is masked out of both states, so a change of that bit alone is not seen as a
    // difference.
    if (!SpyChangeAccepted(low, newState & 0xBF, oldState & 0xBF)) return;
    SpyChange c{address, static_cast<uint32_t>(newState & 0xBF), static_cast<uint32_t>(oldState & 0xBF),
                static_cast<uint8_t>(low), static_cast<uint8_t>(nameKind == 1 ? 1 : 0),
                static_cast<uint32_t>(index)};
    // Only the last entry is compared. Two changes of one object with another object's change
    // between them keep separate entries.
    if (!t.queue.empty() && t.queue.back().object == address)
      t.queue.back() = c;
    else
      t.queue.push_back(c);
    return;
  }
  if (t.queue.empty()) {
    SpyRunPostponedDeletions();
    return;
  }
  // The sort is stable: changes of equal priority keep the order in which they arrived.
  std::stable_sort(t.queue.begin(), t.queue.end(), [](const SpyChange& a, const SpyChange& b) {
    return SpyChangePriority(a) < SpyChangePriority(b);
  });
  // Say A can be settled and B asks to wait. Pass one settles A, pass two settles nothing and
  // clears `defer`, pass three handles B whatever it answers. From then on each step removes an
  // entry, so the loop ends.
  bool defer = true;
  while (!t.queue.empty()) {
    bool settled = false;
    for (size_t i = 0; i < t.queue.size();) {
      // A copy, because the entry is erased below while its object is still needed for the log.
      const SpyChange c = t.queue[i];
      const int r = SpyProcessChange(c, defer);
      if (r == 10 && defer) {
        ++i;
        continue;
      }
      ModelMemory& m = ModelMemory::Instance();
      // The state view takes the new state only now. While a change waits, the view does not yet
      // show it to the handlers of the others.
      if (c.index < m.Count() && c.index < m.StateView().size())
        m.StateView()[c.index] = static_cast<uint8_t>(c.newState);
      else
        LogError("Отслеживание: индекс %u объекта %X вне памяти модели", c.index, c.object);
      t.queue.erase(t.queue.begin() + static_cast<std::ptrdiff_t>(i));
      SpyLogWatchTable(c.object);
      settled = true;
    }
    if (!settled) defer = false;
  }
  // Deletions run once the queue is empty, so a unit does not disappear while changes are still
  // being settled.
  SpyRunPostponedDeletions();
}

bool SpyOccupancyTableExists() {
  const SpyStatusTable& t = SpyTable();
  return t.trackingOn && !t.status.empty();
}

// The status of an object by its position in model memory. The result is 0 when tracking is off,
// the object cannot be read, or its position is not above 0 or lies outside the table.
int SpyTrackingState(uint32_t object) {
  if (!SpyOccupancyTableExists()) return 0;
  const o_base e(object);
  const int32_t index = e.Address() == 0 ? 0 : static_cast<int16_t>(e.HARD_POS);
  const SpyObjectStatus* s = index > 0 ? SpyStatusAt(static_cast<uint32_t>(index)) : nullptr;
  return s == nullptr ? 0 : s->status;
}

void SpyRequestPostponedDeletion(uint32_t unit) {
  if (unit == 0 || !SpyOccupancyTableExists()) return;
  std::vector<uint32_t>& pending = SpyTable().postponedDeletions;
  // A unit requested twice is listed once, so it is forgotten only once per run.
  if (std::find(pending.begin(), pending.end(), unit) == pending.end()) pending.push_back(unit);
}

void SpyRunPostponedDeletions() {
  std::vector<uint32_t> pending;
  // The list is emptied before the work starts. A deletion requested while a unit is being
  // forgotten goes to the new list and waits for the next run, and the loop's own list does not
  // change under it.
  pending.swap(SpyTable().postponedDeletions);
  for (const uint32_t unit : pending) SpyForgetUnit(unit, -1);
}

// Mode 7 ends the observation of a station: its units are forgotten and its statuses cleared. Mode
// 8 begins it by giving occupied sections a first status. Other modes are logged and ignored.
void SpyStationReset(int stationNumber, int mode) {
  SpyStatusTable& t = SpyTable();
  if (!t.trackingOn || t.status.empty()) return;
  if (mode != 7 && mode != 8) {
    LogError("Отслеживание: неизвестный режим %d станции %d", mode, stationNumber);
    return;
  }
  if (stationNumber < 1 || stationNumber > 255) {
    LogError("Слишком много станций в композиции (%d)", stationNumber);
    return;
  }
  uint32_t first = 0, last = 0;
  if (!StationSlice(stationNumber, first, last)) return;
  if (mode == 7) {
    // Every unit with its head or tail at the station leaves observation;
    // the units are gathered first, since forgetting deletes records.
    std::vector<uint32_t> leaving;
    if (recstore::IsOpen()) {
      DbSlotHold tolerate(recstore::kBadAddress, recstore::kBadField);
      for (int r = recstore::FirstRecord(recstore::PE_REC); r == recstore::kOk;
           r = recstore::NextRecord(recstore::PE_REC)) {
        recstore::DbAddr at = 0;
        recstore::PeRec pe{};
        if (recstore::GetCurrentRecord(&at) != recstore::kOk || recstore::ReadRecord(pe) != recstore::kOk) break;
        // The inner loop stops at the first end found at the station, so a unit with both ends
        // there is added once by this walk.
        for (const uint32_t end : {static_cast<uint32_t>(pe.G_PE), static_cast<uint32_t>(pe.H_PE)}) {
          const o_base e(end);
          if (end != 0 && e.Address() != 0 && e.StationNumber() == stationNumber) {
            leaving.push_back(at);
            break;
          }
        }
      }
    }
    // So does every unit in a pocket whose far end lies at the station.
    for (const SpyPendingPlacement& p : t.pending) {
      const o_base e(p.entry);
      if (e.Address() != 0 && e.StationNumber() == stationNumber) leaving.push_back(p.unit);
    }
    for (const uint32_t unit : leaving) SpyForgetUnit(unit, 0);
    // The statuses are cleared after the units are gone, so whatever forgetting leaves on the
    // station's sections is overwritten.
    SpyResetStatusRange(first, last);
    return;
  }
  ModelMemory& m = ModelMemory::Instance();
  const std::vector<uint32_t>& addresses = static_cast<const ModelMemory&>(m).RecordAddresses();
  const int32_t now = Now();
  for (uint32_t i = first; i <= last && i < t.status.size() && i < addresses.size(); ++i) {
    // Only sections whose state is exactly 1 get a first status; an empty slot of the model memory
    // has address 0 and is skipped.
    if (m.StateOf(i) != 1 || addresses[i] == 0) continue;
    const o_base e(addresses[i]);
    if (e.Address() == 0 || Nature(e) != 1) continue;
    // An occupied section with no head recorded on it starts as LZ from this second, as if a tail
    // had left it still showing occupied. One already marked ZN keeps its status and time.
    if (t.status[i].status != kSpyZn) t.status[i] = {kSpyLz, now, 0, 0};
  }
}

void SpyExpireChangeBursts(int32_t second) {
  // A second of 0 stands for the current game time.
  if (ObjectChangeStats* changes = ObjectChangeStatsOfGame()) changes->Expire(second != 0 ? second : Now());
}

// Records, for each section of the route beyond an opened signal, the section from which it is
// entered. With the signal on A and the route set over B and C, B gets A and C gets B; the walk
// ends at the first section not in state 2.
void SpyMarkRouteEntry(uint32_t signal) {
  SpyStatusTable& t = SpyTable();
  recstore::DbAddr previous = 0, current = 0;
  // The call also fills `previous` with the signal's own section and `current` with the one it
  // guards, which are the start of the walk.
  if (t.routeEntry.empty() || SpySignalTarget(signal, &previous, &current) == 0) return;
  ModelMemory& m = ModelMemory::Instance();
  // A route passes each section once: the memory's size bounds a walk that
  // the field's data might turn into a cycle.
  for (uint32_t steps = 0; current != 0 && steps < m.Count(); ++steps) {
    const int32_t index = static_cast<int16_t>(o_base(current).HARD_POS);
    if (index <= 0 || static_cast<size_t>(index) >= t.routeEntry.size()) break;
    if ((m.StateOf(static_cast<uint32_t>(index)) & 0xBF) != 2) break;
    // SpyStep relies on the two being neighbours; where the track no longer joins them, the route
    // is not followed further.
    if (!AdjacencyIsNeighbour(previous, current)) break;
    t.routeEntry[static_cast<size_t>(index)] = previous;
    // The next section is found before `previous` is overwritten, since the step needs both.
    const recstore::DbAddr next = SpyStep(previous, current);
    previous = current;
    current = next;
  }
}

// Clears at most one route entry per call. Releases are appended with the current second plus 3,
// so the front one is due first and is the only one tested.
void SpyRouteEntryTick() {
  SpyStatusTable& t = SpyTable();
  if (t.routeReleases.empty() || Now() < t.routeReleases.front().due) return;
  const o_base e(t.routeReleases.front().object);
  const int32_t index = static_cast<int16_t>(e.HARD_POS);
  if (e.Address() != 0 && index > 0 && static_cast<size_t>(index) < t.routeEntry.size())
    t.routeEntry[static_cast<size_t>(index)] = 0;
  // Removed even when the object could not be read, or it would block the releases behind it.
  t.routeReleases.erase(t.routeReleases.begin());
}

// True for a readable element that is not an approach, has no master and whose name marks it as a
// track. "5" and "5'2" pass, "5'" and "5'0" do not.
bool IsStationTrackElement(uint32_t address) {
  if (address == 0) return false;
  const o_base element(static_cast<recstore::DbAddr>(address));
  if (element.Address() == 0 || element.OBJTYPE == 1) return false;
  if (element.MasterAddress() != 0) return false;
  const std::string name = element.BaseName();
  const size_t apostrophe = name.find('\'');
  if (apostrophe == std::string::npos) return true;
  // The digits right after it, read as a number: any digit but 0 makes it
  // other than 0.
  for (size_t i = apostrophe + 1; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
    if (name[i] != '0') return true;
  return false;
}

// Collects the track sections of one way in one park of a station. The name key gives candidates
// by the way's digits, and the checks below drop the names that only begin alike: way 1 also
// brings up "12".
std::vector<uint32_t> StationWayTrackElements(int32_t esr, int32_t park, int32_t way) {
  std::vector<uint32_t> out;
  if (!recstore::IsOpen()) return out;
  // The names are walked in the name key before any of them is read
  // (reading moves the currency).
  const std::string prefix = std::to_string(way);
  std::vector<recstore::DbAddr> candidates;
  {
    DbSlotHold hold(recstore::kBadAddress, recstore::kBadField);
    // When no name equals the prefix, the next key is taken as the first candidate.
    int rc = recstore::FindKey(recstore::OBJNAME, prefix);
    if (rc != recstore::kOk) rc = recstore::NextKey(recstore::OBJNAME);
    while (rc == recstore::kOk) {
      recstore::ObjRec r{};
      recstore::DbAddr address = 0;
      if (recstore::GetCurrentRecord(&address) != recstore::kOk || recstore::ReadRecord(r) != recstore::kOk) break;
      // The key is ordered, so the first name without the prefix ends the search.
      if (std::strncmp(r.OBJNAME, prefix.c_str(), prefix.size()) != 0) break;
      candidates.push_back(address);
      rc = recstore::NextKey(recstore::OBJNAME);
    }
  }
  for (const recstore::DbAddr address : candidates) {
    const o_base obj(address);
    // Object names repeat across stations, so the station's code is compared, after the bit that
    // marks a section.
    if ((obj.OBJ_NATURE & 1) == 0 || StationCodeByIndex(obj.StationNumber()) != esr) continue;
    if (!IsStationTrackElement(address)) continue;
    HemPlace place;
    // The way is taken from the parsed name, not from the prefix, which sorts out 1 from 12.
    if (!HemParseWayObject(address, 0, place) || place.park != park || place.way != way) continue;
    out.push_back(address);
  }
  return out;
}
