// Synchronisation of the simulated units with a physical layout: the
// freeze and its time-out, the sensor-boundary events, the layout's
// occupation and release reports, the hold of a standing unit that the
// layout moves and the model speed sent to the layout's trains.
#include "movement/LayoutSync.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Layout/LayoutBinding.h"
#include "Layout/LayoutHardware.h"
#include "Layout/LayoutRegistry.h"
#include "Layout/Spotting.h"
#include "Se/Adjacency.h"
#include "Se/SimulationServices.h"
#include "Se/o_base.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/SpeedScale.h"
#include "Simulate/WaitMarkers.h"
#include "UnitStore.h"
#include "interlocking/SectionOccupancy.h"
#include "movement/MovementCycle.h"
#include "movement/MovementEvents.h"
#include "movement/MovementServices.h"
#include "movement/SpeedProfile.h"
#include "movement/UnitsOnSection.h"
#include "qzlib/GameClock.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"

using recstore::DbAddr;

namespace {

constexpr int32_t kMarkerAcceleration = 1;
constexpr int32_t kWaitRealSeconds = 40;

MovementEventQueue& Queue() { return MovementEventQueue::Instance(); }
int32_t Id(const CPe& unit) { return static_cast<int32_t>(unit.address); }
int32_t Now() { return SimSecond(); }
int32_t SpeedFactor() { return GameClock::Instance().Speed(); }
int32_t Round(double x) { return static_cast<int32_t>(std::lround(x)); }
int32_t OnePercentUp(int32_t length) { return static_cast<int32_t>(std::ceil(length * 0.01)); }

void RestartSegmentNow(CPe& unit) {
  unit.T_BEG = Now();
  unit.viewTime = static_cast<double>(Now());
}

// The distance from an end at `d` to the end of its piece on `section` seen
// from `from`; -1 when the end has no piece or its piece is the last (no
// boundary ahead).
int32_t DistanceToBoundary(DbAddr from, DbAddr section, int32_t d) {
  const SectionPieces pieces = SectionPieces::Load(from, section);
  const int i = pieces.PieceIndexAt(d);
  if (i < 0 || static_cast<size_t>(i) + 1 >= pieces.pieces.size()) return -1;
  const PiecePercents& piece = pieces.pieces[static_cast<size_t>(i)];
  if (piece.first == piece.second) return -1;
  const int32_t L = pieces.length;
  return std::max(0, Round(piece.second * L * 0.01) + d - L - OnePercentUp(L));
}

// The moment at which an end reaches the next sensor boundary; -1 for none.
double BoundaryMoment(const CPe& unit, DbAddr from, DbAddr section, int32_t d) {
  const int32_t c = DistanceToBoundary(from, section, d);
  if (c < 0) return -1;
  const double t = TravelTime(c, unit.V_BEG, unit.SPEEDING_UP_ACC);
  return t < 0 ? -1 : t + Now();
}

// The distance to the joint of an end standing at the start of a place
// (the head) or at its end (the tail), seen from the end's from-section.
int32_t DistanceAtPercent(int32_t percent, int32_t length) {
  return std::max(0, Round((100 - percent) * length * 0.01) - OnePercentUp(length));
}

void MoveHeadTo(CPe& unit, const TrackPlace& place) {
  const int32_t a = static_cast<DbAddr>(place.fromSection) == unit.PG_PE ? place.fromPercent : 100 - place.toPercent;
  const int32_t f = DistanceAtPercent(a, SectionLength(unit.G_PE));
  if (f < unit.HeadJointDistance()) {
    unit.SettleJointDistances();
    unit.DISTANCEG_TO_JOINT = f;
    RestartSegmentNow(unit);
  }
  unit.CheckJointDistance();
}

void MoveTailTo(CPe& unit, const TrackPlace& place) {
  const int32_t a = static_cast<DbAddr>(place.fromSection) == unit.PH_PE ? place.toPercent : 100 - place.fromPercent;
  const int32_t f = DistanceAtPercent(a, SectionLength(unit.H_PE));
  if (f < unit.TailJointDistance()) {
    unit.SettleJointDistances();
    unit.DISTANCEH_TO_JOINT = f;
    RestartSegmentNow(unit);
  }
  unit.CheckJointDistance();
}

// After an occupation of the entry piece of the section ahead: a unit whose
// first restriction asks it to stop there is re-planned, or stops when it
// is slow already.
void StopTest(CPe& unit, bool entryPiece) {
  if (!entryPiece || unit.TIP_PE == 1 || unit.TIP_PE == 7 || unit.TIP_PE == 9) return;
  RestrictionProfile profile;
  if (!RebuildRestrictionProfile(unit, profile) || profile.items.empty() || profile.items.front().limitAtEnd != 0)
    return;
  if (unit.SpeedNow() > 5) {
    OnChangeSpeed(unit);
  } else {
    unit.StopUnit();
  }
}

// A wait marker awaits the place: the piece of its section, seen from its
// from-section, that holds its middle (metres from the from-section's
// joint, as registered) is the place.
bool MarkerAwaits(const MovementEvent& marker, const TrackPlace& place) {
  const SectionPieces pieces =
      SectionPieces::Load(static_cast<DbAddr>(marker.value1), static_cast<DbAddr>(marker.value2));
  if (pieces.pieces.empty() || pieces.PieceIndexAt(pieces.length - marker.value3) < 0) return false;
  return SamePlace(pieces.PlaceOfPieceAt(pieces.length - marker.value3), place);
}

DbAddr UnitAwaiting(int32_t kind, const TrackPlace& place) {
  return static_cast<DbAddr>(FindWaitingUnitWhere(Queue(), kind, SpeedFactor(), [&](const MovementEvent& e) {
    return MarkerAwaits(e, place);
  }));
}

// The places an end awaits: the layout's pieces ahead of it on its section;
// for the head, then the pieces of the section it heads for (a head in the
// last piece of its section awaits the entry piece beyond), at most 3.
std::vector<TrackPlace> AwaitedPlaces(const CPe& unit, bool head) {
  const bool frozen = (unit.FEATURES & kPeFrozenForLayout) != 0;
  std::vector<TrackPlace> places;
  if (head) {
    places = FreePlacesOnRoute(unit.PG_PE, unit.G_PE, frozen ? unit.DISTANCEG_TO_JOINT : unit.HeadJointDistance());
    const SectionPieces ahead = SectionPieces::Load(unit.G_PE, unit.SG_PE);
    for (const PiecePercents& p : ahead.pieces)
      if (places.size() < 3) places.push_back(ahead.PlaceOf(p));
  } else {
    places = FreePlacesOnRoute(unit.PH_PE, unit.H_PE, frozen ? unit.DISTANCEH_TO_JOINT : unit.TailJointDistance());
  }
  return places;
}

void RegisterAwaitedPlaces(const CPe& unit, bool head, int32_t second) {
  const int32_t marker = head ? 24 : 26;
  const std::vector<TrackPlace> places = AwaitedPlaces(unit, head);
  Queue().RemoveUnitEventsOfType(Id(unit), marker);
  const int32_t due = second + kWaitRealSeconds * SpeedFactor();
  for (const TrackPlace& p : places)
    Queue().SmenaMS(Id(unit), marker, due, p.fromSection, p.section, -1.0, PlaceMiddle(p));
}

// After a head step (3), a tail step (4), a boundary event (23, 25) or a
// freeze's time-out (29) was scheduled.
void RegisterWaitMarkers(int32_t id, int32_t type, int32_t second) {
  if (layout_hardware_kind(kLayoutQueryLayout) == 0) return;
  const CPe unit(static_cast<DbAddr>(id));
  if (!unit.Bound()) return;
  if (type == 3 || type == 23) RegisterAwaitedPlaces(unit, true, second);
  if (type == 4 || type == 25) RegisterAwaitedPlaces(unit, false, second);
  if (type == 29) {
    RegisterAwaitedPlaces(unit, true, Now());
    RegisterAwaitedPlaces(unit, false, Now());
  }
}

// Whether the place is the head's next step: the entry piece of the
// section ahead, or the piece after the head's on its own bound section.
bool IsHeadsNextPlace(const CPe& unit, const TrackPlace& place) {
  if (IsEntryPiece(place, unit.G_PE, unit.SG_PE)) return true;
  if (!unit.HeadOnLayout()) return false;
  const std::optional<TrackPlace> next =
      SectionPieces::Load(unit.PG_PE, unit.G_PE).NextPieceAfter(unit.HeadJointDistance());
  return next && SamePlace(*next, place);
}

// The unit whose head stands at the joint before the place, the place
// being the entry piece of the section ahead of it (the unit that waits at
// the joint for the layout to report the piece beyond).
DbAddr HeadAtJointBefore(const TrackPlace& place) {
  const DbAddr section = static_cast<DbAddr>(place.section);
  for (DbAddr behind : {AdjacencyNeighbours(section).first, AdjacencyNeighbours(section).second}) {
    if (behind == 0) continue;
    int32_t units[16] = {};
    const int32_t n = std::min<int32_t>(UnitsOnObject(behind, 16, units), 16);
    for (int32_t i = 0; i < n; ++i) {
      const CPe unit(static_cast<DbAddr>(units[i]));
      if (!unit.Bound() || unit.G_PE != behind || unit.SG_PE != section || !IsEntryPiece(place, behind, section))
        continue;
      if (unit.HeadJointDistance() <= OnePercentUp(SectionLength(behind)) + 1) return unit.address;
    }
  }
  return 0;
}

}  // namespace

void InstallWaitMarkers() { SetWaitMarkerRegistrar(&RegisterWaitMarkers); }

// ---- Binding ----

bool IsLayoutBoundSection(DbAddr section) {
  if (section == 0 || layout_hardware_kind(kLayoutQueryLayout) == 0) return false;
  LayoutSectionPieceList list;
  return LayoutSectionElement(o_base(section).HARD_POS, list);
}

bool CPe::HeadOnLayout() const { return IsLayoutBoundSection(G_PE); }
bool CPe::TailOnLayout() const { return IsLayoutBoundSection(H_PE); }

bool UnitBoundToLayout(const CPe& unit) { return unit.HeadOnLayout() || unit.TailOnLayout(); }

bool CPe::Locomotives(std::vector<DbAddr>& out) const {
  out.clear();
  if (address == 0) return false;
  for (const Member& m : Members())
    if (m.type == recstore::LOK_REC) out.push_back(m.address);
  return !out.empty();
}

bool CPe::HasLayoutLocomotive() const {
  std::vector<DbAddr> locos;
  if (!Locomotives(locos)) return false;
  for (DbAddr at : locos) {
    recstore::LokRec lok{};
    if (ReadMemberRecord(at, lok) && HasLayoutTrain(lok.NOMER_LOK)) return true;
  }
  return false;
}

uint8_t CPe::FirstLocomotiveDirection() const {
  std::vector<DbAddr> locos;
  recstore::LokRec lok{};
  if (!Locomotives(locos) || !ReadMemberRecord(locos.front(), lok)) return 0;
  return static_cast<uint8_t>(lok.DIR_LOK);
}

// ---- Freeze ----

void CPe::FreezeForLayout(bool awaitingOccupation) {
  if ((FEATURES & kPeFrozenForLayout) != 0) return;
  SettleJointDistances();
  V_BEG = SpeedNow();
  RestartSegmentNow(*this);
  FEATURES |= kPeFrozenForLayout;
  CheckJointDistance();
  // With the clock stopped (factor 0) the wait ends at once, in this step.
  const int32_t due = Now() + kWaitRealSeconds * SpeedFactor();
  Queue().SmenaMS(Id(*this), 29, due, awaitingOccupation ? 1 : 0, -1, static_cast<double>(due));
  DebugTrace().PrintFmt("Макет: %s #%d ждёт %s в %d (голова %s-->%s %d м, хвост %s)", Name().c_str(),
                        static_cast<int>(PlainNumber()), awaitingOccupation ? "занятия" : "освобождения",
                        static_cast<int>(Now()), o_base(G_PE).BaseName().c_str(), o_base(SG_PE).BaseName().c_str(),
                        static_cast<int>(DISTANCEG_TO_JOINT), o_base(H_PE).BaseName().c_str());
}

void FreezeForLayout(CPe& unit, bool awaitingOccupation) { unit.FreezeForLayout(awaitingOccupation); }

void CPe::Unfreeze() {
  if ((FEATURES & kPeFrozenForLayout) == 0) return;
  Queue().RemoveUnitEventsOfType(Id(*this), 29);
  FEATURES &= ~kPeFrozenForLayout;
  RestartSegmentNow(*this);
  CheckJointDistance();
  DebugTrace().PrintFmt("Макет: %s #%d дождалась в %d", Name().c_str(), static_cast<int>(PlainNumber()),
                        static_cast<int>(Now()));
}

void OnLayoutWaitTimeout(CPe& unit, bool awaitingOccupation) {
  if ((unit.FEATURES & kPeFrozenForLayout) == 0) return;
  std::string places;
  if (awaitingOccupation) {
    const SectionPieces pieces = SectionPieces::Load(unit.PG_PE, unit.G_PE);
    const std::optional<TrackPlace> next = pieces.NextPieceAfter(unit.DISTANCEG_TO_JOINT);
    const TrackPlace stop =
        next ? *next : SectionPieces::Load(unit.G_PE, unit.SG_PE).PlaceOfPieceAt(SectionLength(unit.SG_PE));
    places = PlacesText(unit.PG_PE, unit.G_PE, unit.DISTANCEG_TO_JOINT, stop);
  } else {
    const SectionPieces pieces = SectionPieces::Load(unit.PH_PE, unit.H_PE);
    places = PlaceText(pieces.PlaceOfPieceAt(unit.DISTANCEH_TO_JOINT));
  }
  LogError("НЕ ДОЖДАЛИСЬ %s СЕКЦИЙ: %s", awaitingOccupation ? "ЗАНЯТИЯ" : "ОСВОБОЖДЕНИЯ", places.c_str());
  unit.Unfreeze();
  unit.StopUnit();
}

// ---- Tests before a step ----

bool CPe::HeadMayEnterNext() const {
  // A section that no layout element watches cannot be confirmed: the head
  // enters it as on a model without a layout.
  if (!IsLayoutBoundSection(SG_PE)) return true;
  const SectionPieces pieces = SectionPieces::Load(G_PE, SG_PE);
  for (const PiecePercents& p : pieces.occupied)
    if (p.first == 0) return true;
  return false;
}

bool CPe::TailMayLeave() const {
  if (!IsLayoutBoundSection(H_PE)) return true;
  // The tail's distance is counted to the joint it heads for, so its
  // position seen from PH_PE is the piece it stands in now.
  const SectionPieces pieces = SectionPieces::Load(PH_PE, H_PE);
  return !pieces.IsPieceOccupied(pieces.PieceIndexAt(TailJointDistance()));
}

// ---- Sensor boundaries ----

void CPe::ScheduleLayoutSectionEvents() {
  if (address == 0) return;
  Queue().RemoveUnitEventsOfType(Id(*this), 23);
  Queue().RemoveUnitEventsOfType(Id(*this), 25);
  if (!IsMoving() || !HasLayoutLocomotive()) return;
  if (HeadOnLayout()) {
    const double t = BoundaryMoment(*this, PG_PE, G_PE, HeadJointDistance());
    if (t >= 0) Queue().SmenaMS(Id(*this), 23, static_cast<int32_t>(std::floor(t)), -1, -1, t);
  }
  if (TailOnLayout()) {
    const double t = BoundaryMoment(*this, PH_PE, H_PE, TailJointDistance());
    if (t >= 0) Queue().SmenaMS(Id(*this), 25, static_cast<int32_t>(std::floor(t)), -1, -1, t);
  }
}

void RescheduleLayoutSectionEvents(CPe& unit) {
  if (layout_hardware_kind(kLayoutQueryLayout) == 0) return;
  unit.ScheduleLayoutSectionEvents();
}

void OnHeadSectionEvent(CPe& unit) {
  if (!unit.HeadOnLayout()) return;
  const SectionPieces pieces = SectionPieces::Load(unit.PG_PE, unit.G_PE);
  if (!pieces.IsNextPieceOccupied(unit.HeadJointDistance())) {
    unit.FreezeForLayout(true);
    return;
  }
  unit.Unfreeze();
  unit.SettleJointDistances();
  RestartSegmentNow(unit);
  unit.DISTANCEG_TO_JOINT -= Round(2 * pieces.length * 0.01);
  unit.CheckJointDistance();
  unit.ScheduleLayoutSectionEvents();
}

void OnTailSectionEvent(CPe& unit) {
  if (!unit.TailOnLayout()) return;
  const SectionPieces pieces = SectionPieces::Load(unit.PH_PE, unit.H_PE);
  if (pieces.IsPieceOccupied(pieces.PieceIndexAt(unit.TailJointDistance()))) {
    unit.FreezeForLayout(false);
    return;
  }
  unit.Unfreeze();
  unit.SettleJointDistances();
  RestartSegmentNow(unit);
  unit.DISTANCEH_TO_JOINT -= Round(2 * pieces.length * 0.01);
  unit.CheckJointDistance();
  unit.ScheduleLayoutSectionEvents();
}

// ---- Occupation reports ----

void OnLayoutOccupied(const TimedCommandPlace& reported) {
  if (reported.section == 0 || reported.fromPercent < 0 || reported.toPercent > 100) return;
  // While the operator places the units in the spotting dialog, the
  // occupations stand as they are: the dialog takes the sections.
  if (SpottingDialogOpen()) return;
  TrackPlace place = reported;
  NormalisePlace(place);
  DebugTrace().PrintFmt("Макет: занято %s в %d", PlaceText(place).c_str(), static_cast<int>(Now()));
  TrackPlace search = place;
  if (search.toPercent == 100 && search.fromPercent != 0) FlipPlace(search);
  DbAddr found = FindUnitAtPlace(search, recstore::G_PE, 3);
  const bool atPlace = found != 0;
  if (found == 0) found = FindUnitNearPlace(search, recstore::G_PE, 3);
  if (found == 0) found = HeadAtJointBefore(place);
  // The wider search takes the nearest head heading for the place, which is
  // the waiting head itself when the place is one it awaits beyond its next
  // piece: the real train is ahead of it then, and the head catches up
  // instead of being held again short of the place.
  const DbAddr waiting = UnitAwaiting(31, place);
  if (found != 0 && (atPlace || found != waiting || IsHeadsNextPlace(CPe(found), place))) {
    CPe unit(found);
    unit.HeadAtReportedPlace(place);
    return;
  }
  if (waiting != 0) {
    CPe unit(waiting);
    if (unit.Bound() && unit.CatchUpHead(place)) return;
  }
  // No unit accounts for it: the train-spotting dialog places one there.
  DebugTrace().PrintFmt("Макет: занятие %s без ПЕ", PlaceText(place).c_str());
  AddUnassignedSection(static_cast<uint32_t>(place.section));
}

void CPe::HeadAtReportedPlace(const TimedCommandPlace& place) {
  if (!Bound()) return;
  Unfreeze();
  HoldForLayout(recstore::G_PE, recstore::G_PE);
  const bool entry = IsEntryPiece(place, G_PE, SG_PE);
  if (entry) {
    SettleJointDistances();
    DISTANCEG_TO_JOINT = 0;
    RestartSegmentNow(*this);
    CheckJointDistance();
    HeadEnterNextSection(*this);
    Reload();
  } else if (HeadOnLayout()) {
    const SectionPieces pieces = SectionPieces::Load(PG_PE, G_PE);
    const std::optional<TrackPlace> next = pieces.NextPieceAfter(HeadJointDistance());
    if (next && SamePlace(*next, place)) {
      Unfreeze();
      MoveHeadTo(*this, place);
    } else {
      FreezeForLayout(true);
    }
  }
  StopTest(*this, entry);
  CorrectLengthAfterReport(true);
  ReleaseLayoutHold();
}

bool CPe::CatchUpHead(const TimedCommandPlace& reported) {
  if (static_cast<DbAddr>(reported.section) == G_PE && G_PE != 0) {
    // The place lies on the head's own section: the head moves on to it
    // when it is ahead.
    const int32_t a =
        static_cast<DbAddr>(reported.fromSection) == PG_PE ? reported.fromPercent : 100 - reported.toPercent;
    if (DistanceAtPercent(a, SectionLength(G_PE)) >= HeadJointDistance()) return true;
    LogError("НЕ ДОЖДАЛИСЬ ЗАНЯТИЯ СЕКЦИЙ: %s", PlacesText(PG_PE, G_PE, DISTANCEG_TO_JOINT, reported).c_str());
    Unfreeze();
    SettleJointDistances();
    RestartSegmentNow(*this);
    MoveHeadTo(*this, reported);
    StopTest(*this, false);
    CorrectLengthAfterReport(true);
    return true;
  }
  const std::vector<uint32_t> path = SectionPath(G_PE, SG_PE, 2, static_cast<uint32_t>(reported.section));
  if (path.size() < 2) return true;
  const DbAddr last = path.back(), before = path[path.size() - 2];
  if (!AdjacencyIsNeighbour(before, last)) return false;
  LogError("НЕ ДОЖДАЛИСЬ ЗАНЯТИЯ СЕКЦИЙ: %s", PlacesText(PG_PE, G_PE, DISTANCEG_TO_JOINT, reported).c_str());
  Unfreeze();
  SettleJointDistances();
  RestartSegmentNow(*this);
  G_PE = last;
  PG_PE = before;
  SG_PE = AdjacencyNext(PG_PE, G_PE);
  DISTANCEG_TO_JOINT = SectionLength(G_PE);
  TrackPlace place = reported;
  if (place.fromPercent == 0 && place.toPercent == 100)
    place = SectionPieces::Load(PG_PE, G_PE).PlaceOfPieceAt(SectionLength(G_PE));
  MoveHeadTo(*this, place);
  StopTest(*this, IsEntryPiece(place, G_PE, SG_PE));
  CorrectLengthAfterReport(true);
  return true;
}

// ---- Release reports ----

void OnLayoutReleased(const TimedCommandPlace& reported) {
  if (reported.section == 0 || reported.fromPercent < 0 || reported.toPercent > 100) return;
  const DbAddr section = static_cast<DbAddr>(reported.section);
  if (FirstUnitOnObject(section) != 0 && !SpottingDialogOpen()) {
    TrackPlace place = reported;
    NormalisePlace(place);
    int key = recstore::H_PE;
    DbAddr found = FindUnitAtPlace(place, recstore::H_PE, 3);
    const bool atPlace = found != 0;
    if (found == 0) found = FindUnitNearPlace(place, recstore::H_PE, 3);
    if (found == 0) {
      found = FindUnitNearPlace(place, recstore::G_PE, 3);
      key = recstore::G_PE;
    }
    // The wider search takes the nearest end heading for the place, which
    // is the waiting tail itself when the place is one it awaits: the real
    // train is ahead of it then, and the tail catches up instead of being
    // held again short of the place.
    const DbAddr waiting = UnitAwaiting(32, place);
    if (found != 0 && (atPlace || found != waiting)) {
      CPe unit(found);
      unit.TailAtReportedPlace(place, key);
    } else if (waiting != 0) {
      CPe unit(waiting);
      if (unit.Bound()) unit.CatchUpTail(place);
    }
  }
  if (!SectionHasOccupiedPieces(section)) {
    ReleaseSectionInInterlocking(section);
    RemoveUnassignedSection(section);
  }
}

void CPe::TailAtReportedPlace(const TimedCommandPlace& place, int foundKey) {
  if (!Bound()) return;
  HoldForLayout(recstore::H_PE, foundKey);
  bool behind = G_PE != H_PE;
  if (!behind) {
    const SectionPieces tail = SectionPieces::Load(PH_PE, H_PE);
    const SectionPieces head = SectionPieces::Load(PG_PE, G_PE);
    const int t = tail.PieceIndexAt(TailJointDistance());
    // The head's piece counted from the tail's side.
    const int h = head.PieceIndexAt(HeadJointDistance());
    const int headFromTail = PG_PE == PH_PE ? h : static_cast<int>(head.pieces.size()) - 1 - h;
    behind = t >= 0 && h >= 0 && t < headFromTail;
  }
  if (behind) {
    Unfreeze();
    if (IsEntryPiece(place, H_PE, SH_PE)) {
      SettleJointDistances();
      DISTANCEH_TO_JOINT = 0;
      RestartSegmentNow(*this);
      CheckJointDistance();
      TailLeaveSection(*this);
      Reload();
    } else if (TailOnLayout()) {
      const int32_t L = SectionLength(H_PE);
      const int32_t at = L > 0 ? 100 - Round(TailJointDistance() * 100.0 / L) : 0;
      const bool seenFromTail = static_cast<DbAddr>(place.fromSection) == PH_PE;
      const int32_t a = seenFromTail ? place.fromPercent : 100 - place.toPercent;
      const int32_t b = seenFromTail ? place.toPercent : 100 - place.fromPercent;
      if (a <= at && at <= b) {
        Unfreeze();
        MoveTailTo(*this, place);
      } else {
        FreezeForLayout(false);
      }
      CorrectLengthAfterReport(false);
    }
  }
  ReleaseLayoutHold();
}

void CPe::CatchUpTail(const TimedCommandPlace& place) {
  const DbAddr section = static_cast<DbAddr>(place.section);
  if (section == G_PE) {
    const SectionPieces head = SectionPieces::Load(PG_PE, G_PE);
    TrackPlace start = place;
    if (static_cast<DbAddr>(start.fromSection) != PG_PE) FlipPlace(start);
    const int placeStart = head.PieceIndexAt(Round((100 - start.fromPercent) * head.length * 0.01));
    if (head.PieceIndexAt(HeadJointDistance()) < placeStart) return;
  }
  const std::vector<uint32_t> path = SectionPath(H_PE, SH_PE, 2, G_PE);
  if (path.size() < 2) return;
  const auto on = std::find(path.begin(), path.end(), section);
  if (on == path.end() || on + 1 == path.end()) return;
  DbAddr newBehind = PH_PE, newTail = H_PE;
  if (G_PE != H_PE) {
    newBehind = section;
    newTail = *(on + 1);
  }
  if (!AdjacencyIsNeighbour(newBehind, newTail)) return;
  LogError("НЕ ДОЖДАЛИСЬ ОСВОБОЖДЕНИЯ СЕКЦИЙ: %s", PlacesText(PH_PE, H_PE, DISTANCEH_TO_JOINT, place).c_str());
  Unfreeze();
  SettleJointDistances();
  RestartSegmentNow(*this);
  PH_PE = newBehind;
  H_PE = newTail;
  SH_PE = AdjacencyNext(PH_PE, H_PE);
  if (H_PE == section) {
    MoveTailTo(*this, place);
  } else {
    DISTANCEH_TO_JOINT = Round(99 * SectionLength(H_PE) * 0.01);
    CheckJointDistance();
  }
  CorrectLengthAfterReport(true);
}

// ---- Length after a report ----

void CPe::CorrectLengthAfterReport(bool flag) {
  if (!IsMoving() || (FEATURES & kPeFrozenForLayout) != 0) {
    SettleJointDistances();
  } else {
    SettleJointDistances();
    RestartSegmentNow(*this);
  }
  auto boundary = [](DbAddr from, DbAddr section, int32_t d) {
    return IsLayoutBoundSection(section) ? DistanceToBoundary(from, section, d) : -1;
  };
  if (flag) {
    const int32_t ch = boundary(PG_PE, G_PE, DISTANCEG_TO_JOINT), ct = boundary(PH_PE, H_PE, DISTANCEH_TO_JOINT);
    int32_t m = 6;
    if (ch >= 0) m = std::min(m, ch);
    if (ct >= 0) m = std::min(m, ct);
    if (ch >= 0 || ct >= 0) {
      DISTANCEG_TO_JOINT -= std::min(m, qz::Value(DISTANCEG_TO_JOINT));
      DISTANCEH_TO_JOINT -= std::min(m, qz::Value(DISTANCEH_TO_JOINT));
    }
    CheckJointDistance();
  }
  const int32_t D = LengthOverSections() - LEN_PE;
  if (D != 0) {
    // The record's fields are packed: the end's distance is read, changed
    // and written back by value.
    int32_t end = flag ? DISTANCEH_TO_JOINT : DISTANCEG_TO_JOINT;
    const int32_t c = flag ? boundary(PH_PE, H_PE, DISTANCEH_TO_JOINT) : boundary(PG_PE, G_PE, DISTANCEG_TO_JOINT);
    if (c >= 0 && std::abs(D) < c) {
      end = std::max(0, end - D);
    } else {
      if (c > 0) end -= c;
      LEN_PE = LengthOverSections();
    }
    if (flag)
      DISTANCEH_TO_JOINT = end;
    else
      DISTANCEG_TO_JOINT = end;
    CheckJointDistance();
  }
  if (IsMoving()) {
    if (SPEEDING_UP_ACC == 0 || SPEEDING_UP_ACC != StopDeceleration(*this)) LimitToNextRestriction(*this, false);
    Queue().SmenaMS(Id(*this), 6, Now(), -1, -1, -1.0);
  }
}

// ---- The hold of a unit the layout moves ----

void CPe::HoldForLayout(int key, int foundKey) {
  if (IsMoving()) return;
  FEATURES |= kPeHeldByLayout;
  CheckJointDistance();
  if (key != foundKey) SetReversed(true);
  CreepMotion(true);
}

void CPe::ReleaseLayoutHold() {
  if ((FEATURES & kPeHeldByLayout) == 0) return;
  if (!IsMoving()) {
    SetReversed(false);
  } else if (SPEEDING_UP_ACC == kMarkerAcceleration) {
    CreepMotion(false);
  }
  FEATURES &= ~kPeHeldByLayout;
  CheckJointDistance();
}

void CPe::CreepMotion(bool start) {
  if (start) {
    if (IsMoving()) return;
    SettleJointDistances();
    SPEEDING_UP_ACC = kMarkerAcceleration;
    SPEEDING_UP_ACC = AccelerationRule(*this, kMarkerAcceleration);
    RestartSegmentNow(*this);
  } else if (IsMoving()) {
    StopUnit();
  }
  CheckJointDistance();
}

// ---- Model speed ----

int32_t CPe::ModelSpeed() const {
  const int32_t k = SpeedFactor();
  const int32_t s = SpeedNow();
  const int32_t m = static_cast<int32_t>(std::floor(k * (SPEEDING_UP_ACC * k * 0.0005 + s / 3.6) + 0.0001));
  // The operator's train-speed scale (0.0..5.0) makes the layout's trains
  // run that much faster or slower than their model speed.
  const double scale = std::clamp(double(SpeedScaleRecord().trainSpeedFactor.load()), 0.0, 5.0);
  int32_t v = m > 0 ? static_cast<int32_t>(std::floor(10 * m * scale + 0.0001)) : 0;
  if (IsMoving() && SPEEDING_UP_ACC >= 0 && SPEEDING_UP_ACC != kMarkerAcceleration) v = std::max(v, 5);
  return v;
}

void OnSendModelSpeed(CPe& unit) {
  if ((unit.FEATURES & kPeHeldByLayout) != 0 && unit.IsMoving()) return;
  if ((unit.FEATURES & kPeOffTrack) != 0) return;
  std::vector<DbAddr> locos;
  if (!unit.Locomotives(locos)) return;
  const int32_t k = SpeedFactor();
  for (DbAddr at : locos) {
    recstore::LokRec lok{};
    if (!ReadMemberRecord(at, lok) || !HasLayoutTrain(lok.NOMER_LOK)) continue;
    const int32_t v = unit.ModelSpeed();
    if (v != 0) Queue().SmenaMS(Id(unit), 28, Now() + std::max(k, 1), -1, -1, 0.0);
    if (!(GameClock::Instance().IsPaused() && v != 0))
      SetLayoutTrainSpeed(lok.NOMER_LOK, v, static_cast<uint8_t>(lok.DIR_LOK));
  }
}

void SendModelSpeedToLayout(const CPe& unit) {
  if (unit.address == 0 || layout_hardware_kind(kLayoutQueryLayout) == 0) return;
  CPe copy = unit;
  OnSendModelSpeed(copy);
}

// ---- Texts ----

std::string PlacesText(DbAddr from, DbAddr section, int32_t distance, const TrackPlace& stop) {
  std::string text;
  auto add = [&](const TrackPlace& p) {
    if (!text.empty()) text += ", ";
    text += PlaceText(p);
  };
  DbAddr f = from, s = section;
  int start = SectionPieces::Load(f, s).PieceIndexAt(distance) + 1;
  for (int round = 0; round < 2 && s != 0; ++round) {
    const SectionPieces pieces = SectionPieces::Load(f, s);
    for (size_t i = static_cast<size_t>(std::max(start, 0)); i < pieces.pieces.size(); ++i) {
      const TrackPlace p = pieces.PlaceOf(pieces.pieces[i]);
      add(p);
      if (SamePlace(p, stop)) return text;
    }
    const DbAddr next = AdjacencyNext(f, s);
    f = s;
    s = next;
    start = 0;
  }
  if (text.empty()) add(stop);
  return text;
}
