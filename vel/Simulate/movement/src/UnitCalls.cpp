// The model interface's server routines on rolling units that belong to the
// movement engine. A unit is found by its number; one that is not found or
// lies outside the model gives the failure answer.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Net/ClientRights.h"
#include "Net/ModelInterface.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "UnitStore.h"
#include "movement/CPe.h"
#include "movement/CheckUp.h"
#include "movement/UnitSnapshot.h"
#include "movement/UnitStations.h"
#include "recstore/engine.h"

namespace {

// The unit's snapshot for the workstation: cleared, then filled.
UnitSnapshot SnapshotOf(const CPe& unit, const char* workstation) {
  UnitSnapshot snapshot;
  snapshot.Clear();
  snapshot.Fill(unit, workstation);
  return snapshot;
}

// The station number of a value that is a number (up to 255) or a code.
int32_t StationNumberOf(int32_t station) {
  if (station <= 255) return station;
  return StationIndexByCode(station);
}

// Every unit of the store in the order of NOMER_PE.
std::vector<CPe> UnitsByNumber() {
  std::vector<CPe> units;
  if (!recstore::IsOpen()) return units;
  std::vector<recstore::DbAddr> addresses;
  {
    StoreTolerance hold;
    for (int s = recstore::FirstRecord(recstore::PE_REC); s == recstore::kOk; s = recstore::NextRecord(recstore::PE_REC)) {
      recstore::DbAddr at = 0;
      if (recstore::GetCurrentRecord(&at) != recstore::kOk) break;
      addresses.push_back(at);
    }
  }
  for (const recstore::DbAddr at : addresses) {
    CPe unit(at);
    if (unit.Bound()) units.push_back(unit);
  }
  std::stable_sort(units.begin(), units.end(),
                   [](const CPe& a, const CPe& b) { return a.NOMER_PE < b.NOMER_PE; });
  return units;
}

}  // namespace

int32_t UnitStationNumber(const CPe& unit) {
  const recstore::DbAddr place = unit.G_PE != 0 ? unit.G_PE : (unit.H_PE != 0 ? unit.H_PE : unit.SG_PE);
  if (place == 0) return 0;
  const o_base object(place);
  return object.Address() != 0 ? object.StationNumber() : 0;
}

int32_t StationOfUnitNumber(int32_t number) {
  CPe unit;
  if (!recstore::IsOpen() || !unit.FindByNumber(number)) return 0;
  return UnitStationNumber(unit);
}

// The copy of unit `number`: size 191 asks for its PE_REC record, 944 for
// the snapshot made for the calling workstation, 204 only whether the unit
// is there (size 0 comes back). A size the buffer was not made for copies
// nothing.
int32_t rpcgetPeRecord(int32_t number, int32_t* size, char* buffer, const char* workstation) {
  CPe unit;
  if (!recstore::IsOpen() || !unit.FindByNumber(number) || unit.IsOutsideModel()) {
    *size = 0;
    return 0;
  }
  switch (*size) {
    case sizeof(recstore::PeRec):
      std::memcpy(buffer, &unit.Record(), sizeof(recstore::PeRec));
      return 1;
    case sizeof(UnitSnapshot): {
      const UnitSnapshot snapshot = SnapshotOf(unit, workstation);
      std::memcpy(buffer, &snapshot, sizeof snapshot);
      return 1;
    }
    case sizeof(CPe):
      *size = 0;
      return 1;
    default:
      return 0;
  }
}

namespace {

// The consist summary of the unit into the caller's buffer of `size`
// bytes, cut to it: a caller that reserves fewer bytes than the summary
// has (the interface's older 440) gets its first bytes, and bytes beyond
// the summary are zero.
void CopySummary(const UnitInfoPart& part, int32_t size, char* out) {
  const size_t room = static_cast<size_t>(size);
  std::memset(out, 0, room);
  std::memcpy(out, &part, std::min(room, sizeof part));
}

}  // namespace

// The consist summary of the unit at the address; 0 for an address that is
// no unit's record.
int32_t rpcgetPeInfoAt(int32_t address, int32_t size, char* out) {
  if (out == nullptr || size <= 0) return 0;
  UnitInfoPart part;
  PeInfoRecordClear(part);
  CopySummary(part, size, out);
  if (address == 0 || !recstore::IsOpen()) return 0;
  const CPe unit(static_cast<recstore::DbAddr>(address));
  if (!ConsistSummary(unit, part)) return 0;
  CopySummary(part, size, out);
  return 1;
}

// The same for the unit of that number; the buffer is the reset summary
// when none is found.
int32_t rpcgetPeInfo(int32_t number, int32_t size, char* out) {
  if (out == nullptr || size <= 0) return 0;
  UnitInfoPart part;
  PeInfoRecordClear(part);
  CopySummary(part, size, out);
  CPe unit;
  if (!recstore::IsOpen() || !unit.FindByNumber(number)) return 0;
  return rpcgetPeInfoAt(static_cast<int32_t>(unit.address), size, out);
}

// The snapshot of the unit at `address` made for the calling workstation;
// 0 for another size or a unit whose record cannot be read or has no
// number.
int32_t rpcgetPeSnapshot(int32_t address, int32_t size, char* buffer, const char* workstation) {
  if (address == 0 || size != static_cast<int32_t>(sizeof(UnitSnapshot)) || buffer == nullptr) return 0;
  if (!recstore::IsOpen()) return 0;
  const CPe unit(static_cast<recstore::DbAddr>(address));
  if (!unit.Bound() || unit.NOMER_PE == 0) return 0;
  const UnitSnapshot snapshot = SnapshotOf(unit, workstation);
  std::memcpy(buffer, &snapshot, sizeof snapshot);
  return 1;
}

// The snapshots of the units at the station, in the order of their
// numbers, as many as the caller's `size` holds (never more); the answer
// counts every unit that qualified, so a size of 0 asks for the count
// alone. At a node station (codes 700..799) only the units on an approach
// track count, unless `all` is set.
int32_t rpcgetStationPeSnapshot(int32_t station, int32_t size, char* buffer, char all, const char* workstation) {
  const size_t room = size > 0 && buffer != nullptr ? static_cast<size_t>(size) : 0;
  if (room > 0) std::memset(buffer, 0, room);
  const int32_t number = StationNumberOf(station);
  if (number <= 0) return 0;
  const int32_t code = StationCodeByIndex(number);
  const bool node = code >= 700 && code <= 799;
  int32_t count = 0;
  for (const CPe& unit : UnitsByNumber()) {
    if (unit.IsOffTrack() || unit.IsOutsideModel() || UnitStationNumber(unit) != number) continue;
    if (node && all == 0 && !unit.OnApproachTrack()) continue;
    if (!UnitInWorkstationArea(unit, workstation != nullptr ? workstation : "")) continue;
    const size_t at = static_cast<size_t>(count) * sizeof(UnitSnapshot);
    if (at + sizeof(UnitSnapshot) <= room) {
      const UnitSnapshot snapshot = SnapshotOf(unit, workstation);
      std::memcpy(buffer + at, &snapshot, sizeof snapshot);
    }
    ++count;
  }
  return count;
}

// The addresses of the units at the station (a number, or a code above the
// number of stations) whose head section is the station's, in the order of
// their numbers, at most `capacity`: placed units inside the model that the
// workstation of the rights may operate, with a locomotive or of kind 9
// unless `all` is set. The answer is the number stored.
int32_t rpcgetStationPeList(int32_t station, int32_t capacity, int32_t* addresses, int32_t all, const char* rights) {
  if (capacity <= 0 || addresses == nullptr || !recstore::IsOpen()) return 0;
  const int32_t number = station > StationCount() ? StationIndexByCode(station) : station;
  if (number <= 0) return 0;
  int32_t stored = 0;
  for (const CPe& unit : UnitsByNumber()) {
    if (stored >= capacity) break;
    if (unit.IsOffTrack() || unit.IsOutsideModel() || unit.G_PE == 0) continue;
    const o_base head(unit.G_PE);
    if (head.Address() == 0 || head.StationNumber() != number) continue;
    if (!UnitInWorkstationArea(unit, rights != nullptr ? rights : "")) continue;
    if (all == 0 && (unit.FEATURES & kPeHasLocomotive) == 0 && unit.TIP_PE != 9) continue;
    addresses[stored++] = static_cast<int32_t>(unit.address);
  }
  return stored;
}

// A unit the scenario inputs of the workstation may concern: not wrecked,
// numbered and indexed, with a head section, not braking to a stop outside
// a siding's work, and in the workstation's area.
bool IsScenarioTarget(const CPe& unit, const char* workstation) {
  if ((unit.FEATURES & kPeWrecked) != 0 || unit.NOMER_PE == 0 || unit.INDEX_PE[0] == '\0') return false;
  if (unit.G_PE == 0) return false;
  if ((unit.FEATURES & kPeStopBraking) != 0 && (unit.FEATURES & kPeInSiding) == 0) return false;
  return UnitInWorkstationArea(unit, workstation != nullptr ? workstation : "");
}

// Whether a scenario input of the workstation concerns the unit at the
// address: 0 on a pupil's workstation, for an address that is no unit's
// record, or for a unit that is no scenario target.
int32_t rpccheckScenarioPe(int32_t address, const char* workstation) {
  if (!IsModelLocal() || address == 0 || !recstore::IsOpen()) return 0;
  const CPe unit(static_cast<recstore::DbAddr>(address));
  return unit.Bound() && IsScenarioTarget(unit, workstation) ? 1 : 0;
}
