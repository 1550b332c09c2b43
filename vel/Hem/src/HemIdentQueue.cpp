#include "Hem/HemIdentQueue.h"
#include "Hem/HemCandidates.h"

#include "Hem/HemAsoupThreads.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemIdentity.h"
#include "Hem/HemReport.h"
#include "Hem/VectThread.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/profile.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

struct HemIdentState {
  bool settingsRead = false;
  bool log = false;
  int tinyStation = 7;
  bool splitOnRenumbering = true;
  std::vector<HemIdentRequest> queue;
};
constinit const GameSlot<HemIdentState> kIdentSlot("train graph identification queue");

HemIdentState& State() {
  HemIdentState& s = *kIdentSlot;
  if (!s.settingsRead) {
    s.settingsRead = true;
    s.log = ProfileReadBool("отладка", "печать_идентификации", false);
    s.tinyStation = ProfileReadInt("ГИД", "КрошечнаяСтанция", 7);
    s.splitOnRenumbering = ProfileReadBool("ГИД", "РазрывПриПеренумерации", true);
  }
  return s;
}

const char* OperationName(int32_t op) {
  switch (op) {
    case ha_FORMED: return "образование";
    case ha_DISFORM: return "расформирование";
    case ha_STOP: return "прибытие";
    case ha_START: return "отправление";
    case ha_THROUGH: return "проследование";
    default: return "<}";
  }
}

// One line of the identification log: the log word and the signal's time
// of day, then the line's own values.
template <class... A>
void Log(const char* word, const HemIdentSignal& s, const char* format, A... args) {
  if (!State().log) return;
  char when[31] = "";
  const time_t t = s.time;
  struct tm local {};
  if (localtime_r(&t, &local)) std::strftime(when, sizeof when, "%X", &local);
  char line[512];
  std::snprintf(line, sizeof line, format, word, when, args...);
  DebugTrace().Print(line);
}

void LogSignal(const char* word, const HemIdentSignal& s, bool newLine = false) {
  Log(word, s, newLine ? "\r\n%s(%s): сигнал ст%d п/п%d/%d %s (%d-->%d)" : "%s(%s): сигнал ст%d п/п%d/%d %s (%d-->%d)",
      s.station, s.park, s.way, OperationName(s.operation), s.fromStation, s.toStation);
}

constexpr const char* kWord = "Идентификация";

// The neighbour of `station` on the route towards `target`: 0 without a
// route, and for a route of the station alone (the target is the station
// itself, so no neighbour tells a direction).
int32_t RouteNeighbour(int32_t target, int32_t station) {
  const auto find = HemServices().stationRoute;
  const std::vector<int32_t> route = find ? HemRouteBetween(station, target, find) : std::vector<int32_t>{};
  return route.size() < 2 ? 0 : route[1];
}

// An exchange file's name as a request carries it: only a plain name (no
// folder, no way out of the catalogue) names a file of the exchange.
bool IsBareFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

bool CheckParkWay(const THemGlobal& g, HemIdentSignal& s) {
  if (s.park == 0 && s.way == 0) return false;
  if (s.park == 0) s.park = 1;
  int result = -1;
  g.TrackRowY(s.station, s.park, s.way, result);
  if (result == 0) return true;
  g.TrackRowY(s.station, s.way, s.park, result);
  if (result == 0) {
    std::swap(s.park, s.way);
    return true;
  }
  s.park = 0;
  s.way = 0;
  return false;
}

// The index texts compared without trailing blanks: the information centre
// sends a train without an index as blanks, the graph keeps it empty.
std::string_view IndexText(const HemTrainIdent& t) {
  std::string_view s(t.index, strnlen(t.index, sizeof t.index));
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}
bool SameIndex(const HemTrainIdent& a, const HemTrainIdent& b) { return IndexText(a) == IndexText(b); }

void RecordCandidate(HemIdentRequest& r, const HemThread& t, int32_t index, int32_t difference) {
  r.candidate = t.ThId;
  r.candidateEvent = index;
  r.best = difference;
  const int32_t eventTime = static_cast<int32_t>(t.ArrayBody[index].Moment);
  r.deadline = std::max(r.signal.time, eventTime) + std::max(std::abs(difference), 600);
}

bool ApproachMatches(const HemThread& t, int32_t i, const HemIdentRequest& r) {
  int32_t before = 0, after = 0;
  HemEventNeighbours(t, i, before, after);
  return (before != 0 && r.signal.fromStation != 0 && before == r.signal.fromStation) ||
         (after != 0 && r.signal.toStation != 0 && after == r.signal.toStation);
}

bool IndexCompatible(const HemTrainIdent& index, const HemEvent& e, const HemIdentRequest& r) {
  return HemOpCompatible(e.Cat, r.signal.operation) && SameIndex(index, r.signal.ident);
}

void MatchSignal(const HemThread& t, HemIdentRequest& r) {
  if (!t.IsUnitBound() || t.fact <= 0 || !t.ArrayBody) return;
  const int32_t time = r.signal.time;
  const HemEvent* ev = t.ArrayBody;
  if (!(t.flags_data & TF_BADCHRONO) && (ev[t.fact - 1].Moment < time - 599 || ev[0].Moment > time + 599)) return;
  const int32_t number = t.TrainNumber();
  if (r.signal.operation == ha_MOVE) {
    const HemEvent& e = ev[0];
    const bool onSpan = (e.Cat == ha_ENTER || e.Cat == ha_LEAVE || e.Cat == ha_MOVE) &&
                        ((e.ESR == r.signal.fromStation && e.Park == r.signal.toStation) ||
                         (e.ESR == r.signal.toStation && e.Park == r.signal.fromStation));
    const int32_t d = static_cast<int32_t>(std::llabs(static_cast<long long>(e.Moment) - time));
    if (!onSpan || d >= r.best || !ApproachMatches(t, 0, r)) return;
    if (number == 0 || IndexCompatible(t.ident, e, r)) RecordCandidate(r, t, 0, d);
    return;
  }
  for (int32_t i = 0; i < t.fact && r.best != 0; ++i) {
    const HemEvent& e = ev[i];
    const int32_t d = static_cast<int32_t>(std::llabs(static_cast<long long>(e.Moment) - time));
    if (!e.IsStationEvent() || e.ESR != r.signal.station || d >= r.best) continue;
    if (number == r.signal.ident.numberTrain && SameIndex(t.ident, r.signal.ident)) {
      RecordCandidate(r, t, i, 0);
      return;
    }
    const bool samePlace = (e.Park == r.signal.park && e.Waynum == r.signal.way) ||
                           (e.Park != 0 && e.Waynum != 0 && r.signal.park == 0 && r.signal.way == 0);
    if (!samePlace || !ApproachMatches(t, i, r)) continue;
    if (number != 0) {
      if (IndexCompatible(t.ident, e, r)) RecordCandidate(r, t, i, d);
      return;
    }
    if (HemOpCompatible(e.Cat, r.signal.operation)) RecordCandidate(r, t, i, d);
  }
}

// A span event's position measured from station `a` on a span of length L.
int32_t FromStation(const HemEvent& e, int32_t a, int32_t length) { return e.ESR == a ? e.Waynum : length - e.Waynum; }

bool IncludesStation(const HemEvent& e, int32_t station) {
  const HemEvent::PlacePair p = e.Place();
  return p.station == station || (!e.IsStationEvent() && p.second == station);
}

// The thread's passage at the meter's station A coming from B: a station
// event at A after one at B or a span event, or the time at A between two
// span positions (or a span position and B) in proportion.
void MatchMeter(const HemThread& t, HemIdentRequest& r) {
  if (!t.IsUnitBound() || t.fact <= 0 || !t.ArrayBody) return;
  const int32_t time = r.meter.time, a = r.meter.stationA, b = r.meter.stationB;
  const HemEvent* ev = t.ArrayBody;
  if (!(t.flags_data & TF_BADCHRONO) && (ev[t.fact - 1].Moment < time - 299 || ev[0].Moment > time + 299)) return;
  for (int32_t i = t.fact - 1; i >= 1 && r.best != 0; --i) {
    const HemEvent &p = ev[i - 1], &e = ev[i];
    const int64_t d = std::llabs(static_cast<long long>(e.Moment) - time);
    if (d >= r.best || !IncludesStation(e, a) || !IncludesStation(p, b)) continue;
    if (e.IsStationEvent()) {
      if (e.ESR == a && ((p.IsStationEvent() && p.ESR == b) || !p.IsStationEvent()))
        RecordCandidate(r, t, i, static_cast<int32_t>(d));
      continue;
    }
    const int32_t length = HemStationDistance(a, b);
    const int32_t x1 = FromStation(e, a, length);
    int32_t x0 = 0;
    if (p.IsStationEvent() && p.ESR == b)
      x0 = length;
    else if (!p.IsStationEvent())
      x0 = FromStation(p, a, length);
    else
      continue;
    if (x1 == x0) continue;
    const int64_t passed =
        static_cast<int64_t>(e.Moment) - int64_t(x1) * (static_cast<int64_t>(e.Moment) - p.Moment) / (x1 - x0);
    const int64_t off = std::llabs(static_cast<long long>(passed - time));
    if (off < r.best) RecordCandidate(r, t, i, static_cast<int32_t>(off));
  }
}


// Gives the candidate thread the request's identification; false when the
// thread is gone (the request keeps its candidate).
void LogMatch(const char* word, const HemIdentSignal& s) {
  Log(word, s, "\r\n%s: сигнал ст%d п/п%d/%d %s (%d-->%d)", s.station, s.park, s.way,
      s.operation >= int32_t(ha_STOP) && s.operation <= int32_t(ha_THROUGH) ? OperationName(s.operation) : "<}", s.fromStation,
      s.toStation);
}

// The request is done, and so is every request of its train number and
// index. Answers the request whose signal the identification takes: with
// ASOUP_UPDATE a fictitious-station wait takes the signal of the same train
// at the station it left, when that came within 1799 s.
HemIdentSignal MarkDone(const THemGlobal& g, std::vector<HemIdentRequest>& q, size_t i) {
  const HemIdentSignal s = q[i].signal;
  HemIdentSignal work = s;
  const bool samePlace = (g.options & ASOUP_UPDATE) && s.operation == int32_t(ha_MOVE);
  q[i].done = 1;
  for (HemIdentRequest& other : q) {
    if (other.signal.ident.numberTrain != s.ident.numberTrain || !SameIndex(other.signal.ident, s.ident)) continue;
    other.done = 1;
    if (samePlace && &other != &q[i] && other.signal.station == s.fromStation &&
        std::llabs(static_cast<long long>(other.signal.time) - s.time) <= 1799)
      work = other.signal;
  }
  return work;
}

// With the ASOUP time flag the candidate event takes the signal's time: the
// same operation its time; a pass reported as a stop or start becomes a
// pass and a start 30 s apart; a stop and start reported as a pass become
// the pass.
void TakeSignalTime(HemThread& t, int32_t k, const HemIdentSignal& s) {
  if (!t.ArrayBody || k < 0 || k >= t.fact) return;
  HemEvent& e = t.ArrayBody[k];
  if (e.Cat == static_cast<uint32_t>(s.operation) && s.operation != int32_t(ha_MOVE)) {
    e.Moment = s.time;
  } else if (e.Cat == ha_THROUGH && (s.operation == int32_t(ha_START) || s.operation == int32_t(ha_STOP))) {
    if (t.reserv < 1) return;
    HemInsertEventSlot(t, k + 1);
    t.ArrayBody[k + 1] = t.ArrayBody[k];
    t.ArrayBody[k + 1].Cat = ha_START;
    t.ArrayBody[k].Moment = t.ArrayBody[k + 1].Moment = s.time;
    if (s.operation == int32_t(ha_STOP))
      t.ArrayBody[k + 1].Moment = s.time + 30;
    else
      t.ArrayBody[k].Moment = s.time - 30;
  } else if (e.Cat == ha_STOP && k + 1 < t.fact && t.ArrayBody[k + 1].Cat == ha_START &&
             s.operation == int32_t(ha_THROUGH)) {
    HemRemoveEvents(t, k + 1, 1);
    t.ArrayBody[k].Cat = ha_THROUGH;
    t.ArrayBody[k].Moment = s.time;
  }
}

HemEvent SignalEvent(const HemIdentSignal& s) {
  HemEvent e;
  e.Cat = static_cast<uint32_t>(s.operation);
  e.Moment = s.time;
  e.ESR = s.station;
  e.Park = s.park;
  e.Waynum = s.way;
  return e;
}

// The same train (the same index) runs on under another number: the thread
// is split at the candidate pass or start into the old part and a new
// thread that takes the unit and the request's identification. A pass
// becomes the old part's stop and disbanding and the new one's formation
// and start, at least 120 s from stop to start, halfway to the signal's
// time; after a start the new thread is formed 80 s and starts 120 s
// later. False when the thread is gone or the event is neither.
bool SplitOnRenumbering(THemGlobal& g, std::vector<HemIdentRequest>& q, size_t i) {
  Vect_thread& v = g.vReal;
  const uint16_t id = q[i].candidate;
  int32_t a = -1;
  for (int32_t x = 0; x < v.Count() && a < 0; ++x)
    if (v.At(x)->ThId == id) a = x;
  const int32_t k = q[i].candidateEvent;
  if (a < 0 || k < 0 || k >= v.At(a)->fact) return false;
  const HemEvent e = v.At(a)->ArrayBody[k];
  if (e.Cat != ha_THROUGH && e.Cat != ha_START) return false;
  HemThread fresh;
  fresh.ident = v.At(a)->ident;
  const int32_t n = v.Add(fresh);
  if (n < 0) return false;
  const int32_t moved = v.At(a)->fact - k;
  v.EnsureEventReserve(n, moved + 1);
  for (int32_t m = 0; m < moved; ++m) HemAppendFactEvent(*v.At(n), v.At(a)->ArrayBody[k + m]);
  HemRemoveEvents(*v.At(a), k + 1, v.At(a)->fact - (k + 1));
  const time_t t = e.Moment;
  {
    HemThread& born = *v.At(n);
    HemInsertEventSlot(born, 0);
    born.ArrayBody[0] = born.ArrayBody[1];
    born.ArrayBody[0].Cat = ha_FORMED;
    born.ArrayBody[1].Cat = ha_START;
  }
  if (e.Cat == ha_THROUGH) {
    const time_t d = std::max<time_t>(q[i].signal.time - t, 120);
    v.EnsureEventReserve(a, 1);
    HemThread& old = *v.At(a);
    HemInsertEventSlot(old, k);
    old.ArrayBody[k] = old.ArrayBody[k + 1];
    old.ArrayBody[k].Cat = ha_STOP;
    old.ArrayBody[k].Moment = t;
    old.ArrayBody[k + 1].Cat = ha_DISFORM;
    old.ArrayBody[k + 1].Moment = t + d / 2 - 20;
    HemThread& born = *v.At(n);
    born.ArrayBody[0].Moment = t + d / 2 + 20;
    born.ArrayBody[1].Moment = t + d;
  } else {
    HemThread& born = *v.At(n);
    born.ArrayBody[0].Moment = t + 80;
    born.ArrayBody[1].Moment = t + 120;
  }
  HemRefreshThread(*v.At(a));
  LogMatch("Расщепление", q[i].signal);
  // The unit's own speed warning ends with the old part; it is looked up
  // while the old part still holds the unit.
  v.At(a)->CancelUnitWarning();
  // The new thread takes the unit; the old part ends where it stands and
  // has nothing more to come.
  HemThread& old = *v.At(a);
  const int32_t unit = old.PeDBA;
  old.PeDBA = 0;
  HemRemoveEvents(old, old.fact, old.predict);
  HemCloseOpenEnd(old, GameClock::Instance().CurrentGameTime());
  v.At(n)->ident.numberTrain = 0;
  v.At(n)->PeDBA = unit;
  g.SetIdentificationRebinding(*v.At(n), q[i].signal.ident);
  q[i].candidate = v.At(n)->ThId;
  const HemIdentSignal work = MarkDone(g, q, i);
  g.CopyIdentification(*v.At(n), work.ident, 0, SignalEvent(work));
  HemRefreshThread(*v.At(a));
  HemRefreshThread(*v.At(n));
  return true;
}

bool ApplyIdentification(THemGlobal& g, std::vector<HemIdentRequest>& q, size_t i) {
  HemThread* t = g.vReal.FindById(q[i].candidate);
  if (!t) return false;
  const HemIdentSignal& s = q[i].signal;
  const int32_t had = t->ident.numberTrain;
  if (had != 0 && had != s.ident.numberTrain && State().splitOnRenumbering && SameIndex(t->ident, s.ident))
    return SplitOnRenumbering(g, q, i);
  const bool asoupTime = (g.options & kHemAsoupTime) != 0;
  if (asoupTime || (g.options & ASOUP_UPDATE)) {
    const int32_t index = g.vReal.IndexOf(t->ThId);
    g.vReal.EnsureEventReserve(index, 1);
    t = g.vReal.At(index);
  }
  LogMatch("Совпадение", s);
  g.SetIdentificationRebinding(*t, s.ident);
  if (asoupTime) TakeSignalTime(*t, q[i].candidateEvent, s);
  const HemIdentSignal work = MarkDone(g, q, i);
  g.CopyIdentification(*t, work.ident, 0, SignalEvent(work));
  HemRefreshThread(*t);
  return true;
}

}  // namespace

std::vector<HemIdentRequest>& HemIdentQueue() { return State().queue; }

void HemAnswerMeter(const HemIdentRequest& r) {
  const HemThread* t = HEM_global().vReal.FindById(r.candidate);
  if (!t) return;
  const auto send = HemServices().meterAnswer;
  if (send) send(HemMeterAnswerText(r.meter, *t), r.meter);
}

void HemConvertSignalStations(HemIdentSignal& s) {
  Log(kWord, s, "%s(%s): преобразованиe ЕСР");
  LogSignal(kWord, s);
  if (s.fromStation != 0) {
    s.fromStation = RouteNeighbour(s.fromStation, s.station);
    Log(kWord, s, "%s(%s): приближение ст (откуда)");
    LogSignal(kWord, s);
  }
  if (s.toStation != 0) {
    s.toStation = RouteNeighbour(s.toStation, s.station);
    Log(kWord, s, "%s(%s): приближение ст (куда)");
    LogSignal(kWord, s);
  }
}

int HemFictitiousStationWait(int32_t station, const HemIdentSignal& s) {
  char key[24];
  std::snprintf(key, sizeof key, "%ld", static_cast<long>(station));
  char value[21] = {};
  ProfileReadString("ожидание", key, "<пусто>", value, sizeof value);
  Log(kWord, s, "%s(%s): фиктивная станция %d; ожидание %s=%s", station, key, value);
  const char* none = ResourceText(kTextHemNoWait).narrow;
  if (none && std::strcmp(value, none) == 0) return 0;
  // The wait in minutes, kept within a day either way.
  const long minutes = std::clamp(std::strtol(value, nullptr, 10), -1440L, 1440L);
  HemIdentSignal wait = s;
  wait.operation = ha_MOVE;
  wait.fromStation = s.station;
  wait.station = 0;
  wait.time = static_cast<int32_t>(std::clamp<int64_t>(int64_t(s.time) + minutes * 60, INT32_MIN, INT32_MAX));
  Log(kWord, wait, "%s(%s): используем событие %d-->%d (%d:%d:%d)", 0, wait.toStation, (wait.time / 3600) % 24,
      (wait.time / 60) % 60, wait.time % 60);
  HemAddSignalRequest(wait);
  return 1;
}

void THemGlobal::MarkAsoupOfTrain(const HemThread& thread, bool on) {
  // A thread without a number names no train of the ASOUP threads.
  const int32_t number = thread.TrainNumber();
  if (number == 0) return;
  for (int32_t i = 0; i < vASOUP.Count(); ++i) {
    HemThread& q = *vASOUP.At(i);
    if (q.TrainNumber() != number || !SameIndex(q.ident, thread.ident)) continue;
    if (on)
      q.flags_data |= TF_ASOUP_BINDED;
    else
      q.flags_data &= ~uint32_t(TF_ASOUP_BINDED);
    HemRefreshThread(q);
    if (on && !(options2 & kShowAsoupBound)) {
      HemRefreshThread(q, TF_NEED_ERASE_IMAGE);
      q.hMyRegion = nullptr;
    } else {
      q.flags_data &= ~uint32_t(TF_NEED_ERASE_IMAGE | TF_NOT_IMAGE);
      HemRefreshThread(q);
    }
  }
}

bool THemGlobal::SetIdentificationRebinding(HemThread& thread, const HemTrainIdent& block) {
  MarkAsoupOfTrain(thread, false);
  const bool changed = HemSetIdentification(thread, block, thread.PeDBA, *this);
  MarkAsoupOfTrain(thread, true);
  return changed;
}

void THemGlobal::CopyIdentification(HemThread& thread, const HemTrainIdent& source, uint16_t normThId,
                                    const HemEvent&) {
  if (thread.PeDBA != 0 && thread.IsUnitBound() && HemServices().writeUnitIdent)
    HemServices().writeUnitIdent(thread.PeDBA, source, true, false);
  if (source.type_pe == 13)
    if (HemThread* norm = vNorm.FindById(normThId)) norm->idBinded = thread.ThId;
  HemRefreshThread(thread);
  if (options & ASOUP_UPDATE) HemAsoupIdentificationCopied(thread.ThId);
}

bool HemOpCompatible(uint32_t kind, int32_t op) {
  const uint32_t o = static_cast<uint32_t>(op);
  return kind == o || (kind == ha_FORMED && o == ha_START) ||
         ((kind == ha_STOP || kind == ha_START) && o == ha_THROUGH) ||
         (kind == ha_THROUGH && (o == ha_STOP || o == ha_START));
}

void HemEventNeighbours(const HemThread& t, int32_t i, int32_t& before, int32_t& after) {
  before = after = 0;
  if (!t.ArrayBody || !t.IsEventIndex(i)) return;
  const HemEvent* ev = t.ArrayBody;
  const HemEvent& at = ev[i];
  const auto neighbour = [&at](const HemEvent& e, int32_t& out) {
    if (at.IsStationEvent()) {
      if (e.IsStationEvent()) {
        if (e.ESR == at.ESR) return false;
        out = e.ESR;
        return true;
      }
      if (e.ESR == at.ESR) out = e.Park;
      else if (e.Park == at.ESR) out = e.ESR;
      return true;
    }
    if (e.IsStationEvent()) {
      if (e.ESR == at.ESR || e.ESR == at.Park) out = e.ESR;
      return true;
    }
    const HemStationPair x{at.ESR, at.Park}, y{e.ESR, e.Park};
    const HemStationPair common = SpanCommonStation(x, y);
    if (common.b != 0) return false;  // the same span
    out = common.a;
    return true;
  };
  for (int32_t j = i - 1; j >= 0; --j)
    if (neighbour(ev[j], before)) break;
  for (int32_t j = i + 1; j < t.UsedEvents(); ++j)
    if (neighbour(ev[j], after)) break;
}

void HemAddSignalRequest(const HemIdentSignal& signal) {
  HemIdentRequest r;
  r.signal = signal;
  r.best = 600;
  if (HemEvent::IsStationKind(static_cast<uint32_t>(signal.operation))) {
    r.start = signal.time + 180;
    r.deadline = signal.time + 600;
  } else {
    r.start = signal.time + 600;
    r.deadline = signal.time + 660;
  }
  State().queue.push_back(r);
  Log(kWord, signal, "%s(%s): принимаем к идентификации");
}

int HemIdentifyBySignal(const HemIdentSignal& given, int cancel) {
  THemGlobal& g = HEM_global();
  if (!g.graphOn) return 0;
  HemIdentSignal s = given;
  LogSignal(kWord, s, true);
  if (s.operation < int32_t(ha_FORMED) || s.operation > int32_t(ha_THROUGH) || s.ident.numberTrain <= 0 ||
      s.ident.numberTrain >= 9999) {
    Log(kWord, s, "%s(%s): отвергаем по коду операции");
    return 0;
  }
  HemConvertSignalStations(s);
  if (cancel) return HemCancelAsoupSignal(g, s) ? 1 : 0;
  if (s.station != 0) {
    // A repeated message makes no ASOUP thread and goes no further; an
    // ASOUP thread bound to an executed thread needs no request.
    const uint16_t asoup = HemBuildAsoupThread(g, s);
    if (asoup == 0 || HemBindAsoupThread(g, s, asoup)) return 0;
  }
  Log(kWord, s, "%s(%s): после преобразования");
  LogSignal(kWord, s);
  const bool usable = CheckParkWay(g, s);
  if ((s.operation == int32_t(ha_START) || s.operation == int32_t(ha_THROUGH)) && s.toStation != 0) {
    for (const HemStationRow& row : g.stationRows)
      if (row.SecondESR == 0 && row.FirstESR == s.station && HemFictitiousStationWait(s.station, s)) break;
  } else if (s.operation <= int32_t(ha_STOP)) {
    bool shown = false;
    for (const HemStationRow& row : g.stationRows)
      if (row.SecondESR == 0 && row.FirstESR == s.station && !(row.flags & 0x02)) shown = true;
    if (!shown) {
      Log(kWord, s, "%s(%s): отвергаем - станция отсутствует");
      return 0;
    }
  }
  if (!usable) {
    int32_t parks = 0;
    const int32_t ways = g.CountParksAndWays(s.station, &parks);
    if (parks + ways == 0 || parks > 1 || ways > State().tinyStation) {
      Log(kWord, s, "%s(%s): отвергаем - ошибочный парк/путь");
      return 0;
    }
  }
  Log(kWord, s, "%s(%s): используем событие %d (%d:%d:%d)", s.station, (s.time / 3600) % 24, (s.time / 60) % 60,
      s.time % 60);
  HemAddSignalRequest(s);
  HemIdentifyPending(-1);
  return 0;
}

namespace {
// The normative binding looks back two minutes from the game time.
constexpr int32_t kNormativeLookBack = 120;
}  // namespace

void HemIdentifyPending(int32_t start) {
  THemGlobal& g = HEM_global();
  if (!g.graphOn) return;
  const int32_t now = static_cast<int32_t>(GameClock::Instance().CurrentGameTime());
  std::vector<HemIdentRequest>& q = State().queue;
  for (size_t i = 0; i < q.size();) {
    HemIdentRequest& r = q[i];
    if (r.done) {
      ++i;
      continue;
    }
    int32_t from = 0, to = 0;
    if (r.state == 0 && r.start > now) {
      from = to = 0;
    } else if (r.state == 1) {
      if (start >= 0 && start < g.vReal.Count()) from = start, to = start + 1;
    } else {
      from = 0, to = g.vReal.Count();
      r.state = 1;
    }
    for (int32_t k = from; k < to && r.best != 0; ++k) {
      if (r.kind == 1)
        MatchMeter(*g.vReal.At(k), r);
      else
        MatchSignal(*g.vReal.At(k), r);
    }
    if (r.candidate == 0 || now <= r.deadline) {
      if (now - r.signal.time >= 3601) {
        // The expired request takes the exchange file it came from along.
        const char* name = r.signal.ident.file_1042;
        const std::string file(name, strnlen(name, sizeof r.signal.ident.file_1042));
        if (IsBareFileName(file)) {
          if (HemServices().removeExchangeFile) HemServices().removeExchangeFile(file);
        } else if (!file.empty()) {
          LogError("Идентификация: файл обмена \"%s\" не удалён: это не имя файла каталога обмена", file.c_str());
        }
        q.erase(q.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
      continue;
    }
    bool closerElsewhere = false;
    for (const HemIdentRequest& other : q)
      if (&other != &r && other.candidate == r.candidate && other.best < r.best) closerElsewhere = true;
    if (closerElsewhere) {
      ++i;
      continue;
    }
    if (r.kind == 1) {
      HemAnswerMeter(r);
      q.erase(q.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (!ApplyIdentification(g, q, i)) {
      ++i;
      continue;
    }
    const uint16_t taken = q[i].candidate;
    for (size_t k = 0; k < q.size(); ++k)
      if (k != i && q[k].candidate == taken) q[k].candidate = 0;
    ++i;
  }
  // Threads that no signal named may follow a normative train.
  HemNormativeBindingPass(g, kNormativeLookBack);
}

void HemAddMeterRequest(const HemMeterRecord& meter) {
  HemIdentRequest r;
  r.meter = meter;
  r.signal.time = meter.time;
  r.kind = 1;
  r.best = 300;
  r.start = meter.time;
  r.deadline = meter.time + 300;
  State().queue.push_back(r);
}

int HemIdentifyByMeter(const HemMeterRecord& meter) {
  if (!HEM_global().graphOn) return 0;
  HemAddMeterRequest(meter);
  HemIdentifyPending(-1);
  return 1;
}

void IdentifyFromDiskRecord(const DiskMessageRecord& record) {
  HemMeterRecord meter{};
  static_assert(sizeof meter.lead == sizeof record.fileName && sizeof meter.device == sizeof record.meterId);
  std::memcpy(meter.lead, record.fileName, sizeof meter.lead);
  meter.lead[sizeof meter.lead - 1] = '\0';
  std::memcpy(meter.device, record.meterId, sizeof meter.device);
  meter.device[sizeof meter.device - 1] = '\0';
  meter.x = record.stationCode;
  meter.y = record.direction;
  meter.time = record.time;
  meter.stationA = record.stationA;
  meter.stationB = record.stationB;
  HemIdentifyByMeter(meter);
}

std::string HemMeterAnswerText(const HemMeterRecord& meter, const HemThread& t) {
  const int32_t number = t.TrainNumber();
  std::string index = "0000_000_0000";
  int32_t answered = t.ThId + 100000;
  if (t.IsUnitBound() && number != 0) {
    answered = number;
    index.assign(t.ident.index, strnlen(t.ident.index, sizeof t.ident.index));
  }
  char text[128];
  std::snprintf(text, sizeof text, "identMeter=%.*s\r\nnumberTrain=%04d\r\nindexTrain=%s\r\n",
                static_cast<int>(strnlen(meter.device, sizeof meter.device)), meter.device, answered, index.c_str());
  return text;
}

HemTrainIdent HemTakeIdentification(int32_t trainNumber) {
  std::vector<HemIdentRequest>& q = State().queue;
  for (size_t i = 0; i < q.size(); ++i) {
    if (q[i].kind == 0 && q[i].state == 1 && q[i].signal.ident.numberTrain == trainNumber) {
      const HemTrainIdent ident = q[i].signal.ident;
      q.erase(q.begin() + static_cast<std::ptrdiff_t>(i));
      return ident;
    }
  }
  return HemTrainIdent{};
}
