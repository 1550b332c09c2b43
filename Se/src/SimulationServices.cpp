/*
 * Answers questions about the stored elements from three sources: the record store for records and
 * set links, the model memory for state bytes and repeaters, and the adjacency functions for walks
 * along the track. Elements are passed as record addresses, with 0 for none, while a state byte is
 * reached through the index in HARD_POS. Lookups move the store's current record, so loops here
 * collect addresses first or restore the position. Lists of elements sharing a state byte are kept
 * for the game in hand until ClearSharingCache. The start-up routines walk the name key for "+"
 * and "~" objects and set their first states.
 */
#include "Se/SimulationServices.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "qzlib/DbSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "recstore/engine.h"
#include "recstore/schema.h"
#include "Se/Adjacency.h"
#include "Se/ModelMemory.h"
#include "Se/o_base.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "qzlib/GameSlots.h"

namespace {

bool ReadObject(uint32_t object, recstore::ObjRec& image) {
  // A failed read is an answer here (the callers log it), not a stop.
  const DbSlotHold expected(recstore::kBadAddress, recstore::kBadField);
  return recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(object)) == 0 && recstore::ReadRecord(image) == 0;
}

std::string NameOf(const recstore::ObjRec& image) { return std::string(image.OBJNAME, strnlen(image.OBJNAME, sizeof image.OBJNAME)); }

// The station of a name: its last character; whether its kind word is 1 or 2.
bool OfSimulatedStation(const std::string& name) {
  if (name.empty()) return false;
  const StationRecord* station = SeGlobal().Station(static_cast<uint8_t>(name.back()));
  return station && (station->RouteButtonMode == 1 || station->RouteButtonMode == 2);
}

// The object of that name, when it exists.
bool FindObject(const std::string& name, recstore::ObjRec& image, uint32_t& address) {
  // A name that fills the whole field is refused here, whereas FindObjectRecordByName accepts one
  // of exactly that length.
  if (name.empty() || name.size() >= sizeof image.OBJNAME) return false;
  if (recstore::FindKey(recstore::OBJNAME, std::string_view(name)) != 0) return false;
  recstore::DbAddr at = 0;
  if (recstore::GetCurrentRecord(&at) != 0 || recstore::ReadRecord(image) != 0) return false;
  // Written after both reads have succeeded, so a false answer leaves the caller's address as it
  // was.
  address = at;
  return true;
}

// Walks the OBJNAME key from `prefix` while the names begin with it, for
// the objects of nature 8 of simulated stations.
template <typename Visit>
void WalkPrefixObjects(const char* prefix, int failureLine, Visit visit) {
  int rc = recstore::FindKey(recstore::OBJNAME, std::string_view(prefix));
  // The bare prefix need not be a name itself: on answer 2 the walk moves on to the next key and
  // starts from there.
  if (rc == 2) rc = recstore::NextKey(recstore::OBJNAME);
  while (rc == 0) {
    recstore::ObjRec image{};
    if (recstore::ReadRecord(image) != 0) SystemFailureAt("A", "vel/Simulate/Sim_init", failureLine);
    const std::string name = NameOf(image);
    // The key delivers names in order, so the first one without the prefix ends the whole group.
    if (name.rfind(prefix, 0) != 0) break;
    recstore::DbAddr at = 0;
    recstore::GetCurrentRecord(&at);
    if (image.OBJ_NATURE == 8 && OfSimulatedStation(name)) visit(image);
    recstore::SetCurrentRecord(at);  // the visit may move the store's position
    rc = recstore::NextKey(recstore::OBJNAME);
  }
}

// The members of the current owner in a set, in set order.
std::vector<recstore::DbAddr> MembersOf(int set, recstore::DbAddr owner) {
  std::vector<recstore::DbAddr> members;
  // The addresses are gathered before anyone works on them, so callers may move the store's
  // position freely while going through the list. An owner of 0, or one that cannot be selected,
  // gives an empty list.
  if (owner == 0 || recstore::SetCurrentOwner(set, owner) != 0) return members;
  for (int rc = recstore::FirstMember(set); rc == 0; rc = recstore::NextMember(set)) {
    recstore::DbAddr at = 0;
    if (recstore::GetCurrentRecord(&at) != 0) break;
    members.push_back(at);
  }
  return members;
}

// The owner of a record in a set; 0 when it is not connected.
recstore::DbAddr OwnerOf(int set, recstore::DbAddr member) {
  recstore::DbAddr owner = 0;
  if (recstore::SetCurrentRecord(member) != 0 || recstore::FindOwner(set) != 0) return 0;
  return recstore::GetCurrentRecord(&owner) == 0 ? owner : 0;
}

bool IsApproachSection(const o_base& o) { return o.Address() != 0 && o.IsTrackApproach(); }

// The number after the first apostrophe of a name, 0 when there is none.
int32_t NumberAfterApostrophe(const std::string& name) {
  const size_t at = name.find('\'');
  // atoi stops at the first character that is not a digit, so "A'12" followed by a letter gives
  // 12.
  return at == std::string::npos ? 0 : std::atoi(name.c_str() + at + 1);
}

// One side of a haul: walks from the approach section `object` towards
// `toward` over approach sections; the station number that ends the side.
int32_t SpanSideStation(uint32_t object, uint32_t toward) {
  // There are two ways to an answer. Reaching an element that is not an approach section gives
  // that element's suffix byte as the station number. Running out of track gives the number after
  // the apostrophe in the last approach section's name; with `toward` 0 that is the name of the
  // starting section itself.
  recstore::DbAddr previous = object, current = toward;
  std::string lastApproachName = o_base(object).BaseName();
  // Every step moves to a further section; a haul is never longer than the
  // model memory has objects.
  for (uint32_t steps = 0; current != 0 && steps < 65536; ++steps) {
    const o_base here(current);
    if (!IsApproachSection(here)) return static_cast<uint8_t>(here.Suffix());
    lastApproachName = here.BaseName();
    // Both the previous and the current section are needed, since the pair tells which way the
    // walk is going.
    const recstore::DbAddr next = AdjacencyNextChecked(previous, current);
    previous = current;
    current = next;
  }
  return NumberAfterApostrophe(lastApproachName);
}

// Going from number to code and back brings stations that share a code to one number, so the two
// ends of a haul can be compared. If stations 3 and 7 have the same code above 255, both become
// the number StationIndexByCode picks for it. Zero stays zero and means no station.
int32_t NormalisedStation(int32_t number) {
  return number == 0 ? 0 : StationIndexByCode(StationCodeByIndex(number));
}

// The shared sections of the game in hand.
constinit const GameSlot<std::map<uint32_t, std::vector<uint32_t>>> kSharingCacheSlot("shared sections");

std::map<uint32_t, std::vector<uint32_t>>& SharingCache() { return *kSharingCacheSlot; }

}  // namespace

// Index 0 stands for no state byte: a record that cannot be read is logged and answered that way,
// and the callers here test for an index above 0.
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
  // as_const picks the read-only accessor, so a mere lookup does not go through the writable one.
  return index > 0 && memory.Contains(index) ? std::as_const(memory).RecordAddresses()[index] : 0;
}

void SetObjectStateByIndex(uint16_t index, uint8_t state) {
  ModelMemory& memory = ModelMemory::Instance();
  if (index == 0 || !memory.Contains(index)) return;
  // The byte in the model memory is written first and the same value is then passed to the layout.
  // Index 0 and indices outside the memory change nothing.
  memory.LiveView()[index] = state;
  PassStateToLayout(index, state);
}

// When the station is 0 or unknown the two outputs are left untouched, so the result has to be
// tested before they are used.
bool StationMemoryRange(uint8_t station, int32_t& first, int32_t& last) {
  const StationRecord* s = station == 0 ? nullptr : SeGlobal().Station(station);
  if (!s) return false;
  first = s->FirstIndex;
  last = s->LastIndex;
  return true;
}

// The code is first looked for among the stations' EsrCode values. If no station has it and it is
// not above the station count, it is taken as a station number: with 8 stations and none coded 5,
// code 5 means station 5. The button's key is the name plus that number as one byte.
uint32_t FindStationButton(const char* name, int32_t code) {
  if (!name || !*name || code < 1) return 0;
  int number = 0;
  for (int n = 1; n <= SeGlobal().StationCount(); ++n)
    if (SeGlobal().Station(n)->EsrCode == code) {
      number = n;
      break;
    }
  if (number == 0 && code <= SeGlobal().StationCount()) number = code;  // a station number given as code
  // The number has to fit in the single suffix byte of the key.
  if (number == 0 || number > 255) return 0;
  std::string key(name);
  key.push_back(static_cast<char>(number));
  if (key.size() > 12 || recstore::FindKey(recstore::BUTTON_NAME, std::string_view(key)) != 0) return 0;
  recstore::DbAddr at = 0;
  return recstore::GetCurrentRecord(&at) == 0 ? at : 0;
}

// The address is resolved first, so a repeater and its master share one cache entry, with the
// resolved element at position 0 and the repeaters after it in index order. The returned reference
// survives later insertions, because map nodes do not move, but not ClearSharingCache.
const std::vector<uint32_t>& ObjectsSharingStateByte(uint32_t object) {
  object = ResolveObject(object);
  auto& cache = SharingCache();
  auto found = cache.find(object);
  if (found != cache.end()) return found->second;
  // The element itself is in the list from the start, so one without an index still gives a list
  // of one.
  std::vector<uint32_t> list{object};
  const int16_t index = ObjectMemoryIndex(object);
  ModelMemory& memory = ModelMemory::Instance();
  if (index > 0) {
    for (uint32_t i = 1; i < memory.Count() && i < std::as_const(memory).Repeaters().size(); ++i)
      if (std::as_const(memory).Repeaters()[i] == static_cast<uint32_t>(index)) list.push_back(std::as_const(memory).RecordAddresses()[i]);
  }
  return cache.emplace(object, std::move(list)).first->second;
}

// Position 0 or below gives back the object just as passed, not resolved; position 1 is the first
// repeater. Past the end the answer is 0, so a caller can count up until it gets 0.
uint32_t SharingObjectAt(uint32_t object, int position) {
  if (position < 1) return object;
  const std::vector<uint32_t>& list = ObjectsSharingStateByte(object);
  return static_cast<size_t>(position) < list.size() ? list[static_cast<size_t>(position)] : 0;
}

// A cached list does not notice later changes of the repeater links; it is rebuilt after this
// call. References from ObjectsSharingStateByte end here.
void ClearSharingCache() { SharingCache().clear(); }

uint32_t ResolveObject(uint32_t object) {
  if (object == 0) return 0;
  const recstore::DbAddr current = o_base(static_cast<recstore::DbAddr>(object)).Find();
  // When Find gives nothing the original address is kept, so a non-zero input does not turn into
  // 0.
  return current != 0 ? current : object;
}

// Either a station number or a code will do, as StationCodeByIndex passes values above 255
// through. Several stations may carry the code, so the name is tried with the suffix of each in
// turn.
uint32_t FindObjectByStationCode(const char* name, int32_t stationOrCode) {
  if (!name || !*name || stationOrCode == 0) return 0;
  const int32_t code = StationCodeByIndex(stationOrCode);
  for (int n = 1; n <= SeGlobal().StationCount() && n <= 255; ++n) {
    if (SeGlobal().Station(n)->EsrCode != code) continue;
    std::string key(name);
    key.push_back(static_cast<char>(n));
    recstore::ObjRec image{};
    uint32_t at = 0;
    // An element that resolves to another one is a repeater and is passed over, so the answer is a
    // master.
    if (FindObject(key, image, at) && ResolveObject(at) == at) return at;
  }
  return 0;
}

// Buttons and routes are joined through link records, each owned by a button in BUTN_BR_SET and by
// a route in ROUTE_BR_SET. The links of the first button lead to candidate routes, and each
// candidate's links are then compared with the wanted buttons in set order. With `reverse`,
// buttons A, B, C have to match a route whose links belong to C, B, A.
uint32_t FindRouteByButtons(const std::vector<uint32_t>& buttons, bool reverse) {
  if (buttons.empty()) return 0;
  const size_t n = buttons.size();
  const uint32_t first = reverse ? buttons.back() : buttons.front();
  for (const recstore::DbAddr link : MembersOf(recstore::BUTN_BR_SET, first)) {
    const recstore::DbAddr route = OwnerOf(recstore::ROUTE_BR_SET, link);
    if (route == 0) continue;
    const std::vector<recstore::DbAddr> links = MembersOf(recstore::ROUTE_BR_SET, route);
    // A route may have more links than buttons were asked for: one with four links matches on its
    // first three.
    if (links.size() < n) continue;
    bool matched = true;
    for (size_t i = 0; i < n && matched; ++i)
      matched = OwnerOf(recstore::BUTN_BR_SET, links[i]) == buttons[reverse ? n - 1 - i : i];
    if (matched) return route;
  }
  return 0;
}

// The neighbour counts when its nature is 1; a neighbour of another nature gives 0, the same as no
// neighbour.
uint32_t AdjacentTrackSection(uint32_t object, int32_t direction) {
  const uint32_t next = ResolveObject(AdjacencyNeighbourAtEnd(static_cast<recstore::DbAddr>(object), direction));
  if (next == 0) return 0;
  return o_base(static_cast<recstore::DbAddr>(next)).OBJ_NATURE == 1 ? next : 0;
}

// Each element sharing the state byte is tried in turn: the end that joins `section` is found
// first, then the element's slaves standing at that end are collected. Elements that do not touch
// the section add nothing.
std::vector<uint32_t> ObjectsFacingSection(uint32_t object, uint32_t section, int32_t wantedType) {
  std::vector<uint32_t> found;
  const std::vector<uint32_t> sharing = ObjectsSharingStateByte(object);  // a copy: lookups below may add entries
  for (const uint32_t o : sharing) {
    int32_t first = 0, second = 0;
    StationPairOfObject(o, first, second);
    int32_t facing = 0;
    // If both ends join the section, the first one is taken.
    if (AdjacentTrackSection(o, first) == section) facing = first;
    else if (AdjacentTrackSection(o, second) == section) facing = second;
    else continue;
    const o_base element(static_cast<recstore::DbAddr>(o));
    const long slaves = element.SlaveCount();
    for (long n = 0; n < slaves; ++n) {
      o_base slave;
      if (!element.SlaveAt(n, slave)) break;
      // A slave is kept when bit 0x02 of its nature is set and its HARD_BITS equals the code of
      // the facing end.
      if ((slave.OBJ_NATURE & 0x02) == 0 || slave.HARD_BITS != facing) continue;
      if (wantedType != 0 && slave.OBJTYPE != wantedType) continue;
      const uint32_t resolved = ResolveObject(slave.Address());
      // Compared after resolving, so a signal reached through several repeaters is listed once.
      if (std::find(found.begin(), found.end(), resolved) == found.end()) found.push_back(resolved);
      // With a wanted type one match per sharing element is enough; this leaves the slave loop and
      // the next element is still searched. Type 0 collects all matches.
      if (wantedType != 0) break;
    }
  }
  return found;
}

std::vector<int32_t> StationsOfSharingObjects(uint32_t object) {
  std::vector<int32_t> codes;
  for (const uint32_t o : ObjectsSharingStateByte(object)) {
    const int32_t code = StationCodeByIndex(o_base(o).StationNumber());
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
  }
  return codes;
}

bool SharesStateWithStation(uint32_t object, int32_t code) {
  for (const uint32_t o : ObjectsSharingStateByte(object))
    if (StationCodeByIndex(o_base(o).StationNumber()) == code) return true;
  return false;
}

// Packs the station numbers of the haul's two ends into one word, the first in the upper 16 bits.
// For sides 7 and 3, reference -1 puts the smaller first and gives 3 * 65536 + 7 = 196615,
// reference 0 swaps the sides to the same 196615, and another reference keeps them as 458755. An
// object that is not an approach section gives 0.
uint32_t SpanBoundaryCodes(uint32_t object, int32_t reference) {
  const o_base start(static_cast<recstore::DbAddr>(object));
  if (!IsApproachSection(start)) return 0;
  const NeighbourPair sides = AdjacencyNeighbours(start.Address());
  uint32_t a = static_cast<uint32_t>(NormalisedStation(SpanSideStation(object, sides.first)));
  uint32_t b = static_cast<uint32_t>(NormalisedStation(SpanSideStation(object, sides.second)));
  if (reference != -1) {
    if (reference == 0) std::swap(a, b);
  } else {
    // When both sides lead to the same station it is named once: 5 and 5 become 5 and 0, and the
    // swap below then packs them as 0 and 5.
    if (b == a) b = 0;
    if (b < a) std::swap(a, b);
  }
  return (a << 16) | (b & 0xFFFF);
}

bool SpanStationsOfObject(uint32_t object, int32_t& first, int32_t& second, int32_t reference) {
  first = second = 0;
  const uint32_t packed = SpanBoundaryCodes(object, reference);
  // A packed 0 covers both an object that is not an approach section and a haul with neither end
  // known.
  if (packed == 0) return false;
  first = StationCodeByIndex(static_cast<int32_t>(packed >> 16));
  second = StationCodeByIndex(static_cast<int32_t>(packed & 0xFFFF));
  return true;
}

// The first two sections are given by the caller and fix the direction. With target 0 the path
// runs as far as the track or the limit allows. With a target, the path is returned when it ends
// there and is empty otherwise.
std::vector<uint32_t> SectionPath(uint32_t start, uint32_t next, int32_t stepLimit, uint32_t target) {
  std::vector<uint32_t> path;
  if (stepLimit <= 0 || start == 0 || next == 0 || start == target) return path;
  path = {start, next};
  recstore::DbAddr previous = start, current = next;
  // The limit counts the sections added after the first two, so a stepLimit of 3 allows at most 5
  // entries.
  while (current != target && path.size() < static_cast<size_t>(stepLimit) + 2) {
    if (!AdjacencyIsTrack(current) || !AdjacencyIsNeighbour(previous, current)) break;
    const recstore::DbAddr beyond = AdjacencyNext(previous, current);
    if (beyond == 0) break;
    path.push_back(beyond);
    previous = current;
    current = beyond;
  }
  if (target != 0 && current != target) path.clear();
  return path;
}

bool IsTrackEndSection(uint32_t object) {
  const o_base o(static_cast<recstore::DbAddr>(object));
  if (o.Address() == 0 || o.OBJ_NATURE != 1) return false;
  const NeighbourPair sides = AdjacencyNeighbours(o.Address());
  // One missing neighbour is enough; a section with no neighbours at all also counts as an end.
  return sides.first == 0 || sides.second == 0;
}

namespace {

// Gives the object an empty OR__REC in its OBJ_OR_SET when it owns none.
void EnsureRouteObjectRecord(uint32_t object) {
  // An object that already owns a record is left alone, so repeated calls do not pile up records.
  if (!MembersOf(recstore::OBJ_OR_SET, object).empty()) return;
  if (recstore::CreateRecord(recstore::OrRec{}) != 0) return;
  if (recstore::SetCurrentOwner(recstore::OBJ_OR_SET, object) == 0) recstore::Connect(recstore::OBJ_OR_SET);
}

// One side of StationExitObject: true with the answer when the side ends
// the search, false when it turns back into the start's own station.
bool StationExitSide(const o_base& start, recstore::DbAddr toward, uint32_t& answer) {
  recstore::DbAddr previous = start.Address(), current = toward;
  for (uint32_t steps = 0; steps < 65536; ++steps) {
    if (current == 0) {
      // The track ends here, so the last section reached is the exit.
      answer = previous;
      return true;
    }
    const o_base here(current);
    if (!IsApproachSection(here)) {
      // An element of the start's own station means the walk went inwards; `answer` stays
      // unchanged and the caller tries the other side. Another station's suffix means the haul has
      // been crossed, and the section just before it is the answer.
      if (here.Suffix() == start.Suffix()) return false;
      answer = previous;
      return true;
    }
    const recstore::DbAddr next = AdjacencyNextChecked(previous, current);
    previous = current;
    current = next;
  }
  answer = previous;
  return true;
}

}  // namespace

uint32_t StationExitObject(uint32_t object) {
  const o_base start(static_cast<recstore::DbAddr>(object));
  if (start.Address() == 0 || start.OBJ_NATURE != 1) return object;
  const NeighbourPair sides = AdjacencyNeighbours(start.Address());
  // A section at the end of the track is its own exit, returned without creating a route record
  // for it.
  if (sides.first == 0 || sides.second == 0) return object;
  uint32_t answer = object;
  // The second side is walked when the first turned back into the station. If both turn back,
  // `answer` still holds the object itself.
  if (!StationExitSide(start, sides.first, answer)) StationExitSide(start, sides.second, answer);
  EnsureRouteObjectRecord(answer);
  return answer;
}

namespace {
// What this file keeps of the game in hand.
struct StationSuffixGame {
  // Until SetCurrentStationSuffix is called, names are built for station 1.
  char stationSuffix = 1;
};
constinit const GameSlot<StationSuffixGame> kStationSuffixGameSlot("station suffix");
StationSuffixGame& Game() { return *kStationSuffixGameSlot; }
}  // namespace

void SetCurrentStationSuffix(char suffix) { Game().stationSuffix = suffix; }
char CurrentStationSuffix() { return Game().stationSuffix; }

const char* ObjectNameWithStation(const char* word) {
  // One buffer per thread: the simulation and the GUI thread both ask.
  thread_local std::string buffer;
  // A null word counts as empty, so the result is the suffix alone. The returned pointer is good
  // until the same thread calls again.
  buffer = word ? word : "";
  buffer.push_back(Game().stationSuffix);
  return buffer.c_str();
}

// The test for an empty name is needed: strchr also finds the terminating zero, so an empty name
// would otherwise count as a block letter.
bool IsBlockLetter(const char* name) { return name && *name && std::strchr("bwxyzk", name[0]) != nullptr; }

// Read from the settings at each call: the approach directory keeps it for
// its game, so that a later game of the process reads its own settings.
int32_t GetBlockApproachLockTime() {
  const int32_t v = ProfileReadInt("ТренажерНастройка", "БлокировкаПодходовАБ", 300);
  // A zero in the settings is treated like a missing value and gives 300.
  return v == 0 ? 300 : v;
}

// The partner is the object whose name is the same without the first character: "+5a" looks for
// "5a". Partner state 2 sets this object to 1. Partner state 1 sets the object named "+" and the
// partner's name to 1, provided its nature is 8. In other states, or without a partner, no byte is
// written.
void InitPlusObject(uint16_t index) {
  recstore::ObjRec image{};
  if (!ReadObject(ObjectDbaByIndex(index), image)) SystemFailureAt("A", "vel/Simulate/Sim_init", 21);
  const std::string name = NameOf(image);
  recstore::ObjRec partner{};
  uint32_t partnerAt = 0;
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

void InitPlusObjects() {
  std::vector<uint16_t> indices;
  // The indices are collected before any is initialised, because InitPlusObject does its own
  // lookups in the same key.
  WalkPrefixObjects("+", 75, [&](const recstore::ObjRec& o) { indices.push_back(static_cast<uint16_t>(o.HARD_POS)); });
  // Counting from 1 lets the progress end at 100: three objects show 33, 66 and 100. With no
  // objects the body does not run, so there is no division by zero.
  for (size_t k = 1; k <= indices.size(); ++k) {
    InitPlusObject(indices[k - 1]);
    Mprintf("Инициализация объектов %d%%", static_cast<int>(100 * k / indices.size()));
  }
}

void InitTildeObjects() {
  std::vector<uint16_t> indices;
  WalkPrefixObjects("~", 112, [&](const recstore::ObjRec& o) { indices.push_back(static_cast<uint16_t>(o.HARD_POS)); });
  // These get state 1 whatever their partner's state, unlike the "+" objects.
  for (uint16_t index : indices) SetObjectStateByIndex(index, 1);
}

void InitSimulationObjects() {
  InitPlusObjects();
  InitTildeObjects();
}

recstore::DbAddr FindObjectRecordByName(const std::string& name, recstore::ObjRec* image) {
  if (image) *image = recstore::ObjRec{};
  // A name longer than the key holds bears no element.
  if (name.empty() || name.size() > sizeof(recstore::ObjRec::OBJNAME) || !recstore::IsOpen()) return 0;
  if (recstore::FindKey(recstore::OBJNAME, std::string_view(name)) != recstore::kOk) return 0;
  recstore::DbAddr at = 0;
  recstore::ObjRec found{};
  if (recstore::GetCurrentRecord(&at) != recstore::kOk || !ReadObjectRecord(at, found)) return 0;
  // Filled after the read has succeeded, so an answer of 0 leaves the caller's image cleared.
  if (image) *image = found;
  return at;
}
