// The identification candidates of an executed thread: normative trains by
// the passages at the flagged stations, ASOUP threads by their first
// station operation.
#include "Hem/HemCandidates.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemIdentQueue.h"
#include "Hem/HemIdentity.h"
#include "qzlib/GameClock.h"
#include "Hem/HemReport.h"
#include "Hem/VectThread.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

// Scores how well an executed thread fits known trains and turns the best fits into identification
// candidates. Normative threads are reduced to station passages and scored by their mean deviation
// at flagged stations; ASOUP threads are scored by the time gap at one station operation. Scores
// are in seconds, lower is better, and kNoMatchScore means no match. HemAutoIdentSettings fills
// the shared slot state the scoring reads; until it runs no station has flags, so no normative
// thread can score. HemIdentCandidates merges both kinds for a caller, while
// HemNormativeBindingPass gives unidentified threads a normative train outright.
constexpr const char* kSection = "автоидентификация";

struct AutoIdentState {
  // Station code to parity bits: 1 counts the station for odd train numbers, 2 for even ones, 3
  // for both.
  std::map<int32_t, uint8_t> flags;
  bool read = false;
  // In seconds, although the profile gives minutes; it bounds the arrival and the departure
  // difference separately.
  int32_t tolerance = 240;
  // The fewest counted stations a normative match needs.
  int32_t stations = 3;
  // The widest station name of the ASOUP candidates' texts so far.
  int nameWidth = 0;
};
constinit const GameSlot<AutoIdentState> kAutoIdentSlot("train graph identification candidates");

AutoIdentState& State() { return *kAutoIdentSlot; }

// A row with SecondESR 0 stands for a station; otherwise the row is the span between its two
// codes.
bool IsStationRow(const THemGlobal& g, int32_t station) {
  return std::any_of(g.stationRows.begin(), g.stationRows.end(),
                     [station](const HemStationRow& r) { return r.SecondESR == 0 && r.FirstESR == station; });
}

// Flags 0 fit no number. Train 6002 fits flags 2 and 3, but not 1.
bool FlagsFit(uint8_t flags, int32_t number) {
  if (flags == 3) return true;
  return (flags == 1 && number % 2 != 0) || (flags == 2 && number % 2 == 0);
}

// Clamps a 64-bit sum before narrowing, so it cannot wrap round to a small, good-looking score.
int32_t Saturated(int64_t v) { return v >= kNoMatchScore ? kNoMatchScore : static_cast<int32_t>(v); }

// An index made only of blanks, zeros and minus signs (or none) says
// nothing of the train.
bool EmptyIndex(const char* index, size_t size) {
  // Bounded by `size` as well as by the terminator, so a completely filled index field is not
  // overrun. "0000-00-0000" counts as empty.
  for (size_t i = 0; i < size && index[i] != '\0'; ++i)
    if (index[i] != ' ' && index[i] != '0' && index[i] != '-') return false;
  return true;
}

void SetText(HemIdentCandidate& c, const char* text) {
  std::snprintf(c.text, sizeof c.text, "%s", text);
}

// Whether `format` holds exactly the conversions of the ASOUP candidate's
// text, in order: a number, two texts, a width with a text, four numbers.
bool IsCandidateFormat(const char* format) {
  // The format is a text resource handed to snprintf with a fixed argument list, so a differing
  // conversion would read the wrong arguments. A null format is refused too, and the caller then
  // uses its built-in one.
  if (!format) return false;
  static constexpr char kExpected[] = "issisiiii";
  std::string kinds;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    // A star width consumes an int argument of its own: "%-*s" adds "is" to the kinds.
    if (*p == '*') kinds += 'i', ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      // A star precision would consume one more int, which the argument list does not supply.
      if (*p == '*') return false;
      while (*p >= '0' && *p <= '9') ++p;
    }
    // Length modifiers and a lone % at the end of the text also end in the refusal below.
    if (*p == 'd' || *p == 'i' || *p == 'u')
      kinds += 'i';
    else if (*p == 's')
      kinds += 's';
    else
      return false;
    if (kinds.size() > sizeof kExpected - 1) return false;
  }
  return kinds == kExpected;
}

// Operations outside the five listed give four blanks, and a missing resource gives an empty text,
// so the caller can print the result unconditionally.
std::string OperationText(uint32_t cat) {
  uint32_t id = 0;
  switch (cat) {
    case ha_FORMED: id = kTextHemAsoupFormed; break;
    case ha_DISFORM: id = kTextHemAsoupDisformed; break;
    case ha_STOP: id = kTextHemAsoupArrival; break;
    case ha_START: id = kTextHemAsoupDeparture; break;
    case ha_THROUGH: id = kTextHemAsoupPass; break;
    default: return "    ";
  }
  const char* text = ResourceText(id).narrow;
  return text ? text : "";
}

// Cuts a 1251 text to `n` characters (one byte each).
std::string Cut(std::string s, size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

// The sort is stable: candidates with equal scores keep the order in which their threads were
// visited.
std::vector<HemIdentCandidate> ByScore(std::vector<HemIdentCandidate> list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const HemIdentCandidate& a, const HemIdentCandidate& b) { return a.score < b.score; });
  return list;
}

}  // namespace

// Returns the parity bits 1, 2 or 3, or -1 for an empty value, an unknown word or more than two
// words. "чет, нечет" gives 2 | 1 = 3.
int HemParseAutoIdentFlags(const std::string& value) {
  int flags = 0, words = 0;
  size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && std::strchr(" \t\r\n,", value[i])) ++i;
    if (i >= value.size()) break;
    size_t j = i;
    while (j < value.size() && !std::strchr(" \t\r\n,", value[j])) ++j;
    const std::string word = value.substr(i, j - i);
    if (++words > 2) return -1;
    if (word == "чет")
      flags |= 2;
    else if (word == "нечет")
      flags |= 1;
    else
      return -1;
    i = j;
  }
  return flags == 0 ? -1 : flags;
}

void HemAutoIdentSettings(const THemGlobal& g) {
  AutoIdentState& s = State();
  s.read = true;
  // Minutes to seconds: the default 4 becomes 240.
  s.tolerance = ProfileReadInt(kSection, "интервал", 4) * 60;
  s.stations = ProfileReadInt(kSection, "станцийДляАвтоидентификацияПоНормативке", 3);
  for (const HemStationRow& row : g.stationRows) {
    // A station with several rows is read once, and flags already stored survive a second call,
    // unlike the two numbers above.
    if (row.SecondESR != 0 || s.flags.count(row.FirstESR)) continue;
    const std::string key = std::to_string(row.FirstESR);
    // A station without a key gets no flags, which HemNormScore takes as not counted.
    if (!ProfileHasValue(kSection, key.c_str())) continue;
    char value[81] = {};
    ProfileReadString(kSection, key.c_str(), "", value, sizeof value);
    const int flags = HemParseAutoIdentFlags(value);
    if (flags < 0) {
      LogError("Неверный формат в разделе [%s] строка \"%s\"", kSection, value);
      continue;
    }
    s.flags[row.FirstESR] = static_cast<uint8_t>(flags);
  }
}

// 0 for an unlisted station, which is then used to align the passages but adds nothing to the
// score.
uint8_t HemAutoIdentFlags(int32_t station) {
  const auto it = State().flags.find(station);
  return it == State().flags.end() ? 0 : it->second;
}
int32_t HemAutoIdentTolerance() { return State().tolerance; }
int32_t HemAutoIdentStations() { return State().stations; }

// Folds the events into one passage per stay, with the first event as arrival and the latest as
// departure. A passage may begin or end with a span event when the train was seen only on the way;
// HemPassageDeviation handles those ends specially.
std::vector<HemPassage> HemThreadPassages(const HemThread& t) {
  std::vector<HemPassage> out;
  if (!t.ArrayBody) return out;
  const int32_t from = t.fact > 0 ? 0 : t.fact;
  // A thread with executed events is judged by them alone; one without any, by its predicted
  // events.
  const int32_t to = t.fact > 0 ? t.fact : t.fact + t.predict;
  for (int32_t i = from; i < to; ++i) {
    const HemEvent& e = t.ArrayBody[i];
    if (HemEvent::IsInformationKind(e.Cat)) continue;
    HemPassage* p = out.empty() ? nullptr : &out.back();
    if (e.IsStationEvent()) {
      if (p && p->station == e.ESR) {
        p->departure = e;
        // A later passage opened by a span event gets its true arrival here. The first passage
        // keeps its span arrival, which tells HemPassageDeviation that the train was already under
        // way.
        if (!p->arrival.IsStationEvent() && out.size() > 1) p->arrival = e;
        continue;
      }
      if (p && p->station == 0) {
        // The thread began on the span: its first passage is this station,
        // reached from the span.
        p->station = e.ESR;
        p->departure = e;
        continue;
      }
      HemPassage n;
      n.station = e.ESR;
      n.arrival = n.departure = e;
      out.push_back(n);
      continue;
    }
    // A thread beginning on a span opens a passage with no station yet; the next station event
    // names it.
    if (!p) {
      HemPassage n;
      n.arrival = n.departure = e;
      out.push_back(n);
      continue;
    }
    // A span event: the passage still on its way takes it; one that left
    // its station onto the span starts the passage at the span's far end.
    if (!p->departure.IsStationEvent() || p->station == 0) {
      p->departure = e;
      continue;
    }
    // A span that does not touch the current station gives no far end to head for, so its event is
    // dropped.
    if (e.ESR != p->station && e.Park != p->station) continue;
    HemPassage n;
    // ESR and Park are the span's two ends: after station 5, an event on span 5-7 opens the
    // passage of 7.
    n.station = e.ESR == p->station ? e.Park : e.ESR;
    n.arrival = n.departure = e;
    out.push_back(n);
  }
  // State 0 marks the first passage, 2 the last and 1 those between; a lone passage is 0.
  for (size_t i = 0; i < out.size(); ++i) out[i].state = i == 0 ? 0 : (i + 1 == out.size() ? 2 : 1);
  return out;
}

// Adds the arrival and departure differences of executed passage `a` from planned passage `r`.
// Each is held to the tolerance by itself, so at 240 two differences of 240 still pass and give
// 480.
int32_t HemPassageDeviation(const HemPassage& a, const HemPassage& r, int32_t tolerance) {
  const int64_t ra = r.arrival.Moment, rd = r.departure.Moment;
  const int64_t dwell = r.arrival.IsStationEvent() && r.departure.IsStationEvent() ? rd - ra : 0;
  int64_t aa = a.arrival.Moment, ad = a.departure.Moment;
  const bool spanArrival = !a.arrival.IsStationEvent();
  if (a.state == 0) {
    // The train was first seen on the span and left later than planned; this costs nothing.
    if (spanArrival && ad > rd) return 0;
    // The first passage has no dependable arrival, so it is derived from the departure and the
    // planned dwell. With both planned events at the station, leaving 120 s late counts twice, as
    // 240.
    aa = ad - dwell;
  } else if (a.state == 2) {
    // A train still on the span has not arrived, so its last report must not make it look early.
    if (spanArrival) aa = std::max(aa, ra);
    // The last departure may not have happened yet, so the planned dwell is assumed, but no
    // departure before plan. Planned 1000 to 1300 and arrived at 1060, it leaves at 1360: 60 + 60
    // = 120.
    ad = std::max(aa + dwell, rd);
  }
  const int64_t dA = std::llabs(aa - ra), dD = std::llabs(ad - rd);
  if (dA > tolerance || dD > tolerance) return kNoMatchScore;
  return Saturated(dA + dD);
}

// Walks the normative stations in order, matching each to a thread passage at or after `position`,
// so the order of travel must agree. The caller fills c.ident first, as its number selects the
// parity flags and may go into the index.
void HemNormScore(const THemGlobal& g, const std::vector<HemPassage>& thread, const std::vector<HemPassage>& norm,
                  HemIdentCandidate& c) {
  const int32_t number = c.ident.numberTrain;
  const int32_t tolerance = HemAutoIdentTolerance();
  size_t position = 0;
  int32_t counted = 0;
  int64_t sum = 0;
  time_t firstDeparture = 0;
  // Set up front, so that each early return below means no match.
  c.score = kNoMatchScore;
  for (const HemPassage& r : norm) {
    const int32_t s = r.station;
    if (s == 0) continue;
    const bool shown = IsStationRow(g, s);
    size_t found = thread.size();
    for (size_t k = position; k < thread.size(); ++k) {
      if (thread[k].station == s) {
        found = k;
        break;
      }
      // Once a station has counted, a normative station shown on the graph must be the thread's
      // very next passage; another one there rules the train out. Before that, leading passages
      // may be skipped.
      if (counted > 0 && shown) return;
    }
    // Normative stations beyond the end of the thread's passages land here and do no harm.
    if (found == thread.size()) continue;
    const uint8_t flags = HemAutoIdentFlags(s);
    if (flags != 0 && FlagsFit(flags, number)) {
      ++counted;
      // One deviation outside the tolerance saturates the sum, and the check after the loop then
      // rejects the train.
      sum = Saturated(sum + HemPassageDeviation(thread[found], r, tolerance));
      if (counted == 1)
        firstDeparture = thread[found].departure.IsStationEvent() ? thread[found].departure.Moment : 0;
    }
    position = found + 1;
  }
  // The test for zero protects the division below when the configured minimum is 0 or less.
  if (counted < HemAutoIdentStations() || counted == 0 || sum >= kNoMatchScore) return;
  c.score = static_cast<int32_t>(sum / counted);
  char text[64];
  std::snprintf(text, sizeof text, "Нормативка на поезд №%d", number);
  SetText(c, text);
  // A normative thread without a usable index gets one from the UTC day of the first counted
  // departure and the last four digits of the number: train 6012 on the 5th gives "0000-05-6012".
  if (EmptyIndex(c.ident.index, sizeof c.ident.index)) {
    struct tm utc {};
    const time_t at = firstDeparture;
    gmtime_r(&at, &utc);
    char index[32];
    std::snprintf(index, sizeof index, "0000-%02d-%04d", utc.tm_mday, number % 10000);
    std::memset(c.ident.index, 0, sizeof c.ident.index);
    // One byte less than the field, so the zeroed last byte remains as terminator.
    std::memcpy(c.ident.index, index, std::min(std::strlen(index), sizeof c.ident.index - 1));
  }
}

std::vector<HemIdentCandidate> HemNormCandidates(THemGlobal& g, const HemThread& t, int maxCount) {
  std::vector<HemIdentCandidate> out;
  if (maxCount <= 0) return out;
  const std::vector<HemPassage> passages = HemThreadPassages(t);
  const int32_t tolerance = HemAutoIdentTolerance();
  for (int32_t i = 0; i < g.vNorm.Count(); ++i) {
    const HemThread* n = g.vNorm.At(i);
    HemIdentCandidate c{};
    c.ident = n->ident;
    c.ident.type_pe = 13;
    c.ThId = n->ThId;
    HemNormScore(g, passages, HemThreadPassages(*n), c);
    // The mean of the summed arrival and departure differences must stay strictly below the
    // tolerance: at 240, a mean of 120 + 120 is already refused.
    if (c.score < tolerance) out.push_back(c);
  }
  out = ByScore(std::move(out));
  // Cut after sorting, so the best ones remain.
  if (out.size() > static_cast<size_t>(maxCount)) out.resize(static_cast<size_t>(maxCount));
  return out;
}

// Looks in executed thread `e` for the first station operation of ASOUP thread `q`: same station,
// compatible operation, less than three hours apart, and the same neighbouring place. `out` is
// written only on success.
bool HemAsoupCandidate(const HemThread& q, const HemThread& e, HemIdentCandidate& out) {
  if (!q.ArrayBody || !e.ArrayBody) return false;
  const int32_t qCount = q.UsedEvents();
  int32_t at = -1;
  for (int32_t i = 0; i < qCount && at < 0; ++i)
    if (q.ArrayBody[i].IsStationEvent()) at = i;
  if (at < 0) return false;
  const HemEvent& qe = q.ArrayBody[at];
  int32_t from = 0, to = 0;
  // One neighbour fixes the direction of travel: the place before the operation or, if the thread
  // starts with it, the place after. A 0 is unknown and matches nothing.
  if (at > 0)
    from = q.ArrayBody[at - 1].Park;
  else
    to = qCount > 1 ? q.ArrayBody[1].Park : 0;
  int64_t best = 10800;
  bool found = false;
  for (int32_t i = 0; i < e.UsedEvents(); ++i) {
    const HemEvent& ev = e.ArrayBody[i];
    const int64_t gap = std::llabs(static_cast<int64_t>(ev.Moment) - qe.Moment);
    // Penalties only increase the gap, so an event whose bare gap exceeds the best cannot win.
    if (!ev.IsStationEvent() || ev.ESR != qe.ESR || gap >= 10800 || gap > best ||
        !HemOpCompatible(ev.Cat, static_cast<int32_t>(qe.Cat)))
      continue;
    int64_t off = gap;
    // A differing park or way costs seconds: 600 when the two are merely swapped, 300 when ASOUP
    // gives neither, 1200 otherwise. A gap of 120 s with a swap scores 720.
    if (ev.Park != qe.Park || ev.Waynum != qe.Waynum) {
      if (ev.Park == qe.Waynum && ev.Waynum == qe.Park)
        off += 600;
      else if (ev.Park != 0 && ev.Waynum != 0 && qe.Park == 0 && qe.Waynum == 0)
        off += 300;
      else
        off += 1200;
    }
    int32_t before = 0, after = 0;
    HemEventNeighbours(e, i, before, after);
    const bool approach = (from != 0 && before == from) || (to != 0 && after == to);
    // On equal scores the later event replaces the earlier one; the score is the same either way.
    if (approach && off <= best) {
      best = off;
      found = true;
    }
  }
  if (!found) return false;
  out = HemIdentCandidate{};
  out.ident = q.ident;
  out.ThId = q.ThId;
  out.score = static_cast<int32_t>(best);
  const HemIntakeServices& services = HemServices();
  const std::string name = Cut(services.stationName ? services.stationName(qe.ESR) : std::to_string(qe.ESR), 40);
  AutoIdentState& s = State();
  // The width only grows, so later texts align with the widest name so far, while texts already
  // made keep their padding.
  s.nameWidth = std::max<int>(s.nameWidth, static_cast<int>(name.size()));
  const char* format = ResourceText(kTextHemAsoupCandidate).narrow;
  if (!IsCandidateFormat(format)) format = "%04d %s %s %-*s %02d:%02d %d/%d";
  const std::string index(q.ident.index, strnlen(q.ident.index, sizeof q.ident.index));
  // Seconds since midnight, kept non-negative for moments before the epoch too: 90060 gives 3660,
  // shown as 01:01.
  const int64_t day = ((static_cast<int64_t>(qe.Moment) % 86400) + 86400) % 86400;
  std::snprintf(out.text, sizeof out.text, format, q.ident.numberTrain, index.c_str(), OperationText(qe.Cat).c_str(),
                s.nameWidth, name.c_str(), static_cast<int>(day / 3600), static_cast<int>(day / 60 % 60), qe.Park,
                qe.Waynum);
  return true;
}

// Fills `buffer` with the best candidates of both kinds and returns how many were written; 0 also
// covers a missing buffer and an unknown thread. Entries past that count are left alone.
int HemIdentCandidates(THemGlobal& g, uint16_t thId, HemIdentCandidate* buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  const int32_t index = g.vReal.IndexOf(thId);
  if (index < 0) return 0;
  std::vector<HemIdentCandidate> list;
  for (int32_t i = 0; i < g.vASOUP.Count(); ++i) {
    HemIdentCandidate c;
    const HemThread* q = g.vASOUP.At(i);
    const HemThread* e = g.vReal.At(index);
    if (HemAsoupCandidate(*q, *e, c)) list.push_back(c);
  }
  list = ByScore(std::move(list));
  std::vector<HemIdentCandidate> unique;
  // The list is sorted, so the first candidate of a train number is its best. A normative
  // candidate with the same number can still join in the merge.
  for (const HemIdentCandidate& c : list)
    if (std::none_of(unique.begin(), unique.end(),
                     [&](const HemIdentCandidate& u) { return u.ident.numberTrain == c.ident.numberTrain; }))
      unique.push_back(c);
  if (unique.size() > static_cast<size_t>(capacity)) unique.resize(static_cast<size_t>(capacity));
  const std::vector<HemIdentCandidate> norm = HemNormCandidates(g, *g.vReal.At(index), capacity);
  std::vector<HemIdentCandidate> merged;
  // Needs both lists in score order, which ByScore gave them; on equal scores the ASOUP candidate
  // comes first.
  std::merge(unique.begin(), unique.end(), norm.begin(), norm.end(), std::back_inserter(merged),
             [](const HemIdentCandidate& a, const HemIdentCandidate& b) { return a.score < b.score; });
  if (merged.size() > static_cast<size_t>(capacity)) merged.resize(static_cast<size_t>(capacity));
  std::copy(merged.begin(), merged.end(), buffer);
  return static_cast<int>(merged.size());
}

// Logs the single best candidate for threads that already have a train number, so the guess can be
// compared with the known train.
void TraceIdentCandidates() {
  THemGlobal& g = HEM_global();
  for (int32_t i = 0; i < g.vReal.Count(); ++i) {
    const HemThread* t = g.vReal.At(i);
    if (t->ident.numberTrain == 0 || t->fact == 0) continue;
    HemIdentCandidate c{};
    if (HemIdentCandidates(g, t->ThId, &c, 1) != 1) continue;
    char line[320];
    std::snprintf(line, sizeof line, "Кандидат нити %u поезда %d: %s (нить %u), оценка %d", t->ThId,
                  t->ident.numberTrain, c.text, c.ThId, c.score);
    DebugTrace().Print(line);
  }
  DebugTrace().Flush();
}

// Gives this thread the best-scoring train among the vNorm indexes in `list` and removes that
// entry, so no other thread of the pass can take it. Returns false, with nothing changed, when
// none fits.
bool HemThread::BindToNormative(THemGlobal& g, time_t earliest, std::vector<int32_t>& list) {
  // Threads of trains and of lost units only: the pseudo threads of
  // station ways and warnings have no train to take.
  if (PeDBA < 0 || PeDBA > kHighestUnitAddress || TrainNumber() != 0 || !ArrayBody) return false;
  int32_t stations = 0, lastStation = 0;
  time_t lastTime = 0;
  for (int32_t k = 0; k < fact; ++k) {
    const HemEvent& e = ArrayBody[k];
    if (!e.IsStationEvent()) continue;
    // Successive events at one station count once: stations A, A, B give 2.
    if (stations == 0 || e.ESR != lastStation) ++stations;
    lastStation = e.ESR;
    lastTime = e.Moment;
  }
  // Spares the scoring for threads too short to match or without a station event after `earliest`;
  // 0 sets no time limit.
  if (stations < HemAutoIdentStations() || (earliest != 0 && lastTime <= earliest)) return false;
  const std::vector<HemPassage> passages = HemThreadPassages(*this);
  size_t best = list.size();
  HemIdentCandidate bestCandidate{};
  bestCandidate.score = kNoMatchScore;
  for (size_t k = 0; k < list.size(); ++k) {
    if (list[k] < 0 || list[k] >= g.vNorm.Count()) continue;
    const HemThread* n = g.vNorm.At(list[k]);
    HemIdentCandidate c{};
    c.ident = n->ident;
    c.ThId = n->ThId;
    HemNormScore(g, passages, HemThreadPassages(*n), c);
    // Strictly lower, so kNoMatchScore cannot win and a tie stays with the earlier entry. The
    // tighter limit on the mean in HemNormCandidates does not apply here.
    if (c.score < bestCandidate.score) {
      bestCandidate = c;
      best = k;
    }
  }
  if (best == list.size()) return false;
  // Must come before the erase, which invalidates `best`. The mark keeps later passes from
  // offering this normative thread again.
  g.vNorm.At(list[best])->idBinded = ThId;
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(best));
  // Uses the candidate's identity rather than the normative thread's, since HemNormScore may have
  // given it an index.
  HemSetIdentification(*this, bestCandidate.ident, PeDBA, g);
  return true;
}

void HemNormativeBindingPass(THemGlobal& g, int32_t lookBack) {
  if (!(g.options & kHemNormativeBinding)) return;
  std::vector<int32_t> list;
  for (int32_t i = 0; i < g.vNorm.Count(); ++i) {
    const HemThread* n = g.vNorm.At(i);
    const int32_t number = n->ident.numberTrain;
    if (n->PeDBA < 0 || n->PeDBA > kHighestUnitAddress || n->idBinded != 0) continue;
    // Only numbers 1-999 and 6001-6999 are bound, the ranges that HemBuildThreadImage treats as
    // passenger.
    if ((number >= 1 && number <= 999) || (number >= 6001 && number <= 6999)) list.push_back(i);
  }
  if (list.empty()) return;
  const time_t earliest = lookBack != 0 ? GameClock::Instance().CurrentGameTime() - lookBack : 0;
  // Threads earlier in vReal choose first, and the pass ends once no normative thread is left.
  for (int32_t i = 0; i < g.vReal.Count() && !list.empty(); ++i) g.vReal.At(i)->BindToNormative(g, earliest, list);
}
