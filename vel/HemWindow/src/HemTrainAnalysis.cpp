// The automatic joining: the worker's analysis of its copy of vReal and the
// combination of its pairs on the GUI thread.
#include "HemWindow/HemTrainAnalysis.h"

#include <algorithm>
#include <chrono>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "HemWindow/HemThreadOperations.h"
#include "Net/HemNetState.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"

namespace {

constexpr int kWorkerEndMs = 5000;

bool (*g_poster)(CAnalizeTrainInfo*) = nullptr;

// The one-at-a-time guard and the totals of the game in hand.
struct AnalysisSlot {
  std::mutex guard;
  bool running = false;
  std::shared_ptr<CAnalizeTrainInfo> current;
  HemJoiningTotals totals;
  ~AnalysisSlot() {
    if (current) current->FinishWorker(kWorkerEndMs);
  }
};
const GameSlot<AnalysisSlot> kAnalysis("automatic joining");

bool UnitOrFree(int32_t pe) { return pe >= 0 && pe <= kHighestUnitAddress; }

// The station of span event `e` that is not `station`.
int32_t OtherSpanStation(const HemEvent& e, int32_t station) { return e.ESR == station ? e.Park : e.ESR; }

// Ends the analysis: the worker let go, the guard cleared.
void EndAnalysis(AnalysisSlot& slot) {
  std::shared_ptr<CAnalizeTrainInfo> info;
  {
    std::lock_guard<std::mutex> g(slot.guard);
    info = std::move(slot.current);
    slot.current.reset();
  }
  if (info) info->FinishWorker(kWorkerEndMs);
  std::lock_guard<std::mutex> g(slot.guard);
  slot.running = false;
}

}  // namespace

CAnalizeTrainInfo::CAnalizeTrainInfo() = default;

CAnalizeTrainInfo::~CAnalizeTrainInfo() {
  // A worker still joinable here is this object's own (a detached one holds
  // a share of it, so it never comes here running).
  if (worker_.joinable()) {
    if (worker_.get_id() == std::this_thread::get_id()) worker_.detach();
    else worker_.join();
  }
}

int32_t CAnalizeTrainInfo::Moment(const CAnalizePassage& p) {
  const std::span<HemEvent> events = copy.Events(p.thread);
  return int32_t(events[size_t(p.code == kPassageFound ? p.last : p.first)].Moment);
}

void CAnalizeTrainInfo::Collect() {
  places.clear();
  auto add = [&](int32_t a, int32_t b, int32_t kind, const CAnalizePassage& p) {
    for (CAnalizePlace& place : places) {
      if (place.kind != kind) continue;
      if (place.a == a && place.b == b) {
        place.lists[0].push_back(p);
        return;
      }
    }
    for (CAnalizePlace& place : places) {
      if (place.kind == kind && place.a == b && place.b == a) {
        place.lists[1].push_back(p);
        return;
      }
    }
    CAnalizePlace place;
    place.a = a;
    place.b = b;
    place.kind = kind;
    place.lists[0].push_back(p);
    places.push_back(std::move(place));
  };
  for (int32_t ti = 0; ti < copy.Count(); ++ti) {
    const HemThread* t = copy.At(ti);
    if (!UnitOrFree(t->PeDBA) || t->fact < 2) continue;
    const std::span<HemEvent> all = copy.Events(ti);
    const std::span<const HemEvent> e(all.data(), size_t(t->fact));
    const int32_t n = t->fact;
    // Alternating station and span segments from event 0; the event that
    // bounds two segments belongs to both.
    int32_t i = 0;
    bool station = e[0].IsStationEvent();
    while (true) {
      int32_t j = i;
      CAnalizePassage p;
      p.thread = ti;
      p.first = i;
      if (station) {
        while (j + 1 < n && e[size_t(j + 1)].IsStationEvent() && e[size_t(j + 1)].ESR == e[size_t(i)].ESR) ++j;
        p.last = j;
        p.code = kPassageComplete;
        add(e[size_t(i)].ESR, e[size_t(i)].ESR, 0, p);
      } else {
        j = i + 1;
        while (j < n - 1 && !e[size_t(j)].IsStationEvent()) ++j;
        if (j == n - 1 && e[size_t(j)].Cat == ha_SPANSTOP_INFO) --j;
        if (j <= i) break;
        const HemEvent& f = e[size_t(i)];
        const HemEvent& l = e[size_t(j)];
        p.last = j;
        int32_t a = f.ESR, b = l.ESR;
        if (f.IsStationEvent() && l.IsStationEvent()) {
          p.code = kPassageComplete;
        } else if (f.IsStationEvent()) {
          p.code = kPassageLost;
          b = OtherSpanStation(l, a);
        } else if (l.IsStationEvent()) {
          p.code = kPassageFound;
          a = OtherSpanStation(f, b);
        }
        if (p.code != 0) add(a, b, 1, p);
        // A segment ending on the span ends the thread's segments; one
        // ending at a station is followed by that station's stay.
        if (!l.IsStationEvent()) break;
        i = j;
        station = true;
        continue;
      }
      if (j >= n - 1) break;
      i = j;
      station = false;
    }
  }
  std::stable_sort(places.begin(), places.end(),
                   [](const CAnalizePlace& x, const CAnalizePlace& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
}

void CAnalizeTrainInfo::NumberGroups() {
  for (CAnalizePlace& place : places) {
    for (int d = 0; d < 2; ++d) {
      std::vector<CAnalizePassage>& list = place.lists[d];
      // One walk: passages ordered by their entry (or exit), those of the
      // excluded code last; each complete passage opens the next group.
      auto walk = [&](bool byExit) {
        const int32_t excluded = byExit ? kPassageLost : kPassageFound;
        auto key = [&](const CAnalizePassage& p) {
          const std::span<HemEvent> ev = copy.Events(p.thread);
          return int32_t(ev[size_t(byExit ? p.last : p.first)].Moment);
        };
        std::stable_sort(list.begin(), list.end(), [&](const CAnalizePassage& x, const CAnalizePassage& y) {
          const bool xe = x.code == excluded, ye = y.code == excluded;
          if (xe != ye) return ye;
          return key(x) < key(y);
        });
        if (list.empty()) return 1;
        int32_t number = list.front().code == kPassageComplete ? 2 : 1;
        bool firstOne = true;
        for (CAnalizePassage& p : list) {
          if (p.code == excluded) return number;
          if (p.code == kPassageComplete && !firstOne) ++number;
          firstOne = false;
          p.group = number;
        }
        return number + 1;
      };
      int32_t count = walk(false);
      if (place.kind == 1) count = std::max(count, walk(true));
      place.groups[d] = count;
      std::stable_sort(list.begin(), list.end(), [&](const CAnalizePassage& x, const CAnalizePassage& y) {
        if (x.group != y.group) return x.group < y.group;
        return Moment(x) < Moment(y);
      });
    }
  }
}

void CAnalizeTrainInfo::Match() {
  // Whether the peer link lets this workstation act at a place is asked on
  // the GUI thread when the pairs are applied: the worker reads nothing but
  // its copy.
  for (CAnalizePlace& place : places) {
    for (int d = 0; d < 2; ++d) {
      std::vector<CAnalizePassage>& list = place.lists[d];
      for (int32_t group = 2; group < place.groups[d]; ++group) {
        std::vector<int32_t> lostOnes, foundOnes;
        for (int32_t k = 0; k < int32_t(list.size()); ++k) {
          if (list[size_t(k)].group != group) continue;
          if (list[size_t(k)].code == kPassageLost) lostOnes.push_back(k);
          if (list[size_t(k)].code == kPassageFound) foundOnes.push_back(k);
        }
        if (lostOnes.empty() || lostOnes.size() != foundOnes.size()) continue;
        bool all = true;
        for (size_t k = 0; k < lostOnes.size() && all; ++k)
          all = Moment(list[size_t(lostOnes[k])]) < Moment(list[size_t(foundOnes[k])]);
        if (!all) continue;
        for (size_t k = 0; k < lostOnes.size(); ++k) {
          list[size_t(lostOnes[k])].partner = foundOnes[k];
          list[size_t(foundOnes[k])].partner = lostOnes[k];
        }
      }
    }
  }
}

void CAnalizeTrainInfo::Run() {
  SetThreadName("==>CAnalizeTrainInfo::Run");
  Collect();
  NumberGroups();
  Match();
}

void CAnalizeTrainInfo::ApplyJoins(THemGlobal& g) {
  lost = found = combined = 0;
  for (const CAnalizePlace& place : places)
    for (const auto& list : place.lists)
      for (const CAnalizePassage& p : list) {
        if (p.code == kPassageLost) ++lost;
        if (p.code == kPassageFound) ++found;
      }
  // The passage still holds, in the live graph, the events the copy held.
  auto unchanged = [&](const CAnalizePassage& p) {
    const HemThread* c = copy.At(p.thread);
    const int32_t live = g.vReal.IndexOf(c->ThId);
    if (live < 0) return false;
    const std::span<HemEvent> now = g.vReal.Events(live);
    const std::span<HemEvent> then = copy.Events(p.thread);
    if (p.last >= g.vReal.At(live)->fact) return false;
    for (int32_t k = p.first; k <= p.last; ++k)
      if (!(now[size_t(k)] == then[size_t(k)])) return false;
    return true;
  };
  const time_t now = GameClock::Instance().CurrentGameTime();
  for (CAnalizePlace& place : places) {
    if (!HemNetAllowed(place.a, 0) || !HemNetAllowed(place.b, 0)) continue;
    for (int d = 0; d < 2; ++d) {
      std::vector<CAnalizePassage>& list = place.lists[d];
      for (int32_t group = 2; group < place.groups[d]; ++group) {
        // The pairs of the group in order; a failed check fails the pairs
        // before it and leaves those after it unvisited, so the group is
        // combined whole (the last pair first) or not at all.
        std::vector<int32_t> pairs;
        bool held = true;
        for (int32_t k = 0; k < int32_t(list.size()) && held; ++k) {
          const CAnalizePassage& p = list[size_t(k)];
          if (p.group != group || p.code != kPassageLost || p.partner < 0) continue;
          held = unchanged(p) && unchanged(list[size_t(p.partner)]);
          if (held) pairs.push_back(k);
        }
        if (!held) continue;
        for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
          CAnalizePassage& l = list[size_t(*it)];
          CAnalizePassage& f = list[size_t(l.partner)];
          HemCombineRequest r =
              HemCombineRequest::OfThreads(g, copy.At(l.thread)->ThId, copy.At(f.thread)->ThId, true);
          r.keepNumber = 0;
          if (HemCombineThreads(g, r, now)) ++combined;
          l.partner = f.partner = -1;
        }
      }
    }
  }
  if (AnalysisSlot* slot = kAnalysis.FindIn(GameSlots::Current())) {
    ++slot->totals.runs;
    slot->totals.lost += lost;
    slot->totals.found += found;
    slot->totals.combined += combined;
  }
}

// --- the worker ---

void CAnalizeTrainInfo::StartWorker() {
  std::shared_ptr<CAnalizeTrainInfo> self = shared_from_this();
  worker_ = std::thread([self] { self->WorkerBody(); });
}

void CAnalizeTrainInfo::WorkerBody() {
  Run();
  const bool posted = g_poster && g_poster(this);
  std::unique_lock<std::mutex> g(lock_);
  posted_ = posted;
  // The GUI's application lets the worker go on (the event is manual
  // reset: it stays signalled).
  if (posted) changed_.wait(g, [this] { return waitForClose_; });
  ended_ = true;
  changed_.notify_all();
}

bool CAnalizeTrainInfo::FinishWorker(int ms) {
  std::unique_lock<std::mutex> g(lock_);
  waitForClose_ = true;
  changed_.notify_all();
  if (!worker_.joinable()) return true;
  const bool ended = changed_.wait_for(g, std::chrono::milliseconds(ms), [this] { return ended_; });
  g.unlock();
  if (ended) {
    worker_.join();
    return true;
  }
  LogError("Автосклейка: поток анализа не завершился за %d мс, оставлен без ожидания", ms);
  worker_.detach();
  return false;
}

bool CAnalizeTrainInfo::Abandoned() {
  std::lock_guard<std::mutex> g(lock_);
  return ended_ && !posted_;
}

// --- start and hand-over ---

void SetTrainAnalysisPoster(bool (*post)(CAnalizeTrainInfo*)) { g_poster = post; }
bool TrainAnalysisPosterInstalled() { return g_poster != nullptr; }

void StartAnalizeTrainInfo() {
  // The worker could not hand its pairs over: a start-up that did not
  // install the poster is a fault of the start-up.
  if (!g_poster) SystemFailureAt("A", "StartAnalizeTrainInfo", __LINE__);
  AnalysisSlot& slot = *kAnalysis;
  {
    std::shared_ptr<CAnalizeTrainInfo> stale;
    {
      std::lock_guard<std::mutex> g(slot.guard);
      if (slot.running && slot.current && slot.current->Abandoned()) stale = slot.current;
    }
    // A worker whose message could not be posted ended on its own: its
    // analysis is over, unapplied.
    if (stale) EndAnalysis(slot);
  }
  {
    std::lock_guard<std::mutex> g(slot.guard);
    if (slot.running) return;
    slot.running = true;
  }
  THemGlobal& hem = HEM_global();
  if (hem.vReal.Count() == 0) {
    std::lock_guard<std::mutex> g(slot.guard);
    slot.running = false;
    return;
  }
  auto info = std::make_shared<CAnalizeTrainInfo>();
  info->copy.CopyFrom(hem.vReal);
  {
    std::lock_guard<std::mutex> g(slot.guard);
    slot.current = info;
  }
  info->StartWorker();
}

CAnalizeTrainInfo* RunningTrainAnalysis() {
  AnalysisSlot* slot = kAnalysis.FindIn(GameSlots::Current());
  if (!slot) return nullptr;
  std::lock_guard<std::mutex> g(slot->guard);
  return slot->current.get();
}

bool ApplyTrainAnalysis(CAnalizeTrainInfo* info) {
  AnalysisSlot* slot = kAnalysis.FindIn(GameSlots::Current());
  std::shared_ptr<CAnalizeTrainInfo> mine;
  if (slot) {
    std::lock_guard<std::mutex> g(slot->guard);
    mine = slot->current;
  }
  if (!info || !mine || mine.get() != info) {
    if (info) LogError("Сообщение о завершении анализа поездов для неизвестного потока проигнорировано");
    return false;
  }
  if (GameSlots::AnyInstalled()) mine->ApplyJoins(HEM_global());
  EndAnalysis(*slot);
  TraceJoiningTotals();
  return true;
}

HemJoiningTotals HemJoiningCounts() {
  const AnalysisSlot* slot = kAnalysis.FindIn(GameSlots::Current());
  return slot ? slot->totals : HemJoiningTotals{};
}

void TraceJoiningTotals() {
  const HemJoiningTotals t = HemJoiningCounts();
  DebugTrace().PrintFmt("Automatic joining: runs %d lost %d found %d combined %d", int(t.runs), int(t.lost),
                   int(t.found), int(t.combined));
}
