/*
 * Keeps the state of the train graph for the game in hand: three thread vectors drawing on one id
 * allocator, the station rows, distances, dispatcher area, span directions and accounting
 * categories. The vectors report removals to an observer, which clears the selections and open
 * edits that name the thread by id. Distances, the area and the accounting categories come from
 * the settings, with fallbacks when a setting is absent. Shutdown saves before it clears anything.
 */
#include "Hem/HemGlobal.h"

#include "Hem/HemAsoupThreads.h"
#include "Hem/HemTextDump.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "Hem/HemCandidates.h"
#include "Hem/HemEvents.h"
#include "Hem/HemNorm.h"
#include "Hem/HemReport.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/OrdEsr.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "wl/notavailable.h"

namespace {

// The train graph of the game in hand.
constinit const GameSlot<THemGlobal> kHEMglobalSlot("train graph state");

constexpr const char* kGraphSection = "ГИД";
constexpr const char* kDistancePrefix = "расстояние";

// The first-pass check of one vector's ids: two threads with one id are an
// impossible state (the vectors refuse or re-issue duplicates they are
// given).
void CheckUniqueIds(const Vect_thread& v, const char* name, int line) {
  // Sorting a copy puts equal ids side by side, so comparing neighbours finds every duplicate. Id
  // 0 means a thread without an id and may repeat.
  std::vector<uint16_t> seen;
  seen.reserve(static_cast<size_t>(v.Count()));
  v.ForEachId([&](uint16_t id) { seen.push_back(id); });
  std::sort(seen.begin(), seen.end());
  for (size_t i = 1; i < seen.size(); ++i) {
    if (seen[i] != 0 && seen[i] == seen[i - 1]) {
      char text[96];
      std::snprintf(text, sizeof text, " %s %d одинаковые идентификаторы", name, int(seen[i]));
      SystemFailureAt(text, "Vel\\hem_time", line);
    }
  }
}

// A station code of at most five digits, 0 when outside 0..99999.
int32_t AreaCode(long value) { return value >= 0 && value <= 99999 ? static_cast<int32_t>(value) : 0; }

}  // namespace

THemGlobal& HEM_global() { return *kHEMglobalSlot; }

THemGlobal::THemGlobal() : vReal(ids), vNorm(ids), vASOUP(ids) {
  // This flips two bits of the value options was initialised with, while the lines below only set
  // bits; the result therefore depends on the member's initial value.
  options ^= 0x2200;
  options |= 0x200000;
  options2 |= 0x3E0021;
  // All three vectors get the same observer, because selections and specInfo hold only an id and
  // do not say which vector it belongs to.
  for (Vect_thread* v : {&vReal, &vNorm, &vASOUP})
    v->SetRemovalObserver([this](const HemThread& t) {
      ForgetSelections(t);
      specInfo.erase(t.ThId);
    });
  // The report gives the size of each vector, which shows where the ids went when the allocator
  // runs out.
  ids.SetOverflowReport([this] {
    char text[96];
    std::snprintf(text, sizeof text, "Vect_thread vReal=%d,vNorm=%d,vASOUP=%d", vReal.Count(), vNorm.Count(),
                  vASOUP.Count());
    return std::string(text);
  });
  // Lets the allocator visit the ids in all three vectors, so that it can tell which are taken.
  // Shutdown takes the registration back before the vectors are cleared.
  ids.Register(&idsInUse_);
}

THemGlobal::~THemGlobal() { Shutdown(); }

void THemGlobal::Shutdown() {
  // Shutdown may be called explicitly and is called again by the destructor; the flag makes the
  // second call do nothing.
  if (shutDown_) return;
  shutDown_ = true;
  SaveAtExit();
  ids.Unregister(&idsInUse_);
  vNorm.Clear(true);
  vASOUP.Clear(true);
  vReal.Clear(true);
  stationRows.clear();
  specInfo.clear();
  area_.clear();
  accounting_.clear();
  distanceCache_.clear();
}

void THemGlobal::SaveAtExit() {
  SaveAll(false);
  // Only a graph that started has settings to ask.
  if (graphActive != 0) HemTextDump(*this, "Shutdown");
}

void HemThreadIdsInUse::VisitIds(bool firstPass, const Visit& visit) {
  const struct {
    Vect_thread* v;
    const char* name;
    int line;
  } vectors[] = {{&graph_.vReal, "vReal", 845}, {&graph_.vNorm, "vNorm", 873}, {&graph_.vASOUP, "vASOUP", 902}};
  for (const auto& each : vectors) {
    each.v->ForEachId(visit);
    // Duplicates are looked for on the first pass only, so repeated walks of the allocator do not
    // sort the ids again.
    if (firstPass) CheckUniqueIds(*each.v, each.name, each.line);
  }
}

void THemGlobal::ForgetSelections(const HemThread& t) {
  // The selection fields use 0 for no selection, so a thread without an id must not be matched
  // against them.
  if (t.ThId == 0) return;
  if (markedThreadId == t.ThId) {
    markedThreadId = 0;
    markedThreadRegion = 0;
  }
  if (editPaneThreadId == t.ThId) {
    editPaneThreadRegion = 0;
    editPaneThreadId = 0;
  }
  if (duplicateThreadId == t.ThId) duplicateThreadId = 0;
  // An open edit of a thread that leaves the graph has nothing to undo.
  if (backupCopy && backupCopy->record.ThId == t.ThId) backupCopy.reset();
  if (workingCopy && workingCopy->record.ThId == t.ThId) workingCopy.reset();
  for (uint16_t* id : {&newThread1, &newThread2, &lastChosenThread})
    if (*id == t.ThId) *id = 0;
}

// Id 0 clears the selection. Any other id must be in vReal or vASOUP, so a thread of the normative
// graph cannot be selected, and a refused id leaves the old selection in place.
bool THemGlobal::SelectThread(uint16_t id) {
  if (id != 0 && vReal.IndexOf(id) < 0 && vASOUP.IndexOf(id) < 0) return false;
  editPaneThreadId = id;
  return true;
}

void THemGlobal::DropNewThreads() {
  for (uint16_t* id : {&newThread1, &newThread2}) {
    // The removal observer may already have zeroed the field; the assignment after it also covers
    // an id that vReal no longer holds.
    if (*id != 0) vReal.RemoveById(*id);
    *id = 0;
  }
}

HemDisplayFilter THemGlobal::DisplayFilter() const {
  HemDisplayFilter f;
  f.options = options;
  f.shown = options2;
  f.accountFrom = accountFrom;
  f.accountTo = accountTo;
  f.realMask = extract.real_mask;
  f.realLow = extract.real_from;
  f.realHigh = extract.real_to;
  f.normMask = extract.norm_mask;
  f.normLow = extract.norm_from;
  f.normHigh = extract.norm_to;
  return f;
}

// Only threads bound to a unit and with the same train number compete for an index. The thread
// being edited is left out through ownId, and threads with an empty index never collide. A null
// index is always free.
bool THemGlobal::IsIndexFree(int32_t number, const char* index, uint16_t ownId) {
  if (!index) return true;
  for (int32_t i = 0; i < vReal.Count(); ++i) {
    const HemThread* t = vReal.At(i);
    if (t->ThId == ownId || !t->IsUnitBound() || qz::Value(t->ident.numberTrain) != number) continue;
    if (t->ident.index[0] != '\0' && HemSameIndex(t->ident.index, index)) return false;
  }
  return true;
}

int32_t THemGlobal::StationRowAt(int32_t y) const {
  int32_t found = -1;
  // The shown range is clamped to the rows that exist, so limits left from a longer list do no
  // harm.
  const int32_t end = std::min<int64_t>(shownRowEnd, static_cast<int64_t>(stationRows.size()));
  for (int32_t i = std::max(shownRowBegin, 0); i < end; ++i) {
    const HemStationRow& r = stationRows[static_cast<size_t>(i)];
    // Rows with a negative y are passed over. The last row starting at or above y wins, so a gap
    // belongs to the row before it: with rows at 0 and 30, both 20 high, y = 25 gives the first
    // and y = 35 the second.
    if (r.y < 0 || r.y > y) continue;
    found = i;
    if (y < r.y + r.height) break;
  }
  return found;
}

// Searches the fact events in three steps: station events with the exact code, then other events
// that carry the code as ESR or Park, then events at neighbouring rows. A result of -1 means none
// was found or there was nothing to search.
int32_t THemGlobal::EventIndexNearStation(int32_t code, const HemThread* t) const {
  if (!t || code == 0 || !t->ArrayBody) return -1;
  const std::span<const HemEvent> facts(t->ArrayBody, static_cast<size_t>(std::max(t->fact, 0)));
  for (size_t i = 0; i < facts.size(); ++i)
    if (facts[i].IsStationEvent() && facts[i].ESR == code) return static_cast<int32_t>(i);
  for (size_t i = 0; i < facts.size(); ++i)
    if (!facts[i].IsStationEvent() && (facts[i].ESR == code || facts[i].Park == code)) return static_cast<int32_t>(i);
  int32_t row = -1;
  // The outward search starts from the station's own row; rows with a second code are spans and do
  // not qualify.
  for (size_t r = 0; r < stationRows.size(); ++r)
    if (stationRows[r].FirstESR == code && stationRows[r].SecondESR == 0) {
      row = static_cast<int32_t>(r);
      break;
    }
  if (row < 0) return -1;
  const int32_t rows = static_cast<int32_t>(stationRows.size());
  auto match = [&](int32_t r) -> int32_t {
    const HemStationRow& s = stationRows[static_cast<size_t>(r)];
    for (size_t i = 0; i < facts.size(); ++i) {
      const HemEvent& e = facts[i];
      const bool hit = e.IsStationEvent()
                           ? e.ESR == s.FirstESR || (s.SecondESR != 0 && e.ESR == s.SecondESR)
                           : e.ESR == s.FirstESR || e.Park == s.FirstESR ||
                                 (s.SecondESR != 0 && (e.ESR == s.SecondESR || e.Park == s.SecondESR));
      if (hit) return static_cast<int32_t>(i);
    }
    return -1;
  };
  // Widens by one row at a time on both sides: from row 5 it tries 6, 4, 7, 3 and so on. At equal
  // distance the row with the higher index wins. The loop ends when both sides have left the list.
  for (int32_t d = 1; row + d < rows || row - d >= 0; ++d) {
    for (const int32_t r : {row + d, row - d}) {
      if (r < 0 || r >= rows) continue;
      const int32_t found = match(r);
      if (found >= 0) return found;
    }
  }
  return -1;
}

void THemGlobal::UpdateEarliestMoment() {
  const time_t earliest = vReal.EarliestMoment();
  // INT_MAX and 0 are taken as no moment at all, and the current game time stands in for them.
  earliestMoment = earliest == INT_MAX || earliest == 0 ? GameClock::Instance().CurrentGameTime() : earliest;
}

int32_t THemGlobal::DistanceFromSettings(int32_t a, int32_t b) const {
  const long na = StationNumberOfEsr(a), nb = StationNumberOfEsr(b);
  // A distance may be written with station numbers, full codes or one of each. The pair of numbers
  // is tried first, then the mixed forms, then the codes, and after that all four with the ends
  // exchanged: for numbers 12 and 34, "расстояние_12-34" comes first and "расстояние_34-12" fifth.
  // Values of 0 or less count as absent.
  const long pairs[4][2] = {{na, nb}, {a, nb}, {na, b}, {a, b}};
  for (int swap = 0; swap < 2; ++swap) {
    for (const auto& p : pairs) {
      const long first = swap ? p[1] : p[0], second = swap ? p[0] : p[1];
      char key[64];
      std::snprintf(key, sizeof key, "%s_%ld-%ld", kDistancePrefix, first, second);
      const int value = ProfileReadInt(kGraphSection, key, 0);
      if (value > 0) return value;
    }
  }
  return 0;
}

int32_t THemGlobal::StationDistance(int32_t a, int32_t b) {
  // The settings are listed once, at the first question. Later changes to a distance that is
  // already cached are not seen.
  if (!distanceCacheFilled_) {
    distanceCacheFilled_ = true;
    const size_t prefix = std::strlen(kDistancePrefix);
    for (const std::string& key : ProfileListNames(kGraphSection)) {
      if (key.compare(0, prefix, kDistancePrefix) != 0) continue;
      int first = 0, second = 0, used = 0;
      // %n gives the length that was read, so a key with text behind the second number is refused:
      // "_12-34" must end after six characters. The range check protects the narrowing to uint8_t
      // below.
      if (std::sscanf(key.c_str() + prefix, "_%d-%d%n", &first, &second, &used) != 2 ||
          key.size() != prefix + static_cast<size_t>(used) || first < 0 || first > 255 || second < 0 || second > 255)
        continue;
      const int32_t ca = EsrOfStationNumber(static_cast<uint8_t>(first));
      const int32_t cb = EsrOfStationNumber(static_cast<uint8_t>(second));
      if (ca == 0 || cb == 0) continue;
      distanceCache_.push_back({std::min(ca, cb), std::max(ca, cb), ProfileReadInt(kGraphSection, key.c_str(), 0)});
    }
  }
  // Cached pairs are kept with the lower code first, so one entry answers for both directions.
  if (a > b) std::swap(a, b);
  for (const CachedDistance& c : distanceCache_)
    if (c.low == a && c.high == b) return c.distance;
  // In this mode the rows of the graph carry the distance themselves, and they are asked before
  // the settings.
  if (programMode & kGraphOnlyMode) {
    for (const HemStationRow& r : stationRows)
      if ((r.FirstESR == a && r.SecondESR == b) || (r.FirstESR == b && r.SecondESR == a)) return r.Data;
  }
  // The settings first, then the stations' kilometre posts of the
  // station-name list.
  int32_t found = DistanceFromSettings(a, b);
  if (found <= 0 && HemServices().kilometreDistance) found = HemServices().kilometreDistance(a, b);
  if (found > 0) {
    // Only a distance that was really found is cached. The default is not, so a pair without one
    // is looked up again at the next call.
    distanceCache_.push_back({a, b, found});
    return found;
  }
  for (const HemStationRow& r : stationRows) {
    if ((r.FirstESR == a && r.SecondESR == b) || (r.FirstESR == b && r.SecondESR == a)) {
      // A span of the graph without a distance: the default serves, and the
      // missing setting is named once.
      if (reportedDistances_.insert({a, b}).second)
        LogError("%s %s_%ld-%ld%s", kGraphSection, kDistancePrefix, long(a), long(b), " = ?");
      break;
    }
  }
  return kDefaultStationDistance;
}

int32_t HemStationDistance(int32_t a, int32_t b) { return HEM_global().StationDistance(a, b); }

// A second code of 0, or one equal to the first, asks for the station's row; otherwise the span is
// matched with its ends in either order. The first matching row decides, and without one the
// answer is false.
bool THemGlobal::RowInArea(int32_t code, int32_t second) const {
  for (const HemStationRow& r : stationRows) {
    const bool station = (second == 0 || second == code) && r.FirstESR == code && r.SecondESR == 0;
    const bool span = second != 0 && second != code &&
                      ((r.FirstESR == code && r.SecondESR == second) || (r.FirstESR == second && r.SecondESR == code));
    if (station || span) return (r.flags & kRowInArea) != 0;
  }
  return false;
}

int32_t THemGlobal::SpanRowIndex(int32_t a, int32_t b) const {
  for (size_t i = 0; i < stationRows.size(); ++i) {
    const HemStationRow& r = stationRows[i];
    // Station rows have SecondESR 0 and are skipped, otherwise a call with 0 as one end would
    // match them.
    if (r.SecondESR != 0 && ((r.FirstESR == a && r.SecondESR == b) || (r.FirstESR == b && r.SecondESR == a)))
      return static_cast<int32_t>(i);
  }
  return -1;
}

void THemGlobal::LoadDispatcherArea() {
  area_.clear();
  char value[128] = {};
  ProfileReadString("настройка", "Уч/Тех", "", value, sizeof value);
  if (value[0] == '\0') return;
  char open = 0, close = 0;
  long first = 0, second = 0;
  int used = 0;
  // %n does not count towards the result of sscanf, so four items mean a full match. The zero at
  // value[used] then rules out text after the closing bracket.
  const bool parsed = std::sscanf(value, "%c%ld - %ld%c%n", &open, &first, &second, &close, &used) == 4 &&
                      value[used] == '\0' && (open == '[' || open == ']') && (close == '[' || close == ']');
  if (!parsed) {
    LogError("Строка Уч/Тех=%s в ambrin.ini должна иметь вид [ESR1 - ESR2]", value);
    return;
  }
  const int32_t from = AreaCode(first), to = AreaCode(second);
  if (from == 0 && to == 0) return;
  // The stations between the two ends come with the route search of the
  // graph; until then the area is its two ends.
  if (open == '[' && from != 0) area_.push_back(from);
  if (close == ']' && to != 0 && to != from) area_.push_back(to);
}

bool THemGlobal::SpanInArea(int32_t a, int32_t b) const {
  // Without an area in the settings, the flags of the station rows decide. With one, both ends
  // must belong to it, and a = 0 asks about b alone.
  if (area_.empty()) return RowInArea(b, a);
  auto in = [this](int32_t code) { return std::find(area_.begin(), area_.end(), code) != area_.end(); };
  return in(b) && (a == 0 || in(a));
}

namespace {
// The accounting categories are kept in [Учет]; a settings file that has
// none there yet gives those of [ГИД], where earlier versions kept them.
constexpr const char* kAccountSection = "Учет";

std::vector<uint32_t> ReadAccountingCategories(const char* section) {
  std::vector<uint32_t> list;
  for (int i = 0;; ++i) {
    char key[32], value[64] = {};
    std::snprintf(key, sizeof key, "Категория%d", i);
    ProfileReadString(section, key, "", value, sizeof value);
    // The first missing or empty key ends the list, so the keys have to be numbered from 0 without
    // gaps.
    if (value[0] == '\0') break;
    // Base 16 accepts the value with or without the 0x that SaveAccountingCategories writes:
    // "0x1A" gives 26. Text that gives 0 is left out, but reading goes on.
    const uint32_t code = static_cast<uint32_t>(std::strtoul(value, nullptr, 16));
    if (code != 0) list.push_back(code);
  }
  return list;
}
}  // namespace

void THemGlobal::LoadAccountingCategories() {
  accounting_ = ReadAccountingCategories(kAccountSection);
  if (accounting_.empty()) accounting_ = ReadAccountingCategories(kGraphSection);
}

// Writes to [Учет] even if the list was read from [ГИД], so after a save the first section
// answers. Only as many keys as the list has entries are touched.
void THemGlobal::SaveAccountingCategories() const {
  for (size_t i = 0; i < accounting_.size(); ++i) {
    char key[32], value[32];
    std::snprintf(key, sizeof key, "Категория%zu", i);
    std::snprintf(value, sizeof value, "0x%X", accounting_[i]);
    if (!ProfileWriteString(kAccountSection, key, value)) LogError("Не удалось записать [Учет] %s=%s", key, value);
  }
}

// Deletes as many keys as the list now holds, so it must run before the list is replaced by a
// shorter one.
void THemGlobal::ClearAccountingCategories() {
  // A missing key ends the list when it is read.
  for (size_t i = 0; i < accounting_.size(); ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "Категория%zu", i);
    ProfileDeleteKey(kAccountSection, key);  // false also for a key already gone
  }
  accounting_.clear();
}

bool THemGlobal::IsAccountingCategoryKey(uint32_t key) const {
  return std::find(accounting_.begin(), accounting_.end(), key) != accounting_.end();
}

void THemGlobal::ReissueCollidingAsoupIds() {
  std::set<uint16_t> taken;
  vReal.ForEachId([&](uint16_t id) { taken.insert(id); });
  vNorm.ForEachId([&](uint16_t id) { taken.insert(id); });
  // First every colliding id is dropped, so that the allocator's walk sees
  // no id twice; then the threads without an id get new ones.
  std::vector<int32_t> renamed;
  for (int32_t i = 0; i < vASOUP.Count(); ++i) {
    HemThread* t = vASOUP.At(i);
    // insert fails for an id of the other two vectors and also for one met earlier in vASOUP. With
    // 5 in vReal and 5, 7, 7 in vASOUP, the threads at 0 and 2 lose their ids and the first 7
    // stays.
    if (t->ThId != 0 && taken.insert(t->ThId).second) continue;
    t->ThId = 0;
    renamed.push_back(i);
  }
  // Goes from the back, because RemoveAt shifts only the threads behind it and the smaller indices
  // still to come stay valid. A result of 0 means no id is left, and the thread is dropped. Each
  // id is assigned before the next is asked for.
  for (auto it = renamed.rbegin(); it != renamed.rend(); ++it) {
    const uint16_t id = ids.Next();
    if (id == 0)
      vASOUP.RemoveAt(*it);
    else
      vASOUP.At(*it)->ThId = id;
  }
}

void TraceTrainGraphThreads() {
  char line[64];
  std::snprintf(line, sizeof line, "Нитей исполненного графика: %d", HEM_global().vReal.Count());
  DebugTrace().Print(line);
  // Each thread as its event dump: what the graph recorded of the run.
  Vect_thread& v = HEM_global().vReal;
  for (int32_t i = 0; i < v.Count(); ++i) {
    // The counts go in front of the events so that the trace can be read per thread; the flush
    // comes before the other traces add their parts.
    const HemThread* t = v.At(i);
    std::snprintf(line, sizeof line, "Нить %u поезд %d ПЕ %d событий %d", t->ThId, t->ident.numberTrain, t->PeDBA,
                  t->fact);
    DebugTrace().Print(line);
    for (const HemEvent& e : v.Events(i)) DebugTrace().Print(("  " + HemDescribeEvent(e)).c_str());
  }
  DebugTrace().Flush();
  TraceNormativeGraph();
  TraceIdentCandidates();
  TraceAsoupThreads();
}

bool TrainCategoryTableLoaded() { return !HEM_global().categories.display.Empty(); }

bool HemAccountListReady() {
  const THemGlobal& g = HEM_global();
  // The list of the paths of individual accounting: with the graph window
  // and its accounting shown.
  return (g.options2 & GID_SHOW) && (g.options2 & ACCOUNT_SHOW) && g.layoutWindow && g.graphWindow;
}

// Without a layout window there is nothing to close. With one, closing is refused only when both
// arguments are true.
bool TrainGraphMayClose(bool panelExtension, bool setunButtonOn) {
  if (!HEM_global().layoutWindow) return false;
  return !panelExtension || !setunButtonOn;
}

void HemSaveGraph(bool intervalTest) { HEM_global().SaveAll(intervalTest); }
void HemWriteAnalysisFile() {}

namespace {

// A station number (up to 255) as its station code; codes stay.
int32_t SpanDirectionCode(int32_t station) {
  if (station > 255 || station < 0) return station;
  // The installed service takes precedence, and the station table answers when there is none.
  if (HemServices().stationCode) return HemServices().stationCode(station);
  return EsrOfStationNumber(static_cast<uint8_t>(station));
}

}  // namespace

// Items are stored for the way from the lower code to the higher; for the other way 3 - code
// exchanges 1 and 2. The first item of a pair wins, and 0 means the direction is not known.
int32_t THemGlobal::SpanDirection(int32_t a, int32_t b) const {
  a = SpanDirectionCode(a);
  b = SpanDirectionCode(b);
  const int32_t lower = std::min(a, b), higher = std::max(a, b);
  for (const SpanDirectionItem& item : spanDirections)
    if (item.lower == lower && item.higher == higher) return a > b ? 3 - item.code : item.code;
  return 0;
}

void THemGlobal::AddSpanDirection(int32_t a, int32_t b, int32_t code) {
  // Only 1 and 2 are taken, because the reversal by 3 - code is meaningful for these two alone;
  // other codes are ignored.
  if (code != 1 && code != 2) return;
  a = SpanDirectionCode(a);
  b = SpanDirectionCode(b);
  // Turned to run from the lower code before storing: adding 200000, 100000 with code 1 stores
  // code 2, and SpanDirection(200000, 100000) turns it back into 1.
  spanDirections.push_back({std::min(a, b), std::max(a, b), b < a ? 3 - code : code});
}
