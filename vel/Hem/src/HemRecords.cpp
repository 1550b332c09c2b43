/*
 * Turns events and threads into packed records and back, and answers questions about a thread by
 * scanning its fact events. Reading checks counts and moments before values are handed on.
 * HemNumberClass reduces a number to one of four bits, which the display filter and the deviation
 * test compare with their masks. A thread record carries event counts but not the events, so these
 * are written separately and attached to ArrayBody by whoever reads them.
 */
#include "Hem/HemRecords.h"

#include <cstdlib>
#include <cstring>

#include "qzlib/ByteImage.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"

void ForecastBlock::CopyForRun(ForecastBlock& to, const ForecastBlock& from) {
  // The destination's own work187 must be set aside first, since the whole-block assignment
  // overwrites it.
  const int32_t kept = to.work187;
  to = from;
  to.work187 = kept;
  // Assigned by index: a reference to a field of the packed block would be
  // misaligned.
  for (int i = 0; i < 3; ++i) to.work201[i] = 0;
}

void ForecastBlock::CopyForSave(ForecastBlock& to, const ForecastBlock& from) {
  to = from;
  to.work187 = 0;
  for (int i = 0; i < 3; ++i) to.work201[i] = 0;
}

// Moments up to 40 apart count as equal: 100 and 140 match, 100 and 141 do not. The relation is
// therefore not transitive (0, 40, 80), so it cannot serve as a sort or hash key. The difference
// is taken in long long so that it cannot overflow 32 bits, and only the Ops bits in kSameEventOps
// matter.
bool HemEvent::SameAs(const HemEvent& other) const {
  return Cat == other.Cat && ESR == other.ESR && Park == other.Park && Waynum == other.Waynum &&
         Spanway == other.Spanway && std::llabs(static_cast<long long>(Moment) - other.Moment) <= 40 &&
         ((Ops ^ other.Ops) & kSameEventOps) == 0;
}

HemEvent::PlacePair HemEvent::Place() const {
  if (IsStationEvent() || Cat == ha_ERROR) return {ESR, 0};
  return {ESR, Park};
}

bool HemEvent::RefersToStation(const int32_t* codes, int count) const {
  for (int i = 0; i < count; ++i) {
    if (codes[i] == ESR) return true;
    // Park names a second station only for an event on a span, so it is ignored for station
    // events.
    if (!IsStationEvent() && codes[i] == Park) return true;
  }
  return false;
}

// The fields that the in-memory event and its record hold alike, in the
// record's order; the moment is checked on the way in, so it stands apart.
#define HEM_EVENT_FIELDS(X) X(Cat) X(Ops) X(ESR) X(Park) X(Waynum) X(Spanway) X(Deviation)
#define HEM_TO_RECORD(f) r.f = static_cast<decltype(r.f)>(f);
#define HEM_FROM_RECORD(f) out.f = r.f;

HemEventRecord HemEvent::ToRecord() const {
  // Value initialisation zeroes whatever the field list does not fill.
  HemEventRecord r{};
  HEM_EVENT_FIELDS(HEM_TO_RECORD)
  r.Moment = static_cast<int32_t>(Moment);
  return r;
}

HemEvent HemEvent::FromRecord(const HemEventRecord& r) {
  HemEvent out;
  HEM_EVENT_FIELDS(HEM_FROM_RECORD)
  int32_t moment = r.Moment;
  // Needs Cat already copied by the field list above. Information kinds may keep a negative
  // moment; for the others the sign bit is dropped and the event is kept, so -1 becomes
  // 0x7FFFFFFF.
  if (moment < 0 && !IsInformationKind(out.Cat)) {
    moment &= 0x7FFFFFFF;
    LogError("Ошибка определения времени (%s %d)", __FILE__, __LINE__);
  }
  out.Moment = moment;
  return out;
}

// Packs tag, high, low and station number from the top byte down: first variant, 1, 2, 3 gives
// 0x7D010203. Station number 0 yields 0, an id that IsStationPseudoPe does not recognise.
int32_t HemPseudoPe(bool secondVariant, uint8_t high, uint8_t low, uint8_t stationNumber) {
  if (stationNumber == 0) return 0;
  const uint32_t tag = secondVariant ? 0x7E : 0x7D;
  return static_cast<int32_t>(tag << 24 | uint32_t(high) << 16 | uint32_t(low) << 8 | stationNumber);
}

int32_t HemRetagPseudoPe(int32_t id, bool secondVariant) {
  const uint32_t tag = secondVariant ? 0x7E : 0x7D;
  // Only the seven tag bits change, so 0x7D010203 becomes 0x7E010203. The topmost bit survives,
  // which is why IsStationPseudoPe masks it out.
  return static_cast<int32_t>((static_cast<uint32_t>(id) & 0x80FFFFFFu) | tag << 24);
}

// Returns exactly one bit so that callers can test it against a mask. Numbers in the gaps, such as
// 0, 1000, 4000 to 6000 and 7000 upwards, fall into 0x8.
uint32_t HemNumberClass(int32_t n) {
  if (n >= 1 && n <= 999) return 0x1;
  if (n >= 1001 && n <= 3999) return 0x2;
  if (n >= 6001 && n <= 6999) return 0x4;
  return 0x8;
}

int HemNumberKind(int32_t number, int mode) {
  if (mode != 2) return 254;
  return HemNumberClass(number) & (0x1 | 0x4) ? 0 : 1;
}

bool HemSameIndex(const char* a, const char* b) {
  for (int i = 0; i < 13; ++i) {
    if (i == 4 || i == 8) {
      // A separator is not compared, but neither text is read past its end.
      if (a[i] == '\0' || b[i] == '\0') return a[i] == b[i];
      continue;
    }
    if (a[i] != b[i]) return false;
    // Reached only when both characters are equal, so here both texts end together. Beyond 13
    // characters nothing is compared.
    if (a[i] == '\0') return true;
  }
  return true;
}

// Everything the thread held before is reset, not just the counts. The events are not copied: the
// array must outlive the thread's use of it and hold the events the counts promise.
void HemThread::Init(int32_t factCount, int32_t predictCount, HemEvent* events) {
  *this = HemThread();
  fact = factCount;
  predict = predictCount;
  ArrayBody = events;
}

namespace {

// The event at `i` of the thread's used events (the caller checked `i`).
const HemEvent& EventAt(const HemThread& t, int32_t i) { return t.ArrayBody[i]; }

bool HasEvents(const HemThread& t, int32_t count) { return t.ArrayBody && t.fact >= count; }

// The range test of the filter: no range, or the number in lo..hi (wrapping
// when hi < lo).
bool InRange(int32_t n, int32_t lo, int32_t hi) {
  if (lo == 0 && hi == 0) return true;
  // A wrapped range of 900 to 100 accepts 950 and 50 but rejects 500.
  if (hi < lo) return n >= lo || n <= hi;
  return n >= lo && n <= hi;
}

bool ClassShown(int32_t n, uint32_t mask) {
  if ((mask & 0xF) == 0xF) return true;
  return (HemNumberClass(n) & mask) != 0;
}

}  // namespace

bool HemThread::IsWarningMark() const {
  // Exactly three fact events are required, while a possession mark needs at least four, so no
  // thread is both.
  return !IsUnitBound() && fact == 3 && HasEvents(*this, 1) && EventAt(*this, 0).Cat == ha_WARN_ON;
}

bool HemThread::IsPossessionMark() const {
  return !IsUnitBound() && fact >= 4 && HasEvents(*this, 4) && EventAt(*this, 0).Cat == ha_WARN_ON &&
         EventAt(*this, 3).Cat == ha_WIND_INFO;
}

bool HemThread::IsContextInfoMark() const {
  return !IsUnitBound() && fact > 1 && HasEvents(*this, 2) && EventAt(*this, 1).Cat == ha_ICNTXT_INFO;
}

bool HemThread::IsStationStateMark() const {
  if (IsUnitBound() || fact < 1 || !HasEvents(*this, 1)) return false;
  const uint32_t cat = EventAt(*this, 0).Cat;
  return cat == ha_STAT_OFF || cat == ha_STAT_ON;
}

bool HemThread::IsStationPseudoPe() const {
  const uint32_t tag = (static_cast<uint32_t>(PeDBA) >> 24) & 0x7F;
  return tag == 0x7D || tag == 0x7E;
}

// The first match wins, so the order matters: a thread with both TF_ASOUP and TF_NORM gives 16
// here, while MatchesFilter handles it as a norm thread. A pseudo id likewise goes before the
// marks here and after them in the filter.
int HemThread::NetKind() const {
  if (flags_data & TF_ASOUP) return 16;
  if (flags_data & TF_NORM) return 8;
  if (IsStationPseudoPe()) return 2;
  if (IsWarningMark() || IsPossessionMark() || IsContextInfoMark()) return 4;
  return 1;
}

bool HemThread::HasNoStationEvent() const {
  if (!ArrayBody) return true;
  for (int32_t i = 0; i < fact; ++i)
    if (ArrayBody[i].IsStationEvent()) return false;
  return true;
}

bool HemThread::ShowsDeviations(uint32_t word) const {
  if (flags_data & TF_DEVATIONSHOW) return true;
  if (!IsUnitBound()) return false;
  // The class decides which bit of the word applies; numbers of class 0x8 show deviations only
  // through the thread's own flag above.
  const uint32_t cls = HemNumberClass(qz::Value(ident.numberTrain));
  if (cls == 0x2) return (word & 0x10000) != 0;
  if (cls == 0x1 || cls == 0x4) return (word & 0x8000) != 0;
  return false;
}

namespace {

// Walks fact events from `from` by `step` while inside 0..fact-1.
time_t WalkForMoment(const HemThread& t, int32_t from, int32_t step, bool stationFirst) {
  if (!t.IsUnitBound() || !t.ArrayBody) return 0;
  const HemEvent* firstMet = nullptr;
  // Testing both bounds lets callers start one step outside the array, at -1 or fact, and get 0.
  for (int32_t i = from; i >= 0 && i < t.fact; i += step) {
    const HemEvent& e = t.ArrayBody[i];
    if (HemEvent::IsInformationKind(e.Cat)) continue;
    if (!stationFirst || e.IsStationEvent()) return e.Moment;
    // Remembers the nearest event off a station as a fallback, used only when the walk meets no
    // station event at all.
    if (!firstMet) firstMet = &e;
  }
  return firstMet ? firstMet->Moment : 0;
}

bool MatchesStation(const HemEvent& e, int32_t station) {
  return e.ESR == station || (!e.IsStationEvent() && e.Park == station);
}

}  // namespace

time_t HemThread::LastEventTime(bool stationFirst) const { return WalkForMoment(*this, fact - 1, -1, stationFirst); }
time_t HemThread::FirstEventTime(bool stationFirst) const { return WalkForMoment(*this, 0, 1, stationFirst); }

time_t HemThread::EventTimeBefore(int32_t index, bool stationFirst) const {
  // Without this, an index equal to fact would start the walk at the last event instead of giving
  // 0.
  if (index >= fact) return 0;
  return WalkForMoment(*this, index - 1, -1, stationFirst);
}

time_t HemThread::EventTimeAfter(int32_t index, bool stationFirst) const {
  if (index < 0) return 0;
  return WalkForMoment(*this, index + 1, 1, stationFirst);
}

bool HemThread::FirstEventAtStations(HemEvent& out, const int32_t* codes, int count) const {
  out = HemEvent();
  if (fact <= 0 || !ArrayBody) return false;
  // The search stops just past the middle, and LastEventAtStations does the same from the other
  // end. With 5 events this looks at 0 to 2 and the other at 4 to 2, so the middle event can be
  // found by both.
  for (int32_t i = 0; i <= fact / 2 && i < fact; ++i) {
    const HemEvent& e = ArrayBody[i];
    if (e.Cat == ha_FORMED || !e.RefersToStation(codes, count)) continue;
    out = e;
    return true;
  }
  return false;
}

bool HemThread::LastEventAtStations(HemEvent& out, const int32_t* codes, int count) const {
  out = HemEvent();
  if (fact <= 0 || !ArrayBody) return false;
  for (int32_t i = fact - 1; i >= (fact - 1) / 2; --i) {
    const HemEvent& e = ArrayBody[i];
    if (e.Cat == ha_FORMED || !e.RefersToStation(codes, count)) continue;
    out = e;
    return true;
  }
  return false;
}

bool HemThread::PassesPlace(const HemEvent& event) const {
  if (!ArrayBody) return false;
  if (event.IsStationEvent()) {
    for (int32_t i = 0; i < fact; ++i)
      if (ArrayBody[i].IsStationEvent() && ArrayBody[i].ESR == event.ESR) return true;
    return false;
  }
  // The two ends of the span may be met in different events and in either order; the thread need
  // not have an event on that very span.
  bool first = false, second = false;
  for (int32_t i = 0; i < fact; ++i) {
    first = first || MatchesStation(ArrayBody[i], event.ESR);
    second = second || MatchesStation(ArrayBody[i], event.Park);
  }
  return first && second;
}

bool HemThread::MatchesFilter(const HemDisplayFilter& f) const {
  const int32_t n = qz::Value(ident.numberTrain);
  if (flags_data & TF_NORM) {
    if (!(f.shown & 0x08)) return false;
    const uint32_t m = f.normMask;
    if (!ClassShown(n, m)) return false;
    // Bit 0x10 admits even numbers and 0x20 odd ones. Here 0 counts as even, whereas real threads
    // need bit 0x40 for it.
    const bool parity = (m & 0x70) == 0x70 || (n % 2 == 0 && (m & 0x10)) || (n % 2 != 0 && (m & 0x20));
    return parity && InRange(n, f.normLow, f.normHigh);
  }
  if (flags_data & TF_ASOUP) return (f.shown & 0x20) != 0;
  if (!(f.shown & 0x02)) return false;
  // Marks and pseudo ids are decided by their own bit of shown and never reach the number masks
  // below. The possession test accepts every thread it matches before the warning test is tried.
  if (IsPossessionMark()) return (f.shown & 0x40000) != 0;
  if (IsWarningMark()) return (f.shown & 0x20000) != 0;
  if (IsStationPseudoPe()) return (f.shown & 0x80000) != 0;
  const uint32_t m = f.realMask;
  if (!ClassShown(n, m)) return false;
  if ((m & 0x70) != 0x70) {
    if (n == 0 ? !(m & 0x40) : (n % 2 != 0 ? !(m & 0x20) : !(m & 0x10))) return false;
  }
  // Each bit set here is a demand, not a permission: with 0x300 a thread needs both PE_Inf_Long
  // and PE_Inf_Tagel.
  if (m & 0xF00) {
    const uint8_t qzd = ident.QZD;
    if ((m & 0x100) && !(qzd & PE_Inf_Long)) return false;
    if ((m & 0x200) && !(qzd & PE_Inf_Tagel)) return false;
    if ((m & 0x400) && !(qzd & PE_Inf_Negab)) return false;
    if ((m & 0x800) && !(qzd & PE_Inf_Razr)) return false;
  }
  return InRange(n, f.realLow, f.realHigh);
}

std::string HemThread::CaptionSuffix(bool withCode) const {
  const uint8_t qzd = ident.QZD;
  std::string s;
  if (qzd & PE_Inf_Long) s += "Д";
  if (qzd & PE_Inf_Tagel) s += "Т";
  if (qzd & PE_Inf_Razr) s += "ВМ";
  // strnlen is used because a full field may have no terminator.
  const std::string code(ident.Negabarit, strnlen(ident.Negabarit, sizeof ident.Negabarit));
  if ((qzd & PE_Inf_Negab) && code != "0000") {
    s += "Н";
    if (withCode) s += code;
  }
  return s;
}

std::string HemThread::GetCaption(int length, bool withCode, bool useIndex) const {
  std::string text;
  if (useIndex) {
    text.assign(ident.index, strnlen(ident.index, sizeof ident.index));
    for (char& c : text)
      if (c == ' ') c = '-';
    if (text.size() > 19) text.resize(19);
  } else {
    text = std::to_string(qz::Value(ident.numberTrain)) + CaptionSuffix(withCode);
  }
  // The length counts a terminator, as for a C buffer: 5 leaves at most 4 characters, so number
  // 12345 shows as 1234. Values below 1 must leave here, before length - 1 is converted to an
  // unsigned size.
  if (length < 1) return std::string();
  if (text.size() > static_cast<size_t>(length - 1)) text.resize(length - 1);
  return text;
}

int32_t HemThread::IndexOfEvent(const HemEvent& event) const {
  if (!ArrayBody) return -1;
  // Covers all used events rather than the fact ones alone, unlike the scans above.
  for (int32_t i = 0; i < UsedEvents(); ++i)
    if (ArrayBody[i] == event) return i;
  return -1;
}

// The copy carries no events, counts, sums or forecast; those keep their defaults. PeDBA is
// cleared for a unit-bound thread, and flags outside kTransferredFlags are dropped.
HemThread HemThread::CopyForSave(bool keepIds) const {
  HemThread c;
  c.ident = ident;
  c.PeDBA = IsUnitBound() ? 0 : PeDBA;
  c.uCategory = uCategory;
  c.flags_data = flags_data & kTransferredFlags;
  if (keepIds) {
    c.ThId = ThId;
    c.idBinded = idBinded;
  }
  return c;
}

HemThread HemThread::CopyForNet(uint16_t id) const {
  HemThread c = CopyForSave(false);
  c.ThId = id;
  return c;
}

HemThread HemThread::CopyIdent() const {
  HemThread c;
  c.ident = ident;
  c.PeDBA = IsUnitBound() ? 0 : PeDBA;
  c.uCategory = uCategory;
  // All flags are kept here, where CopyForSave masks them.
  c.flags_data = flags_data;
  return c;
}

// The fields that the in-memory thread and its record hold alike, in the
// record's order; the special information is a pointer here and only a
// flag in the record, so it is written apart and never read back.
#define HEM_THREAD_FIELDS(X)                                                                                   \
  X(ident) X(PeDBA) X(ThId) X(flags_data) X(sum_T_stop) X(sum_T_move) X(sum_L) X(LastChange) X(ComingLate)   \
  X(uCategory) X(idBinded) X(first_idx) X(first_imidx) X(imcount) X(fact) X(predict) X(reserv) X(imreserv) \
  X(forecast)

HemThreadRecord HemThread::ToRecord() const {
  HemThreadRecord r{};
  HEM_THREAD_FIELDS(HEM_TO_RECORD)
  r.specInfo = specInfo ? 1 : 0;
  return r;
}

// The counts come back filled while ArrayBody keeps its default, so events must be attached before
// anything relies on fact.
HemThread HemThread::FromRecord(const HemThreadRecord& r) {
  HemThread out;
  HEM_THREAD_FIELDS(HEM_FROM_RECORD)
  return out;
}

#undef HEM_THREAD_FIELDS
#undef HEM_EVENT_FIELDS
#undef HEM_TO_RECORD
#undef HEM_FROM_RECORD

bool ReadThreadRecord(qz::ByteReader& in, HemThread& out) {
  const HemThreadRecord r = in.Record<HemThreadRecord>();
  if (!in.ok()) return false;
  // Negative counts would upset loops and sizes built on them, so they fail the reader as well. On
  // either failure out is left as it was.
  if (r.fact < 0 || r.predict < 0 || r.reserv < 0) {
    in.Fail();
    return false;
  }
  out = HemThread::FromRecord(r);
  return true;
}

void WriteThreadRecord(qz::ByteWriter& out, const HemThread& t) { out.Record(t.ToRecord()); }

bool ReadEventRecords(qz::ByteReader& in, int64_t count, std::vector<HemEvent>& out) {
  out.clear();
  // The sign is tested before the cast, which would turn -1 into a huge count. Checking the count
  // against the data left in the reader keeps a corrupt one from driving the reserve below.
  if (count < 0 || !in.HasElements(static_cast<uint64_t>(count), sizeof(HemEventRecord))) {
    in.Fail();
    return false;
  }
  out.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) out.push_back(HemEvent::FromRecord(in.Record<HemEventRecord>()));
  return in.ok();
}

// No count is written, so the reader has to learn it elsewhere.
void WriteEventRecords(qz::ByteWriter& out, std::span<const HemEvent> events) {
  for (const HemEvent& e : events) out.Record(e.ToRecord());
}
