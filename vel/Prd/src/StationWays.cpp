/*
 * Keeps, station by station, which ways exist, what each is meant for and when it is taken, and
 * picks a way for a train that stops or passes. AddStation builds the ways from the layout.
 * StopWay and ThroughWay turn the train into demanded categories and a length, walk the ways that
 * meet them and ask FindFreeSlot for a gap. Their answer is a proposal: nothing is marked as taken
 * until AddOccupancy or AddVirtualStop is called. BuildWays leaves main ways last, which the
 * choice of a stop way relies on. In the answers a slot that starts at 0 means none was found.
 */
#include "Prd/StationWays.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "Hem/HemGlobal.h"
#include "Hem/HemStationLayout.h"
#include "Hem/VectThread.h"
#include "HemPlaces/HemPlaces.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Spy/SpyBase.h"
#include "qzlib/DbSlots.h"
#include "qzlib/GameSlots.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "recstore/schema.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

const WayCategory WaySpecialisation[kWayCategoryCount] = {
    {kWayMain, kTextWayMain},           {kWayPassenger, kTextWayPassenger},   {kWayFreight, kTextWayFreight},
    {kWayDirection2, kTextWayDirection2}, {kWayDirection1, kTextWayDirection1}, {kWayOutOfGauge, kTextWayOutOfGauge},
    {kWayExplosives, kTextWayExplosives}, {kWaySuburban, kTextWaySuburban},
};

namespace {

constinit const GameSlot<StationWayLists> kStationWaysSlot("station ways");

// The categories a way must have when the train asks for them.
constexpr uint32_t kDemandCategories = kWayPassenger | kWayFreight | kWayOutOfGauge | kWayExplosives | kWaySuburban;
// A stop that is this much later than asked still keeps the train off the
// main ways.
constexpr int32_t kMainWayGrace = 60;
// A passing train's stay on a way.
constexpr int32_t kPassingDwell = 5;

uint32_t DirectionCategory(int direction) {
  return direction == 1 ? kWayDirection1 : direction == 2 ? kWayDirection2 : 0;
}

bool Refused(uint32_t mask, int32_t length, int direction, const StationWay& w) {
  // True when a demanded bit is missing from the way: a demand of passenger and suburban on a
  // passenger way leaves suburban over. Bits outside kDemandCategories do not refuse a way.
  if ((mask & kDemandCategories & ~uint32_t{w.mask}) != 0) return true;
  const uint32_t category = DirectionCategory(direction);
  if (category != 0 && (w.mask & category) == 0) return true;
  // A length of 0 means the length does not matter.
  return length > 0 && static_cast<uint32_t>(length) > w.length;
}

bool SameParity(int32_t way, int direction) { return (way & 1) == (direction & 1); }

WayOccupancy Slot(int32_t from, int32_t to, uint16_t thread, uint8_t isVirtual) { return {from, to, thread, isVirtual}; }

WayRequest Answer(const WayOccupancy& s, int32_t park, int32_t way) { return {s, park, way}; }

bool PassengerNumber(int32_t n) { return (n >= 1 && n <= 999) || (n >= 6001 && n <= 6999); }

// The ways of a station's event: station, park (first place), way (second).
StationWay* WayOfEvent(StationWayLists& lists, const HemEvent& e) {
  StationWays* s = lists.Find(e.ESR);
  return s ? s->Find(e.Park, e.Waynum) : nullptr;
}

std::string KeyOfRegime(uint32_t esr) { return "режимГлПутей_" + std::to_string(esr); }

}  // namespace

// Walks to the last entry that starts no later than the asked end and fits the train in after it,
// so the list must be in time order. With a way taken until 100 and 90 to 110 asked, a dwell of 5
// gives 101 to 110, the end being kept. A dwell of 10 no longer fits before 110 and gives 101 to
// 111, with thread 0. An empty list gives back the asked slot.
WayOccupancy WayOccupancy::FindFreeSlot(const std::vector<WayOccupancy>& list, int32_t from, int32_t to,
                                        uint16_t thread, uint8_t isVirtual, int32_t dwell) {
  const WayOccupancy* prev = nullptr;
  WayOccupancy r = Slot(0, 0, 0, 0);
  // Sums are made in 64 bits and clamped, so times near the int32_t limits saturate instead of
  // wrapping.
  const auto after = [](int32_t t, int64_t d) { return static_cast<int32_t>(std::clamp<int64_t>(t + d, INT32_MIN, INT32_MAX)); };
  for (const WayOccupancy& p : list) {
    const int32_t pFrom = p.from;
    if (pFrom <= to) {
      prev = &p;
      continue;
    }
    if (!prev) {
      r = Slot(from, to, thread, isVirtual);
    } else {
      const int32_t prevTo = prev->to;
      if (after(prevTo, dwell) == to) {
        if (after(prevTo, dwell) < pFrom) r = Slot(prevTo, after(prevTo, dwell), 0, 0);
      } else {
        r = Slot(std::max(from, after(prevTo, 1)), to, thread, isVirtual);
      }
    }
    if (r.from != 0) return r;
    prev = &p;
  }
  if (!prev) return Slot(from, to, thread, isVirtual);
  const int32_t prevTo = prev->to;
  if (after(prevTo, dwell) >= to) return Slot(after(prevTo, 1), after(prevTo, int64_t{dwell} + 1), 0, 0);
  return Slot(std::max(from, after(prevTo, 1)), to, thread, isVirtual);
}

std::vector<WayOccupancy> OccupancyIntersect(const std::vector<WayOccupancy>& a, const std::vector<WayOccupancy>& b) {
  std::vector<WayOccupancy> out;
  for (const WayOccupancy& x : a)
    for (const WayOccupancy& y : b) {
      const int32_t from = std::max(qz::Value(x.from), qz::Value(y.from)), to = std::min(qz::Value(x.to), qz::Value(y.to));
      // Ranges that merely touch share no time: 10 to 20 with 15 to 30 gives 15 to 20, with 20 to
      // 30 nothing. The thread is that of the first list.
      if (to > from) out.push_back(Slot(from, to, x.thread, x.isVirtual));
    }
  return out;
}

std::vector<WayOccupancy> OccupancyMerge(std::vector<WayOccupancy> a, const std::vector<WayOccupancy>& b) {
  a.insert(a.end(), b.begin(), b.end());
  std::stable_sort(a.begin(), a.end(), [](const WayOccupancy& x, const WayOccupancy& y) { return x.from < y.from; });
  std::vector<WayOccupancy> out;
  for (const WayOccupancy& x : a) {
    // Touching ranges are joined: 10 to 20 and 20 to 30 become 10 to 30. The joined range keeps
    // the thread of its earliest part, so the result tells when a way is taken but not by whom.
    if (!out.empty() && x.from <= out.back().to) {
      out.back().to = std::max(qz::Value(out.back().to), qz::Value(x.to));
      continue;
    }
    out.push_back(x);
  }
  return out;
}

TrainWayDemand TrainWayDemand::Of(const HemThread& thread, bool withLength) {
  TrainWayDemand d;
  const int32_t n = thread.TrainNumber();
  // The number alone does not make a passenger train: without a bound unit it counts as freight.
  // Suburban below is added on top, so 6500 demands passenger and suburban with a unit, freight
  // and suburban without.
  d.mask = thread.IsUnitBound() && PassengerNumber(n) ? kWayPassenger : kWayFreight;
  const uint8_t marks = thread.ident.QZD;
  if (marks & 0x01) d.mask |= kWayExplosives;
  if (marks & 0x08) d.mask |= kWayOutOfGauge;
  if (n >= 6001 && n <= 6999) d.mask |= kWaySuburban;
  if (withLength) {
    const int32_t cars = thread.ident.CondLen;
    // 14.5 m a car in whole numbers: 57 cars give 8265 / 10 = 826. The product is 64-bit so that a
    // large count cannot overflow, and a count of zero or less demands no length.
    d.length = cars > 0 ? static_cast<int32_t>(std::min<int64_t>(int64_t{cars} * 145 / 10, INT32_MAX)) : 0;
  }
  return d;
}

StationWay::StationWay(int32_t park_, int32_t way_, uint8_t mask_, int32_t esr, bool measure)
    : park(park_), way(way_), mask(mask_) {
  if (!measure || !recstore::IsOpen()) return;
  int64_t total = 0;
  for (const uint32_t address : StationWayTrackElements(esr, park_, way_)) {
    elements.push_back(address);
    total += int16_t{o_base(address).EXTENT_WAY};
  }
  length = static_cast<uint32_t>(std::clamp<int64_t>(total, 0, UINT32_MAX));
}

uint32_t StationWays::StoredRegime(uint32_t esr) {
  const int v = ProfileReadInt("планирование", KeyOfRegime(esr).c_str(), 0);
  return v == 1 || v == 2 ? static_cast<uint32_t>(v) : 0;
}

void StationWays::SaveRegime() const {
  const std::string key = KeyOfRegime(esr);
  if (regime == 1 || regime == 2)
    ProfileWriteInt("планирование", key.c_str(), static_cast<int>(regime));
  else
    ProfileDeleteKey("планирование", key.c_str());
}

void StationWays::Load(const THemGlobal& g, const HemStationLayout& layout, const HemLayoutStation& station) {
  // The code is set first: the messages in BuildWays and the key of the stored regime use it.
  // introduced is cleared because BuildWays adds bits to it.
  esr = static_cast<uint32_t>(station.esr);
  introduced = 0;
  BuildWays(g, layout, station);
  regime = StoredRegime(esr);
}

void StationWays::BuildWays(const THemGlobal& g, const HemStationLayout& layout, const HemLayoutStation& station) {
  ways.clear();
  uint32_t counts[kWayCategoryCount] = {};
  const bool measure = (g.programMode & kGraphOnlyMode) == 0;
  for (int32_t p = 0; p < station.parkCount; ++p) {
    const size_t pi = static_cast<size_t>(station.firstPark + p);
    if (pi >= layout.parks.size()) break;
    const HemLayoutPark& park = layout.parks[pi];
    for (int32_t w = 0; w < park.wayCount; ++w) {
      const size_t wi = static_cast<size_t>(park.firstWay + w);
      if (wi >= layout.ways.size()) break;
      const HemLayoutWay record = layout.ways[wi];
      ways.emplace_back(park.park, qz::Value(record.way), qz::Value(record.specialisation), station.esr, measure);
      for (int c = 0; c < kWayCategoryCount; ++c)
        if (ways.back().mask & WaySpecialisation[c].mask) ++counts[c];
    }
  }
  std::stable_sort(ways.begin(), ways.end(), [](const StationWay& a, const StationWay& b) {
    const int ma = a.IsMain(), mb = b.IsMain();
    if (ma != mb) return ma < mb;
    if (a.park != b.park) return a.park < b.park;
    return a.way < b.way;
  });
  for (int c = 0; c < kWayCategoryCount; ++c) {
    // A demand for a category that no way has would rule out the whole station, so such a category
    // is given to all its ways and remembered in introduced. The dialog lets the user switch just
    // these. A station without ways has every category introduced.
    if (counts[c] != 0) continue;
    const uint32_t mask = WaySpecialisation[c].mask;
    introduced |= mask;
    if (g.wayErrorsReported) {
      const char* name = ResourceText(WaySpecialisation[c].textId).narrow;
      const char* station = StationShortRecord(static_cast<unsigned char>(StationIndexByCode(static_cast<int32_t>(esr))));
      LogError("Нет специализации путей \"%s\" для станции %s (ЕСР=%d). Вводим ее для всех путей.", name ? name : "",
               station ? station : "", static_cast<int>(esr));
    }
    for (StationWay& w : ways) w.mask = static_cast<uint8_t>(w.mask | mask);
  }
  // Main ways may have been given to every way: they go last again.
  std::stable_sort(ways.begin(), ways.end(), [](const StationWay& a, const StationWay& b) { return a.IsMain() < b.IsMain(); });
}

StationWay* StationWays::Find(int32_t park, int32_t way) {
  for (StationWay& w : ways)
    if (w.park == park && w.way == way) return &w;
  return nullptr;
}
const StationWay* StationWays::Find(int32_t park, int32_t way) const {
  return const_cast<StationWays*>(this)->Find(park, way);
}

// Returns true when the way is free at the asked start, which ends the search. Otherwise the way
// is kept in best if nothing is there yet or its slot starts earlier: with 100 asked and 130 in
// best, a slot at 120 replaces it, one at 130 does not, so the way tried first wins a tie.
bool StationWays::TryWay(WayRequest& best, const WayRequest& request, int32_t dwell, uint32_t mask, int32_t length,
                         int direction, const StationWay& w) const {
  if (Refused(mask, length, direction, w)) return false;
  const WayOccupancy asked = request.slot;
  const WayOccupancy s =
      WayOccupancy::FindFreeSlot(w.occupancy, asked.from, asked.to, asked.thread, asked.isVirtual, dwell);
  const int32_t bestFrom = best.slot.from;
  if (s.from != asked.from && bestFrom != 0 && bestFrom <= s.from) return false;
  best = Answer(s, w.park, w.way);
  return s.from == asked.from;
}

// Tries the ways in order of preference: other than main with the direction's parity, then the
// other parity, then main ways as the regime allows. A pass ends at the first way free at the
// asked start, and answer carries the best later slot from pass to pass.
bool StationWays::ChooseStopWay(WayRequest& answer, const WayRequest& request, int32_t dwell, uint32_t mask,
                                int32_t length, int direction) const {
  answer.slot.from = 0;
  const WayOccupancy asked = request.slot;
  if (request.park != 0) {
    // A named way is given whatever its specialisation.
    const StationWay* w = Find(request.park, request.way);
    if (!w) return false;
    answer = Answer(WayOccupancy::FindFreeSlot(w->occupancy, asked.from, asked.to, asked.thread, asked.isVirtual, dwell),
                    w->park, w->way);
    return answer.slot.from != 0;
  }
  const auto pass = [&](bool main, bool parity) {
    for (const StationWay& w : ways) {
      if (w.IsMain() != main) continue;
      if (SameParity(w.way, direction) != parity) continue;
      if (TryWay(answer, request, dwell, mask, length, direction, w)) return true;
    }
    return false;
  };
  if (pass(false, true)) return true;
  if (answer.slot.from != asked.from && pass(false, false)) return true;
  const int32_t found = answer.slot.from;
  // With 1000 asked, a slot at 1060 is taken here; one at 1061 goes on to the regime below.
  if (found != 0 && int64_t{found} <= int64_t{asked.from} + kMainWayGrace) return true;
  // Regime 0 offers main ways like the rest, regime 1 with the condition below. Under regime 2
  // neither branch runs, so the later slot already found, if there is one, is the answer.
  if (regime == 0) {
    if (pass(true, true) || pass(true, false)) return true;
  } else if (regime == 1) {
    // A main way only while another main way stays free: its list joined
    // with the times every other main way is taken.
    const auto first = std::find_if(ways.begin(), ways.end(), [](const StationWay& w) { return w.IsMain(); });
    if (first != ways.end() && first + 1 != ways.end()) {
      for (auto c = first; c != ways.end(); ++c) {
        if (!c->IsMain() || Refused(mask, length, direction, *c)) continue;
        std::vector<WayOccupancy> taken;
        bool started = false;
        for (auto o = first; o != ways.end(); ++o) {
          if (o == c || !o->IsMain()) continue;
          // Intersecting the lists leaves the times when all the other main ways are taken at
          // once: 10 to 30 and 20 to 40 leave 20 to 30. Joined with the candidate's own times,
          // these are the times it cannot be given.
          taken = started ? OccupancyIntersect(taken, o->occupancy) : o->occupancy;
          started = true;
        }
        if (!started) continue;
        const std::vector<WayOccupancy> list = OccupancyMerge(taken, c->occupancy);
        const WayOccupancy s = WayOccupancy::FindFreeSlot(list, asked.from, asked.to, asked.thread, asked.isVirtual, dwell);
        const int32_t had = answer.slot.from;
        if (s.from == asked.from || had == 0 || had > s.from) {
          answer = Answer(s, c->park, c->way);
          if (s.from == asked.from) return true;
        }
      }
    }
  }
  return answer.slot.from != 0;
}

bool StationWays::ChooseStopWayFor(WayRequest& request, int32_t dwell, const HemThread& thread, int direction) const {
  const TrainWayDemand full = TrainWayDemand::Of(thread, true);
  // Length is the first demand to be given up: if no way long enough yields a slot, the same
  // search runs with length 0. request is overwritten even on failure, which is why the asked
  // values are copied before the first attempt.
  const auto attempt = [&](const WayRequest& asked) {
    WayRequest answer{};
    if (ChooseStopWay(answer, asked, dwell, full.mask, full.length, direction)) return request = answer, true;
    answer = WayRequest{};
    const bool ok = ChooseStopWay(answer, asked, dwell, full.mask, 0, direction);
    request = answer;
    return ok;
  };
  const WayRequest asked = request;
  if (attempt(asked)) return true;
  if (asked.park == 0) return false;
  // The named way is missing: any suitable way will do.
  WayRequest any = asked;
  any.park = 0;
  return attempt(any);
}

// An exact fit writes just the park and way into request, whose slot already holds the asked time.
// Otherwise best collects the earliest later slot, and since the caller passes the same best
// twice, it spans main and other ways.
bool StationWays::ChooseThroughWay(WayRequest& best, WayRequest& request, bool main, uint32_t mask, int32_t length,
                                   int direction) const {
  const WayOccupancy asked = request.slot;
  for (const bool parity : {true, false}) {
    for (const StationWay& w : ways) {
      if (w.IsMain() != main || SameParity(w.way, direction) != parity) continue;
      if (Refused(mask, length, direction, w)) continue;
      const WayOccupancy s =
          WayOccupancy::FindFreeSlot(w.occupancy, asked.from, asked.to, asked.thread, asked.isVirtual, kPassingDwell);
      if (s.from == asked.from) {
        request.park = w.park;
        request.way = w.way;
        return true;
      }
      const int32_t had = best.slot.from;
      if (had == 0 || s.from < had) best = Answer(s, w.park, w.way);
    }
  }
  return false;
}

bool StationWays::ThroughWay(WayRequest& request, const HemThread& thread, int direction) const {
  // A passing train is never refused for its length.
  const TrainWayDemand d = TrainWayDemand::Of(thread, false);
  WayRequest best{};
  // Main ways come first here, the reverse of a stop. When neither call finds the asked time,
  // request gets the best later slot, or zeros if every way was refused, and the result is still
  // false.
  if (ChooseThroughWay(best, request, true, d.mask, 0, direction)) return true;
  if (ChooseThroughWay(best, request, false, d.mask, 0, direction)) return true;
  request = best;
  return false;
}

void StationWayLists::AddStation(const THemGlobal& g, const HemStationLayout& layout, int32_t esr) {
  const HemLayoutStation* station = layout.Find(esr);
  HemLayoutStation none;
  none.esr = esr;
  StationWays entry;
  entry.Load(g, layout, station ? *station : none);
  // An entry for a station already listed replaces the old one together with its recorded
  // occupancy. Otherwise the list grows, which may move the entries, so pointers from Find must
  // not be kept across this call.
  if (StationWays* listed = Find(esr)) {
    *listed = std::move(entry);
    return;
  }
  stations_.push_back(std::move(entry));
}

void StationWayLists::SetRegime(int32_t esr, uint32_t regime) {
  StationWays* s = Find(esr);
  if (!s) return;
  const uint32_t value = regime == 1 || regime == 2 ? regime : 0;
  if (s->regime == value) return;
  s->regime = value;
  s->SaveRegime();
}

void StationWayLists::AddOccupancy(const WayRequest& request, int32_t esr) {
  const WayOccupancy o = request.slot;
  // Stays of 4 or less are not recorded: 100 to 104 is dropped, 100 to 105 kept.
  if (std::llabs(int64_t{o.to} - o.from) <= 4) return;
  StationWays* s = Find(esr);
  StationWay* w = s ? s->Find(request.park, request.way) : nullptr;
  if (!w) return;
  // Entries are kept in order of their end; FindFreeSlot walks them in that order.
  const auto at = std::find_if(w->occupancy.begin(), w->occupancy.end(), [&](const WayOccupancy& x) { return x.to > o.to; });
  w->occupancy.insert(at, o);
}

void StationWayLists::AddVirtualStop(const HemEvent& event, int32_t time, uint16_t thread) {
  StationWay* w = WayOfEvent(*this, event);
  if (!w) return;
  const WayOccupancy o = Slot(static_cast<int32_t>(event.Moment), time, thread, 1);
  const auto at = std::find_if(w->occupancy.begin(), w->occupancy.end(), [&](const WayOccupancy& x) { return x.to > time; });
  w->occupancy.insert(at, o);
}

void StationWayLists::RemoveVirtualStop(const HemEvent& event) {
  StationWay* w = WayOfEvent(*this, event);
  if (!w) return;
  const auto at = std::find_if(w->occupancy.begin(), w->occupancy.end(), [](const WayOccupancy& x) { return x.isVirtual != 0; });
  if (at != w->occupancy.end()) w->occupancy.erase(at);
}

void StationWayLists::RemoveThread(uint16_t thread, int32_t time) {
  for (StationWays& s : stations_)
    for (StationWay& w : s.ways) {
      const auto at = std::find_if(w.occupancy.begin(), w.occupancy.end(), [&](const WayOccupancy& x) {
        // Stays that ended 5 or more before time remain: with time 100 an entry ending at 96 goes,
        // one ending at 95 stays. At most one entry is erased on each way.
        return x.thread == thread && int64_t{x.to} + 5 > time;
      });
      if (at != w.occupancy.end()) w.occupancy.erase(at);
    }
}

bool StationWayLists::IsOccupiedAt(const HemEvent& event, int32_t time, uint16_t thread) const {
  const StationWays* s = Find(event.ESR);
  const StationWay* w = s ? s->Find(event.Park, event.Waynum) : nullptr;
  if (!w) return false;
  const auto item = std::find_if(w->occupancy.begin(), w->occupancy.end(),
                                 [&](const WayOccupancy& x) { return x.thread == thread && x.isVirtual == 0; });
  if (item == w->occupancy.end()) return false;
  const int64_t a0 = event.Moment, a1 = time, b0 = item->from, b1 = item->to;
  // Both ends count, so stays that merely touch do overlap, unlike in OccupancyIntersect. The
  // entry compared is the thread's first real one on the way.
  return std::max(a0, b0) <= std::min(a1, b1);
}

void StationWayLists::ClearOccupancy() {
  for (StationWays& s : stations_)
    for (StationWay& w : s.ways) w.occupancy.clear();
}

bool StationWayLists::HasWay(int32_t esr, int32_t park, int32_t way) const {
  const StationWays* s = Find(esr);
  return s && s->Find(park, way);
}

int32_t StationWayLists::HighestPark(int32_t esr) const {
  const StationWays* s = Find(esr);
  if (!s) return 0;
  int32_t highest = 1;
  for (const StationWay& w : s->ways) highest = std::max(highest, w.park);
  return highest;
}

bool StationWayLists::Dump(const std::string& folder, const Vect_thread* threads) {
  char name[32];
  std::snprintf(name, sizeof name, "checkStLst%02d.txt", dumpCounter_);
  // File names run from 00 to 99 and start over, so a later dump to the same folder replaces the
  // file of a hundred dumps before.
  dumpCounter_ = (dumpCounter_ + 1) % 100;
  std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary | std::ios::trunc);
  const time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32] = "";
  asctime_r(&local, stamp);
  out << "Origin -Origin check -" << stamp << "\n";
  const auto moment = [](int32_t t) {
    const time_t v = t;
    std::tm tm{};
    localtime_r(&v, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%d.%m.%y %H:%M:%S", &tm);
    return std::string(text);
  };
  for (const StationWays& s : stations_) {
    out << "   station ESR =" << s.esr << "\n";
    for (const StationWay& w : s.ways) {
      out << "          park=" << w.park << " way= " << w.way << "--------\n";
      for (const WayOccupancy& o : w.occupancy) {
        out << " stop " << moment(o.from) << " - " << moment(o.to) << " id=" << o.thread << "(";
        HemThread* t = threads ? const_cast<Vect_thread*>(threads)->FindById(o.thread) : nullptr;
        if (!t) {
          out << " ERROR (not find train)";
        } else if (t->ident.numberTrain != 0) {
          out << " № " << t->ident.numberTrain << " ind " << std::string(t->ident.index, strnlen(t->ident.index, 14));
        } else {
          out << " no identification";
        }
        out << (o.isVirtual ? " - virtual" : "  - real") << "\n";
      }
    }
  }
  out << "End check \n";
  return true;
}

bool StationWayLists::StopWay(WayRequest& request, const HemEvent& event, int32_t dwell, const HemThread* thread,
                              int direction) const {
  // Without a thread or a listed station the answer is false and request is left as it was.
  const StationWays* s = thread ? Find(event.ESR) : nullptr;
  return s && s->ChooseStopWayFor(request, dwell, *thread, direction);
}

bool StationWayLists::ThroughWay(WayRequest& request, const HemEvent& event, const HemThread* thread,
                                 int direction) const {
  const StationWays* s = thread ? Find(event.ESR) : nullptr;
  return s && s->ThroughWay(request, *thread, direction);
}

StationWays* StationWayLists::Find(int32_t esr) {
  for (StationWays& s : stations_)
    if (s.esr == static_cast<uint32_t>(esr)) return &s;
  return nullptr;
}
const StationWays* StationWayLists::Find(int32_t esr) const { return const_cast<StationWayLists*>(this)->Find(esr); }

// The list is returned by reference, so masks written by the dialog's Apply are the ones the next
// choice of a way reads.
StationWayLists& ForecastStationWays() { return *kStationWaysSlot; }
