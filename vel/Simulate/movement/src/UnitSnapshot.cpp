/*
 * Captures the state of one rolling unit and turns it into display texts. Fill copies the unit's
 * record first and derives everything else from it and the unit; its steps build on each other, as
 * isFree needs bare and sound needs faulty. Clear has to come before Fill, because counting adds
 * to info and speedLimit is set only when a limit is found. The text methods then work from the
 * stored values without asking the unit again. ConsistSummary uses the same member counting
 * without a snapshot.
 */
#include "movement/UnitSnapshot.h"

#include <cstdio>
#include <cstring>

#include "Net/ModelInterface.h"
#include "Se/Adjacency.h"
#include "Se/o_base.h"
#include "UnitStore.h"
#include "movement/CPe.h"
#include "movement/CheckUp.h"
#include "movement/MovementServices.h"
#include "movement/TrainNumbers.h"
#include "movement/UnitKindNames.h"
#include "movement/WagonGroups.h"
#include "qzlib/GameClock.h"
#include "qzlib/ModelSettings.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

// The text ids of the traction codes 0..4.
constexpr uint32_t kTractionTexts[5] = {kTextTractionElectric, kTextTractionDiesel, kTextTractionSteam,
                                        kTextTractionMotor, kTextTractionOther};
constexpr int kSeriesListed = 6;
constexpr int kNumbersListed = 8;
// HREN_WAG and HREN_LOK: the bit that marks the unit.
constexpr char kMemberMark = 0x02;

// A series may fill all 8 bytes without a terminator, hence strnlen.
std::string SeriesText(const char (&series)[8]) { return std::string(series, strnlen(series, sizeof series)); }

// A member counted into the summary: its group or class, and the length and
// securing mark of the whole consist.
void CountWagon(UnitInfoPart& info, const recstore::WagRec& w) {
  WagonGroupsAddWagon(info, w);
  // The cast keeps lengths above 127 positive where char is signed: a byte of 0xC8 adds 200, not
  // -56.
  info.length += static_cast<uint8_t>(w.LEN_WAG);
  // One marked member is enough to mark the whole consist; no later member takes the mark back.
  if ((w.HREN_WAG & kMemberMark) != 0) info.mark = 1;
}

void CountLocomotive(UnitInfoPart& info, const recstore::LokRec& l) {
  info.length += static_cast<uint8_t>(l.LEN_LOK);
  if ((l.HREN_LOK & kMemberMark) != 0) info.mark = 1;
  WagonGroupsAddLocomotive(info, l);
}

void CountMembers(const std::vector<CPe::Member>& members, UnitInfoPart& info) {
  for (const CPe::Member& m : members) {
    if (m.type == recstore::WAG_REC) {
      recstore::WagRec w{};
      // A member whose record can't be read is left out of the summary, and counting goes on.
      if (ReadMemberRecord(m.address, w)) CountWagon(info, w);
    } else if (m.type == recstore::LOK_REC) {
      recstore::LokRec l{};
      if (ReadMemberRecord(m.address, l)) CountLocomotive(info, l);
    }
  }
}

void ReadObjectBlock(recstore::DbAddr object, bool unitInStore, recstore::ObjRec& block) {
  // Zeroed first, so a unit outside the store, object 0 or a failed read all leave an empty block
  // rather than an old one.
  block = recstore::ObjRec{};
  if (!unitInStore || object == 0) return;
  recstore::ObjRec r{};
  if (ReadObjectRecord(object, r)) block = r;
}

std::string Text(uint32_t id) { return ResourceText(id).narrow; }

// Whether the direction can be told from the object (none counts): a
// snapshot of a unit whose record names something else than track answers
// direction 0 instead of reaching the track walk's fatal stop.
bool TellsDirection(recstore::DbAddr object) {
  if (object == 0) return true;
  // The object is first resolved to its master section, and only a section that is track passes.
  const recstore::DbAddr section = AdjacencyMasterOf(object);
  return section != 0 && AdjacencyIsTrack(section);
}

}  // namespace

void PeInfoRecordClear(UnitInfoPart& part) {
  std::memset(part.groups, 0, sizeof part.groups);
  std::memset(part.digits, 0, sizeof part.digits);
  // Has to follow the memsets, which would wipe any starting values it puts into groups or digits.
  WagonGroupsInit(part);
}

void UnitSnapshot::Clear() {
  // Runs before the two lines below, since it would overwrite what they set.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  PeInfoRecordClear(info);
  speedLimit = kNoSpeedLimit;
}

bool ConsistSummary(const CPe& unit, UnitInfoPart& part) {
  PeInfoRecordClear(part);
  // The part is already cleared at this point, so an unbound unit gives an empty summary along
  // with false.
  if (!unit.Bound()) return false;
  CountMembers(unit.Members(), part);
  return true;
}

void UnitSnapshot::Copy(const UnitSnapshot& other) { std::memcpy(static_cast<void*>(this), &other, sizeof *this); }

void UnitSnapshot::Fill(const CPe& unit, const char* workstation) {
  // 1. The record.
  record = unit.Record();
  const recstore::PeRec& r = record;
  // 2. Ready to start.
  ready = IsReadyToStart(unit) ? 1 : 0;
  // 3. The objects under head and tail.
  const bool inStore = unit.address != 0;
  ReadObjectBlock(r.G_PE, inStore, headObject);
  ReadObjectBlock(r.H_PE, inStore, tailObject);
  ReadObjectBlock(r.SG_PE, inStore, secondHeadObject);
  ReadObjectBlock(r.SH_PE, inStore, secondTailObject);
  // 4. Bare and in the workstation's area.
  const std::vector<CPe::Member> members = unit.Members();
  bool hasWagons = false;
  for (const CPe::Member& m : members)
    if (m.type == recstore::WAG_REC) hasWagons = true;
  // Needs both the kPeCheckUpUnit feature and a consist without wagons; a unit of locomotives
  // alone is not bare unless it has the feature.
  bare = (r.FEATURES & kPeCheckUpUnit) != 0 && !hasWagons ? 1 : 0;
  inArea = UnitInWorkstationArea(unit, workstation != nullptr ? workstation : "") ? 1 : 0;
  // 5. Direction.
  const int d = TellsDirection(r.G_PE) && TellsDirection(r.SG_PE) ? unit.Direction() : 0;
  // Only 1 and 2 are passed on as directions; anything else becomes 0.
  direction = d == 1 || d == 2 ? d : 0;
  // 6. The wagons and locomotives.
  WagonGroupsInit(info);
  // Uses the member list read for step 4, so bare and the summary describe the same consist.
  CountMembers(members, info);
  // 7. The operation flags.
  isFree = !PeIsMoving(r) && !PeKindIs8To10(r) && bare == 0 ? 1 : 0;
  faulty = IsUnitOrObjectFaulty(unit.address) ? 1 : 0;
  inYard = rpcfindPeYard(PePlainNumber(r)) != 0 ? 1 : 0;
  // Where no fault registry is kept the unit counts as sound even if faulty is 1, so the two flags
  // are not plain opposites.
  sound = !FaultStateRegistryKept() || faulty == 0 ? 1 : 0;
  onLayout = UnitBoundToLayout(unit) ? 1 : 0;
  // 8. The speed warning's limit, when one is found.
  int32_t limit = 0;
  if (SpeedWarningLimit(unit, limit)) speedLimit = limit;
}

bool UnitSnapshot::CheckUpDue() const {
  // Due from the very second in TIME_CHECK_UP, but only for a sound unit in a yard.
  return sound != 0 && inYard != 0 && GameClock::Instance().CurrentGameTime() >= record.TIME_CHECK_UP;
}

bool UnitSnapshot::IsIdleWithWagons() const { return info.wagons != 0 && !PeIsMoving(record) && faulty == 0; }

std::string UnitSnapshot::KindText(bool groupWord) const {
  const int kind = record.TIP_PE;
  // Kinds 1, 7 and 9 are named by the numbers gathered in the summary, all others by NOMER_PE.
  if (kind != 1 && kind != 7 && kind != 9) return std::to_string(record.NOMER_PE);
  return WagonGroupsNumbersText(info, groupWord);
}

std::string UnitSnapshot::Text(bool withIndex) const {
  std::string text = KindName(record);
  // Kinds 1 and 7 get a number only with the kPeCheckUpUnit feature; every other kind gets one.
  if ((record.FEATURES & kPeCheckUpUnit) != 0 || (record.TIP_PE != 1 && record.TIP_PE != 7))
    text += " №" + KindText(true);
  if (withIndex) {
    const std::string index =
        BlanksToDashes(std::string(record.INDEX_PE, strnlen(record.INDEX_PE, sizeof record.INDEX_PE)));
    if (!index.empty()) text += " <" + index + ">";
  }
  return text;
}

std::string LocomotiveGroupText(const LocomotiveGroup& group) {
  if (group.count == 0) return {};
  std::string text;
  // The range test guards the table index; a code outside 0 to 4 shows the count without a
  // traction word.
  if (group.traction >= 0 && group.traction <= 4) text = Text(kTractionTexts[group.traction]);
  text += std::to_string(group.count);
  if (CurrentModelSettings().LocomotiveSeriesTooltip()) {
    std::string series;
    for (const auto& s : group.series) {
      const std::string one = SeriesText(s);
      if (one.empty()) continue;
      if (!series.empty()) series += ",";
      series += one;
    }
    text += " (" + series + ")";
  }
  return text + "\r\n";
}

std::string UnitSnapshot::CompositionText() const {
  LocomotiveGroup groups[5];
  // Merging works on a copy, so info stays as counted and the text can be built again with another
  // setting.
  std::memcpy(groups, info.groups, sizeof groups);
  bool merged[5] = {};
  if (CurrentModelSettings().TrainLocomotiveTooltip()) {
    // The train locomotives of codes 0 and 1 are shown as one group.
    for (int i = 0; i < 5; ++i) {
      if (merged[i] || groups[i].count == 0) continue;
      for (int j = i + 1; j < 5; ++j) {
        const int32_t a = groups[i].traction, b = groups[j].traction;
        // Only a pair of codes 0 and 1 is joined, in either order. With two locomotives of code 0
        // in groups[0] and one of code 1 in groups[2], groups[0] gets count 3, keeps its own
        // traction word, and groups[2] is marked merged and not printed.
        if (merged[j] || groups[j].count == 0 || !((a == 0 && b == 1) || (a == 1 && b == 0))) continue;
        groups[i].count += groups[j].count;
        for (int s = kSeriesListed - 1; s >= 0; --s)
          if (groups[j].series[s][0] != 0) WagonGroupKeepSeries(groups[i], groups[j].series[s]);
        for (int n = kNumbersListed - 1; n >= 0; --n)
          if (groups[j].numbers[n] != 0) WagonGroupKeepNumber(groups[i], groups[j].numbers[n]);
        merged[j] = true;
      }
    }
  }
  std::string text;
  for (int i = 0; i < 5; ++i)
    if (!merged[i]) text += LocomotiveGroupText(groups[i]);
  return text;
}

std::string UnitSnapshot::SpeedLimitText() const {
  if (speedLimit < 0) return {};
  char text[256];
  // The resource text is the format and must take exactly one int. A result longer than 255
  // characters is cut.
  std::snprintf(text, sizeof text, ResourceText(kTextSpeedLimit).narrow, static_cast<int>(speedLimit));
  return std::string(text) + "\r\n";
}
