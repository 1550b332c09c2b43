// The wagon check-up, its remote procedures and the unit's place text.
#include "movement/CheckUp.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Net/ClientRights.h"
#include "Se/Adjacency.h"
#include "Se/Boards.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "UnitStore.h"
#include "movement/CPe.h"
#include "movement/MovementEvents.h"
#include "movement/StoppingServices.h"
#include "movement/UnitSnapshot.h"
#include "qzlib/ModelSettings.h"
#include "recstore/engine.h"

namespace {

constexpr int32_t kCheckUpReportKind = 20;
// Wagon numbers from here on have eight digits and need the control
// inspection.
constexpr int32_t kControlledWagonNumber = 10000000;
// Role types of the dispatchers, who see the trains on their hauls.
constexpr int32_t kDispatcherRoleBits = 0x0201;

// Walks the sections under the unit and redraws the number display of each one that has a board.
// Sections without an object are passed over.
void RefreshNumberDisplays(const CPe& unit) {
  for (const recstore::DbAddr section : unit.OccupiedSections()) {
    if (o_base(section).Address() == 0) continue;
    TrainNumberDisplay display;
    display.UpdateForSection(section);
    if (display.record.board != 0) display.Refresh();
  }
}

// The snapshot of the unit for the workstation lets it operate the unit.
bool ClientMayOperate(const CPe& unit, const char* client) {
  UnitSnapshot snapshot;
  snapshot.Clear();
  snapshot.Fill(unit, client != nullptr ? client : "");
  return snapshot.inArea != 0;
}

// The unit of that number, not outside the model.
bool FindUnit(int32_t number, CPe& unit) {
  // The tests run in this order because IsOutsideModel needs the unit that FindByNumber has just
  // loaded. After a false result the unit may still be loaded, so callers must go by the result.
  return recstore::IsOpen() && unit.FindByNumber(number) && !unit.IsOutsideModel();
}

}  // namespace

// Adds up one inspection time per wagon; locomotives and unreadable records add nothing. With 30 s
// for a plain inspection and 50 s for a control one, two wagons numbered below 10000000 and one
// from there on give 30 + 30 + 50 = 110 s.
int32_t CheckUpDuration(const CPe& unit) {
  const ModelSettings& settings = CurrentModelSettings();
  const int32_t to = settings.WagonInspectionSeconds();
  // The control inspection never counts as shorter than the plain one, whatever the settings say.
  const int32_t ko = std::max(settings.WagonControlSeconds(), to);
  int64_t seconds = 0;
  for (const CPe::Member& member : unit.Members()) {
    if (member.type != recstore::WAG_REC) continue;
    recstore::WagRec wagon{};
    if (!ReadMemberRecord(member.address, wagon)) continue;
    seconds += wagon.NOMER_WAG >= kControlledWagonNumber ? ko : to;
  }
  // The sum is kept in 64 bits and capped at half the 32-bit range, which leaves StartCheckUp room
  // to add the current second.
  return static_cast<int32_t>(std::min<int64_t>(seconds, INT32_MAX / 2));
}

// The end second itself no longer counts as running: with an end of 500 the answer is true at 499
// and false at 500.
bool IsCheckUpRunning(const CPe& unit) { return SimSecond() < unit.TIME_CHECK_UP; }

void StartCheckUp(CPe& unit) {
  if (!unit.Bound()) return;
  // The old end time is saved before it is overwritten, because CancelCheckUp puts it back.
  unit.TIME_PREV_CHECK_UP = unit.TIME_CHECK_UP;
  unit.TIME_CHECK_UP = SimSecond() + CheckUpDuration(unit);
  unit.CheckJointDistance();
  // The finish event is queued for the same second at which IsCheckUpRunning turns false.
  MovementEventQueue::Instance().SmenaMS(static_cast<int32_t>(unit.address), kFinishCheckUpEvent, unit.TIME_CHECK_UP,
                                         -1, -1, -1.0);
  RefreshNumberDisplays(unit);
}

// Drops the pending finish event and the remembered earlier end, but leaves TIME_CHECK_UP alone.
// CancelCheckUp therefore sets that field itself before calling here.
void StopCheckUp(CPe& unit) {
  if (!unit.Bound()) return;
  MovementEventQueue::Instance().RemoveUnitEventsOfType(static_cast<int32_t>(unit.address), kFinishCheckUpEvent);
  unit.TIME_PREV_CHECK_UP = 0;
  unit.CheckJointDistance();
  RefreshNumberDisplays(unit);
}

// Undoes a start. If the last check ended at 500 and a new one of 120 s starts at 900, the fields
// hold 1020 and 500; cancelling restores 500 and clears the memory, so the check no longer runs.
// With nothing remembered, both become 0.
void CancelCheckUp(CPe& unit) {
  unit.TIME_CHECK_UP = unit.TIME_PREV_CHECK_UP;
  unit.TIME_PREV_CHECK_UP = 0;
  StopCheckUp(unit);
}

// Runs the end of a check in order: the place is recorded, the event and the remembered time are
// cleared, and the report goes out last, when the unit is up to date.
void FinishCheckUp(CPe& unit) {
  SetCheckUpPlace(unit);
  StopCheckUp(unit);
  SendUnitSituation(unit.address, kCheckUpReportKind, 0);
}

void CancelCheckUpFor(CPe& unit, const char* client) {
  if (ClientMayOperate(unit, client)) CancelCheckUp(unit);
}

void ToggleCheckUpFor(CPe& unit, const char* client) {
  if (!ClientMayOperate(unit, client)) return;
  if (IsCheckUpRunning(unit))
    CancelCheckUpFor(unit, client);
  else
    StartCheckUp(unit);
}

void SetCheckUpPlace(CPe& unit) {
  // Both codes are cleared first, so a unit whose sections have no readable object ends with no
  // place.
  unit.ESR1_CHECK_UP = unit.ESR2_CHECK_UP = 0;
  for (const recstore::DbAddr section : unit.OccupiedSections()) {
    const o_base object(section);
    if (object.Address() == 0) continue;
    // A section off the hauls names its own station and ends the walk; a haul section gives its
    // two stations and lets the walk go on.
    if (!IsHaulBlockSection(section)) {
      unit.ESR1_CHECK_UP = object.StationCode();
      return;
    }
    int32_t first = 0, second = 0;
    SpanStationsOfObject(section, first, second);
    unit.ESR1_CHECK_UP = first;
    unit.ESR2_CHECK_UP = second;
  }
}

bool UnitInWorkstationArea(const CPe& unit, const char* client) {
  const char* name = client != nullptr ? client : "";
  if (unit.G_PE == 0) return false;
  // A unit with the stop-braking feature belongs to no area unless it is also in a siding.
  if ((unit.FEATURES & kPeStopBraking) != 0 && (unit.FEATURES & kPeInSiding) == 0) return false;
  // With no section recorded ahead of the head there is nothing to narrow the area by, so the unit
  // counts as inside for every client.
  if (unit.SG_PE == 0) return true;
  if (!IsHaulBlockSection(unit.G_PE)) {
    const o_base head(unit.G_PE);
    return head.Address() != 0 && ClientMayOperateStation(head.StationCode(), name);
  }
  // The head on a haul: the stations next to it along the track.
  for (const recstore::DbAddr side : {recstore::DbAddr(unit.SG_PE), AdjacencyNext(unit.SG_PE, unit.G_PE)}) {
    // The two sides are the section ahead of the head and the one behind it. Only a side off the
    // hauls has a station whose rights can be asked.
    if (side == 0 || IsHaulBlockSection(side)) continue;
    const o_base object(side);
    if (object.Address() != 0 && SessionHasStationRights(object.StationNumber(), name, kRightDirect | kRightDispatcher))
      return true;
  }
  // Either dispatcher bit is enough: role 0x0200 goes on to the stations of the span, while 0x0100
  // stops here.
  if ((SessionRoleType(name) & kDispatcherRoleBits) == 0) return false;
  int32_t first = 0, second = 0;
  if (!SpanStationsOfObject(unit.G_PE, first, second)) return false;
  return ClientMayOperateStation(first, name) || ClientMayOperateStation(second, name);
}

recstore::DbAddr FirstPlaceObject(const CPe& unit) {
  recstore::DbAddr readable = 0;
  for (const recstore::DbAddr section : unit.OccupiedSections()) {
    const o_base object(section);
    if (object.Address() == 0) continue;
    // The first section whose object has a master wins at once; the first readable section is kept
    // only as a fallback, and 0 means that neither was found.
    if (object.MasterAddress() != 0) return section;
    if (readable == 0) readable = section;
  }
  return readable;
}

std::string PlaceName(const CPe& unit) {
  const recstore::DbAddr place = FirstPlaceObject(unit);
  if (place == 0) return {};
  if (IsHaulBlockSection(place)) {
    int32_t first = 0, second = 0;
    if (!SpanStationsOfObject(place, first, second)) return {};
    return StationPairText(first, second);
  }
  // The station's number is the last character of the object's name.
  const o_base object(place);
  // The name may fill its field without a terminator, hence strnlen. The cast below keeps a last
  // byte above 127 from becoming a negative station number.
  const size_t length = strnlen(object.OBJNAME, sizeof object.OBJNAME);
  if (length == 0) return {};
  const char* name = StationShortRecord(static_cast<uint8_t>(object.OBJNAME[length - 1]));
  return name != nullptr ? name : "";
}

// ---- The remote procedures ----

void rpctoggleCheckUp(int32_t number, const char* client) {
  CPe unit;
  if (FindUnit(number, unit)) ToggleCheckUpFor(unit, client);
}

void rpccancelCheckUp(int32_t number, const char* client) {
  CPe unit;
  if (FindUnit(number, unit)) CancelCheckUpFor(unit, client);
}

// The buffer is cleared; a found unit's place text fills at most size - 1
// characters and always ends inside the buffer.
void rpcgetPePlaceText(int32_t number, int32_t* size, char* buffer) {
  if (size == nullptr || buffer == nullptr || *size <= 0) return;
  const size_t room = static_cast<size_t>(*size);
  std::memset(buffer, 0, room);
  CPe unit;
  if (!FindUnit(number, unit)) return;
  const std::string text = PlaceName(unit);
  // The last byte keeps its zero from memset: with a size of 8 and a text of 10 characters, 7 are
  // copied, and with a size of 1 none.
  std::memcpy(buffer, text.data(), std::min(text.size(), room - 1));
}
