// Stations, areas and roles of a polygon or game record, the areas file
// "game_areas.dat", and the process-wide cache of polygon descriptions.
#include "error_log.h"
#include "esn_names.h"
#include "ini_file.h"
#include "records.h"
#include "roles_text.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>

namespace vaultkeep {
namespace {

constexpr size_t kMaxCodeDigits = 10;
constexpr size_t kMaxAreaKey = 99;

// `room` counts the terminating zero, so 40 keeps at most 39 bytes. It must be at least 1, because
// `room - 1` is unsigned.
std::string Cut(std::string text, size_t room) {
  if (text.size() >= room) text.resize(room - 1);
  return text;
}

bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// A key of "Участки": decimal digits (leading blanks allowed) and nothing
// else; 0 for anything that is no code.
int32_t AreaKeyCode(const std::string& key) {
  if (key.size() > kMaxAreaKey) return 0;
  size_t i = 0;
  while (i < key.size() && key[i] == ' ') ++i;
  // The sum is 64-bit so that a value past the int32 range can be seen before the cast:
  // "2147483648" has ten digits and still gives 0.
  int64_t v = 0;
  size_t digits = 0;
  for (; i < key.size() && key[i] >= '0' && key[i] <= '9'; ++i, ++digits) {
    v = v * 10 + (key[i] - '0');
    if (digits >= kMaxCodeDigits || v > INT32_MAX) return 0;
  }
  return static_cast<int32_t>(v);
}

}  // namespace

// Rebuilds `area.stations` from the area's own code followed by the chain in `t`. A code missing
// from the composition is accepted only in 300..399, so 350 passes and 500 is refused. `stations`
// must be loaded beforehand, since titles and numbers are taken from it.
bool ParseAreaStations(PolygonArea& area, int32_t code, std::string_view t, const std::vector<StationHeader>& stations,
                       const std::string& areasFile) {
  area.stations.clear();
  if (code < 300) return false;
  AreaStation self;
  self.esr = code;
  const int found = FindCompositionStation(stations, code);
  if (found >= 0) {
    area.title = Cut(stations[found].Name(), 100);
    self.title = Cut(stations[found].Name(), 40);
    // Station numbers count from 1, while the search returns a position from 0.
    self.number = found + 1;
  } else if (!InRange(code, 300, 399)) {
    return false;
  }
  // For example, 350 becomes STAT_FICT, 750 STAT_NODE and 450 STAT_SORT.
  self.type = InRange(code, 300, 399) ? STAT_FICT : InRange(code, 700, 799) ? STAT_NODE : STAT_SORT;
  area.stations.push_back(self);
  area.code = code;
  // An area without a chain is valid and consists of its own station alone.
  if (t.empty()) return true;

  std::optional<IniFile> names;  // the section "Станции", read when first needed
  // A bad chain also drops the area's own station. The code and title set above stay, so the empty
  // list is what marks the failure.
  auto fail = [&area] {
    area.stations.clear();
    return false;
  };
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  // ".." after the first code makes that code an approach; a later ".." makes the codes behind it
  // approaches. In "1001..1002-1003..1004", 1001 and 1004 become STAT_APPROACH, 1002 and 1003
  // STAT_TIPICAL.
  bool approachesFollow = false;
  bool firstOfChain = true;
  while (i < t.size()) {
    int64_t value = 0;
    size_t digits = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++digits) {
      // A code longer than the format allows is refused, not cut.
      if (digits >= kMaxCodeDigits) return fail();
      value = value * 10 + (t[i] - '0');
    }
    // Having read no digits leaves 0 and fails here. This is how "1001--1002" or a stray letter is
    // refused, and it also guarantees that the loop advances.
    if (value < 1 || value > INT32_MAX) return fail();
    AreaStation entry;
    entry.esr = static_cast<int32_t>(value);
    const int at = FindCompositionStation(stations, entry.esr);
    if (at >= 0) {
      entry.title = Cut(stations[at].Name(), 40);
      entry.number = at + 1;
    } else {
      // The file is loaded at most once per call, and not at all when the composition knows the
      // whole chain. A station found in neither place gets an empty title and number stays as
      // constructed.
      if (!names) {
        names.emplace();
        names->Load(areasFile);
      }
      entry.title = Cut(names->Value("Станции", std::to_string(entry.esr)).value_or(""), 40);
    }
    entry.type = approachesFollow ? STAT_APPROACH : STAT_TIPICAL;
    if (i < t.size() && t[i] == '.') {
      // A single dot is no separator and refuses the whole chain.
      if (i + 1 >= t.size() || t[i + 1] != '.') return fail();
      if (firstOfChain)
        entry.type = STAT_APPROACH;
      else
        approachesFollow = true;
      i += 2;
    } else if (i < t.size() && t[i] == '-') {
      ++i;
    }
    // Anything else stays: the next code then reads as none.
    area.stations.push_back(entry);
    firstOfChain = false;
  }
  return !area.stations.empty();
}

// Adds to `record.areas` without emptying it, so a second call on the same record appends the
// areas again. False when the section is missing or the list is still empty at the end.
bool ReadPolygonAreas(PolygonRecord& record, const std::string& areasFile) {
  IniFile ini;
  ini.Load(areasFile);
  const auto lines = ini.Section("Участки");
  if (!lines) return false;
  // Made after the section check, so a file without the section does not open the log here. Its
  // end, on return, may show the error box.
  StorageErrorContext context(areasFile);
  for (const IniEntry& line : *lines) {
    if (!line.hasEquals) continue;
    const int32_t code = AreaKeyCode(line.key);
    if (code == 0) {
      LogStorageError(context, "Участки", line.key.c_str(), "Ожидался код ЕСР");
      continue;
    }
    PolygonArea area;
    // The result is ignored on purpose of the flow: an area whose chain fails is still appended,
    // with no stations, and BuildPolygonRoles removes it later.
    ParseAreaStations(area, code, line.value, record.stations, areasFile);
    record.areas.push_back(std::move(area));
  }
  return !record.areas.empty();
}

bool LoadStationsAndAreas(PolygonRecord& record, const std::string& areasFile, const std::string& namesFile) {
  // Stations already in the record are kept with their names. They have to be in place before
  // ReadPolygonAreas, which looks up each area code among them.
  if (!record.compositionPath.empty() && record.stations.empty()) {
    ReadComposition(record.compositionPath, record.stations);
    if (PathExists(namesFile)) {
      EsnNames names;
      ReadEsnNames(namesFile, names);
      if (!names.empty()) {
        const int language = SystemLanguage();
        for (StationHeader& h : record.stations) {
          std::string name = h.Name();
          // `name` starts as the present name because the lookup can succeed without changing it
          // when the language has no entry. The length 16 matches the header field: 15 bytes and a
          // zero.
          if (LookupStationName(names, h.Esr(), name, 16, language)) h.SetName(name);
        }
      }
    }
  }
  return ReadPolygonAreas(record, areasFile);
}

// Turns the composition's stations into roles, gets their rights, then completes and prunes the
// areas. A record that already has roles returns at once and leaves `rightsLoaded` untouched. The
// areas must be read first, since they decide which stations remain.
bool BuildPolygonRoles(PolygonRecord& record, const std::string& rightsFile, bool& rightsLoaded) {
  if (!record.roles.empty()) return true;
  rightsLoaded = false;
  record.rightsLoaded = false;
  record.roles.clear();
  if (record.compositionPath.empty()) return false;
  if (record.stations.empty()) ReadComposition(record.compositionPath, record.stations);

  std::set<int32_t> inAreas;
  for (const PolygonArea& a : record.areas)
    for (const AreaStation& s : a.stations) inAreas.insert(s.esr);
  // Must precede the role loop, whose `stationNumber` is the position in this reduced list. With
  // no areas, no station remains and the result is false.
  std::erase_if(record.stations, [&](const StationHeader& h) { return !inAreas.count(h.Esr()); });

  for (size_t i = 0; i < record.stations.size(); ++i) {
    const StationHeader& h = record.stations[i];
    std::vector<int32_t> types;
    const int32_t flags = h.Roles();
    // Without role flags a station gets one role by its code: 750 gives type 1, 450 gives type 2.
    // With flags 3 it gets two roles, type 1 before type 2.
    if (flags == 0)
      types.push_back(InRange(h.Esr(), 700, 799) ? 1 : 2);
    else
      for (int32_t t : {1, 2})
        if (flags & t) types.push_back(t);
    for (int32_t t : types) {
      PolygonRole role;
      role.type = t;
      role.roleName = StationRoleText(t);
      role.stationNumber = static_cast<int32_t>(i + 1);
      role.stationEsr = h.Esr();
      role.stationName = Cut(h.Name(), 50);
      record.roles.push_back(std::move(role));
    }
  }

  IniFile probe;
  // The probe merely tests whether the rights file loads. If it does, the roles are checked
  // against it; otherwise default rights are made, for the record's folder when no file was named.
  const bool remain = !rightsFile.empty() && probe.Load(rightsFile)
                          ? CheckRolesAgainstPolygon(rightsFile, record.roles, record.stations)
                          : DefaultRoleRights(record.roles, record.areas, record.stations,
                                              rightsFile.empty() ? record.folder : rightsFile);
  if (remain) rightsLoaded = record.rightsLoaded = true;

  // Titles are filled in before the pruning below, which would otherwise drop areas that the
  // composition can still name.
  for (PolygonArea& a : record.areas) {
    if (!a.title.empty()) continue;
    for (const StationHeader& h : record.stations)
      if (h.Esr() == a.code) {
        a.title = Cut(h.Name(), 100);
        break;
      }
  }
  // Areas in 300..399 may stay untitled, as they need no station in the composition; others need
  // both a title and stations.
  std::erase_if(record.areas, [](const PolygonArea& a) {
    return a.stations.empty() || (!InRange(a.code, 300, 399) && a.title.empty());
  });
  return !record.roles.empty();
}

// Writes the record's GUID, area chains and station titles into the areas file, replacing three
// sections. Refuses a record that is not valid or has no areas.
bool WriteGameIdentifier(const PolygonRecord& record, const std::string& areasFile) {
  if (!record.Valid() || record.areas.empty()) return false;
  std::vector<std::pair<std::string, std::string>> chains, names;
  for (const PolygonArea& a : record.areas) {
    std::string chain;
    bool approachSeen = false;
    for (size_t j = 0; j < a.stations.size(); ++j) {
      const AreaStation& s = a.stations[j];
      chain += std::to_string(s.esr);
      names.emplace_back(std::to_string(s.esr), s.title);
      if (j + 1 == a.stations.size()) break;
      const bool approach = s.type == STAT_APPROACH;
      const bool firstApproach = approach && !approachSeen;
      approachSeen = approachSeen || approach;
      // ".." follows the first approach and any plain station that stands before an approach;
      // other neighbours are joined by "-". Approach, plain, plain, approach gives "1..2-3..4".
      chain += firstApproach || (!approach && a.stations[j + 1].type == STAT_APPROACH) ? ".." : "-";
    }
    chains.emplace_back(std::to_string(a.code), chain);
  }
  IniFile ini;
  // A file that exists but does not load is left alone rather than overwritten; a missing one is
  // created from an empty start.
  if (!ini.Load(areasFile) && PathExists(areasFile)) return false;
  // The chain of && means the file is saved only after all three sections were replaced in memory.
  return ini.ReplaceSection("GUID", {{"Identifier", GuidText(record.guid)}}) &&
         ini.ReplaceSection("Участки", chains) && ini.ReplaceSection("Станции", names) && ini.Save(areasFile);
}

// ---- queries ---------------------------------------------------------------

template <class T>
T* TaskArray(size_t n) {
  // The memory is uninitialised and passes to the caller, who releases it with CoTaskMemFree.
  // Callers here check for null and fill the elements before handing them out.
  return static_cast<T*>(CoTaskMemAlloc(sizeof(T) * n));
}

// Fills the rest of the field with zeros and cuts longer text to `room - 1` bytes, so the result
// is zero-terminated. `room` must not be 0.
void CopyText(char* into, size_t room, const std::string& text) {
  std::memset(into, 0, room);
  std::memcpy(into, text.data(), std::min(text.size(), room - 1));
}

bool AreaStationsOf(const PolygonRecord& record, int32_t index, tagStation** out, int32_t* count) {
  if (!out || !count) return false;
  *out = nullptr;
  *count = 0;
  // The sign is tested before the cast, which would turn a negative index into a huge one.
  if (index < 0 || static_cast<size_t>(index) >= record.areas.size()) return false;
  const auto& list = record.areas[index].stations;
  if (list.empty()) return false;
  tagStation* array = TaskArray<tagStation>(list.size());
  if (!array) return false;
  for (size_t i = 0; i < list.size(); ++i) {
    CopyText(array[i].title, sizeof array[i].title, list[i].title);
    array[i].num = list[i].number;
    array[i].esr = list[i].esr;
    array[i].type = list[i].type;
  }
  *out = array;
  *count = static_cast<int32_t>(list.size());
  return true;
}

// `length` includes the terminating zero: a title of 3 bytes reports 4. An untitled area counts as
// a failure, with the outputs cleared.
bool AreaTitleOf(const PolygonRecord& record, int32_t index, uint8_t** out, int32_t* length) {
  if (!out || !length) return false;
  *out = nullptr;
  *length = 0;
  if (index < 0 || static_cast<size_t>(index) >= record.areas.size()) return false;
  const std::string& title = record.areas[index].title;
  if (title.empty()) return false;
  auto* copy = static_cast<uint8_t*>(CoTaskMemAlloc(title.size() + 1));
  if (!copy) return false;
  std::memcpy(copy, title.c_str(), title.size() + 1);
  *out = copy;
  *length = static_cast<int32_t>(title.size() + 1);
  return true;
}

tagGameRole ToGameRole(const PolygonRole& role) {
  tagGameRole r{};
  // The type is parsed from the role's text, not copied from `role.type`, so the two fields must
  // agree.
  r.type = ParseStationRoles(role.roleName, false);
  CopyText(r.RoleName, sizeof r.RoleName, role.roleName);
  CopyText(r.StationName, sizeof r.StationName, role.stationName);
  r.StationESR = role.stationEsr;
  r.StationNum = role.stationNumber;
  r.UzelESR = 0;
  r.opt = role.options;
  r.is_used = role.used ? 1 : 0;
  return r;
}

bool AllRolesOf(const PolygonRecord& record, tagGameRole** out, int32_t* count) {
  if (!out || !count) return false;
  *out = nullptr;
  *count = 0;
  // Having no roles is a success with a null array and count 0, unlike AreaStationsOf and
  // LessonIdsOf, which return false for an empty list.
  if (record.roles.empty()) return true;
  tagGameRole* array = TaskArray<tagGameRole>(record.roles.size());
  if (!array) return false;
  for (size_t i = 0; i < record.roles.size(); ++i) array[i] = ToGameRole(record.roles[i]);
  *out = array;
  *count = static_cast<int32_t>(record.roles.size());
  return true;
}

bool LessonIdsOf(const PolygonRecord& record, GUID** out, int32_t* count) {
  if (!out || !count) return false;
  *out = nullptr;
  *count = 0;
  if (record.lessons.empty()) return false;
  GUID* array = TaskArray<GUID>(record.lessons.size());
  if (!array) return false;
  std::copy(record.lessons.begin(), record.lessons.end(), array);
  *out = array;
  *count = static_cast<int32_t>(record.lessons.size());
  return true;
}

// ---- the polygon cache -----------------------------------------------------

namespace {

struct PolygonCache {
  std::mutex mutex;
  std::vector<PolygonRecord> records;  // identity and lessons only
};

PolygonCache& Cache() {
  static PolygonCache cache;
  return cache;
}

}  // namespace

// The first valid record seen with a GUID wins: later records with that GUID have their identity
// and lessons overwritten from the cache. After changing either on purpose, ClearPolygonCache is
// needed for the new values to take hold.
void ApplyPolygonCache(PolygonRecord& record) {
  PolygonCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  for (const PolygonRecord& cached : cache.records)
    if (cached.guid == record.guid) {
      static_cast<IdentifiedRecord&>(record) = static_cast<const IdentifiedRecord&>(cached);
      record.lessons = cached.lessons;
      return;
    }
  if (!record.Valid()) return;
  PolygonRecord copy;
  // Assigning through the base class copies the identity part alone, so stations, areas and roles
  // stay out of the cache.
  static_cast<IdentifiedRecord&>(copy) = static_cast<const IdentifiedRecord&>(record);
  copy.lessons = record.lessons;
  cache.records.push_back(std::move(copy));
}

void ClearPolygonCache() {
  PolygonCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.records.clear();
}

}  // namespace vaultkeep
