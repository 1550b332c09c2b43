// The event editor's correction of a station event.
#include "HemWindow/HemEventEdit.h"

#include <cstdlib>

#include "Hem/HemGlobal.h"
#include "Hem/HemRecords.h"
#include "Hem/VectThread.h"
#include "Net/HemNetState.h"

namespace {
constexpr time_t kHalfDay = 43200;
constexpr time_t kDay = 86400;

// Whether this workstation may edit the event's place: its station and,
// for a span event, the span's second station.
bool PlaceEditable(const HemEvent& e) { return HemNetAllowed(e.ESR, e.IsStationEvent() ? 0 : e.Park); }
}  // namespace

time_t HemEditedMoment(time_t old, int32_t hour, int32_t minute) {
  struct tm local {};
  localtime_r(&old, &local);
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = 0;
  local.tm_isdst = -1;
  time_t moment = std::mktime(&local);
  if (moment - old > kHalfDay && std::llabs(moment - kDay - old) <= kHalfDay) moment -= kDay;
  if (old - moment > kHalfDay && std::llabs(moment + kDay - old) <= kHalfDay) moment += kDay;
  return moment;
}

void HemStepMinute(int32_t& hour, int32_t& minute, int step) {
  if (step > 0) {
    if (++minute > 59) {
      minute = 0;
      hour = hour >= 23 ? 0 : hour + 1;
    }
  } else if (step < 0) {
    if (--minute < 0) {
      minute = 59;
      hour = hour <= 0 ? 23 : hour - 1;
    }
  }
}

int32_t HemApplyEventEdit(THemGlobal& graph, uint16_t thId, const HemEvent& edited, const HemEventEditValues& v,
                          bool refresh) {
  HemThread* t = graph.vReal.FindById(thId);
  if (!t) return -1;
  const int32_t i = t->IndexOfEvent(edited);
  if (i < 0) return -1;
  HemEvent& e = t->ArrayBody[i];
  const time_t moment = HemEditedMoment(e.Moment, v.hour, v.minute);
  e.Moment = moment;
  e.Park = v.park;
  e.Waynum = v.way;
  // Events out of order with the new moment follow it, within the fact
  // part and as far as the peer link lets this workstation edit them.
  for (int32_t k = i - 1; k >= 0; --k) {
    HemEvent& before = t->ArrayBody[k];
    if (before.Moment <= moment || !PlaceEditable(before)) break;
    before.Moment = moment;
  }
  for (int32_t k = i + 1; k < t->fact; ++k) {
    HemEvent& after = t->ArrayBody[k];
    if (after.Moment >= moment || !PlaceEditable(after)) break;
    after.Moment = moment;
  }
  const uint8_t spanway = static_cast<uint8_t>(v.spanway);
  if ((spanway ^ e.Spanway) & 1) e.Ops ^= TE_WRONG_WAY;
  e.Spanway = spanway;
  e.Ops &= ~int32_t(TE_ASOUP);
  if (refresh) {
    HemRefreshThread(*t);
    graph.options |= kHemModeEditOpen;
  }
  return i;
}

HemSpanTrackChoice HemSpanTrackChoiceOf(int32_t records, int32_t spanway) {
  HemSpanTrackChoice c;
  if (records <= 1) {
    c.shown = records < 0 ? 0 : records;
    return c;
  }
  c.editable = true;
  c.shown = spanway;
  c.low = 1;
  c.high = records;
  return c;
}
