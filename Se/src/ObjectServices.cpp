// Services of the workstation around the station elements (see
// Se/ObjectServices.h).
#include "Se/ObjectServices.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "Se/ElementEvents.h"
#include "Se/Lamps.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "SignalTrack.h"
#include "Se/composition/Composition.h"
#include "recstore/engine.h"
#include "wl/window.h"

// Helps with object names, unit groups, master counters and station index ranges. A stored object
// name ends in one byte holding its station's number; the first helpers read, cut and append such
// a byte in place, and ObjectByQualifiedName rebuilds it from the form with parentheses before
// searching the store. The lookups move the store's current record, so a caller walking records
// must put its position back. Names that are empty or not found are answered with zero, not with a
// stop.
char ObjectNameSuffix(char* name, bool cut) {
  const size_t n = std::strlen(name);
  if (n == 0) return '\0';
  char* at = n >= 2 ? name + n - 1 : name;
  const char c = *at;
  if (cut) *at = '\0';
  return c;
}

char LastChar(const char* text) {
  const size_t n = std::strlen(text);
  return n == 0 ? '\0' : text[n - 1];
}

char CutLastChar(char* text) {
  const size_t n = std::strlen(text);
  if (n == 0) return '\0';
  const char c = text[n - 1];
  text[n - 1] = '\0';
  return c;
}

// The caller's buffer needs a free byte past the present terminator, since the text grows by one.
void AppendChar(char* text, char c) {
  const size_t n = std::strlen(text);
  text[n] = c;
  text[n + 1] = '\0';
}

// Rewrites the caller's text as it works: "12(3)" loses its ")", 3 is read from "12(3", and the
// "(" is replaced by the byte 3, leaving "12" plus that suffix as the search key. A text without
// "(" comes back unchanged with 0; a failed search zeroes up to four leading bytes.
recstore::DbAddr ObjectByQualifiedName(char* text, size_t size) {
  const size_t length = strnlen(text, size);
  char* open = static_cast<char*>(std::memchr(text, '(', length));
  // The suffix byte and its terminator must fit where "(" stands.
  if (!open || open + 1 >= text + size) return 0;
  if (length > 0) text[length - 1] = '\0';  // the closing parenthesis
  const long number = std::strtol(open + 1, nullptr, 10);
  open[0] = static_cast<char>(number);
  open[1] = '\0';
  const std::string name(text, static_cast<size_t>(open + 1 - text));
  recstore::DbAddr address = 0;
  if (!name.empty() && name.size() <= sizeof recstore::ObjRec{}.OBJNAME - 1 &&
      recstore::FindKey(recstore::OBJNAME, name) == recstore::kOk)
    recstore::GetCurrentRecord(&address);
  if (address == 0) std::memset(text, 0, std::min<size_t>(4, size));
  return address;
}

bool IsTrainUnitKind(int kind) { return kind == 0 || kind == 8 || kind == 10; }
bool IsShuntingUnitKind(int kind) { return kind == 1 || kind == 7 || kind == 9; }
bool IsSpecialShuntingUnit(const recstore::PeRec& unit) { return (unit.FEATURES & 4) != 0 || unit.TIP_PE == 9; }

// Ranks the group: the train unit with the lowest NOMER_PE, else the first special shunting unit,
// else the first plain one. The special test stands before the shunting test because kind 9 passes
// both.
recstore::DbAddr UnitGroupRepresentative(const std::vector<recstore::DbAddr>& units) {
  recstore::DbAddr train = 0, special = 0, shunting = 0;
  int32_t trainNumber = 0;
  for (const recstore::DbAddr a : units) {
    recstore::PeRec unit{};
    if (a == 0 || !TrackReadUnit(a, unit)) continue;
    if (IsTrainUnitKind(unit.TIP_PE)) {
      if (train == 0 || unit.NOMER_PE < trainNumber) {
        train = a;
        trainNumber = unit.NOMER_PE;
      }
    } else if (IsSpecialShuntingUnit(unit)) {
      if (special == 0) special = a;
    } else if (IsShuntingUnitKind(unit.TIP_PE)) {
      if (shunting == 0) shunting = a;
    }
  }
  return train ? train : special ? special : shunting;
}

void IncrementMasterCounter(const std::string& name) {
  const o_base element(name, true);
  if (element.Address() == 0) return;
  const recstore::DbAddr master = element.MasterAddress();
  if (master == 0) return;
  o_counter counter(master);
  // The addition is done in 64 bits, so a count at its 32-bit limit does not overflow here.
  if (counter.Address() != 0 && counter.Class() == SeClass::o_counter) counter.SetCount(int64_t{counter.Count()} + 1);
}

size_t CommonPrefixLength(const void* a, const void* b, size_t n) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  size_t i = 0;
  while (i < n && x[i] == y[i]) ++i;
  return i;
}

bool NextStationWindowRange(int32_t index, int32_t& first, int32_t& last, int32_t& station) {
  bool found = false;
  const std::vector<StationRecord>& stations = SeGlobal().Stations();
  for (size_t i = 0; i < stations.size(); ++i) {
    const StationRecord& s = stations[i];
    if (!s.Window || !s.Window->IsWindow() || s.LastIndex < index) continue;
    // With ranges that do not overlap this keeps the lowest one in whatever order the stations
    // stand: for index 50, 101..200 is replaced by 1..100, while the reverse is skipped. The
    // outputs stay untouched when false is returned.
    if (found && s.FirstIndex > last) continue;
    first = s.FirstIndex;
    last = s.LastIndex;
    station = static_cast<int32_t>(i) + 1;
    found = true;
  }
  return found;
}

int32_t StationKilometreByCode(int32_t code) { return StationKilometre(StationIndexByCode(code)); }

bool LayoutHardwarePresent() { return TheElementEvents().LayoutHardwarePresent(); }

void o_base::NameAndStation(std::string* base, std::string* station) const {
  if (base) *base = BaseName();
  if (station) {
    const char* name = StationShortRecord(static_cast<unsigned char>(Suffix()));
    *station = name ? name : "";
  }
}

std::string o_base::QualifiedName() const {
  std::string base, station;
  NameAndStation(&base, &station);
  return base + "(" + station + ")";
}
