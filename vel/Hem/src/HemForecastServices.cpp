/*
 * Edits and searches the events of a train thread for the forecast, and measures lateness against
 * the normative graph. Predicted events follow the fact events in one array, so the counts of both
 * parts must move together with its contents. The shorter lateness function uses the normative
 * graph of the current game.
 */
#include "Hem/HemForecastServices.h"

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/VectThread.h"

bool HemThread::AppendPredictEvent(const HemEvent& e) {
  if (reserv <= 0 || !ArrayBody) return false;
  const int32_t at = UsedEvents();
  const bool firstPredicted = predict == 0;
  HemInsertEventSlot(*this, at);
  // A slot opened right behind the fact part counts as fact there: here it
  // is the first predicted event.
  if (firstPredicted) {
    --fact;
    ++predict;
  }
  ArrayBody[at] = e;
  return true;
}

bool HemThread::RemoveEvent(int32_t index) {
  if (!IsEventIndex(index) || !ArrayBody) return false;
  HemRemoveEvents(*this, index, 1);
  return true;
}

// Walks back from the newest event. prev is the nearest earlier station that differs from cur, and
// stays 0 when there is none, though the result is still true.
bool HemThread::LastTwoStations(int32_t& prev, int32_t& cur, bool factOnly) const {
  prev = cur = 0;
  const int32_t count = factOnly ? fact : UsedEvents();
  if (!ArrayBody) return false;
  for (int32_t i = count - 1; i >= 0; --i) {
    const HemEvent& e = ArrayBody[i];
    if (!e.IsStationEvent() || e.ESR == 0 || e.ESR == 999999) continue;
    if (cur == 0) {
      cur = e.ESR;
    } else if (e.ESR != cur) {
      prev = e.ESR;
      break;
    }
  }
  return cur != 0;
}

bool HemThread::MarkStopAtStation(int32_t station) {
  if (station <= 0) {
    forecast.stopStation = -1;
    return false;
  }
  forecast.stopStation = station;
  return true;
}

int32_t HemNormativeLateness(Vect_thread& norm, int32_t number, int32_t station, uint32_t kind, time_t moment) {
  for (int32_t i = 0; i < norm.Count(); ++i) {
    HemThread* t = norm.At(i);
    if (t->ident.numberTrain != number) continue;
    for (const HemEvent& e : norm.Events(i)) {
      if (e.ESR != station || e.Cat != kind) continue;
      // Brings the difference within half a day, so midnight does not matter: 00:05 against 23:55
      // gives -85800 s, then 600 s, which is 10 minutes late.
      int64_t d = static_cast<int64_t>(moment) - e.Moment;
      d %= 86400;
      if (d > 43200) d -= 86400;
      if (d < -43200) d += 86400;
      return static_cast<int32_t>(d / 60);
    }
  }
  // Real results stay within 720 minutes either way, so 1441 can only mean that nothing matched.
  return 1441;
}

int32_t HemNormativeLateness(int32_t number, int32_t station, uint32_t kind, time_t moment) {
  return HemNormativeLateness(HEM_global().vNorm, number, station, kind, moment);
}
