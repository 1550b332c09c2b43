// The hump-yard routines of the model interface: what pupils' workstations
// ask the model about its hump yard. They run under the model lock (the
// server's frame takes it; on the model's own workstation the GUI thread
// holds it) and answer 1 for success, 0 otherwise. A wrong record size, a
// missing buffer or a negative index answers 0 without work.
// The signatures are those of the interface's table (Net/ModelInterface.h).
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "movement/Hump.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Se/composition/StationLoading.h"

namespace {

bool IsReportSize(const int32_t* size) { return size && *size == static_cast<int32_t>(sizeof(HumpTrackReport)); }
bool IsDestinationSize(const int32_t* size) { return size && *size == static_cast<int32_t>(sizeof(HumpDestination)); }

// The yard's name into a buffer of `size` bytes, always ended.
bool PutName(const CHill& yard, const int32_t* size, char* buffer) {
  // A size of at least 1 keeps room - 1 below from wrapping round and leaves space for the ending
  // zero.
  if (!size || *size <= 0 || !buffer) return false;
  const size_t room = static_cast<size_t>(*size);
  // strnlen keeps the read inside the field when the name fills it without a zero. A name that
  // does not fit is cut: with a size of 4, "North" goes out as "Nor".
  const size_t n = std::min(strnlen(yard.Name, sizeof yard.Name), room - 1);
  std::memcpy(buffer, yard.Name, n);
  buffer[n] = '\0';
  return true;
}

// The wanted yard's name from a caller's buffer; none when it is empty.
std::string WantedName(const int32_t* size, const char* buffer) {
  if (!size || *size <= 0 || !buffer) return {};
  // The read ends at the caller's size, at the longest name the yard field holds or at a zero, so
  // an unended buffer is not overrun.
  return std::string(buffer, strnlen(buffer, std::min<size_t>(static_cast<size_t>(*size), sizeof CHill::Name - 1)));
}

bool PutReport(const SortingTrackState& state, char* report) {
  const HumpTrackReport record = MakeHumpTrackReport(state);
  std::memcpy(report, &record, sizeof record);
  return true;
}

}  // namespace

int32_t rpcgetHill(int32_t code, int32_t* textSize, char* name, int32_t* count) {
  if (count) *count = 0;
  if (ExchangeMode() == Exchange::Pupil || !count) return 0;
  // name carries the wanted yard in and the found yard out, so the wish is copied before PutName
  // overwrites the buffer.
  const std::string wanted = WantedName(textSize, name);
  CHill yard;
  if (!FindHumpYard(code, yard, wanted.empty() ? nullptr : wanted.c_str()) || !PutName(yard, textSize, name)) return 0;
  *count = static_cast<int32_t>(yard.SortingTracks.size());
  return 1;
}

int32_t rpcgetHillPark(int32_t code, const char* hillName, int32_t index, int32_t* size, char* report) {
  if (index < 0 || !IsReportSize(size) || !report) return 0;
  CHill yard;
  SortingTrackState state;
  // index counts from 0 over the yard's sorting tracks, whose number rpcgetHill gives; hillName
  // comes without a size, so it must end in a zero.
  if (!FindHumpYard(code, yard, hillName && hillName[0] ? hillName : nullptr) ||
      !yard.SortingTrackState(static_cast<size_t>(index), state))
    return 0;
  return PutReport(state, report);
}

int32_t rpcgetHillWays(int32_t object, int32_t* code, int32_t* textSize, char* name, int32_t* size, char* report) {
  if (!code || !IsReportSize(size) || !report) return 0;
  CHill yard;
  SortingTrackState state;
  if (!FindHumpYardOfObject(*code, yard, object) || !PutName(yard, textSize, name) ||
      !yard.ForTrackOfObject(object, state))
    return 0;
  return PutReport(state, report);
}

int32_t rpcgetHillWayList(int32_t object, int32_t index, int32_t* size, char* record) {
  if (index < 0 || !IsDestinationSize(size) || !record) return 0;
  int32_t code = 0;
  CHill yard;
  if (!FindHumpYardOfObject(code, yard, object) || static_cast<size_t>(index) >= yard.Destinations.size()) return 0;
  std::memcpy(record, &yard.Destinations[static_cast<size_t>(index)], sizeof(HumpDestination));
  return 1;
}

int32_t rpcsetHillWay(int32_t object, int32_t* size, const char* record) {
  if (!IsDestinationSize(size) || !record) return 0;
  HumpDestination destination{};
  std::memcpy(&destination, record, sizeof destination);
  // The text comes from outside and may fill the field, so its last byte is forced to zero.
  destination.Name[sizeof destination.Name - 1] = '\0';
  int32_t code = 0;
  CHill yard;
  if (!FindHumpYardOfObject(code, yard, object)) return 0;
  // The local yard serves here just to learn the station's code; the change goes to the station's
  // record in the table. Numbers count from 1, so number 3 is entry 2, and 0 is refused.
  const uint8_t number = StationIndexByCode(code);
  if (number < 1 || number > StationTable().size()) return 0;
  return SetSortingTrackDestination(StationTable()[number - 1], object, destination) ? 1 : 0;
}

int32_t rpcisHillStation(int32_t code) {
  CHill yard;
  return FindHumpYard(code, yard, nullptr) ? 1 : 0;
}

int32_t rpcgetTrainHillSheet(int32_t object, int32_t index, int32_t* size, char* report) {
  if (index < 0 || !IsReportSize(size) || !report) return 0;
  int32_t code = 0;
  CHill yard;
  if (!FindHumpYardOfObject(code, yard, object)) return 0;
  // object must be a hump track here: index picks one of its Refs, and that entry's object is then
  // reported as a sorting track of the same yard.
  const HumpTrack* track = yard.HumpTrackOfObject(object);
  SortingTrackState state;
  if (!track || static_cast<size_t>(index) >= track->Refs.size() ||
      !yard.ForTrackOfObject(track->Refs[static_cast<size_t>(index)].Object, state))
    return 0;
  return PutReport(state, report);
}

int32_t rpcgetHillList(int32_t* code, int32_t* textSize, char* name) {
  if (!code) return 0;
  const std::string wanted = WantedName(textSize, name);
  const uint8_t number = StationIndexByCode(*code);
  // A station with a hump list of its own answers from it alone: an empty name takes its first
  // yard, and a name that is not found gives 0 without the search below.
  if (number >= 1 && number <= StationTable().size() && StationTable()[number - 1].HumpList) {
    CHill yard;
    const HumpYardList& list = *StationTable()[number - 1].HumpList;
    const bool found = wanted.empty() ? list.At(0, yard) : list.FindByName(wanted.c_str(), yard);
    return found && PutName(yard, textSize, name) ? 1 : 0;
  }
  // Otherwise the first yard in table order that serves the station is taken, and *code is changed
  // to the station that owns it.
  for (const StationRecord& station : StationTable()) {
    if (!station.HumpList) continue;
    for (const CHill& yard : station.HumpList->Yards)
      if (yard.ServesStation(*code)) {
        if (!PutName(yard, textSize, name)) return 0;
        *code = station.EsrCode;
        return 1;
      }
  }
  return 0;
}
