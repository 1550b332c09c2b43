// Special information on train threads: the item's fields, the stops of a
// thread, the store and the command table that changes it.
#include "HemWindow/SpecialInfo.h"

#include <algorithm>
#include <cstring>

#include "Hem/HemRecords.h"
#include "Hem/VectThread.h"
#include "engine/CommandRoad.h"
#include "vel/CommandIds.h"

// Keeps the special information of train threads as packed byte records with an optional text,
// finds the stops such a record can belong to, and changes the store by command. Fields are copied
// out into a SpecialInfoItem and written back through SetSpecialInfoFields, which keeps the text
// mark in step with hasText. The stop searches work on event indexes. RunSpecialInfoCommand picks
// the row for the command's kind, asks CommandRoad for admission, runs the row on the thread's
// vector in specInfo and refreshes the thread after success.
SpecialInfoItem SpecialInfoFields(const SpecInfoStored& item) {
  SpecialInfoItem f;
  std::memcpy(&f, item.bytes, sizeof f);
  return f;
}

// The caller's value of the text field is ignored: the mark is derived from hasText and cannot be
// changed through here.
void SetSpecialInfoFields(SpecInfoStored& item, const SpecialInfoItem& fields) {
  SpecialInfoItem f = fields;
  f.text = item.hasText ? 1 : 0;
  std::memcpy(item.bytes, &f, sizeof f);
}

void SetSpecialInfoText(SpecInfoStored& item, const std::string& text) {
  // Must be set before SetSpecialInfoFields runs, which derives the mark in the bytes from it. An
  // empty text clears both.
  item.hasText = !text.empty();
  item.text = text;
  SetSpecialInfoFields(item, SpecialInfoFields(item));
}

// Kind, place and moment identify a record. Values, party, flags and text are left out, so storing
// a report that differs just in those replaces the old one.
bool SameSpecialInfo(const SpecInfoStored& a, const SpecInfoStored& b) {
  const SpecialInfoItem x = SpecialInfoFields(a), y = SpecialInfoFields(b);
  return x.kind == y.kind && x.station == y.station && x.park == y.park && x.way == y.way && x.moment == y.moment;
}

namespace {

bool IsStation(const HemEvent& e) { return HemEvent::IsStationKind(e.Cat); }
int32_t Size(std::span<const HemEvent> events) { return static_cast<int32_t>(events.size()); }

}  // namespace

// A stop opens at a FORMED or STOP event and runs over the following station events with the same
// ESR. It is long when a later event of the run lies more than kSpecInfoLongStop after the first;
// exactly that much is not enough. A station is listed once, in the order of its first long stop.
std::vector<int32_t> LongStopStations(std::span<const HemEvent> events) {
  std::vector<int32_t> out;
  const int32_t n = Size(events);
  for (int32_t i = 0; i < n;) {
    const HemEvent& first = events[i];
    if (first.Cat != ha_FORMED && first.Cat != ha_STOP) {
      ++i;
      continue;
    }
    bool longStop = false;
    int32_t j = i + 1;
    for (; j < n && IsStation(events[j]) && events[j].ESR == first.ESR; ++j)
      if (events[j].Moment - first.Moment > kSpecInfoLongStop) longStop = true;
    if (longStop && std::find(out.begin(), out.end(), first.ESR) == out.end()) out.push_back(first.ESR);
    // Continue behind the run, so that a second STOP inside it does not open a stop of its own.
    i = j;
  }
  return out;
}

// A run needs two neighbouring events at the station. With stations A, B, A, A a search for A
// passes over index 0 and gives 2 and 3. On false the outputs stay untouched, so a caller can
// preset them.
bool FirstStationRun(std::span<const HemEvent> events, int32_t station, int32_t& first, int32_t& last) {
  const int32_t n = Size(events);
  for (int32_t i = 0; i < n; ++i) {
    if (!IsStation(events[i]) || events[i].ESR != station) continue;
    int32_t j = i;
    while (j + 1 < n && IsStation(events[j + 1]) && events[j + 1].ESR == station) ++j;
    if (j > i) {
      first = i;
      last = j;
      return true;
    }
    i = j;
  }
  return false;
}

int32_t FindStationEvent(std::span<const HemEvent> events, int32_t station, int32_t park, int32_t way,
                         int32_t start) {
  for (int32_t i = std::max(start, 0); i < Size(events); ++i) {
    const HemEvent& e = events[i];
    if (IsStation(e) && e.ESR == station && e.Park == park && e.Waynum == way) return i;
  }
  return -1;
}

// Walks the station's first run in groups of neighbouring events on from's park and way, and
// returns the end of the first group that does not end at from itself. In a run 4 to 7 on tracks
// A, A, B, B, from 4 gives 5, while from 5 gives -1, as its group ends there and no other follows.
int32_t StopEnd(std::span<const HemEvent> events, int32_t from) {
  if (from < 0 || from >= Size(events)) return -1;
  const HemEvent& e = events[from];
  int32_t first = 0, last = 0;
  if (!FirstStationRun(events, e.ESR, first, last)) return -1;
  for (int32_t k = first; k <= last; ++k) {
    const HemEvent& at = events[k];
    if (at.ESR != e.ESR || at.Park != e.Park || at.Waynum != e.Waynum) continue;
    int32_t m = k;
    while (m + 1 <= last && events[m + 1].Park == e.Park && events[m + 1].Waynum == e.Waynum) ++m;
    if (m != from) return m;
    k = m;
  }
  return -1;
}

// Both events must stand on the record's station, park and way. A moment equal to either end still
// counts as inside.
bool SpecialInfoInStop(const SpecInfoStored& item, const HemEvent& first, const HemEvent& last) {
  const SpecialInfoItem f = SpecialInfoFields(item);
  for (const HemEvent* e : {&first, &last})
    if (!IsStation(*e) || e->ESR != f.station || e->Park != f.park || e->Waynum != f.way) return false;
  return f.moment >= first.Moment && f.moment <= last.Moment;
}

int32_t FindSpecialInfoForStop(const std::vector<SpecInfoStored>& items, const HemEvent& first,
                               const HemEvent& last) {
  for (size_t i = 0; i < items.size(); ++i)
    if (SpecialInfoInStop(items[i], first, last)) return static_cast<int32_t>(i);
  return -1;
}

// The list is cleared before the lookup, so a thread without records leaves it empty. A null list
// asks just whether a delay or coupling record exists.
bool SpecialInfoStations(const THemGlobal& g, uint16_t thId, std::vector<int32_t>* stations) {
  if (stations) stations->clear();
  const auto found = g.specInfo.find(thId);
  if (found == g.specInfo.end()) return false;
  bool any = false;
  for (const SpecInfoStored& item : found->second) {
    const SpecialInfoItem f = SpecialInfoFields(item);
    if (f.kind != kSpecInfoDelay && f.kind != kSpecInfoCoupling) continue;
    any = true;
    const int32_t station = f.station;  // a packed field: by value
    if (stations && std::find(stations->begin(), stations->end(), station) == stations->end())
      stations->push_back(station);
  }
  return any;
}

// Without replace this is a pure lookup. An overwritten record gives its index, an added one the
// new size: the first record in an empty vector gives 1.
int32_t StoreSpecialInfo(std::vector<SpecInfoStored>& items, const SpecInfoStored& item, bool replace) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (!SameSpecialInfo(items[i], item)) continue;
    if (replace) items[i] = item;
    return static_cast<int32_t>(i);
  }
  if (!replace) return -1;
  items.push_back(item);
  return static_cast<int32_t>(items.size());
}

namespace {

using Kind = SpecialInfoCommand::Kind;

// One row per change: the command id it is logged and checked under, and
// what it does (with `dryRun` only whether it would act).
struct SpecialInfoRow {
  Kind kind;
  int32_t procedure;
  int32_t (*run)(std::vector<SpecInfoStored>& items, const SpecialInfoCommand& c, bool dryRun);
};

// The dry run answers with the number the real run would give: with two records and a new item
// both say 3.
int32_t RunStore(std::vector<SpecInfoStored>& items, const SpecialInfoCommand& c, bool dryRun) {
  if (!dryRun) return StoreSpecialInfo(items, c.item, true);
  for (size_t i = 0; i < items.size(); ++i)
    if (SameSpecialInfo(items[i], c.item)) return static_cast<int32_t>(i);
  return static_cast<int32_t>(items.size()) + 1;
}

int32_t RunPut(std::vector<SpecInfoStored>& items, const SpecialInfoCommand& c, bool dryRun) {
  if (c.index < 0 || c.index >= static_cast<int32_t>(items.size())) return -1;
  if (!dryRun) items[c.index] = c.item;
  return 1;
}

// Records behind the erased one move down by one, so indexes taken earlier no longer fit.
int32_t RunRemove(std::vector<SpecInfoStored>& items, const SpecialInfoCommand& c, bool dryRun) {
  if (c.index < 0 || c.index >= static_cast<int32_t>(items.size())) return -1;
  if (!dryRun) items.erase(items.begin() + c.index);
  return 1;
}

constexpr SpecialInfoRow kSpecialInfoRows[] = {
    {Kind::Store, static_cast<int32_t>(kCmSpecInfoDelay), RunStore},
    {Kind::Put, static_cast<int32_t>(kCmSpecInfoEditDelay), RunPut},
    {Kind::Remove, static_cast<int32_t>(kCmSpecInfoList), RunRemove},
};

}  // namespace

int32_t RunSpecialInfoCommand(THemGlobal& g, const SpecialInfoCommand& c, bool dryRun) {
  const SpecialInfoRow* row = nullptr;
  for (const SpecialInfoRow& r : kSpecialInfoRows)
    if (r.kind == c.kind) row = &r;
  if (!row) return -1;
  HemThread* t = g.vReal.FindById(c.thId);
  if (!t) return -1;
  // A graph's note names no station's control: any participant with a row
  // of its own may write it, as the road admits.
  RoadCall call;
  call.procedure = row->procedure;
  call.participant = true;
  call.dryRun = dryRun;
  if (!CommandRoad::Admits(c.caller, call)) return -1;
  if (dryRun) {
    auto found = g.specInfo.find(c.thId);
    // Used for a thread without records, because operator[] would create an entry and a dry run
    // must change nothing.
    std::vector<SpecInfoStored> none;
    return row->run(found == g.specInfo.end() ? none : found->second, c, true);
  }
  std::vector<SpecInfoStored>& items = g.specInfo[c.thId];
  const int32_t result = row->run(items, c, false);
  // The operator[] above may have created the entry, so a refused Put or Remove would leave an
  // empty vector behind, as would removing the last record. The erase ends the life of items,
  // which must not be used after it.
  if (items.empty()) g.specInfo.erase(c.thId);
  if (result >= 0) HemRefreshThread(*t);
  return result;
}
