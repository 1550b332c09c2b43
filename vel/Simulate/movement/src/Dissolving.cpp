// The dissolving of a shunting unit over a hump: whether it may be
// dissolved (the checks and the operator's texts of a refusal), the steps
// that cut its wagons off group by group, and the event that follows each.
#include <cstdio>
#include <string>
#include <vector>

#include "Simulate/ModelSingletons.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "UnitStore.h"
#include "movement/CPe.h"
#include "movement/Hump.h"
#include "movement/MovementCycle.h"
#include "movement/MovementEvents.h"
#include "movement/MovementServices.h"

// With a null text the faulty and kind checks return at the first refusal. With a text the reasons
// pile up, so the operator reads several at once, and result remembers that one occurred.
bool CPe::MayDissolve(std::string* text) const {
  int32_t code = 0;
  CHill hump;
  if (!Bound() || G_PE == 0 || !FindHumpYardOfObject(code, hump, static_cast<int32_t>(G_PE))) return false;
  if ((FEATURES & kPeHasLocomotive) == 0 && TIP_PE != 9) return false;
  bool result = true;
  auto refuse = [&](const std::string& why) {
    result = false;
    if (text != nullptr) *text += why;
  };
  if (IsUnitOrObjectFaulty(address)) {
    if (text == nullptr) return false;
    refuse("Неисправные ПЕ нельзя распускать\n");
  }
  if (!IsShuntingKind(TIP_PE)) {
    if (text == nullptr) return false;
    refuse("Поезда запрещено распускать \n");
  }
  if (LeadingLocomotives() == 0) {
    refuse(" Все локомотивы должны быть в хвосте состава \n");
    return false;
  }
  // From the rear end (the locomotives) towards the front.
  const std::vector<Member> members = Members();
  // Orientation 1 puts the rear at the last member, so the walk runs backwards: of three members,
  // i = 0 reads members[2].
  const bool rearIsLast = Orientation() == 1;
  int wagons = 0, missing = 0, firstMissing = 0;
  bool pastLocomotives = false, misplaced = false;
  for (size_t i = 0; i < members.size(); ++i) {
    const Member& m = rearIsLast ? members[members.size() - 1 - i] : members[i];
    if (m.type != recstore::WAG_REC) {
      // Once a wagon has been passed, anything that is not a wagon breaks the order. Locomotive,
      // wagon, locomotive sets misplaced at the third member.
      if (pastLocomotives) misplaced = true;
      continue;
    }
    pastLocomotives = true;
    ++wagons;
    recstore::WagRec w{};
    // A wagon whose record can't be read counts as one without a destination, because the failed
    // read skips the continue.
    if (ReadMemberRecord(m.address, w) && w.WAY_DEST_WAG != 0) continue;
    if (missing++ == 0) firstMissing = w.NOMER_WAG;
  }
  if (wagons == 0) {
    refuse(" В составе маневровой единицы нет вагонов для роспуска \n");
  } else if (missing == 1) {
    char line[96];
    std::snprintf(line, sizeof line, "Для вагона %d не указан путь сорт. парка \n", static_cast<int>(firstMissing));
    refuse(line);
  } else if (missing > 1) {
    refuse(" Сортировочный листок содержит вагоны, для которых \n не указан путь сортировочного парка.\n");
  } else if (misplaced) {
    // Reached only when every wagon has a destination. This branch adds the closing line itself
    // and returns, so the line is not added twice.
    refuse(" Все локомотивы должны быть в хвосте состава \n");
    refuse(" Роспуск невозможен.\n");
    return false;
  }
  if (!result) refuse(" Роспуск невозможен.\n");
  return result;
}

namespace {

constexpr int32_t kShuntingEvent = 16;  // MS_SHUNTING
constexpr int32_t kPushSpeed = 3;       // km/h while a cut is pushed over the hump
constexpr int32_t kPushCause = 1;
constexpr int kHumpMessageCode = 100;

}  // namespace

bool CPe::DissolveStep(std::string* /*text: the hump reports its own refusal*/) {
  // The test is the opposite of rearIsLast in MayDissolve: cuts come off the front end, away from
  // the locomotives at the rear.
  const bool fromLast = Orientation() != 1;
  const int count = CountSameDestination(fromLast);
  if (count == 0) return false;
  const recstore::DbAddr way = EndWagonDestination(fromLast);
  int32_t code = 0;
  CHill hump;
  // The hump is looked up by the destination track of the cut, not by the track under the unit.
  // Count and destination are taken before Enter, which is given only the address, so this object
  // must be reloaded before its motion is changed.
  if (!FindHumpYardOfObject(code, hump, static_cast<int32_t>(way)) ||
      !hump.Enter(static_cast<int32_t>(address), static_cast<int32_t>(G_PE)))
    return false;
  Reload();
  Rebase(V_END, SPEEDING_UP_ACC);
  SetSpeedLimit(kPushSpeed, kPushCause);
  OUT_OF_OBSCURE_PE = 1;
  CheckJointDistance();
  const auto wagonLength = static_cast<int32_t>(SimulationParameters().TimeValue);
  // The distance covers the whole cut and the rest of the way to the joint: 3 wagons at 15 with 40
  // left give 85. A negative time makes the event due at once, and a fraction is dropped, so 12.9
  // becomes 12 seconds.
  const double t = TravelTimeOrStop(count * wagonLength + DISTANCEG_TO_JOINT, V_BEG, SPEEDING_UP_ACC);
  const int32_t due = SimSecond() + (t < 0 ? 0 : static_cast<int32_t>(t));
  MovementEventQueue::Instance().SmenaMS(static_cast<int32_t>(address), kShuntingEvent, due, -1, -1, -1.0);
  return true;
}

// Acts only on a moving unit with no distance left to the joint and SG_PE zero. MayDissolve is not
// asked here, and the result of the step is ignored, so a failed step neither stops the unit nor
// shows a text.
void CPe::StartDissolvingAtHump() {
  int32_t code = 0;
  CHill hump;
  if (!IsMoving() || SG_PE != 0 || G_PE == 0 || DISTANCEG_TO_JOINT > 0 ||
      !FindHumpYardOfObject(code, hump, static_cast<int32_t>(G_PE)))
    return;
  DissolveStep(nullptr);
}

// On a track of list 2 the unit either starts dissolving or stops with the reasons. On a track of
// list 4 it is left running if both its arrival and departure ways are set; anywhere else it
// stops.
void CPe::AtHumpTrackEnd(CHill& hump) {
  auto listed = [&](int32_t type) {
    if (const std::vector<HumpTrack>* tracks = hump.TrackList(type))
      for (const HumpTrack& track : *tracks)
        if (track.Object == static_cast<int32_t>(G_PE)) return true;
    return false;
  };
  if (listed(2)) {
    std::string text;
    if (MayDissolve(&text) && DissolveStep(&text)) {
      // Reload reads the record again, so the flag and the joint distance are set anew before Plan
      // uses them.
      Reload();
      OUT_OF_OBSCURE_PE = 1;
      CheckJointDistance();
      Plan(*this);
      return;
    }
    OnStop(*this);
    if (!text.empty()) ShowMessage(text, kHumpMessageCode);
    return;
  }
  if (!listed(4) || ARRIVAL_WAY_PE == 0 || DEPARTURE_WAY_PE == 0) OnStop(*this);
}

// The hump lets the unit go on pushing while its head stands on one of the
// hump's approach tracks; then the next cut goes, or the unit stops with
// the refusal's text.
void OnShunting(CPe& unit) {
  int32_t code = 0;
  CHill hump;
  if (unit.G_PE == 0 || !FindHumpYardOfObject(code, hump, static_cast<int32_t>(unit.G_PE))) {
    OnStop(unit);
    return;
  }
  bool onApproach = false;
  if (const std::vector<HumpTrack>* approaches = hump.TrackList(2))
    for (const HumpTrack& track : *approaches) onApproach = onApproach || track.Object == static_cast<int32_t>(unit.G_PE);
  unit.Reload();
  std::string text;
  // The step is tried only on an approach track. It also fails when no cut is left to count, which
  // is how the series of events ends in OnStop.
  if (onApproach && unit.DissolveStep(&text)) {
    Plan(unit);
    return;
  }
  if (!text.empty()) unit.ShowMessage(text, kHumpMessageCode);
  OnStop(unit);
}
