// The switch-direction telesignal keys of commands on signals.
#include "Tu/TuDirectionKeys.h"

#include "Se/ModelMemory.h"
#include "Se/o_base.h"
#include "interlocking/ElementAccess.h"
#include "qzlib/Packed.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

constexpr uint8_t kSignalType = 7;
constexpr uint8_t kLampType = 9;

std::string WithStation(const char* base, int station) { return std::string(base) + static_cast<char>(station); }

// Direction A (0), B (1), or none (-1).
int DirectionOf(const TuSignalKey& key) {
  if (!key.valid || (key.direction != 0 && key.direction != 1)) return -1;
  return key.flag == key.direction ? 0 : 1;
}

void AddDirection(std::vector<TuTelesignalStep>& steps, int direction, int station, bool pulse) {
  if (pulse) {
    const std::string name =
        WithStation(ResourceText(direction == 0 ? kTextTuPulseA : kTextTuPulseB).narrow, station);
    steps.push_back({name, 1});
    steps.push_back({name, 0});
  } else {
    steps.push_back({WithStation(direction == 0 ? "TSTNCH" : "TSTCH", station), 1});
  }
}

// Whether the record's first sub-command, which runs after it, carries a
// key equal to the record's own (a signal and its repeater in one move).
bool SharesKeyWithFirstSub(const TuSystem& system, const TuCommand& record, const TuSignalKey& key,
                           const TuKeyOf& keyOf) {
  if (!key.flag || record.order == 1 || TuSubStation(record, 0) <= 0) return false;
  const TuStationEntry entry = FindStationEntry(system, TuSubStation(record, 0));
  TuCommand sub{};
  if (entry.station == 0 || FindTuCommand(TuSubNumber(record, 0), sub, system.Commands(entry)) != 1) return false;
  const TuSignalKey other = keyOf(sub);
  return other.valid && TuSignalKeysEqual(key, other);
}

std::vector<TuTelesignalStep> Steps(const TuSystem& system, const TuCommand& record, const TuKeyOf& keyOf,
                                    bool pulse) {
  std::vector<TuTelesignalStep> steps;
  const TuSignalKey key = keyOf(record);
  if (!key.valid) return steps;
  if (SharesKeyWithFirstSub(system, record, key, keyOf)) {
    AddDirection(steps, 0, key.station, pulse);
    AddDirection(steps, 1, key.station, pulse);
  } else if (const int direction = DirectionOf(key); direction >= 0) {
    AddDirection(steps, direction, key.station, pulse);
  }
  return steps;
}

TuSignalKey RecordKey(const TuCommand& record) { return MakeSignalKey(TuCommandKeyObject(record, 0)); }

void Give(const std::vector<TuTelesignalStep>& steps) {
  ModelAccessScope access;
  for (const TuTelesignalStep& s : steps) SetObjectStateByName(s.name, static_cast<uint8_t>(s.value));
}

}  // namespace

bool TuSignalKeysEqual(const TuSignalKey& a, const TuSignalKey& b) {
  return a.station == b.station && a.direction == b.direction && b.flag == 0;
}

TuSignalKey MakeSignalKey(uint32_t object) {
  TuSignalKey key;
  if (object == 0) return key;
  const o_base signal(static_cast<recstore::DbAddr>(object));
  if (signal.Address() == 0 || uint8_t(signal.OBJTYPE) != kSignalType) return key;
  const recstore::DbAddr owner = signal.MasterAddress();
  if (owner == 0) return key;
  key.station = static_cast<unsigned char>(signal.Suffix());
  key.flag = o_base(owner).IsTrackApproach() ? 1 : 0;
  key.direction = qz::Value(signal.EXTENT_WAY);
  // The key counts while the station's telesignal lamp is lit.
  recstore::ObjRec lamp{};
  if (FindObjectRecordByName(WithStation(ResourceText(kTextTuTsLamp).narrow, key.station), &lamp) == 0 ||
      lamp.OBJTYPE != kLampType)
    return key;
  ModelMemory& memory = ModelMemory::Instance();
  const int16_t index = qz::Value(lamp.HARD_POS);
  key.valid = memory.Contains(index) && memory.Live()[size_t(index)] != 0;
  return key;
}

std::vector<TuTelesignalStep> TuDirectionPulseSteps(const TuSystem& system, const TuCommand& record,
                                                    const TuKeyOf& keyOf) {
  return Steps(system, record, keyOf, true);
}

std::vector<TuTelesignalStep> TuDirectionSetSteps(const TuSystem& system, const TuCommand& record,
                                                  const TuKeyOf& keyOf) {
  return Steps(system, record, keyOf, false);
}

void PulseTuDirectionKeys(const TuSystem& system, const TuCommand& record) {
  Give(TuDirectionPulseSteps(system, record, RecordKey));
}

void SetTuDirectionKeys(const TuSystem& system, const TuCommand& record) {
  Give(TuDirectionSetSteps(system, record, RecordKey));
}

namespace {

// The current station's lamp of that name, or none.
bool FindLamp(const std::string& name, recstore::ObjRec& lamp) {
  return FindObjectRecordByName(name, &lamp) != 0 && lamp.OBJTYPE == kLampType;
}

// A text with the station byte at `position` (appended when shorter).
std::string WithStationAt(const char* text, size_t position, int station) {
  std::string name(text);
  if (name.size() > position) name.resize(position);
  return name + static_cast<char>(station);
}

}  // namespace

bool ToggleStationTu(TuSystem& system) {
  if (system.stations.empty()) return false;
  const int station = system.CurrentStation();
  recstore::ObjRec lamp{};
  if (!FindLamp(WithStationAt(ResourceText(kTextTuOffKey).narrow, 3, station), lamp)) return false;
  system.current.tuOff = system.current.tuOff ? 0 : 1;
  for (TuStationEntry& e : system.stations)
    if (e.station == station) e.tuOff = system.current.tuOff;
  ModelAccessScope access;
  SetObjectState(qz::Value(lamp.HARD_POS), system.current.tuOff);
  return true;
}

bool ToggleStationTs(TuSystem& system) {
  if (system.stations.empty()) return false;
  const int station = system.CurrentStation();
  recstore::ObjRec lamp{};
  if (!FindLamp(WithStation(ResourceText(kTextTuTsLamp).narrow, station), lamp)) return false;
  ModelAccessScope access;
  ModelMemory& memory = ModelMemory::Instance();
  const int16_t index = qz::Value(lamp.HARD_POS);
  const bool lit = memory.Contains(index) && memory.Live()[size_t(index)] != 0;
  if (!lit) {
    const std::string key = WithStationAt(ResourceText(kTextTuTsKey).narrow, 2, station);
    SetObjectStateByName(key, 1);
    SetObjectState(index, 1);
    SetObjectStateByName(key, 0);
  } else {
    SetObjectState(index, 0);
    SetObjectStateByName(WithStation("TSTCH", station), 0);
    SetObjectStateByName(WithStation("TSTNCH", station), 0);
  }
  return true;
}
