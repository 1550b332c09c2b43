// The thread debug information's and the thread history's texts.
#include "Hem/HemThreadDebug.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Hem/HemReport.h"
#include "Hem/HemRunTimes.h"
#include "Hem/VectThread.h"

namespace {

constexpr time_t kHistoryReach = 43200;  // 12 hours either side of the reference

// The text is cut at 255 characters, the buffer holding the closing zero as well. The arguments go
// through C varargs, so a string has to come as const char* and each type has to match its
// conversion.
template <class... A>
std::string Format(const char* format, A... args) {
  char s[256];
  std::snprintf(s, sizeof s, format, args...);
  return s;
}

// A fixed-width text of the identification block: up to its first zero,
// never past the field.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Breaks the moment down in the process's time zone. If localtime_r fails the text stays empty,
// and a format passed here must yield fewer than 64 characters.
std::string LocalTimeText(time_t moment, const char* format) {
  struct tm tm {};
  char s[64] = "";
  if (localtime_r(&moment, &tm)) std::strftime(s, sizeof s, format, &tm);
  return s;
}

// Prints the raw count and then the same count as a clock that drops whole days: 90061 seconds
// come out as 90061(01:01:01).
std::string SecondsWithClock(const char* name, int32_t seconds) {
  return Format("%s = %d(%02d:%02d:%02d)\r\n", name, seconds, seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
}

struct BitName {
  uint32_t bit;
  const char* name;
};

// Names follow the order of the list, each with a space after it. A set bit that has no entry adds
// nothing, which is why the callers print the raw hexadecimal value in front.
std::string BitNames(uint32_t value, std::initializer_list<BitName> names) {
  std::string out;
  for (const BitName& n : names)
    if (value & n.bit) (out += n.name) += ' ';
  return out;
}

// Rounds to the nearest whole minute, with the half minute going up: 89 becomes 60 and 90 becomes
// 120.
time_t Rounded(time_t moment) { return (moment + 30) / 60 * 60; }

// The numbers outside these two ranges are treated as freight by HemHistorySpanFlags.
bool IsPassengerNumber(int32_t n) { return (n >= 1 && n <= 999) || (n >= 6001 && n <= 6999); }

std::string StationName(int32_t esr) {
  const auto& s = HemServices();
  std::string name = s.stationName ? s.stationName(esr) : std::string();
  return name.empty() ? "????" : name;
}

}  // namespace

// Each moment is rounded to its minute before the subtraction, so the result agrees with the times
// HemHistoryTime shows. The day is folded away and the result lies in -720..719: 1430 gives -10,
// and exactly twelve hours gives -720.
int32_t HemMinutesBetween(time_t a, time_t b) {
  const int64_t d = (static_cast<int64_t>(a) + 30) / 60 - (static_cast<int64_t>(b) + 30) / 60;
  // Folded the same way on both sides: a remainder that keeps the
  // dividend's sign would leave a negative difference of more than 720
  // minutes as it is (-1430 instead of 10).
  return static_cast<int32_t>((d % 1440 + 1440 + 720) % 1440 - 720);
}

// Sign, space, then hours and minutes: 75 gives "+ 01:15" and -5 gives "- 00:05". A zero deviation
// looks the same as a cell with no value.
std::string HemDeviationText(int32_t minutes) {
  if (minutes == 0) return "---";
  const int32_t m = std::abs(minutes);
  return Format("%c %02d:%02d", minutes > 0 ? '+' : '-', m / 60 % 24, m % 60);
}

// Seconds are rounded rather than cut, so 10:29:30 shows as 10:30.
std::string HemHistoryTime(time_t moment) { return LocalTimeText(Rounded(moment), "%H:%M"); }

const char* HemActionName(uint32_t cat) {
  switch (cat) {
    case ha_ERROR: return "ha_ERROR";
    case ha_CHANGED: return "ha_CHANGED";
    case ha_FORGET: return "ha_FORGET";
    case ha_FREEZE: return "ha_FREEZE";
    case ha_FREEZE_OFF: return "ha_FREEZE_OFF";
    case ha_ENTER: return "ha_ENTER";
    case ha_LEAVE: return "ha_LEAVE";
    case ha_MOVE: return "ha_MOVE";
    case ha_ICNTXT_SPN: return "ha_ICNTXT_SPN";
    case ha_WRONG_WAY: return "ha_WRONG_WAY";
    case ha_ICNTXT_INFO: return "ha_ICNTXT_INFO";
    case ha_SPANSTOP: return "ha_SPANSTOP";
    case ha_SPANSEMASTOP: return "ha_SPANSEMASTOP";
    case ha_SPANSTOP_END: return "ha_SPANSTOP_END";
    case ha_SPANSTOP_INFO: return "ha_SPANSTOP_INFO";
    case ha_LOKOMOTIVE_UNHOOK: return "ha_LOKOMOTIVE_UNHOOK";
    case ha_LOKOMOTIVE_HOOK: return "ha_LOKOMOTIVE_HOOK";
    case ha_FORMED: return "ha_FORMED";
    case ha_DISFORM: return "ha_DISFORM";
    case ha_STOP: return "ha_STOP";
    case ha_START: return "ha_START";
    case ha_THROUGH: return "ha_THROUGH";
    case ha_STAT_OFF: return "ha_STAT_OFF";
    case ha_STAT_ON: return "ha_STAT_ON";
    case ha_WARN_ON: return "ha_WARN_ON";
    case ha_WARN_OFF: return "ha_WARN_OFF";
    case ha_WARN_INFO: return "ha_WARN_INFO";
    case ha_WIND_INFO: return "ha_WIND_INFO";
    case ha_ICNTXT_STN: return "ha_ICNTXT_STN";
    case ha_EMPTY2USED: return "ha_EMPTY2USED";
    case ha_USED2EMPTY: return "ha_USED2EMPTY";
    case ha_TMP_DISFORM: return "ha_TMP_DISFORM";
    case ha_TMP_STOP: return "ha_TMP_STOP";
    case ha_TMP_START: return "ha_TMP_START";
    case ha_TMP_THROUGH: return "ha_TMP_THROUGH";
    case ha_TMP_STAT_ON: return "ha_TMP_STAT_ON";
    default: return "????";
  }
}

// No flags give an empty text rather than "0x00", which keeps the column blank for plain events.
std::string HemEventFlagsText(int32_t ops) {
  if (ops == 0) return {};
  return Format("0x%02X ", static_cast<unsigned>(ops)) +
         BitNames(static_cast<uint32_t>(ops), {{TE_TEMP, "TE_TEMP"},
                                               {TE_ASOUP, "TE_ASOUP"},
                                               {TE_WRN_ST, "TE_WRN_ST"},
                                               {TE_WRONG_WAY, "TE_WRONG_WAY"},
                                               {TE_MANUAL, "TE_MANUAL"}});
}

// The first number is printed even when it is zero, and the list ends at the first zero after it:
// {1234, 56, 0} gives "1234/  56", while {12, 0, 7} gives "  12".
std::string HemLocoNumbersText(const int32_t (&numLoc)[3]) {
  std::string out = Format("%4d", numLoc[0]);
  for (int i = 1; i < 3 && numLoc[i] != 0; ++i) out += Format("/%4d", numLoc[i]);
  return out;
}

std::string HemThreadIdentText(const HemThread& t) {
  const HemTrainIdent& id = t.ident;
  int32_t loc[3];
  // Copied to a local array because HemLocoNumbersText binds to a reference to three int32_t, and
  // memcpy does that whatever the field's alignment in the block.
  std::memcpy(loc, id.numLoc, sizeof loc);
  std::string out = "npe = " + Format("%d\r\n numLoc=", t.TrainNumber()) + HemLocoNumbersText(loc);
  out += Format("\r\ntype_pe = 0x%02X\r\n", static_cast<unsigned>(id.type_pe));
  out += "index = " + FieldText(id.index) + "\r\n";
  // The casts make the arguments match %d in the variadic call, whatever width the fields have.
  out += Format("CondLen = %d\r\nWeightBrutto = %d\r\n", static_cast<int32_t>(id.CondLen),
                static_cast<int32_t>(id.WeightBrutto));
  out += "Negabarit = " + FieldText(id.Negabarit) + "\r\n";
  out += "file_1042 = " + FieldText(id.file_1042) + "\r\n";
  out += Format("QZD = 0x%02X ", static_cast<unsigned>(id.QZD)) +
         BitNames(id.QZD, {{PE_Inf_Razr, "PE_Inf_Razr"},
                           {PE_Inf_Tagel, "PE_Inf_Tagel"},
                           {PE_Inf_Long, "PE_Inf_Long"},
                           {PE_Inf_Negab, "PE_Inf_Negab"},
                           {PE_Inf_Pocket, "PE_Inf_Pocket"},
                           {PE_Inf_Clear, "PE_Inf_Clear"}});
  return out;
}

std::string HemThread::DebugDump() const {
  // The dump works on the record form of the thread, so it shows the values ToRecord produces;
  // LastChange further down is the one value read from the thread itself.
  const HemThreadRecord r = ToRecord();
  std::string out = Format("PeDBA = 0x%08X\r\n", static_cast<uint32_t>(r.PeDBA));
  out += Format("ThId = %u\r\n", static_cast<unsigned>(r.ThId));
  out += Format("flags_data = (0x%X) ", static_cast<uint32_t>(r.flags_data)) +
         BitNames(r.flags_data, {{TF_FREEZED, "TF_FREEZED"},
                                 {TF_CALCED, "TF_CALCED"},
                                 {TF_WARNED, "TF_WARNED"},
                                 {TF_ICONED, "TF_ICONED"},
                                 {TF_BADCHRONO, "TF_BADCHRONO"},
                                 {TF_GLUED, "TF_GLUED"},
                                 {TF_DROPPED, "TF_DROPPED"},
                                 {TF_NOTACCOUNT, "TF_NOTACCOUNT"},
                                 {TF_NEED_BUILD_IMAGE, "TF_NEED_BUILD_IMAGE"},
                                 {TF_NEED_PAINT_IMAGE, "TF_NEED_PAINT_IMAGE"},
                                 {TF_NEED_ERASE_IMAGE, "TF_NEED_ERASE_IMAGE"},
                                 {TF_NOT_IMAGE, "TF_NOT_IMAGE"},
                                 {TF_MUSNT_CHANGE, "TF_MUSNT_CHANGE"},
                                 {TF_OWNER_THREAD, "TF_OWNER_THREAD"},
                                 {TF_CHILD_THREAD, "TF_CHILD_THREAD"},
                                 {TF_ACCOUNT, "TF_ACCOUNT"},
                                 {TF_NEED_ACCMARK, "TF_NEED_ACCMARK"},
                                 {TF_ASOUP, "TF_ASOUP"},
                                 {TF_NORM, "TF_NORM"},
                                 {TF_ASOUP_BINDED, "TF_ASOUP_BINDED"},
                                 {TF_THEREBACK, "TF_THEREBACK"},
                                 {TF_LOKOMOTIVE, "TF_LOKOMOTIVE"},
                                 {TF_DEVATIONSHOW, "TF_DEVATIONSHOW"},
                                 {TF_DISPRASP, "TF_DISPRASP"},
                                 {TF_PREDICT, "TF_PREDICT"},
                                 {TF_MUSNTTRANSFER, "TF_MUSNTTRANSFER"},
                                 {TF_NETTHREAD, "TF_NETTHREAD"}}) +
         "\r\n";
  out += SecondsWithClock("sum_T_move", r.sum_T_move);
  out += SecondsWithClock("sum_T_stop", r.sum_T_stop);
  out += Format("sum_L = %d\r\nComingLate = %d\r\n", static_cast<int32_t>(r.sum_L), static_cast<int32_t>(r.ComingLate));
  out += "LastChange = " + LocalTimeText(LastChange, "%H:%M:%S %d.%m.%Y") + "\r\n";
  out += Format("uCategory = 0x%08X\r\nidBinded = %u\r\n", static_cast<uint32_t>(r.uCategory),
                static_cast<unsigned>(r.idBinded));
  // Plain counts and indexes are printed in decimal from this table, and the slot values in the
  // next one as eight hexadecimal digits.
  const struct {
    const char* name;
    int32_t value;
  } counts[] = {{"first_idx", r.first_idx}, {"fact", r.fact},           {"predict", r.predict},
                {"reserv", r.reserv},       {"first_imidx", r.first_imidx}, {"imcount", r.imcount},
                {"imreserv", r.imreserv}};
  for (const auto& c : counts) out += Format("%s = %d\r\n", c.name, c.value);
  const struct {
    const char* name;
    uint32_t value;
  } slots[] = {{"ArrayBody", r.ArrayBody}, {"Image", r.Image}, {"hNewImage", r.hNewImage}, {"hMyRegion", r.hMyRegion}};
  for (const auto& s : slots) out += Format("%s = 0x%08X\r\n", s.name, s.value);
  return out;
}

// The events are passed apart from the thread, but the thread's counters decide how many are read:
// the array must hold at least t.UsedEvents() entries. A null array gives no rows.
std::vector<HemDebugEventRow> HemDebugEventRows(const HemThread& t, const HemEvent* events) {
  std::vector<HemDebugEventRow> rows;
  if (!events) return rows;
  // A negative count would turn into a huge size in the reserve call, so it is raised to zero
  // first.
  const int32_t count = std::max(0, t.UsedEvents());
  rows.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const HemEvent& e = events[i];
    HemDebugEventRow row;
    row.index = i;
    // Facts stand first in the array, so the index alone tells them from the events that follow.
    row.fact = i < t.fact;
    row.columns[0] = std::to_string(i);
    row.columns[1] = HemActionName(e.Cat);
    row.columns[2] = HemEventFlagsText(e.Ops);
    // Information events and moments below 1 show "0", since formatting them would print a
    // misleading date around 1970.
    row.columns[3] = HemEvent::IsInformationKind(e.Cat) || e.Moment < 1
                         ? std::string("0")
                         : LocalTimeText(e.Moment, "%H:%M:%S %d.%m.%Y");
    row.columns[4] = std::to_string(e.ESR);
    row.columns[5] = std::to_string(e.Park);
    row.columns[6] = std::to_string(e.Waynum);
    row.columns[7] = std::to_string(static_cast<unsigned>(e.Spanway));
    row.columns[8] = std::to_string(static_cast<int>(e.Deviation));
    rows.push_back(std::move(row));
  }
  return rows;
}

// Picks the threads that carry the same index and lie near the reference in time, and returns
// their ids ordered by first fact.
std::vector<uint16_t> HemHistoryThreads(Vect_thread& v, const char* index, time_t reference) {
  struct Found {
    time_t first;
    uint16_t id;
  };
  std::vector<Found> found;
  // The buffer has the field's exact width and may be full with no closing zero, so the comparison
  // below is bounded by that width too. Copying through strnlen keeps a short index from being
  // read past its end.
  char wanted[sizeof(HemTrainIdent::index)] = {};
  if (index) std::memcpy(wanted, index, strnlen(index, sizeof wanted));
  for (int32_t i = 0; i < v.Count(); ++i) {
    const HemThread* t = v.At(i);
    // At least one fact must exist, because the first and the last fact are read below.
    if (t->fact <= 0 || !t->ArrayBody) continue;
    if (std::strncmp(t->ident.index, wanted, sizeof wanted) != 0) continue;
    const time_t first = t->ArrayBody[0].Moment;
    const time_t last = t->ArrayBody[t->fact - 1].Moment;
    // One near end is enough: a thread whose first fact is 20 hours before the reference and whose
    // last is 1 hour before it is kept. A distance of exactly 12 hours is already too far.
    const auto near = [&](time_t m) { return std::llabs(static_cast<long long>(m - reference)) < kHistoryReach; };
    if (!near(first) && !near(last)) continue;
    // Threads that start at the same moment count as one, and the one met first in the vector
    // stands for them.
    if (std::any_of(found.begin(), found.end(), [&](const Found& f) { return f.first == first; })) continue;
    found.push_back({first, t->ThId});
  }
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.first < b.first; });
  std::vector<uint16_t> ids;
  for (const Found& f : found) ids.push_back(f.id);
  return ids;
}

// The flags select the kind of run to look up in the norms. Passenger train 6500 going from
// ha_START to ha_STOP gets passenger, running, acceleration and deceleration; passing through at
// both ends leaves just the first two.
int HemHistorySpanFlags(int32_t trainNumber, uint32_t previousCat, uint32_t thisCat) {
  int flags = (IsPassengerNumber(trainNumber) ? kRunTimePassenger : kRunTimeFreight) | kRunTimeRunning;
  if (previousCat == ha_START) flags |= kRunTimeAcceleration;
  if (thisCat == ha_STOP) flags |= kRunTimeDeceleration;
  return flags;
}

// Walks the facts once and collects stations and the spans between them, so a non-empty list of n
// stations comes with n - 1 spans. The array must hold t.fact entries; with fewer than two facts
// both lists stay empty.
HemHistorySpans HemHistorySpanRows(const HemThread& t, const HemEvent* events,
                                   const std::vector<PvhPairRecord>& norms) {
  HemHistorySpans out;
  if (!events || t.fact < 2) return out;
  int32_t previous = -1;
  for (int32_t i = 0; i < t.fact; ++i) {
    const HemEvent& e = events[i];
    // Events that are not at a station are passed over without touching `previous`, so a span
    // joins two stations whatever was recorded between them.
    if (!e.IsStationEvent()) continue;
    // A stay (arrival, departure) at one station is one row; the span runs
    // from the station's last event, so its flags see the departure.
    if (previous >= 0 && events[previous].ESR == e.ESR) {
      previous = i;
      continue;
    }
    out.stations.push_back({StationName(e.ESR), e.ESR});
    if (previous >= 0) {
      const HemEvent& p = events[previous];
      HemHistorySpan span;
      // The later index goes in the high 16 bits and the earlier in the low 16: events 5 and 3
      // give 0x00050003. HemSpanStationsOfItem takes it apart the same way, so both must change
      // together, and indexes have to fit in 16 bits.
      span.itemData = (static_cast<uint32_t>(i) << 16) | static_cast<uint32_t>(previous);
      span.laterEsr = e.ESR;
      span.earlierEsr = p.ESR;
      // Both ends are rounded before subtracting so that the minutes agree with the displayed
      // times: 10:00:40 to 10:10:20 counts as 10:01 to 10:10, which is 9.
      span.actual = std::to_string((Rounded(e.Moment) - Rounded(p.Moment)) / 60);
      // The norm comes back in seconds, and a negative value means there is none for this pair.
      // The flags are built from the departure event p and the arrival event e.
      const int32_t norm = ForecastPvhCheck(norms, HemHistorySpanFlags(t.TrainNumber(), p.Cat, e.Cat), p.ESR, e.ESR);
      if (norm < 0) {
        span.norm = span.deviation = "---";
      } else {
        span.norm = std::to_string(norm / 60);
        // The deviation is the one stored in the arriving event, not the difference between the
        // two columns beside it.
        span.deviation = e.Deviation != 0 ? Format("%+d", static_cast<int>(e.Deviation)) : std::string("---");
      }
      out.spans.push_back(std::move(span));
    }
    previous = i;
  }
  return out;
}

// Each index is checked on its own against the thread as it is now, so if one no longer exists its
// station keeps the default while the other is still filled in.
HemSpanStations HemSpanStationsOfItem(const HemThread& t, const HemEvent* events, uint32_t itemData) {
  HemSpanStations out;
  if (!events) return out;
  const int32_t later = static_cast<int32_t>(itemData >> 16);
  const int32_t earlier = static_cast<int32_t>(itemData & 0xFFFF);
  if (t.IsEventIndex(later)) out.later = events[later].ESR;
  if (t.IsEventIndex(earlier)) out.earlier = events[earlier].ESR;
  return out;
}

// Builds one row per stay by walking the facts from the last to the first. A departure is met
// before its arrival that way and can pull the arrival into its own row.
std::vector<HemHistoryRow> HemHistoryTimetableRows(const HemThread& t, const HemEvent* events,
                                                   const HemNormTimeLookup& norm, const std::string& notDeparted,
                                                   const std::string& formed) {
  enum { kStation, kPark, kWay, kNormArrival, kNormDeparture, kArrival, kDeparture, kArrivalDeviation, kDepartureDeviation };
  std::vector<HemHistoryRow> out;
  if (!events || t.fact <= 0) return out;
  const int32_t number = t.TrainNumber();
  // The operation character tells the lookup what is asked: '"' for an arrival, '#' for a
  // departure and '$' for a pass without stopping. Without a lookup the result is -1, which the
  // callers treat like a missing norm.
  auto normal = [&](const HemEvent& e, char operation) -> time_t { return norm ? norm(number, e.ESR, operation, e.Moment) : -1; };
  auto deviation = [](time_t actual, time_t normative) {
    return HemDeviationText(HemMinutesBetween(actual, normative));
  };
  // The arrival half of a row.
  auto arrival = [&](HemHistoryRow& row, const HemEvent& e) {
    // Only a stop or a forming fills the arrival side; for another category the cells keep their
    // "---".
    if (e.Cat == ha_STOP) {
      row.columns[kArrival] = HemHistoryTime(e.Moment);
      const time_t n = normal(e, '"');
      if (n >= 0) {
        row.columns[kNormArrival] = HemHistoryTime(n);
        row.columns[kArrivalDeviation] = deviation(e.Moment, n);
      }
    } else if (e.Cat == ha_FORMED) {
      row.columns[kArrival] = formed;
    }
  };
  for (int32_t i = t.fact - 1; i >= 0; --i) {
    const HemEvent& e = events[i];
    const uint32_t cat = e.Cat;
    const bool temporary = (e.Ops & TE_TEMP) != 0;
    if (cat != ha_FORMED && cat != ha_DISFORM && cat != ha_STOP && cat != ha_START && cat != ha_THROUGH) continue;
    // Temporary events get no row of their own, except a temporary disforming, which still has a
    // normative departure to show.
    if (temporary && cat != ha_DISFORM) continue;
    HemHistoryRow row;
    for (std::string& c : row.columns) c = "---";
    row.columns[kStation] = StationName(e.ESR);
    // A park or way that is not positive is left blank, unlike the time cells, which show "---".
    row.columns[kPark] = e.Park > 0 ? std::to_string(e.Park) : std::string();
    row.columns[kWay] = e.Waynum > 0 ? std::to_string(e.Waynum) : std::string();
    if (cat == ha_START || cat == ha_THROUGH) {
      row.columns[kDeparture] = HemHistoryTime(e.Moment);
      const time_t n = normal(e, cat == ha_START ? '#' : '$');
      if (n >= 0) {
        row.columns[kNormDeparture] = HemHistoryTime(n);
        row.columns[kDepartureDeviation] = deviation(e.Moment, n);
      }
      // Stepping i back here uses up the arrival, so the loop does not visit it again: a stop
      // followed directly by a start becomes a single row.
      if (cat == ha_START && i > 0) arrival(row, events[--i]);
    } else if (cat == ha_DISFORM) {
      // A temporary disforming shows when the train should have left and by how much the event's
      // moment differs, while the actual departure stays "---". A final one puts the caller's text
      // there instead.
      if (temporary) {
        const time_t n = normal(e, '#');
        if (n >= 0) {
          row.columns[kNormDeparture] = HemHistoryTime(n);
          row.columns[kDepartureDeviation] = deviation(e.Moment, n);
        }
      } else {
        row.columns[kDeparture] = notDeparted;
      }
      if (i > 0) arrival(row, events[--i]);
    } else {
      arrival(row, e);
    }
    // Inserting at the front turns the backward walk into chronological rows.
    out.insert(out.begin(), std::move(row));
  }
  return out;
}
