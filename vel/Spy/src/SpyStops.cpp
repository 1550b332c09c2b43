// Station stops: entry from the span, arrival on a station track, the stop,
// the departure with its back-dated time and the leaving onto the span,
// reported to the train graph; and the normative stop of a train.
#include "Spy/SpyStops.h"
#include "Spy/SpyInnerTracks.h"
#include "Spy/SpyInfoCentreReports.h"

#include <cstdlib>
#include <string>

#include "Dspr/SpanRecords.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemIntake.h"
#include "Hem/HemRecords.h"
#include "Se/Adjacency.h"
#include "Se/Boards.h"
#include "Se/ModelMemory.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Spy/MovementObservers.h"
#include "Spy/SpyActions.h"
#include "Spy/SpyBase.h"
#include "Spy/SpyUnit.h"
#include "SpySection.h"
#include "qzlib/GameClock.h"
#include "qzlib/profile.h"

namespace {

using recstore::DbAddr;

// A departure is dated back at most this far.
constexpr int32_t kEarliestBackDating = 120;
// How long a closed signal still counts as open (train signals, type 8).
constexpr int32_t kTrainSignalGrace = 15;
constexpr int32_t kType8SignalGrace = 5;
// FEATURES bit 3: the unit left a track while an arrival or departure was
// pending.
constexpr int32_t kPendingPassage = 0x08;

using spy::Approach;
using spy::Now;
using spy::StateOf;
using spy::StatusAge;
using spy::TypeOf;

// The number after the apostrophe of a name (0 when none).
int32_t NumberAfterApostrophe(const std::string& name) {
  // strtol stops at the first character that is no digit, so a name ending in '12A gives 12. An
  // apostrophe with no digits after it gives 0, the same as no apostrophe.
  const size_t at = name.find('\'');
  if (at == std::string::npos) return 0;
  return static_cast<int32_t>(std::strtol(name.c_str() + at + 1, nullptr, 10));
}

// [настройка] "СтоянкиПассажирскихПоНормативному", read once per game.
bool NormativeStopsOn() {
  SpyStatusTable& t = SpyTable();
  // A negative value means the setting has not been read yet. After the first call the field holds
  // 0 or 1 and the profile is left alone.
  if (t.normativeStops < 0) t.normativeStops = ProfileReadBool("настройка", "СтоянкиПассажирскихПоНормативному", true);
  return t.normativeStops != 0;
}

// The neighbouring station of a span: walking out from the approach away
// from the station, the station number of the first object of another
// station, or the number after the apostrophe of the boundary object's
// name; 0 when the track ends first.
int16_t NeighbourStation(DbAddr approach, DbAddr station) {
  const int own = o_base(station).StationNumber();
  // One step more than the model has objects: a longer walk must be going round a ring, and it
  // ends with 0.
  const uint32_t bound = ModelMemory::Instance().Count() + 1;
  // Starting with the station side as the previous section makes SpyStep() lead out onto the span.
  // If the two are not neighbours, SpyStep() gives 0 and the walk ends after the first object.
  DbAddr previous = station, current = approach;
  for (uint32_t steps = 0; current != 0 && steps < bound; ++steps) {
    const o_base e(current);
    if (e.Address() == 0) return 0;
    if (e.StationNumber() != own) return static_cast<int16_t>(e.StationNumber());
    // The boundary object still carries this station's own number, so the neighbour can only be
    // taken from its name.
    if (static_cast<uint8_t>(e.OBJTYPE) == 4) return static_cast<int16_t>(NumberAfterApostrophe(e.BaseName()));
    const DbAddr next = SpyStep(previous, current);
    previous = current;
    current = next;
  }
  return 0;
}

// A board section within four sections beyond `from` (walking away from
// `behind`): the train passes through rather than stopping.
bool BoardSectionNear(DbAddr behind, DbAddr from) {
  DbAddr previous = behind, current = from;
  for (int steps = 0; steps < 4; ++steps) {
    // Stepping before testing leaves `from` itself out, so the sections examined are the first to
    // the fourth beyond it.
    const DbAddr next = SpyStep(previous, current);
    if (next == 0) return false;
    if (SpyIsBoardSection(next)) return true;
    previous = current;
    current = next;
  }
  return false;
}

void Report(SpyUnitRecord& u, uint32_t kind, DbAddr object, int32_t moment, DbAddr other = 0) {
  // Units that are not trains are dropped here, so callers may report without checking the kind
  // first.
  if (!SpyIsTrainKind(u.Kind())) return;
  HemEventIntake(kind, static_cast<int32_t>(u.Address()), object, moment, other);
}

// The train came from `from` into `into` over the span of `approach`: on a
// span of several tracks a movement against the track's parity is reported.
void ReportIfWrongWay(SpyUnitRecord& u, DbAddr approach, DbAddr from, DbAddr into) {
  const o_base e(approach);
  if (e.Address() == 0) return;
  if (SpyWrongWay(CountSpanRecordsOfObject(approach), SpyMovementParity(into, from),
                  static_cast<uint8_t>(e.STAGE_END)))
    Report(u, ha_WRONG_WAY, into, Now(), from);
}

// Tells whether a unit other than `own` stands on either section next to this one.
// SpyTrackDeparture() asks this when no open signal vouches for a departure.
bool OtherUnitBeside(DbAddr section, DbAddr own) {
  const NeighbourPair n = AdjacencyNeighbours(section);
  for (const DbAddr s : {n.first, n.second}) {
    if (s == 0) continue;
    for (const DbAddr unit : UnitsOnSection(s, 4))
      if (unit != own) return true;
  }
  return false;
}

}  // namespace

int SpyInfoCentreNextStation(DbAddr behind, DbAddr head) {
  // A departure leaves the station within a few dozen sections: the walk
  // is bounded so that data forming a ring never holds it.
  DbAddr previous = behind, current = head;
  for (int steps = 0; current != 0 && steps < 64; ++steps) {
    // The approach test comes before the track test. `previous` is the section just inside, and
    // its station number is what NeighbourStation() compares against.
    if (Approach(current)) return NeighbourStation(current, previous);
    // Another numbered track before the span means the train is still moving inside the station,
    // so the next station is not known yet.
    if (SpyIsNumberedTrack(current)) return 0;
    const DbAddr next = SpyStep(previous, current);
    previous = current;
    current = next;
  }
  return 0;
}

bool SpyWrongWay(int spanTracks, int parity, uint8_t stageEnd) {
  // A single-track span carries both directions, so nothing on it is wrong-way. Parity 0, which
  // means no signal gave the direction, also ends in false.
  if (spanTracks <= 1) return false;
  const bool evenTrack = (stageEnd & 0x80) != 0;
  return (parity == 2 && evenTrack) || (parity == 1 && !evenTrack);
}

// Both ranges include their ends: 999 and 6001 qualify, 1000 and 6000 do not. Number 0, a unit
// without a number, never has a normative stop.
bool SpyHasNormativeStops(int32_t n) { return (n >= 1 && n <= 999) || (n >= 6001 && n <= 6999); }

// Looks up the first normative thread with this number and takes its first stop or start at the
// station. On success `start` is the planned departure and `duration` the planned stay; on false
// both are 0.
bool SpyNormativeStop(int32_t trainNumber, int32_t stationCode, int32_t& start, int32_t& duration) {
  start = duration = 0;
  if (!SpyHasNormativeStops(trainNumber)) return false;
  Vect_thread& norm = HEM_global().vNorm;
  for (int32_t i = 0; i < norm.Count(); ++i) {
    const HemThread* t = norm.At(i);
    const int32_t number = t->ident.numberTrain;
    if (number != trainNumber) continue;
    const auto events = norm.Events(i);
    for (size_t k = 0; k < events.size(); ++k) {
      const HemEvent& e = events[k];
      if (!HemEvent::IsStationKind(e.Cat) || e.ESR != stationCode) continue;
      if (e.Cat != ha_STOP && e.Cat != ha_START) continue;
      // Only a stop directly followed by a start at the same station gives a duration. A stop at
      // 36000 and a start at 36120 give 120. A thread that begins here with a start, or ends here
      // with a stop, has none.
      if (e.Cat != ha_STOP || k + 1 >= events.size()) return false;
      const HemEvent& next = events[k + 1];
      if (next.Cat != ha_START || next.ESR != stationCode) return false;
      start = static_cast<int32_t>(next.Moment);
      duration = static_cast<int32_t>(next.Moment - e.Moment);
      return true;
    }
    return false;
  }
  return false;
}

// Arrival plus the normative stay, held between 120 before now and now. With arrival 600 and now
// 1000, a stay of 300 gives 900, a stay of 100 gives 880 (the limit), and a stay of 500 gives
// 1000.
int32_t SpyDepartureTime(int32_t arrival, int32_t duration, int32_t now) {
  // The sums are done in 64 bits so that extreme times cannot overflow.
  const int64_t t = arrival, d = duration, n = now;
  if (d < n - t - kEarliestBackDating) return now - kEarliestBackDating;
  if (t + d < n) return static_cast<int32_t>(t + d);
  return now;
}

bool SpyIsBoardSection(DbAddr object) { return object != 0 && SectionMaster(object) != 0; }

bool SpyIsNumberedTrack(DbAddr object) {
  const o_base e(object);
  if (e.Address() == 0 || static_cast<uint8_t>(e.OBJTYPE) == 1 || !SpyIsBoardSection(object)) return false;
  return NumberAfterApostrophe(e.BaseName()) != 0;
}

// Returns 0 for no signal, 1 for open and 2 for closed, judged by the first matching signal
// towards `neighbour`. In `kinds`, bit 1 admits type 7, bit 2 type 8 and bit 4 type 6.
int SpySignalAhead(DbAddr section, DbAddr neighbour, int kinds, DbAddr& signal) {
  signal = 0;
  // The way from a board section onto the approach counts as open without a signal, and `signal`
  // stays 0.
  if (SpyIsBoardSection(section) && Approach(neighbour)) return 1;
  if (section == 0 || neighbour == 0) return 0;
  const o_base e(section);
  const long slaves = e.SlaveCount();
  for (long n = 0; n < slaves; ++n) {
    o_base s;
    if (!e.SlaveAt(n, s)) break;
    if ((s.OBJ_NATURE & 0x02) == 0) continue;
    // A section can have signals at both ends; only the one at the end leading to `neighbour`
    // governs this movement.
    if (AdjacencyNeighbourAtEnd(section, static_cast<int8_t>(s.STAGE_END)) != neighbour) continue;
    const int type = static_cast<uint8_t>(s.OBJTYPE);
    const uint8_t state = StateOf(s.Address());
    if (type == 7 && (kinds & 1)) {
      signal = s.Address();
      if (state == 1) return 1;
      // A signal that closed as the train ran past it must not read as a stop. At age 14 it still
      // counts as open, at 15 as closed.
      return StatusAge(s.Address()) >= kTrainSignalGrace ? 2 : 1;
    }
    if (type == 8 && (kinds & 2)) {
      signal = s.Address();
      if (state == 0x81) return 1;
      return StatusAge(s.Address()) >= kType8SignalGrace ? 2 : 1;
    }
    if (type == 6 && (kinds & 4)) {
      signal = s.Address();
      // Type 6 has no grace time: any state but 1 is closed at once.
      return state == 1 ? 1 : 2;
    }
  }
  return 0;
}

// Returns 1 when the passage is finished here, and SpyRecordPassage() then skips the departure.
// `handled` tells SpyTrackDeparture() that the unit was judged to stop on the track.
int SpyTrackArrival(DbAddr left, DbAddr entered, SpyUnitRecord& u, bool& handled) {
  handled = false;
  recstore::PeRec& pe = u.Edit();
  const int32_t now = Now();
  const bool fromSpan = Approach(left) && !Approach(entered);
  // This track is already recorded for the arrival, so entering it again from the approach must
  // not report a second entry.
  if (Approach(left) && SpyIsBoardSection(entered) && pe.ARRIVAL_WAY_PE == entered) return 1;
  if (fromSpan) {
    pe.KODF_PE = NeighbourStation(left, entered);
    // The arrival stays pending until a numbered track is reached, which may be several sections
    // further on.
    pe.ARRIVAL_PE = 1;
    u.Stamp();
    Report(u, ha_ENTER, left, now, entered);
    ReportIfWrongWay(u, left, left, entered);
    if (SpyIsTrainKind(u.Kind())) SpyReportShifted(ha_STOP, u.Address(), entered);
    if (!SpyIsNumberedTrack(entered)) return 1;
  } else if (!SpyIsNumberedTrack(entered)) {
    return 0;
  }
  // Reverse() wipes the number and index of a unit while this field is set, so it is cleared once
  // a station track is reached.
  u.Edit().ABANDON_IOWAY = 0;
  u.Stamp();
  u.Edit().OSOTM_PE = 0;
  bool stops = true;
  if (AdjacencyIsNeighbour(left, entered)) {
    DbAddr signal = 0;
    const DbAddr beyond = SpyStep(left, entered);
    switch (SpySignalAhead(entered, beyond, 3, signal)) {
      // With no signal ahead, the layout decides: another board section close beyond means passing
      // through. `handled` stays false, so a pending departure is not withdrawn.
      case 0: stops = !BoardSectionNear(left, entered); break;
      case 2: handled = true; break;
      default: {
        int32_t start = 0, duration = 0;
        // The signal is open, so the train is taken to stop only if the normative graph plans a
        // stay here.
        handled = NormativeStopsOn() &&
                  SpyNormativeStop(static_cast<int32_t>(u.Image().NOMER_PE), o_base(entered).StationCode(), start,
                                   duration);
        stops = handled;
        break;
      }
    }
  } else {
    // The two sections are not neighbours, so no direction of travel can be derived and the unit
    // is taken to have stopped.
    handled = true;
  }
  if (handled && u.Image().DEPARTURE_PE == 1) {
    u.Edit().DEPARTURE_PE = 0;
    u.Edit().DEPARTURE_WAY_PE = 0;
    u.Edit().TIMEH_PE = 0;
    u.Edit().TIMEG_PE = now;
    Report(u, ha_TMP_STOP, entered, now);
  }
  int result = 0;
  if (u.Image().ARRIVAL_PE == 1) {
    u.Edit().ARRIVAL_WAY_PE = entered;
    u.Edit().TIMEG_PE = now;
    // ARRIVAL_PE stays 1 on purpose: with the track and time just stored, it lets
    // SpyTrackDeparture() report ha_THROUGH when the train reaches the span.
    if (!stops) {
      u.Stamp();
      Report(u, ha_TMP_THROUGH, entered, now);
    } else if (SpyIsTrainKind(u.Kind())) {
      u.Edit().ARRIVAL_PE = 0;
      Report(u, ha_TMP_STOP, entered, u.Image().TIMEG_PE);
      // The report is given the record while KODF_PE and ARRIVAL_WAY_PE are still set, so they are
      // cleared after it. TIMEG_PE is kept, because the departure time is worked out from it.
      SpyInfoCentreReport(kInfoCentreArrival, u, u.Address(), o_base(entered).StationNumber());
      u.Edit().ARRIVAL_WAY_PE = 0;
      u.Edit().KODF_PE = 0;
      u.Edit().PO_PE = 0;
      result = 1;
    } else {
      u.Edit().ARRIVAL_PE = 0;
    }
  }
  u.WriteBack();
  return result;
}

void SpyTrackDeparture(DbAddr behind, DbAddr head, SpyUnitRecord& u, bool handled) {
  const int32_t now = Now();
  if (Approach(head) && !Approach(behind)) {
    u.Edit().KODN_PE = NeighbourStation(head, behind);
    // A copy, so the pending flags and times can still be read after the record is changed.
    const recstore::PeRec pe = u.Image();
    // A pending event without its track (no station track was reached)
    // has nothing to report.
    if (pe.ARRIVAL_PE != 0) {
      // An arrival still pending at the span means the train never stopped, so the passage is
      // dated with the time it reached the track.
      if (pe.ARRIVAL_WAY_PE != 0) Report(u, ha_THROUGH, pe.ARRIVAL_WAY_PE, pe.TIMEG_PE);
    } else if (pe.TIMEH_PE != 0) {
      Report(u, ha_START, pe.DEPARTURE_WAY_PE, pe.TIMEH_PE);
    }
    u.Edit().FEATURES = pe.FEATURES & ~kPendingPassage;
    u.Edit().ARRIVAL_PE = 0;
    u.Edit().DEPARTURE_PE = 0;
    u.Stamp();
    if (SpyIsTrainKind(u.Kind())) SpyReportShifted(ha_START, u.Address(), behind);
    Report(u, ha_LEAVE, head, now, behind);
    ReportIfWrongWay(u, head, behind, head);
    // The next station must find no times, tracks or station numbers left over from this one.
    recstore::PeRec& e = u.Edit();
    e.DEPARTURE_WAY_PE = 0;
    e.TIMEH_PE = 0;
    e.ARRIVAL_WAY_PE = 0;
    e.TIMEG_PE = 0;
    e.KODF_PE = 0;
    e.KODN_PE = 0;
    e.PO_PE = 0;
    u.WriteBack();
    return;
  }
  if (!SpyIsNumberedTrack(behind)) return;
  DbAddr signal = 0;
  const int s = SpySignalAhead(behind, head, 3, signal);
  const recstore::PeRec pe = u.Image();
  if (pe.DEPARTURE_PE == 1) {
    // The pending departure proved false: the signal ahead is closed, or the arrival step found a
    // stop. Otherwise it stands, and its first time is kept when the train crosses a further
    // track.
    if (s == 2 || handled) {
      recstore::PeRec& e = u.Edit();
      e.DEPARTURE_WAY_PE = 0;
      e.TIMEH_PE = 0;
      e.KODN_PE = 0;
      e.PO_PE = 0;
      e.FEATURES = pe.FEATURES & ~kPendingPassage;
      e.DEPARTURE_PE = 0;
      e.OSOTM_PE = 0;
      u.WriteBack();
    }
    return;
  }
  // Without an open signal the movement still counts as a departure if either low bit of OSOTM_PE
  // is set or no other unit stands beside the track.
  if (!(s == 1 || (pe.OSOTM_PE & 3) != 0 || !OtherUnitBeside(behind, u.Address()))) return;
  if (pe.ARRIVAL_PE == 1) {
    // A train passing through: the passage goes to the information centre
    // once the station it heads for is known.
    if (pe.ARRIVAL_WAY_PE != behind) return;
    const int next = SpyInfoCentreNextStation(behind, head);
    if (next == 0) return;
    recstore::PeRec& e = u.Edit();
    e.KODN_PE = static_cast<int16_t>(next);
    // DEPARTURE_PE is left at 0 here, so at the span the pending arrival wins and ha_THROUGH is
    // reported, not ha_START.
    e.DEPARTURE_WAY_PE = behind;
    e.TIMEH_PE = now;
    u.WriteBack();
    SpyInfoCentreReport(kInfoCentrePassing, u, u.Address(), o_base(behind).StationNumber());
    return;
  }
  recstore::PeRec& e = u.Edit();
  e.DEPARTURE_PE = 1;
  e.DEPARTURE_WAY_PE = behind;
  e.TIMEH_PE = now;
  e.TIP_PE = 0;
  int32_t start = 0, duration = 0;
  // Back-dating needs a known arrival time. With arrival 36000, a normative stay of 120 and the
  // move seen at 36200, the departure is dated 36120.
  if (pe.TIMEG_PE != 0 && NormativeStopsOn() &&
      SpyNormativeStop(static_cast<int32_t>(pe.NOMER_PE), o_base(behind).StationCode(), start, duration))
    e.TIMEH_PE = SpyDepartureTime(pe.TIMEG_PE, duration, now);
  const int next = SpyInfoCentreNextStation(behind, head);
  if (next != 0) e.KODN_PE = static_cast<int16_t>(next);
  u.Stamp();
  Report(u, ha_START, behind, u.Image().TIMEH_PE);
  if (next != 0) SpyInfoCentreReport(kInfoCentreDeparture, u, u.Address(), o_base(behind).StationNumber());
}

// Turns a temporary stop in the executed graph into a firm one, dated now, when a train comes onto
// a numbered track from a section that is not one.
void SpyStopBookkeeping(DbAddr behind, DbAddr head, SpyUnitRecord& u) {
  if (!SpyIsTrainKind(u.Kind()) || SpyIsNumberedTrack(behind) || !SpyIsNumberedTrack(head)) return;
  Vect_thread& real = HEM_global().vReal;
  const int32_t index = real.IndexOfPe(static_cast<int32_t>(u.Address()));
  if (index < 0) return;
  const HemThread* t = real.At(index);
  const int32_t fact = t->fact;
  const auto events = real.Events(index);
  // The stop is sought one event before the last counted one, so at least two are needed: with
  // `fact` 5 it is events[3].
  if (fact < 2 || static_cast<size_t>(fact) > events.size()) return;
  // The graph keeps a provisional stop as a stop marked temporary.
  const HemEvent& e = events[static_cast<size_t>(fact) - 2];
  if (e.Cat != ha_STOP || (e.Ops & TE_TEMP) == 0) return;
  u.Edit().TIMEG_PE = Now();
  u.Stamp();
  Report(u, ha_STOP, head, u.Image().TIMEG_PE);
}

void SpyRecordPassage(DbAddr from, DbAddr into, SpyUnitRecord& u) {
  if (from == 0 || into == 0) return;
  bool handled = false;
  // The arrival goes first because its result decides whether the departure runs and its `handled`
  // can withdraw a pending one. The bookkeeping comes last, since it looks in the graph for a stop
  // the arrival may just have reported.
  if (SpyTrackArrival(from, into, u, handled) == 0) SpyTrackDeparture(from, into, u, handled);
  SpyStopBookkeeping(from, into, u);
}

int PassingPointCount(uint32_t section) { return SpyIsNumberedTrack(section) ? 1 : 0; }

// SpyMovementParity() wants the section entered first and the one left second, hence the swap. The
// result is 1 for odd, 2 for even and 0 when no signal tells.
int HaulDirectionBetween(uint32_t from, uint32_t to) { return SpyMovementParity(to, from); }
