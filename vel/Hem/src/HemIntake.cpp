/*
 * Turns reports about units, station ways and warnings into events on the threads of the executed
 * graph. HemEventIntake builds a HemReport, fills in identification and place through the
 * registered services, and HemTakeReport hands it to an Intake that lives for that one report.
 * Intake::Run finds or creates the thread, then dispatches on the action; the handlers share
 * index, the thread in hand, which some of them switch midway. The result is a thread id for some
 * actions and 0 for the rest, so 0 does not mean that nothing was recorded. Services and the
 * action log are process-wide and optional.
 */
#include "Hem/HemReport.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemIdentQueue.h"
#include "Hem/HemIdentity.h"
#include "Hem/HemRunTimes.h"
#include "Hem/HemWarnings.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"

namespace {

HemIntakeServices g_services;

// The intake's own state in the game in hand: the settings read once, and
// the kinds of refused reports already logged.
struct HemIntakeState {
  // Set before the profile is read, so the reading happens once per state and is not repeated when
  // the number list is malformed.
  bool settingsRead = false;
  bool traceActions = false;
  std::vector<HemNumberChange> numberChanges;
  std::set<std::string> logged;
};
constinit const GameSlot<HemIntakeState> kIntakeSlot("train graph intake");

HemIntakeState& State() {
  HemIntakeState& s = *kIntakeSlot;
  if (!s.settingsRead) {
    s.settingsRead = true;
    s.traceActions = ProfileReadBool("отладка", "ВизуализацияСостоянияОтслеживания", false);
    char value[512] = "";
    ProfileReadString("настройка", "ОбязательнаяСменаНомера", "", value, sizeof value);
    // A list that does not parse is dropped whole, including entries read before the error.
    if (!HemParseNumberChanges(value, s.numberChanges)) s.numberChanges.clear();
  }
  return s;
}

// A report the graph cannot take: its line is logged once per kind.
void Refuse(const HemReport& r, const char* what) {
  HemIntakeState& s = *kIntakeSlot;
  if (!s.logged.insert(what).second) return;
  LogError("Отметка графика отброшена (%s): действие %u, ПЕ %d, объект %u, время %ld, сосед %u", what, r.action,
           r.unit, r.object, static_cast<long>(r.moment), r.toFrom);
}

// Zero, negative numbers and the pseudo addresses above the limit are not units; they skip the
// unit type test and identification requests.
bool IsUnitAddress(int32_t v) { return v > 0 && v <= kHighestUnitAddress; }
bool StartsThread(int type) { return type == 0 || type == 4 || type == 8 || type == 9 || type == 10; }

// Run must have set index to a valid thread before a handler calls T().
struct Intake {
  THemGlobal& g;
  HemReport& r;
  time_t now;
  int32_t index = -1;
  bool isNew = false;

  // Looks the thread up by index on each call, so after index changes it gives the new thread,
  // while a reference taken earlier still means the old one.
  HemThread& T() { return *g.vReal.At(index); }

  // Reserves room for the event first, then lets HemNormalize place it. spanStop receives the
  // position only when HemNormalize returns true, otherwise -1, which callers test with >= 0.
  void Append(const HemEvent& e, int32_t* spanStop = nullptr) {
    g.vReal.EnsureEventReserve(index, 1);
    int32_t position = 0;
    const bool ended = HemNormalize(T(), &e, position, now);
    if (spanStop) *spanStop = ended ? position : -1;
  }
  // index is overwritten even when the graph refuses the thread and returns a negative number, so
  // a caller that still needs the old thread must save index first.
  int32_t NewThread(const HemThread& t) {
    index = g.vReal.Add(t);
    isNew = true;
    return index;
  }
  // A new thread of the event's unit with the unit's identification.
  int32_t NewIdentifiedThread() {
    index = HemAddIdentifiedThread(g.vReal, r.ident, r.unit, g);
    isNew = true;
    return index;
  }
  // Null when the thread has no fact yet. The pointer goes into the thread's event array, so copy
  // the event if it is needed after an Append.
  HemEvent* LastFact() {
    HemThread& t = T();
    return t.fact > 0 ? &t.ArrayBody[t.fact - 1] : nullptr;
  }
  // The unit leaves its thread: one event left goes with it; with more the
  // thread's open end closes (nothing will move it on) and it is
  // normalised.
  void Release() {
    HemThread& t = T();
    t.PeDBA = 0;
    if (t.UsedEvents() == 1) {
      HemRemoveEvents(t, 0, 1);
    } else if (t.fact > 0) {
      HemCloseOpenEnd(t, now);
    } else if (t.UsedEvents() > 1) {
      int32_t p = 0;
      HemNormalize(t, nullptr, p, now);
    }
  }

  uint16_t Movement() {
    if (r.object == 0 || r.moment == 0 || !r.placed) return 0;
    HemThread& t = T();
    // A movement ends a freeze set by ha_FREEZE.
    t.flags_data &= ~uint32_t(TF_FREEZED);
    HemEvent e;
    uint32_t action = r.action;
    if (action >= ha_TMP_STOP && action <= ha_TMP_THROUGH) {
      e.Ops = TE_TEMP;
      // From here on action is the plain action and TE_TEMP carries the temporary part, so the
      // tests below need no separate cases.
      action &= ~uint32_t(ha_TMPMASK);
    }
    e.Cat = action;
    e.Moment = r.moment;
    e.ESR = r.place.esr;
    e.Park = r.place.park;
    e.Waynum = r.place.way;
    if (action == ha_MOVE || action == ha_SPANSEMASTOP) e.Spanway = r.place.spanway & 0x7F;
    bool leavesStation = false;
    // Must be worked out before Append, after which the last fact may be the new event itself.
    if (action == ha_ENTER || action == ha_LEAVE || action == ha_MOVE) {
      const HemEvent* last = LastFact();
      leavesStation = last && last->IsStationEvent();
    }
    // The implied pass has to go in ahead of the event, since it is derived from the last fact
    // before it.
    if ((t.flags_data & TF_GLUED) && !e.IsStationEvent()) HemAddImpliedPass(e);
    int32_t spanStop = -1;
    Append(e, &spanStop);
    const HemIntakeServices& services = HemServices();
    if (spanStop >= 0 && services.spanStopWarning) services.spanStopWarning(T(), spanStop);
    // A run that exceeded its norm: room for what the dispatcher marks on
    // it, and the warnings' notice of the slow run.
    if (HemRunNormExceeded(T(), g)) {
      g.vReal.GrowEventReserve(index, 3);
      const HemThread& t = T();
      if (services.runNormNotice && t.fact >= 2) {
        // Copies, so the notice does not receive references into the event array.
        const HemEvent e1 = t.ArrayBody[t.fact - 2], e2 = t.ArrayBody[t.fact - 1];
        services.runNormNotice(t, e1, e2);
      }
    }
    if (action == ha_THROUGH || action == ha_START) {
      int32_t moved = -1;
      // The train may continue on another thread after a number change; the following steps must
      // then work on that one.
      if (HemMandatoryNumberChange(g, State().numberChanges, index, e.ESR, moved, now)) index = moved;
    }
    if (action == ha_FORMED || action == ha_STOP) {
      HemEvent end = e;
      end.Cat = ha_DISFORM;
      end.Ops = TE_TEMP;
      // The provisional end never lies before the report or the present: a stop at 1000 taken at
      // 1300 ends at 1300, one at 1400 ends at 1400.
      end.Moment = std::max(r.moment, now);
      Append(end);
    }
    // One report gives three events: the stop, a provisional end at the same moment and place, and
    // an info event that carries only its category.
    if (action == ha_SPANSEMASTOP) {
      HemEvent end = e;
      end.Cat = ha_SPANSTOP_END;
      end.Ops = TE_TEMP;
      Append(end);
      HemEvent info;
      info.Cat = ha_SPANSTOP_INFO;
      Append(info);
    }
    // A unit at a station, a unit's first move or a unit leaving a station:
    // the thread may be what a waiting identification request looks for.
    if (IsUnitAddress(r.unit) && ((action & 0x20) || (isNew && action == ha_MOVE) || leavesStation))
      HemIdentifyPending(index);
    return 0;
  }

  // A glued thread (two threads joined where the unit was lost) has no
  // event at the station between the span it was lost on and the span it
  // goes on from: the train passed there, halfway in time between the two.
  void HemAddImpliedPass(const HemEvent& e) {
    // On a span event ESR and Park hold the two ends. With the last event on 10-20 and the new one
    // on 20-30, only 20 is shared, so the pass is put at 20. When nothing is added TF_GLUED stays,
    // and the next movement on a span tries again.
    HemThread& t = T();
    int32_t k = t.fact - 1;
    if (k >= 0 && t.ArrayBody[k].Cat == ha_SPANSTOP_INFO) --k;
    if (k < 0 || t.ArrayBody[k].IsStationEvent()) return;
    const HemEvent last = t.ArrayBody[k];
    const bool firstShared = e.ESR == last.ESR || e.ESR == last.Park;
    const bool secondShared = e.Park == last.ESR || e.Park == last.Park;
    if (firstShared == secondShared) return;  // the same span, or two apart
    HemEvent pass;
    pass.Cat = ha_THROUGH;
    // Halving before adding keeps the sum within the integer's range at the cost of at most a
    // second: 101 and 103 give 50 + 51 = 101.
    pass.Moment = e.Moment / 2 + last.Moment / 2;
    pass.ESR = firstShared ? e.ESR : e.Park;
    pass.Park = 1;
    pass.Waynum = 0;
    t.flags_data &= ~uint32_t(TF_GLUED);
    Append(pass);
  }

  // WeightBrutto serves here as the count of occupations on the way. A first report opens the
  // thread with count 1; while the last event is provisional, further reports raise the count and
  // move the end.
  uint16_t StationWay() {
    const uint32_t retiredFrom = static_cast<uint32_t>(r.unit);
    HemEvent e;
    e.Cat = ha_EMPTY2USED;
    e.Moment = r.moment;
    e.ESR = r.place.esr;
    e.Park = r.place.park;
    e.Waynum = r.place.way;
    HemThread* t = &T();
    t->uCategory = 254;
    bool appended = false;
    if (t->fact == 0) {
      t->ident.WeightBrutto = 1;
      Append(e);
      appended = true;
    } else {
      HemEvent& last = *LastFact();
      if (last.Ops & TE_TEMP) {
        t->ident.WeightBrutto = t->ident.WeightBrutto + 1;
        last.Moment = r.moment;
        HemRefreshThread(*t);
        return 0;
      }
      // A way taken again within a minute continues the same occupation: freed at 1000, a report
      // at 1060 reopens the end, one at 1061 starts a new thread.
      if (r.moment - last.Moment <= 60) {
        last.Ops = TE_TEMP;
        last.Moment = r.moment;
        t->ident.WeightBrutto = t->ident.WeightBrutto + 1;
        HemRefreshThread(*t);
        return 0;
      }
      // The new thread first: when no id is left it is refused, and the
      // old thread keeps the way (the occupation goes unrecorded) rather
      // than the way losing its live thread.
      const int32_t old = index;
      if (NewThread(WayThread(r.unit, 1)) < 0) {
        index = old;
        return 0;
      }
      HemThread& retired = *g.vReal.At(old);
      // The retired thread gets a retagged address, which leaves r.unit to the new thread for the
      // next lookup.
      retired.PeDBA = HemRetagPseudoPe(static_cast<int32_t>(retiredFrom), true);
      HemRefreshThread(retired);
      Append(e);
      appended = true;
    }
    if (appended) {
      // This provisional end is the event that later occupations move and StationWayFreed finally
      // settles.
      HemEvent end = e;
      end.Cat = ha_USED2EMPTY;
      end.Ops = TE_TEMP;
      Append(end);
      HemRefreshThread(T());
    }
    return 0;
  }

  // Counterpart of StationWay: each report takes one occupation off and moves the end. Going from
  // 2 to 1 leaves the end provisional, from 1 to 0 makes it final. At count 0 the end is not
  // touched.
  uint16_t StationWayFreed() {
    HemThread& t = T();
    t.uCategory = 254;
    const int32_t count = t.ident.WeightBrutto;
    if (count > 0) {
      t.ident.WeightBrutto = count - 1;
      if (HemEvent* last = LastFact()) {
        last->Moment = r.moment;
        if (count - 1 == 0) last->Ops = 0;
      }
      HemRefreshThread(t);
    }
    return 0;
  }

  static HemThread WayThread(int32_t pe, int32_t count) {
    HemThread t;
    t.PeDBA = pe;
    t.ident.numberTrain = 1;
    t.ident.WeightBrutto = count;
    t.uCategory = 254;
    return t;
  }

  static bool IsWarningAction(uint32_t a) {
    return a == ha_ICNTXT_SPN || a == ha_ICNTXT_INFO || a == ha_WARN_ON || a == ha_WARN_OFF || a == ha_WARN_INFO ||
           a == ha_ICNTXT_STN;
  }

  // An event of a warning's mark, placed by the warning's record.
  uint16_t WarningEvent(const HemWarningRecord& w) {
    HemEvent e;
    e.Cat = r.action;
    e.Moment = r.moment;
    e.ESR = w.firstPlace;
    e.Park = w.secondPlace;
    // Without a second place the warning belongs to a station, which TE_WRN_ST marks.
    e.Ops = (w.secondPlace == 0 ? TE_WRN_ST : 0) | (r.toFrom != 0 ? 0x200 : 0);
    // The object packs two numbers whose widths depend on the action: for ha_ICNTXT_STN 0x0305
    // gives Park 3 and Waynum 5, for ha_ICNTXT_INFO 0x00020007 gives Park 2 and Waynum 7. With
    // object 0 Park keeps the warning's second place.
    if ((r.action == ha_ICNTXT_STN || r.action == ha_ICNTXT_INFO) && r.object == 0) {
      e.Waynum = 0;
    } else if (r.action == ha_ICNTXT_STN) {
      e.Park = int32_t((r.object >> 8) & 0xFF);
      e.Waynum = int32_t(r.object & 0xFF);
    } else if (r.action == ha_ICNTXT_INFO) {
      e.Park = int32_t(r.object >> 16);
      e.Waynum = int32_t(r.object & 0xFFFF);
    } else {
      e.Waynum = int32_t(r.object);
    }
    Append(e);
    return T().ThId;
  }

  uint16_t Run() {
    if (!KnownAction(r.action)) return Refuse(r, "ha_ ?"), 0;
    // A warning's event needs the warning: without its record nothing is
    // done, and no empty thread is left behind.
    HemWarningRecord warning;
    if (IsWarningAction(r.action)) {
      // The unit may be a warning's pseudo address or the plain warning number; a negative result
      // means it is taken as the number.
      const int32_t tagged = HemWarningNumberOfPe(r.unit);
      if (!HemWarningByNumber(g, tagged >= 0 ? tagged : r.unit, warning)) return 0;
    }
    if (r.action == ha_EMPTY2USED || r.action == ha_USED2EMPTY) {
      if (r.unit == 0) {
        if (!r.placed) return 0;
        const int32_t pe = HemPseudoPe(false, static_cast<uint8_t>(r.place.park), static_cast<uint8_t>(r.place.way),
                                       r.place.stationNumber);
        if (pe == 0) return 0;
        // Written back into the report, so the thread lookup, the new thread and StationWay all
        // use the same pseudo address.
        r.unit = pe;
      }
    }
    index = HemRealIndexOfPe(r.unit);
    if (index < 0) {
      // These actions only alter a thread that exists; creating one for them would leave it empty.
      switch (r.action) {
        case ha_FORGET: case ha_FREEZE: case ha_FREEZE_OFF: case ha_WRONG_WAY: case ha_USED2EMPTY: return 0;
        default: break;
      }
      // The kind matters only for opening a thread; a unit that already has one goes on being
      // recorded.
      if (IsUnitAddress(r.unit) && !StartsThread(r.unitType)) return 0;
      if (r.action == ha_EMPTY2USED) {
        HemThread t = WayThread(r.unit, 0);
        if (NewThread(t) < 0) return 0;
      } else if (NewIdentifiedThread() < 0) {
        return 0;
      }
    }
    switch (r.action) {
      case ha_CHANGED: {
        HemThread& t = T();
        // A real unit whose kind differs keeps its old identification on this thread, which
        // KindChanged then closes.
        if (!IsUnitAddress(r.unit) || r.ident.type_pe == t.ident.type_pe) {
          HemSetIdentification(t, r.ident, t.PeDBA, HEM_global());
          HemRefreshThread(t);
        }
        // A change of the unit's kind continues as a new thread.
        return r.ident.type_pe == t.ident.type_pe ? 0 : KindChanged();
      }
      case ha_FORGET: {
        Release();
        HemRefreshThread(T());
        return T().ThId;
      }
      case ha_FREEZE: T().flags_data |= TF_FREEZED; return 0;
      case ha_FREEZE_OFF: T().flags_data &= ~uint32_t(TF_FREEZED); return 0;
      case ha_WRONG_WAY:
        if (HemEvent* last = LastFact()) last->Ops |= TE_WRONG_WAY;
        return 0;
      // Such reports add no event; Movement makes the span stop's end and info events itself.
      case ha_SPANSTOP: case ha_SPANSTOP_END: case ha_SPANSTOP_INFO: return 0;
      case ha_ENTER: case ha_LEAVE: case ha_MOVE: case ha_SPANSEMASTOP: case ha_FORMED: case ha_DISFORM: case ha_STOP:
      case ha_START: case ha_THROUGH: case ha_TMP_STOP: case ha_TMP_START: case ha_TMP_THROUGH:
        return Movement();
      case ha_STAT_OFF: case ha_STAT_ON: {
        HemEvent e;
        e.Cat = r.action;
        e.Moment = r.moment;
        // The station number is the low byte of the unit, so 0x0203 means station 3; without the
        // service the code is 0.
        e.ESR = g_services.stationCode ? g_services.stationCode(r.unit & 0xFF) : 0;
        e.Waynum = -1;
        Append(e);
        // A station going off gets a provisional return at the same moment, so the outage has an
        // end on the graph.
        if (r.action == ha_STAT_OFF) {
          e.Cat = ha_STAT_ON;
          e.Ops = TE_TEMP;
          Append(e);
        }
        return T().ThId;
      }
      case ha_EMPTY2USED: return r.placed ? StationWay() : 0;
      case ha_USED2EMPTY: return StationWayFreed();
      case ha_ICNTXT_SPN: case ha_ICNTXT_INFO: case ha_WARN_ON: case ha_WARN_OFF: case ha_WARN_INFO:
      case ha_ICNTXT_STN:
        return WarningEvent(warning);
      case ha_WIND_INFO: {
        HemEvent e;
        e.Cat = r.action;
        e.Moment = r.moment;
        e.ESR = g_services.stationCode ? g_services.stationCode(r.unit & 0xFF) : 0;
        // The second byte of the unit names the other station: 0x0502 gives stations 2 and 5.
        e.Park = g_services.stationCode ? g_services.stationCode((r.unit >> 8) & 0xFF) : 0;
        e.Waynum = int32_t(r.object);
        Append(e);
        return 0;
      }
      default:
        return 0;
    }
  }

  // Ends the old thread with a disforming at its last known place, releases the unit, then opens a
  // thread under the new identification at that place. A thread without facts has no place to copy
  // and is left as it is.
  uint16_t KindChanged() {
    HemThread& t = T();
    if (t.fact == 0) return 0;
    HemEvent e = *LastFact();
    e.Cat = ha_DISFORM;
    e.Ops = 0;
    t.flags_data &= ~uint32_t(TF_FREEZED);
    // With now at 10000 the old thread ends at 10000 and the new one forms at 10060; for a
    // TF_DROPPED thread these are 9880 and 9940.
    e.Moment = now - ((t.flags_data & TF_DROPPED) ? 120 : 0);
    Append(e);
    Release();
    // The old thread is closed by now even if the new kind starts none.
    if (!StartsThread(r.ident.type_pe)) return 0;
    if (NewIdentifiedThread() < 0) return 0;
    e.Moment += 60;
    e.Cat = ha_FORMED;
    Append(e);
    e.Cat = ha_DISFORM;
    e.Ops = TE_TEMP;
    Append(e);
    if (r.ident.type_pe == 4) T().flags_data |= TF_DROPPED;
    return T().ThId;
  }

  static bool KnownAction(uint32_t a) {
    return (a >= 1 && a <= 14) || (a >= 32 && a <= 45) || (a >= 98 && a <= 100);
  }
};

}  // namespace

// Keeps a copy; members may be left empty, as each is tested before it is called.
void SetHemIntakeServices(const HemIntakeServices& services) { g_services = services; }

namespace {
HemActionLog g_actionLog = nullptr;
}  // namespace

void SetHemActionLog(HemActionLog log) { g_actionLog = log; }
const HemIntakeServices& HemServices() { return g_services; }

// The report is taken by reference and its unit may be replaced by a way's pseudo address.
uint16_t HemTakeReport(THemGlobal& graph, HemReport& report, time_t now) {
  Intake intake{graph, report, now};
  return intake.Run();
}

uint16_t HemEventIntake(uint32_t action, int32_t unit, uint32_t object, int32_t moment, uint32_t other) {
  THemGlobal& g = HEM_global();
  if (!g.graphOn) return 0;
  HemIntakeState& s = State();
  if (s.traceActions && IsUnitAddress(unit)) {
    char line[128];
    std::snprintf(line, sizeof line, "HEM_data %u %d %u %d %u", action, unit, object, moment, other);
    DebugTrace().Print(line);
    // Written at once: a reader of the trace (the main job's clicks) waits
    // on these lines while the game runs.
    DebugTrace().Flush();
    // Reached only with tracing on and for a real unit; a null log turns it off.
    if (g_actionLog) g_actionLog(action, unit, object, moment, other);
  }
  HemReport r;
  r.action = action;
  r.unit = unit;
  r.object = object;
  r.moment = moment;
  r.toFrom = other;
  // Must come before HemTakeReport, because Run decides from the type whether to open a thread and
  // builds it from the identification.
  if (IsUnitAddress(unit)) {
    if (g_services.unitType) r.unitType = g_services.unitType(unit);
    if (g_services.fillIdentification) g_services.fillIdentification(unit, r.ident);
  }
  // Only the place lookup uses the stripped action; the report keeps the original, from which
  // Movement sets TE_TEMP.
  const uint32_t base = action >= ha_TMP_STOP && action <= ha_TMP_THROUGH ? action & ~uint32_t(ha_TMPMASK) : action;
  const bool span = base == ha_ENTER || base == ha_LEAVE || base == ha_MOVE || base == ha_SPANSEMASTOP;
  const bool way = (base >= ha_FORMED && base <= ha_THROUGH) || (base == ha_EMPTY2USED && unit == 0) ||
                   (base == ha_USED2EMPTY && unit == 0);
  // Movement and StationWay drop a report that was not placed, so without an object or the
  // matching service they record nothing.
  if (object != 0) {
    if (span && g_services.spanPlace) r.placed = g_services.spanPlace(object, base, other, r.place);
    if (way && g_services.wayPlace) r.placed = g_services.wayPlace(object, base, r.place);
  }
  return HemTakeReport(g, r, GameClock::Instance().CurrentGameTime());
}
