/*
 * Finds simulated objects by store address, name or memory index, and sets the starting states of
 * objects whose names begin with + or ~. Lookups go through the object store and its one current
 * record, so a lookup made in the middle of a key walk moves the walk's position. States are kept
 * in ModelMemory, where index 0 stands for no object. Lists of objects sharing a state are worked
 * out on first request and kept until ClearSharingCache.
 */
#include "Simulate/SimulationServices.h"

#include <cstring>
#include <map>

#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Station/Composition.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "recstore/engine.h"
#include "recstore/schema.h"

namespace {

bool ReadObject(uint32_t object, recstore::ObjRec& image) {
  return recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(object)) == 0 && recstore::ReadRecord(image) == 0;
}

// strnlen bounds the read, as a name filling the whole field has no terminating zero.
std::string NameOf(const recstore::ObjRec& image) { return std::string(image.OBJNAME, strnlen(image.OBJNAME, sizeof image.OBJNAME)); }

// The station of a name: its last character; whether its kind word is 1 or 2.
bool OfSimulatedStation(const std::string& name) {
  if (name.empty()) return false;
  const StationRecord* station = SeGlobal().Station(static_cast<uint8_t>(name.back()));
  return station && (station->RouteButtonMode == 1 || station->RouteButtonMode == 2);
}

// The object of that name, when it exists.
bool FindObject(const std::string& name, recstore::ObjRec& image, uint32_t& address) {
  // A name as long as the field or longer is refused before the search. The address is written
  // only on success, while image may already be changed when false comes back.
  if (name.empty() || name.size() >= sizeof image.OBJNAME) return false;
  if (recstore::FindKey(recstore::OBJNAME, std::string_view(name)) != 0) return false;
  recstore::DbAddr at = 0;
  if (recstore::GetCurrentRecord(&at) != 0 || recstore::ReadRecord(image) != 0) return false;
  address = at;
  return true;
}

// Walks the OBJNAME key from `prefix` while the names begin with it, for
// the objects of nature 8 of simulated stations.
template <typename Visit>
void WalkPrefixObjects(const char* prefix, int failureLine, Visit visit) {
  int rc = recstore::FindKey(recstore::OBJNAME, std::string_view(prefix));
  // On result 2 the walk steps on to the next key, so the prefix need not be a name itself.
  if (rc == 2) rc = recstore::NextKey(recstore::OBJNAME);
  while (rc == 0) {
    recstore::ObjRec image{};
    if (recstore::ReadRecord(image) != 0) SystemFailureAt("A", "vel/Simulate/Sim_init", failureLine);
    const std::string name = NameOf(image);
    // Names come in key order, so the first one without the prefix ends the walk.
    if (name.rfind(prefix, 0) != 0) break;
    recstore::DbAddr at = 0;
    recstore::GetCurrentRecord(&at);
    if (image.OBJ_NATURE == 8 && OfSimulatedStation(name)) visit(image);
    recstore::SetCurrentRecord(at);  // the visit may move the store's position
    rc = recstore::NextKey(recstore::OBJNAME);
  }
}

std::map<uint32_t, std::vector<uint32_t>>& SharingCache() {
  static std::map<uint32_t, std::vector<uint32_t>> cache;
  return cache;
}

}  // namespace

// Returns 0 when the record can't be read, which callers can treat as no index. The call moves the
// store's current record.
int16_t ObjectMemoryIndex(uint32_t object) {
  recstore::ObjRec image{};
  if (!ReadObject(object, image)) {
    LogError("Сбой системы:#%s=> %s : %d", "A", "vel/Simulate/Service", 138);
    return 0;
  }
  return image.HARD_POS;
}

uint32_t ObjectDbaByIndex(uint16_t index) {
  ModelMemory& memory = ModelMemory::Instance();
  return index > 0 && memory.Contains(index) ? memory.RecordAddresses()[index] : 0;
}

// Index 0 and indices outside the memory are ignored. A valid one changes the live state first and
// then passes the same state to the layout.
void SetObjectStateByIndex(uint16_t index, uint8_t state) {
  ModelMemory& memory = ModelMemory::Instance();
  if (index == 0 || !memory.Contains(index)) return;
  memory.LiveView()[index] = state;
  PassStateToLayout(index, state);
}

bool StationMemoryRange(uint8_t station, int32_t& first, int32_t& last) {
  const StationRecord* s = station == 0 ? nullptr : SeGlobal().Station(station);
  if (!s) return false;
  first = s->FirstIndex;
  last = s->LastIndex;
  return true;
}

uint32_t FindStationButton(const char* name, int32_t code) {
  if (!name || !*name || code < 1) return 0;
  int number = 0;
  for (int n = 1; n <= SeGlobal().StationCount(); ++n)
    if (SeGlobal().Station(n)->EsrCode == code) {
      number = n;
      break;
    }
  // A matching EsrCode wins; only without one is the code taken as a station number. With 20
  // stations, code 7 that matches no EsrCode means station 7, while an unmatched 25 finds nothing.
  if (number == 0 && code <= SeGlobal().StationCount()) number = code;  // a station number given as code
  if (number == 0 || number > 255) return 0;
  std::string key(name);
  key.push_back(static_cast<char>(number));
  if (key.size() > 12 || recstore::FindKey(recstore::BUTTON_NAME, std::string_view(key)) != 0) return 0;
  recstore::DbAddr at = 0;
  return recstore::GetCurrentRecord(&at) == 0 ? at : 0;
}

// The object itself comes first, followed by those whose repeater entry equals its memory index.
// If its index is 0 or negative the list holds the object alone, and that result is cached as
// well. The returned reference is valid until ClearSharingCache.
const std::vector<uint32_t>& ObjectsSharingStateByte(uint32_t object) {
  auto& cache = SharingCache();
  auto found = cache.find(object);
  if (found != cache.end()) return found->second;
  std::vector<uint32_t> list{object};
  const int16_t index = ObjectMemoryIndex(object);
  ModelMemory& memory = ModelMemory::Instance();
  if (index > 0) {
    for (uint32_t i = 1; i < memory.Count() && i < memory.Repeaters().size(); ++i)
      if (memory.Repeaters()[i] == static_cast<uint32_t>(index)) list.push_back(memory.RecordAddresses()[i]);
  }
  return cache.emplace(object, std::move(list)).first->second;
}

// For a list of A and B, position 0 gives A, 1 gives B and 2 gives 0.
uint32_t SharingObjectAt(uint32_t object, int position) {
  if (position < 1) return object;
  const std::vector<uint32_t>& list = ObjectsSharingStateByte(object);
  return static_cast<size_t>(position) < list.size() ? list[static_cast<size_t>(position)] : 0;
}

void ClearSharingCache() { SharingCache().clear(); }

// The test for an empty name is needed because strchr also finds the terminating zero and would
// report a match.
bool IsBlockLetter(const char* name) { return name && *name && std::strchr("bwxyzk", name[0]) != nullptr; }

// The setting is read once, on the first call, so later changes to the profile have no effect on a
// running program. A stored 0 counts as 300.
int32_t GetBlockApproachLockTime() {
  static const int32_t seconds = [] {
    const int32_t v = ProfileReadInt("ТренажерНастройка", "БлокировкаПодходовАБ", 300);
    return v == 0 ? 300 : v;
  }();
  return seconds;
}

void InitPlusObject(uint16_t index) {
  recstore::ObjRec image{};
  if (!ReadObject(ObjectDbaByIndex(index), image)) SystemFailureAt("A", "vel/Simulate/Sim_init", 21);
  const std::string name = NameOf(image);
  recstore::ObjRec partner{};
  uint32_t partnerAt = 0;
  // The partner's name is this one without its first character: +12 looks for 12. With no partner
  // the state stays as it was.
  if (name.size() < 2 || !FindObject(name.substr(1), partner, partnerAt)) return;
  const uint8_t partnerState = ModelMemory::Instance().StateOf(static_cast<uint16_t>(partner.HARD_POS));
  if (partnerState == 2) {
    SetObjectStateByIndex(index, 1);
  } else if (partnerState == 1) {
    recstore::ObjRec plus{};
    uint32_t plusAt = 0;
    if (FindObject("+" + NameOf(partner), plus, plusAt) && plus.OBJ_NATURE == 8)
      SetObjectStateByIndex(static_cast<uint16_t>(plus.HARD_POS), 1);
  }
}

// Indices are gathered before any state is set, so the lookups in InitPlusObject can't disturb the
// key walk. Counting from 1 makes the progress end at 100: three objects show 33, 66 and 100. With
// no objects the loop, and so the division, is never reached.
void InitPlusObjects() {
  std::vector<uint16_t> indices;
  WalkPrefixObjects("+", 75, [&](const recstore::ObjRec& o) { indices.push_back(static_cast<uint16_t>(o.HARD_POS)); });
  for (size_t k = 1; k <= indices.size(); ++k) {
    InitPlusObject(indices[k - 1]);
    Mprintf("Инициализация объектов %d%%", static_cast<int>(100 * k / indices.size()));
  }
}

void InitTildeObjects() {
  std::vector<uint16_t> indices;
  WalkPrefixObjects("~", 112, [&](const recstore::ObjRec& o) { indices.push_back(static_cast<uint16_t>(o.HARD_POS)); });
  for (uint16_t index : indices) SetObjectStateByIndex(index, 1);
}

// The plus objects go first, so their partners' states are read before the tilde pass sets its
// objects to 1.
void InitSimulationObjects() {
  InitPlusObjects();
  InitTildeObjects();
}
