#pragma once
// The working view of one rolling unit ("ПЕ"): a plain copy of its PE_REC
// record, the record's database address and the moment at which the view
// was bound (the start moment of the unit's current motion segment). There
// is no cache: two views of one unit are independent copies, and the last
// one written back wins. Record-store failures never raise here: the
// operations answer false or 0 and leave the copy as it was.
//
// All of it runs on the thread that holds the model lock.
#include <cstdint>
#include <string>
#include <vector>

#include "movement/PeArithmetic.h"
#include "recstore/schema.h"

struct TimedCommandPlace;
class CHill;

// FEATURES bits the unit code reads and writes.
inline constexpr int32_t kPeBrakesFailed = 0x0001;
inline constexpr int32_t kPeWrecked = 0x0002;
inline constexpr int32_t kPeHasLocomotive = 0x0004;
inline constexpr int32_t kPeOverspeedSeen = 0x0010;
inline constexpr int32_t kPeFaultLimitArmed = 0x0020;
inline constexpr int32_t kPeFaultLimitInForce = 0x0040;
inline constexpr int32_t kPeStopBraking = 0x0080;
inline constexpr int32_t kPeInSiding = 0x0100;
inline constexpr int32_t kPeSidingWork = 0x0200;
inline constexpr int32_t kPeFrozenForLayout = 0x0400;
inline constexpr int32_t kPeHeldByLayout = 0x0800;
inline constexpr int32_t kPeOffTrack = 0x1000;
// The marker bit of NOMER_PE, masked off wherever the number is shown.
inline constexpr int32_t kPeNumberMarker = 0x100000;
// TRAVERSED_PATH when the metres are not counted.
inline constexpr int32_t kPathNotCounted = INT32_MIN;

// Travel time in seconds over `distance` metres from `speed` km/h with
// `acceleration` mm/s²; -1 when the distance is never reached.
double TravelTime(int32_t distance, int32_t speed, int32_t acceleration);
// TravelTime; a braking unit that stops short gets the time to stand still.
double TravelTimeOrStop(int32_t distance, int32_t speed, int32_t acceleration);
// The speed at `moment`, never below 0 (PePositionAt).
int32_t PeSpeedAt(const recstore::PeRec& unit, double moment);

// Kind groups of TIP_PE.
bool IsTrainKind(int kind);     // 0, 8, 10: known by their number
bool IsShuntingKind(int kind);  // 1, 7, 9: known by their locomotive
// Whether a way of the kind accepts the unit (kind and number).
bool WayKindAccepts(int wayKind, int unitKind, int32_t number, bool hasLocomotive);

// The language text of the form of a counted noun: 14424 one, 14425 few,
// 14426 many.
int RussianPluralForm(int32_t n);
// The text with every blank replaced by "-".
std::string BlanksToDashes(const std::string& text);
// Whether a value a caller gives for a unit is a unit record's address (its
// high byte the number of the store file of unit records) rather than a
// unit number.
bool IsUnitRecordAddress(uint32_t value);

// A haul block section: OBJTYPE 1 and OBJ_NATURE 1.
bool IsHaulBlockSection(recstore::DbAddr section);
// A hidden section: no object record there, or HARD_POS's low byte 0xF0.
bool IsHiddenSection(recstore::DbAddr section);
// EXTENT_WAY of the section's object record; 0 for none.
int32_t SectionLength(recstore::DbAddr section);

#pragma pack(push, 1)
class CPe : public recstore::PeRec {
 public:
  // Bound to the record at the address (0: an unbound view); VBAD_PE -1.
  explicit CPe(recstore::DbAddr address = 0);

  recstore::DbAddr address = 0;  // 0 = the view is not bound
  double viewTime = 0;           // segment start moment, game seconds
  uint8_t spare = 0;

  recstore::PeRec& Record() { return *this; }
  const recstore::PeRec& Record() const { return *this; }
  bool Bound() const { return address != 0; }

  // ---- Lifecycle ----
  void Clear();
  bool FindByNumber(int32_t number);
  bool FindByNumberAndIndex(int32_t number, const char* index);
  bool Reload();
  // The write-back: logs a head distance beyond the head section's length
  // and writes the 191 bytes when bound.
  bool CheckJointDistance();
  bool CheckCoordinates() const;

  // ---- Position ----
  bool IsOffTrack() const { return G_PE == 0 && H_PE == 0; }
  bool HeadAndTailShareSection() const { return G_PE == H_PE; }
  bool HeadOnTailAhead() const { return G_PE == SH_PE; }
  bool WaitsOutside() const { return G_PE == 0 && SG_PE != 0; }
  bool OnApproachTrack() const;
  bool OnHaul() const;
  // On a haul with a section ahead of its head that is no haul block
  // section: the train is about to leave the haul.
  bool AtHaulExit() const;
  recstore::DbAddr NextBehindTail() const;
  // Sum of the lengths of the sections strictly between tail and head.
  int32_t LengthBetween() const;
  // The occupied sections from tail to head; empty off the track or while
  // OUT_OF_OBSCURE_PE is set.
  std::vector<recstore::DbAddr> OccupiedSections() const;
  void SectionsAheadOfHead(recstore::DbAddr& ahead, recstore::DbAddr& beyond) const;
  bool IsOutsideModel() const;
  bool IsHiddenOffTrack() const { return OUT_OF_OBSCURE_PE != 0 && G_PE == 0 && H_PE == 0; }

  // ---- Motion ----
  bool IsMoving() const { return PeIsMoving(*this); }
  // Slowing down at the unit's braking deceleration.
  bool IsBraking() const;
  int32_t SpeedNow() const { return PeSpeedAt(*this, viewTime); }
  int32_t HeadJointDistance() const;
  int32_t TailJointDistance() const;
  void SettleJointDistances();
  void Rebase(int32_t target, int32_t acceleration);
  double TimeToEndSpeed() const;
  void ScheduleJointEvents(double from);
  void StepHead();
  void StepTail();
  void AdvanceBy(int32_t metres);
  void ReportHeadStep();
  bool LeaveTrackByTail();
  void HeadAtTrackEnd();
  void WakeUnitBehind(recstore::DbAddr ahead, recstore::DbAddr left, recstore::DbAddr behind);
  void Reverse();
  void SetReversed(bool on);
  int Direction() const;
  int32_t LengthOverSections() const;
  void UpdateLengthFromSections();
  int32_t LengthDiscrepancy() const;
  int32_t PlaceTailByLength();
  void SetOffTrack(bool on);
  void ClearSections();
  void ClampJointDistances();
  // Speed limit: min(limit, KODF_PE), at most 40 for the shunting kinds; a
  // negative limit means KODF_PE; a limit of 0 changes only the cause.
  void SetSpeedLimit(int32_t limit, int32_t cause);

  // ---- Physical layout: the layout's sensors confirm the steps of a unit
  // whose sections are bound (movement/LayoutSync.h) ----
  bool HeadOnLayout() const;
  bool TailOnLayout() const;
  bool Locomotives(std::vector<recstore::DbAddr>& out) const;
  bool HasLayoutLocomotive() const;
  uint8_t FirstLocomotiveDirection() const;
  void FreezeForLayout(bool awaitingOccupation);
  void Unfreeze();
  bool HeadMayEnterNext() const;
  bool TailMayLeave() const;
  void ScheduleLayoutSectionEvents();
  void HeadAtReportedPlace(const TimedCommandPlace& place);
  void TailAtReportedPlace(const TimedCommandPlace& place, int foundKey);
  bool CatchUpHead(const TimedCommandPlace& place);
  void CatchUpTail(const TimedCommandPlace& place);
  // `foundKey`: the end (G_PE or H_PE) by which the report found the unit.
  void HoldForLayout(int key, int foundKey);
  void ReleaseLayoutHold();
  void CreepMotion(bool start);
  int32_t ModelSpeed() const;
  void CorrectLengthAfterReport(bool flag);
  // Placement from the layout and loose stock (movement/LayoutSync.h).
  void PlaceOnReportedSections(std::vector<recstore::DbAddr> sections);
  bool MatchesLayoutOccupancy() const;
  void TakeWagonsFromPool(int count, bool loaded);
  void TakeLocomotiveFromPool(recstore::DbAddr locomotive);
  void DissolveIntoPools();

  // ---- Stopping and switches (src/Stopping.cpp) ----
  // The stop: motion ended at the current second, the tail put where the
  // unit's length says, the stop reported to the train graph; the pending
  // events stay.
  void Stop();
  // The stop, then the unit's pending events removed and its runaway check
  // armed.
  void StopUnit();
  // A unit outside the model waiting to enter: false when it may enter now,
  // else it stops and waits (true).
  bool WaitOutside();
  // Asked before the head steps onto the next section: true when it does
  // not step now.
  bool HeadStepStopCheck();
  // Not braking with the stopping deceleration, and not reversed.
  bool BrakesNormally() const;
  // The limit's reason is a stop board (StopCause) or a work window
  // (WindowCause), without a signal, the end or a unit ahead.
  bool StopCause() const;
  bool WindowCause() const;
  // Schedules the passage (type 1) of the next switch the head reaches in
  // its head section.
  void ScheduleSwitchPassage();
  void ScheduleSwitchAt(recstore::DbAddr sw, int32_t metres);
  // The way through the section ahead reaches a switch whose set branch
  // leads off the track.
  bool CatchPointAhead() const;
  int32_t LastSwitchJoint() const { return LAST_SWITCHJOINT; }
  bool HasLastSwitchJoint() const { return LAST_SWITCHJOINT >= 0; }

  // ---- Accidents (src/Accidents.cpp) ----
  // This unit meets `other`: both are wrecked and get their faults, or,
  // with accidents switched off, this unit stops with a message. Units of
  // kinds 8 to 10 never collide; a pair wrecked already is left alone.
  void Collide(CPe& other);
  // The unit runs into the end of a dead-end track: it stops, and crashes
  // when its speed was above the dead-end limit (true).
  bool DeadEndCrash();

  // ---- Sidings (src/Sidings.cpp) ----
  // Whether the unit may enter an industrial siding: a fault-free shunting
  // unit with one locomotive, alone or behind its wagons. With `text` the
  // refusals are added to it, each ending in a blank and a line feed.
  bool MayEnterSiding(std::string* text) const;
  // The siding tests of a unit: it is stopping for a place's work when
  // FEATURES 0x0080 is set or it brakes at its stopping deceleration.
  // Registering is open to a unit that is not stopping so; the work is open
  // while it has not both entered (0x0100) and worked (0x0200), done when it
  // has; not entered while 0x0100 is clear.
  bool SidingMayRegister() const;
  bool SidingWorkOpen() const;
  bool SidingWorkDone() const;
  bool SidingNotEntered() const;
  // The head stands at the end of its track: it has a section and none
  // ahead, its object is no approach track (type 1), and it is no track of
  // a special place (type 5 that a yard holds), which takes the unit in.
  bool AtDeadEnd() const;
  // Whether the unit may be dissolved over the hump of its head's station:
  // a fault-free shunting unit with its locomotives at the rear and a
  // sorting way for each of its wagons. With `text` the refusals are added
  // to it, closed by " Роспуск невозможен."; false without a hump there.
  bool MayDissolve(std::string* text) const;
  // One step of the dissolving: the hump of the end wagons' way takes the
  // cut of the wagons bound for it; the unit goes on pushing at 3 km/h and
  // its next MS_SHUNTING comes when it has pushed the cut's length and its
  // head's distance. False when no wagon at the end has a way or the hump
  // refuses the cut.
  bool DissolveStep(std::string* text);
  // A moving unit whose head reached the end of a hump's track starts the
  // dissolving there.
  void StartDissolvingAtHump();
  // The head reached the end of a track of the hump `hump` (no section
  // ahead): from an approach track the unit is pushed over the hump when it
  // may be dissolved (the first cut goes and the unit is planned on),
  // otherwise it stops and the operator is told why; on an exit track it runs
  // on into the sorting park when it is bound there (its arrival and
  // departure ways set), else it stops.
  void AtHumpTrackEnd(CHill& hump);

  // ---- Consist ----
  long MemberCount(bool wagonsOnly) const;
  bool HasLocomotive() const;
  bool IsLoneLocomotive() const;
  bool BrakeTestApplies() const;
  // Orientation: 1 the first member at the head, 2 the last.
  int Orientation() const { return Direction() == 2 ? 2 : 1; }
  recstore::DbAddr MemberPosition(int32_t number, int32_t& distance) const;
  int LeadingLocomotives() const;
  bool LocomotiveAtWrongEnd() const;
  bool ReverseMembers();
  void UpdateTractionFlag();
  // WAY_DEST_WAG of the first (or last) member when it is a wagon, else 0.
  recstore::DbAddr EndWagonDestination(bool fromLast) const;
  // Consecutive wagons from that end bound for the same way (not none).
  int CountSameDestination(bool fromLast) const;
  void SetWagonsDestination(bool fromLast, int count, recstore::DbAddr way);
  // The securing check before a cut at the member of that position (0 the
  // first): its code; 1 when the unit has fewer than two members, is not on
  // the track at both ends, or has no member there.
  int32_t CheckUnitAt(int32_t index) const;
  // Tells the physical layout to open the couplers between the member at
  // the address and the one before it; nothing for the first member, a
  // member of another unit or an unbound view.
  void ReportUncoupling(recstore::DbAddr unit) const;
  // A unit about to enter the track gets its locomotive at the head end.
  void MoveLocomotiveToHead();
  // Moves up to `count` wagons from one end to the target unit (a new unit
  // of kind 1 when 0), after its last member with `append`, else before its
  // first; answers the target's address, 0 when nothing could move.
  recstore::DbAddr DetachMembers(int count, bool fromLast, recstore::DbAddr target, bool append);

  // ---- Operations for other workstations ----
  // The end of a station stop asked for by an operator.
  void EndStopOnRequest();
  // The start of a standing unit asked for by an operator: nothing unless
  // the fault subsystem allows the unit to start and the place under its
  // head lets it go on (`MayGoOn`); the unit may then pass the
  // signal ahead at the signal speed, a secured unit with a brake test due
  // reports that instead of starting, a shunting unit starts at once and any
  // other after 6 s.
  void StartOnRequest();
  // The unit backs up at 5 km/h when it may go on reversed (no brake
  // shoes under it, the fault subsystem allowing operation 4); otherwise,
  // or when it does not start, it is turned back.
  void TryBackUp();
  // The place under the head at a stop: 1 when no place matters (a section
  // ahead, a unit standing ahead within reach, no hump or described siding
  // there), 0 when the place accepts the unit, 3 when it refuses it with
  // the reasons in `text` (a hump's approach end that may not dissolve the
  // unit, a siding the unit may not enter or that has a locomotive already:
  // "на ПНП уже есть локомотив").
  int CheckPlaceAtStop(std::string& text);
  // The place check with its consequences: an accepting siding registers
  // the unit (when it may register), a refusal is told to the operators;
  // either way false while the head has no metre left to its joint.
  bool MayGoOn();
  // A unit arrived at a described siding registers there when it may enter,
  // the siding has room and it may register: FEATURES 0x0100, the siding's
  // answer. 1 with a section or a unit ahead; 0 on a faulty section, without
  // a siding or when it may not.
  int32_t EnterSiding();
  // Tells the operators of the head element's station a text about the unit.
  void ShowMessage(const std::string& text, int code) const;
  // Member addresses with their record types.
  struct Member {
    recstore::DbAddr address;
    int type;
  };
  std::vector<Member> Members() const;

  // ---- Names ----
  std::string Name() const;
  // The unit's information line: its kind name, its name and ":"; for a
  // train with locomotives " Л. №" and their numbers; with wagons their
  // count; always its length in metres. Texts of the interface's language.
  std::string InfoText() const;
  int32_t PlainNumber() const { return NOMER_PE & ~kPeNumberMarker; }
};
#pragma pack(pop)
static_assert(sizeof(CPe) == 204);

// The occupied sections from tail to head, one step at a time.
struct PeSectionWalk {
  recstore::DbAddr current = 0, next = 0, head = 0, afterHead = 0;
  explicit PeSectionWalk(const recstore::PeRec& unit);
  void Next();
  bool Ended() const { return current == afterHead; }
};
