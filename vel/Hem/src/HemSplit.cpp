// Splitting a thread where its train changes its number.
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemIdentity.h"
#include "Hem/HemReport.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"

namespace {

// Reads unsigned decimal digits and leaves p just after the last one read; a leading sign or blank
// makes it fail. out is written only on success, so the result must be tested before out is used.
bool ReadNumber(const char*& p, int32_t& out) {
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  long v = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    v = v * 10 + (*p++ - '0');
    if (v > INT32_MAX) return false;
  }
  out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

// Reads a list such as 1234(100-200),5678(1-99), which gives station 1234 the numbers 100 to 200
// and station 5678 the numbers 1 to 99. A null value or one of spaces alone is a valid empty list.
// The result is all or nothing: one bad entry empties out, whatever was read before it. Spaces are
// skipped only before the first entry.
bool HemParseNumberChanges(const char* value, std::vector<HemNumberChange>& out) {
  out.clear();
  const char* p = value ? value : "";
  while (*p == ' ') ++p;
  if (*p == 0) return true;
  for (;;) {
    HemNumberChange c{};
    // The chain stops at the first part that does not fit, so p marks the place for the error
    // text.
    const bool ok = ReadNumber(p, c.station) && *p++ == '(' && ReadNumber(p, c.lowest) && *p++ == '-' &&
                    ReadNumber(p, c.highest) && *p++ == ')';
    if (!ok) {
      // The value up to the offending character shows where it went wrong.
      const std::string shown(value, static_cast<size_t>(p - value));
      LogError("[%s] %s=%s ???", "настройка", "ОбязательнаяСменаНомера", shown.c_str());
      out.clear();
      return false;
    }
    out.push_back(c);
    if (*p == 0) return true;
    if (*p++ != ',') {
      const std::string shown(value, static_cast<size_t>(p - value));
      LogError("[%s] %s=%s ???", "настройка", "ОбязательнаяСменаНомера", shown.c_str());
      out.clear();
      return false;
    }
    // A comma that ends the text ends the list.
    if (*p == 0) return true;
  }
}

// Splits thread a at event b, which must be a start or a pass. The old thread keeps what came
// before and gets an end; the new one at newIndex takes event b and all after it, headed by a
// forming event, and takes over the unit. A refusal returns false with the old thread's events
// untouched.
bool HemSplitThreadAt(Vect_thread& v, int32_t a, int32_t b, int32_t& newIndex, time_t now) {
  HemThread* old = v.At(a);
  if (b < 0 || b >= old->fact) return false;
  // A copy, so that the category and moment of the split stay at hand while the arrays are
  // reworked.
  const HemEvent at = old->ArrayBody[b];
  if (at.Cat != ha_THROUGH && at.Cat != ha_START) return false;
  const time_t T = at.Moment;
  HemThread fresh;
  fresh.ident = old->ident;
  newIndex = v.Add(fresh);
  if (newIndex < 0) return false;
  const int32_t moved = v.At(a)->fact - b;
  // One more than the moved events, for the forming event that goes in at slot 0.
  v.EnsureEventReserve(newIndex, moved + 1);
  for (int32_t i = 0; i < moved; ++i) {
    const HemEvent e = v.At(a)->ArrayBody[b + i];
    HemAppendFactEvent(*v.At(newIndex), e);
  }
  // Threads are fetched again by index after Add and EnsureEventReserve, so no pointer from before
  // those calls is used. Event b itself stays in the old thread, where its end is made from it.
  old = v.At(a);
  HemRemoveEvents(*old, b + 1, old->fact - (b + 1));
  HemThread* n = v.At(newIndex);
  HemInsertEventSlot(*n, 0);
  n->ArrayBody[0] = n->ArrayBody[1];
  // A pass becomes two events in the old thread. With T = 36000 it stops at 35980 and has its
  // DISFORM at 35990, while the new thread is formed at 35990 and starts at 36000.
  if (at.Cat == ha_THROUGH) {
    v.EnsureEventReserve(a, 1);
    old = v.At(a);
    HemInsertEventSlot(*old, b);
    old->ArrayBody[b] = old->ArrayBody[b + 1];
    old->ArrayBody[b].Cat = ha_STOP;
    old->ArrayBody[b].Moment = T - 20;
    old->ArrayBody[b + 1].Cat = ha_DISFORM;
    old->ArrayBody[b + 1].Moment = T - 10;
    old->ArrayBody[b + 1].Ops &= ~TE_TEMP;
  } else {
    old->ArrayBody[b].Moment = T - 20;
  }
  n = v.At(newIndex);
  n->ArrayBody[0].Cat = ha_FORMED;
  n->ArrayBody[0].Moment = T - 10;
  n->ArrayBody[0].Ops &= ~TE_TEMP;
  n->ArrayBody[1].Cat = ha_START;
  n->ArrayBody[1].Moment = T;
  old = v.At(a);
  HemRefreshThread(*old);
  // The unit's own speed warning ends with the old thread; it is looked up
  // while the old thread still holds the unit.
  old->CancelUnitWarning();
  old = v.At(a);
  n = v.At(newIndex);
  // The new thread takes the unit, without a number.
  HemTrainIdent unnumbered = n->ident;
  unnumbered.numberTrain = 0;
  // The unit is read from the old thread here, so it may be cleared there only afterwards.
  HemSetIdentification(*n, unnumbered, old->PeDBA, HEM_global());
  old->PeDBA = 0;
  // The old thread's open end closes: it ends at the station.
  HemCloseOpenEnd(*old, now);
  HemRefreshThread(*v.At(a));
  HemRefreshThread(*v.At(newIndex));
  return true;
}

// Applies the first rule whose station matches and whose range, both ends included, holds the
// train number; later rules are not tried even if the split refuses. The split is at the last
// event, which must be a start or a pass. A thread without events gives position -1, which
// HemSplitThreadAt rejects.
bool HemMandatoryNumberChange(THemGlobal& graph, const std::vector<HemNumberChange>& changes, int32_t index,
                              int32_t station, int32_t& newIndex, time_t now) {
  if (changes.empty()) return false;
  const HemThread* t = graph.vReal.At(index);
  const int32_t number = t->TrainNumber();
  for (const HemNumberChange& c : changes) {
    if (c.station == station && number >= c.lowest && number <= c.highest)
      return HemSplitThreadAt(graph.vReal, index, t->fact - 1, newIndex, now);
  }
  return false;
}

// The flag is cleared before HemNormalize runs, so that it works on an end already closed. The
// rest changes nothing: with the debug option on, it traces events that still carry TE_TEMP.
void HemCloseOpenEnd(HemThread& t, time_t now) {
  if (t.fact <= 0 || !t.ArrayBody) return;
  t.ArrayBody[t.fact - 1].Ops &= ~TE_TEMP;
  int32_t p = 0;
  HemNormalize(t, nullptr, p, now);
  if (!ProfileReadBool("отладка", "ПечатьНеправильных_TE_TEMP", false)) return;
  for (int32_t i = 0; i < t.fact; ++i) {
    if (!(t.ArrayBody[i].Ops & TE_TEMP)) continue;
    char line[256];
    std::snprintf(line, sizeof line, "ОШИБКА лишняя опция TE_TEMP [%d] %s", i, HemDescribeEvent(t.ArrayBody[i]).c_str());
    DebugTrace().Print(line);
  }
}

// Moves the part of oldUnit's thread that begins with its last start or pass on the given way into
// a new thread for newUnit. The new thread is added before the old one is edited, so a failure
// leaves the old events as they were.
bool HemSplitOffUnitAt(THemGlobal& g, Vect_thread& v, int32_t newUnit, const HemTrainIdent& newIdent,
                       int32_t oldUnit, const HemPlace& way, time_t now) {
  const int32_t c = v.IndexOfPe(oldUnit);
  if (c < 0 || oldUnit == 0) return false;
  // The last start or pass of the old thread on that way.
  int32_t found = -1;
  {
    const HemThread* t = v.At(c);
    for (int32_t i = t->fact - 1; i >= 0 && found < 0; --i) {
      const HemEvent& e = t->ArrayBody[i];
      if (e.IsStationEvent() && e.ESR == way.esr && e.Park == way.park && e.Waynum == way.way &&
          (e.Cat == ha_START || e.Cat == ha_THROUGH))
        found = i;
    }
  }
  if (found < 0) return false;
  const int32_t f = HemAddIdentifiedThread(v, newIdent, newUnit, g);
  if (f < 0) return false;
  // Room for a pass that becomes two events and the old thread's new end.
  v.EnsureEventReserve(c, 2);
  int32_t from = found;
  // A pass is replaced by a stop and a start at the same moment; the stop stays and the start
  // moves. START, THROUGH, MOVE cut at the pass leaves START, STOP here and sends START, MOVE to
  // the new thread.
  if (v.At(c)->ArrayBody[found].Cat == ha_THROUGH) {
    HemThread& t = *v.At(c);
    HemEvent stop = t.ArrayBody[found];
    stop.Cat = ha_STOP;
    HemEvent start = stop;
    start.Cat = ha_START;
    t.ArrayBody[found] = stop;
    HemInsertEventSlot(t, found + 1);
    t.ArrayBody[found + 1] = start;
    from = found + 1;
  }
  const int32_t moved = v.At(c)->fact - from;
  v.EnsureEventReserve(f, moved + 1);
  for (int32_t i = 0; i < moved; ++i) {
    const HemEvent e = v.At(c)->ArrayBody[from + i];
    HemAppendFactEvent(*v.At(f), e);
  }
  HemThread& old = *v.At(c);
  HemRemoveEvents(old, from, moved);
  // A start at position 0 takes every event with it, which leaves no last event to copy the end's
  // place from.
  if (old.fact > 0) {
    HemEvent end = old.ArrayBody[old.fact - 1];
    end.Cat = ha_DISFORM;
    end.Ops = TE_TEMP;
    end.Moment = static_cast<int32_t>(now);
    HemAppendFactEvent(old, end);
  }
  int32_t p = 0;
  HemNormalize(*v.At(c), nullptr, p, now);
  HemNormalize(*v.At(f), nullptr, p, now);
  return true;
}

// The wayPlace service is required and its failure refuses the split; fillIdentification is
// optional, and without it the new thread gets a default identification.
bool Vect_thread::SplitOffUnit(int32_t newUnit, int32_t oldUnit, uint32_t stationObject, time_t now) {
  const HemIntakeServices& s = HemServices();
  HemPlace way;
  if (!s.wayPlace || !s.wayPlace(stationObject, ha_FORMED, way)) return false;
  HemTrainIdent ident;
  if (s.fillIdentification) s.fillIdentification(newUnit, ident);
  return HemSplitOffUnitAt(HEM_global(), *this, newUnit, ident, oldUnit, way, now);
}
