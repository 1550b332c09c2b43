// The forecast's worker thread, the hand-over of a run and the application
// of its results to the live graph.
#include "Prd/ForecastWorker.h"

#include <algorithm>
#include <cstring>

#include "Dspr/WarningRecord.h"
#include "Hem/HemGlobal.h"
#include "Hem/VectThread.h"
#include "Prd/Forecast.h"
#include "Prd/ForecastRestrictions.h"
#include "Prd/ForecastServices.h"
#include "Prd/SpanSpeed.h"
#include "Prd/StationWays.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"

namespace {

ForecastLinks g_links;

struct WorkerSlot {
  std::unique_ptr<TForecastThread> thread;
  ~WorkerSlot() { thread.reset(); }
};
const GameSlot<WorkerSlot> kWorker("forecast worker");

HemEvent Marker(bool planned) {
  HemEvent m{};
  m.Cat = ha_STOP;
  m.ESR = kForecastMarkerStation;
  if (planned) m.Ops = kTeFixedPrediction;
  return m;
}

int32_t LastPositionEvent(const HemThread& t) {
  for (int32_t i = t.fact - 1; i >= 0; --i)
    if (ForecastPositionKind(t.ArrayBody[i].Cat)) return i;
  return -1;
}

// Removes every predicted event of the thread after its planned leading
// ones, and its forecast number.
void DropForecast(HemThread& t) {
  ForecastTruncatePredicted(t, ForecastFirstFreeEvent(t) - t.fact);
  t.forecast.work201[0] = 0;
}

}  // namespace

void SetForecastLinks(const ForecastLinks& links) { g_links = links; }

TForecastThread::TForecastThread(THemGlobal& g) : ForecastRealThreads(g.ids), ForecastAsoupThreads(g.ids), graph_(g) {
  worker_ = std::thread([this] { Run(); });
}

TForecastThread::~TForecastThread() {
  terminate_ = true;
  // A run in progress stops at its next train.
  restartRequested = true;
  if (worker_.joinable()) worker_.join();
}

uint32_t TForecastThread::StoreEvents(std::vector<HemEvent> events) {
  eventLists.push_back(std::move(events));
  return static_cast<uint32_t>(eventLists.size());
}

std::vector<HemEvent>* TForecastThread::EventsOf(const ForecastResult& r) {
  const uint32_t h = r.events;
  if (h == 0 || h > eventLists.size()) return nullptr;
  return &eventLists[h - 1];
}

bool TForecastThread::WaitFinished(int32_t count, int ms) {
  std::unique_lock<std::mutex> guard(lock);
  return finishedChanged.wait_for(guard, std::chrono::milliseconds(ms), [&] { return finished >= count; });
}

void TForecastThread::HandOver(THemGlobal& g) {
  std::lock_guard<std::mutex> guard(lock);
  if (!idle) {
    restartRequested = true;
    return;
  }
  idle = false;
  start = GameClock::Instance().CurrentGameTime() - g.forecastStartSeconds;
  ForecastRealThreads.Clear(false);
  ForecastAsoupThreads.Clear(false);
  ForecastRealThreads.CopyFrom(g.vReal);
  ForecastAsoupThreads.CopyFrom(g.vASOUP);
  for (int32_t i = 0; i < ForecastRealThreads.Count(); ++i) {
    HemThread* copy = ForecastRealThreads.At(i);
    if (!copy->IsUnitBound()) continue;
    if (const HemThread* live = g.vReal.FindById(copy->ThId)) {
      ForecastBlock block = copy->forecast;
      ForecastBlock::CopyForRun(block, live->forecast);
      copy->forecast = block;
    }
  }
  ++runNumber;
  ++handedOver;
  semaphore_.Release();
}

void TForecastThread::Run() {
  while (!terminate_) {
    if (semaphore_.Wait(100) != plat::WaitResult::Signalled) continue;
    itemCount = 1;
    highestPosition = 0;
    results.clear();
    planned.clear();
    eventLists.clear();
    for (int32_t i = 0; i < ForecastRealThreads.Count(); ++i) DropForecast(*ForecastRealThreads.At(i));
    ForecastRun(*this);
    int32_t done;
    {
      std::lock_guard<std::mutex> guard(lock);
      done = ++finished;
    }
    finishedChanged.notify_all();
    (void)done;
    if (g_links.postDone) g_links.postDone(this);
  }
}

void StartForecastRun() {
  if (g_links.otherLeads && g_links.otherLeads()) {
    uint32_t address = 0;
    uint16_t port = 0;
    if (g_links.leaderAddress && g_links.leaderAddress(address, port) && g_links.signalPeer)
      g_links.signalPeer(address, port, kForecastRequestSignal);
    return;
  }
  THemGlobal& g = HEM_global();
  if (!(g.options & PREDICT)) return;
  WorkerSlot& w = *kWorker;
  if (!w.thread) {
    // The game's tables that a run uses are made before the worker, so
    // that the end of the game ends them after it.
    ForecastStationListed(0);
    ForecastStationWays();
    ForecastWarningList();
    ForecastSpanSpeedTable();
    ForecastSpanClosures();
    ForecastDwellNorms();
    // And made here, not first inside a vector's lock on the worker.
    GameClock::Instance();
    WarningsTableExists();
    w.thread = std::make_unique<TForecastThread>(g);
  }
  w.thread->HandOver(g);
}

TForecastThread* ForecastThreadInstance() {
  WorkerSlot* w = kWorker.FindIn(GameSlots::Current());
  return w ? w->thread.get() : nullptr;
}

bool ForecastWorkerIdle() {
  TForecastThread* t = ForecastThreadInstance();
  if (!t) return true;
  std::lock_guard<std::mutex> guard(t->lock);
  return t->idle;
}

void ForecastShutDown() {
  if (WorkerSlot* w = kWorker.FindIn(GameSlots::Current())) w->thread.reset();
}

namespace {

// Re-times the dispatcher's planned station groups from `station` on: a
// group (the consecutive station events at one station) that ends before
// the train can be there is moved to `earliest`, and the next station's
// earliest moment is that plus the smaller of the running time and the
// planned gap; the first group that ends in time only has its start raised
// and ends the re-timing. Answers the index past the group where it ended
// (past the last group re-timed when the events ran out), 0 without a group
// at `station`.
size_t RetimePlannedGroups(std::vector<HemEvent>& events, int32_t station, int64_t earliest, int kind) {
  size_t k = 0, end = 0;
  while (k < events.size() && events[k].IsStationEvent() && events[k].ESR == station) {
    size_t last = k;
    while (last + 1 < events.size() && events[last + 1].IsStationEvent() && events[last + 1].ESR == station) ++last;
    end = last + 1;
    const int64_t oldLast = events[last].Moment;
    for (size_t j = k; j <= last; ++j)
      if (events[j].Moment < earliest) events[j].Moment = earliest;
    if (oldLast >= earliest) break;
    size_t next = last + 1;
    while (next < events.size() && !events[next].IsStationEvent()) ++next;
    if (next >= events.size()) break;
    const int64_t gap = std::max<int64_t>(0, events[next].Moment - oldLast);
    earliest += std::min<int64_t>(ForecastRunTime(kind, kRunPart, station, events[next].ESR), gap);
    station = events[next].ESR;
    k = next;
  }
  return end;
}

}  // namespace

void ForecastPrepareThread(TForecastThread& th, HemThread& path) {
  ForecastResult record{};
  record.ThId = path.ThId;
  record.number = kNoResultNumber;
  std::vector<HemEvent> planned;
  const bool hadPredicted = path.predict > 0;
  if (path.predict > 0 && path.ArrayBody) {
    if (path.ArrayBody[path.fact].ESR == kForecastMarkerStation) path.RemoveEvent(path.fact);
    const int32_t last = LastPositionEvent(path);
    if (path.predict > 0 && last >= 0) {
      std::vector<HemEvent> predicted(path.ArrayBody + path.fact, path.ArrayBody + path.UsedEvents());
      const HemEvent L = path.ArrayBody[last];
      // The earliest moment the train can go on: now at its station, or
      // once it has run the rest of its span.
      int32_t station = L.ESR;
      int64_t earliest = L.Moment;
      if (!L.IsStationEvent()) {
        const HemEvent& first = predicted.front();
        station = first.IsStationEvent() && (first.ESR == L.ESR || first.ESR == L.Park) ? first.ESR : 0;
        earliest += ForecastRemainingRunTime(L, path, first.Cat, 0, nullptr);
      }
      const size_t end = RetimePlannedGroups(predicted, station, earliest, ForecastTrainKind(path));
      for (size_t k = 0; k < end; ++k) {
        predicted[k].Ops |= kTeFixedPrediction;
        planned.push_back(predicted[k]);
      }
    }
    ForecastTruncatePredicted(path, 0);
  }
  // The fact part ends at its last position; what is no movement goes, and
  // the rest is in the order of its moments.
  const int32_t last = LastPositionEvent(path);
  while (path.fact > 0 && last >= 0 && path.fact - 1 > last) path.RemoveEvent(path.fact - 1);
  for (int32_t i = path.UsedEvents() - 1; i >= 0; --i)
    if (!ForecastMovementKind(path.ArrayBody[i])) path.RemoveEvent(i);
  if (path.ArrayBody && path.UsedEvents() > 1)
    std::stable_sort(path.ArrayBody, path.ArrayBody + path.UsedEvents(),
                     [](const HemEvent& a, const HemEvent& b) { return a.Moment < b.Moment; });
  // A train that had predicted events goes on from its last event on its
  // usual track.
  if (hadPredicted && path.UsedEvents() > 0) path.ArrayBody[path.UsedEvents() - 1].Ops &= ~TE_WRONG_WAY;
  // A virtual passenger train without destination heads for the end of the
  // normative train of its number.
  const int32_t number = path.ident.numberTrain;
  if ((path.flags_data & TF_PREDICT) && qz::Value(path.forecast.stopStation) < 1 &&
      ((number >= 1 && number <= 999) || (number >= 6001 && number <= 6999))) {
    Vect_thread& norm = HEM_global().vNorm;
    for (int32_t k = 0; k < norm.Count(); ++k) {
      const HemThread* n = norm.At(k);
      if (!n || !(n->flags_data & TF_PREDICT) || n->ident.numberTrain != number || n->UsedEvents() <= 0) continue;
      path.forecast.stopStation = n->ArrayBody[n->UsedEvents() - 1].ESR;
      break;
    }
  }
  record.events = planned.empty() ? 0 : th.StoreEvents(std::move(planned));
  th.planned.push_back(record);
}

void ForecastBuildResults(TForecastThread& th) {
  for (ForecastResult& r : th.results) {
    const int32_t index = th.ForecastRealThreads.IndexOf(r.ThId);
    if (index < 0) continue;
    HemThread& p = *th.ForecastRealThreads.At(index);
    r.planKind = qz::Value(p.forecast.state);
    std::vector<HemEvent>* mine = th.EventsOf(r);
    std::vector<HemEvent> computed = mine ? *mine : std::vector<HemEvent>{};
    std::vector<HemEvent> front;
    if (index < th.firstAdded) {
      const ForecastResult* plan = nullptr;
      for (const ForecastResult& q : th.planned)
        if (q.ThId == r.ThId) plan = &q;
      if (!plan && !th.planned.empty()) plan = &th.planned.front();
      bool carried = false;
      if (plan)
        if (std::vector<HemEvent>* pe = th.EventsOf(*plan); pe && !pe->empty() && pe->front().Moment != 0) {
          front = *pe;
          carried = true;
        }
      if (!carried) {
        const int32_t last = LastPositionEvent(p);
        if (last >= 0) {
          HemEvent e = p.ArrayBody[last];
          if (!e.IsStationEvent()) e.Cat = ha_MOVE;
          ForecastSetEventReason(e, 0);
          front.push_back(e);
        }
      }
      front.insert(front.begin(), Marker(carried));
      front.insert(front.end(), computed.begin(), computed.end());
      if (mine) *mine = std::move(front);
      else r.events = th.StoreEvents(std::move(front));
    } else {
      // A path the run added: a normative or ASOUP train.
      r.number = -p.ident.numberTrain;
      if (r.planKind == 1) {
        r.flag = 1;
        r.binding = p.idBinded;
        r.threadValue = qz::Value(p.forecast.stopStation);
      } else if (r.planKind == 2) {
        std::memcpy(r.index, p.ident.index, 14);
      }
      std::vector<HemEvent> list(p.ArrayBody, p.ArrayBody + p.fact);
      list.push_back(Marker(false));
      list.push_back(p.fact > 0 ? p.ArrayBody[p.fact - 1] : HemEvent{});
      list.insert(list.end(), computed.begin(), computed.end());
      if (mine) *mine = std::move(list);
      else r.events = th.StoreEvents(std::move(list));
    }
  }
}

bool ForecastApplyResults(TForecastThread* thread) {
  TForecastThread* mine = ForecastThreadInstance();
  if (!thread || thread != mine) {
    LogError("Сообщение о завершении прогноза для неизвестного потока прогноза проигнорировано");
    return false;
  }
  THemGlobal& g = HEM_global();
  {
    std::unique_lock<std::mutex> guard(thread->lock);
    if (thread->idle) {
      // A second message for a run already applied.
      LogError("Сообщение о завершении прогноза для неизвестного потока прогноза проигнорировано");
      return false;
    }
    if (thread->finished < thread->handedOver) return false;  // the run is not over
    if (thread->restartRequested) {
      // The run is superseded: its results are dropped whole.
      thread->restartRequested = false;
      thread->idle = true;
      guard.unlock();
      ForecastInputsResetIfPending();
      thread->HandOver(g);
      return false;
    }
  }
  for (uint16_t id : thread->removal) g.vReal.RemoveById(id);
  for (int32_t i = 0; i < g.vReal.Count(); ++i) {
    HemThread* t = g.vReal.At(i);
    const bool had = t->predict > 0 || qz::Value(t->forecast.work201[0]) != 0;
    ForecastTruncatePredicted(*t, 0);
    t->forecast.work201[0] = 0;
    if (had) HemRefreshThread(*t);
  }
  D_Xprintf& trace = DebugTrace();
  trace.PrintFmt("Forecast: run %s trains %d swaps %d", ForecastTimeText(thread->summary.start).c_str(),
                 thread->summary.trains, thread->summary.swaps);
  for (const ForecastResult& r : thread->results) {
    std::vector<HemEvent>* events = thread->EventsOf(r);
    if (!events) continue;
    const int32_t index = g.vReal.IndexOf(r.ThId);
    int32_t number = 0;
    if (index >= 0) {
      g.vReal.EnsureEventReserve(index, static_cast<int32_t>(events->size()));
      HemThread* t = g.vReal.At(index);
      for (HemEvent e : *events) t->AppendPredictEvent(e);
      t->forecast.work201[0] = r.flag ? r.number : 0;
      t->forecast.state = r.planKind;
      HemRefreshThread(*t);
      number = t->ident.numberTrain;
    } else if (r.number < 0 && r.number != kNoResultNumber) {
      HemThread blank;
      blank.flags_data = TF_PREDICT;
      blank.ident.numberTrain = -r.number;
      blank.forecast.state = r.planKind;
      const int32_t at = g.vReal.AddRaw(blank, false);
      if (at < 0) continue;
      // AddRaw gives a thread without events; its events go in as fact up
      // to the marker and as predicted from it on.
      int32_t factCount = 0;
      while (factCount < static_cast<int32_t>(events->size()) &&
             (*events)[static_cast<size_t>(factCount)].ESR != kForecastMarkerStation)
        ++factCount;
      const int32_t predicted = static_cast<int32_t>(events->size()) - factCount;
      if (predicted <= 1 || !g.vReal.LoadEvents(at, *events, factCount)) {
        g.vReal.RemoveAt(at);
        continue;
      }
      HemThread* t = g.vReal.At(at);
      t->forecast.work201[0] = t->ident.numberTrain;
      t->idBinded = r.binding;
      std::memcpy(t->ident.index, r.index, 14);
      t->forecast.stopStation = events->back().ESR;
      HemRefreshThread(*t);
      number = t->ident.numberTrain;
    } else {
      continue;
    }
    for (const HemEvent& e : *events)
      if (e.ESR != kForecastMarkerStation)
        trace.PrintFmt("Forecast: train %d event %d station %d moment %s reason %d", number, static_cast<int>(e.Cat),
                       e.ESR, ForecastTimeText(e.Moment).c_str(), ForecastEventReason(e));
  }
  {
    std::lock_guard<std::mutex> guard(thread->lock);
    for (int32_t i = 0; i < thread->ForecastRealThreads.Count(); ++i)
      thread->ForecastRealThreads.At(i)->forecast.stopStation = -1;
    thread->ForecastRealThreads.Clear(false);
    thread->ForecastAsoupThreads.Clear(false);
    thread->idle = true;
  }
  ForecastInputsResetIfPending();
  return true;
}
