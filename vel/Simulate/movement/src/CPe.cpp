// The unit view: binding, write-back, the coordinate check, the section
// walk, the consist over WL_SET and the names.
#include "movement/CPe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Se/Adjacency.h"
#include "Se/ObjectDescription.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Simulate/SimulationClock.h"
#include "UnitStore.h"
#include "movement/MovementEvents.h"
#include "movement/MovementServices.h"
#include "qzlib/error.h"
#include "recstore/engine.h"

using recstore::DbAddr;

// ---- Arithmetic of motion ----

double TravelTime(int32_t distance, int32_t speed, int32_t acceleration) {
  if (distance < 0) return -1;
  const double u = speed / 3.6;
  if (acceleration == 0) return u == 0 ? 0 : distance / u;
  // The root is taken of the squared end speed in m/s, so acceleration counts in mm/s². For 100 m
  // at 36 km/h and -500: u is 10, s is -100 + 100 = 0 and the time is 20 s. At 101 m s falls below
  // 0, meaning the unit stands before the distance is covered, and the answer is -1.
  const double s = acceleration * static_cast<double>(distance) * 0.002 + u * u;
  if (s < 0) return -1;
  double t = (std::sqrt(s) - u) * 1000 / acceleration;
  if (t < 0) t = (-u - std::sqrt(s)) * 1000 / acceleration;
  return t < 0 ? -1 : t;
}

double TravelTimeOrStop(int32_t distance, int32_t speed, int32_t acceleration) {
  const double t = TravelTime(distance, speed, acceleration);
  // A braking unit that cannot cover the distance gets the time to its standstill instead: 36 km/h
  // at -500 gives 36 / 1.8 = 20 s. A negative distance with braking ends here too; without braking
  // the -1 is passed on.
  if (t == -1 && acceleration < 0) return -speed / (acceleration * 0.0036);
  return t;
}

int32_t PeSpeedAt(const recstore::PeRec& unit, double moment) { return PePositionAt(unit, moment); }

// Kinds 2 to 6 stand in neither of these two lists, so WayKindAccepts refuses them on every way.
bool IsTrainKind(int kind) { return kind == 0 || kind == 8 || kind == 10; }
bool IsShuntingKind(int kind) { return kind == 1 || kind == 7 || kind == 9; }

// The marker bits are taken off before the number ranges are compared. A unit of kind 0 with
// number 2001 fits way kind 5 but not 6, and number 1000 fits neither. A way kind without a case
// accepts nothing.
bool WayKindAccepts(int wayKind, int unitKind, int32_t number, bool hasLocomotive) {
  const int32_t plain = number & ~kPeNumberMarker;
  switch (wayKind) {
    case 0: case 8: case 10: return IsTrainKind(unitKind);
    case 3: return IsShuntingKind(unitKind) && !hasLocomotive;
    case 5: return IsTrainKind(unitKind) && plain >= 1001 && plain <= 3999;
    case 6: return IsTrainKind(unitKind) && plain >= 1 && plain <= 999;
    case 1: case 7: case 9: return IsShuntingKind(unitKind);
    default: return false;
  }
}

// Working on |n| - 1 puts the three groups at the start of each ten: 1 and 21 give 14424, 2 to 4
// give 14425, 5 to 20 give 14426. Zero wraps to 4294967295, whose last digits 95 also lead to
// 14426. The 64-bit step keeps the lowest int32 value from overflowing.
int RussianPluralForm(int32_t n) {
  const uint32_t m = static_cast<uint32_t>(std::abs(static_cast<int64_t>(n)) - 1);
  if (m % 100 >= 10 && m % 100 <= 19) return 14426;
  if (m % 10 == 0) return 14424;
  if (m % 10 <= 3) return 14425;
  return 14426;
}

// The top byte of an address is its file number, and that is all that is compared: true does not
// prove that a record exists there.
bool IsUnitRecordAddress(uint32_t value) {
  const recstore::RecordInfo* units = recstore::FindRecordInfo(recstore::PE_REC);
  return units != nullptr && value != 0 && (value >> 24) == units->file;
}

std::string BlanksToDashes(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c == ' ') c = '-';
  return out;
}

bool IsHaulBlockSection(DbAddr section) {
  obj_rec r;
  return ReadObjectRecord(section, r) && r.OBJTYPE == 1 && r.OBJ_NATURE == 1;
}

// An object whose record cannot be read counts as hidden, so IsOutsideModel treats an end on such
// an address as out of sight.
bool IsHiddenSection(DbAddr section) {
  obj_rec r;
  if (!ReadObjectRecord(section, r)) return true;
  return (static_cast<uint16_t>(r.HARD_POS) & 0xFF) == 0xF0;
}

// As o_base::GetLength: a track section's EXTENT_WAY, 0 for anything else.
int32_t SectionLength(DbAddr section) {
  const ObjectDescription d = DescriptionOf(section);
  return d.present && d.nature == 1 ? d.extent : 0;
}

// ---- Lifecycle ----

CPe::CPe(DbAddr at) {
  Clear();
  address = at;
  viewTime = static_cast<double>(SimSecond());
  // A failed read leaves address at 0; Reload, CheckJointDistance and Members then refuse or
  // return nothing instead of touching the store.
  if (at == 0 || !ReadUnitRecord(at, Record())) address = 0;
}

// The whole object is overwritten with zeros, so the class must stay free of virtual methods and
// of members that own memory. VBAD_PE is the one field whose empty value is not 0.
void CPe::Clear() {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  VBAD_PE = -1;
}

bool CPe::FindByNumber(int32_t number) {
  StoreTolerance hold;
  DbAddr at = 0;
  if (recstore::FindKey(recstore::NOMER_PE, number) != recstore::kOk ||
      recstore::GetCurrentRecord(&at) != recstore::kOk)
    return false;
  // The record is read into a local first, so a failed search or read leaves the view and its
  // address as they were. FindByNumberAndIndex differs: a miss there sets address to 0.
  recstore::PeRec r{};
  if (recstore::ReadRecord(r) != recstore::kOk) return false;
  Record() = r;
  address = at;
  return true;
}

bool CPe::FindByNumberAndIndex(int32_t number, const char* index) {
  StoreTolerance hold;
  const bool any = index == nullptr || index[0] == 0;
  for (int s = recstore::FindKey(recstore::NOMER_PE, number); s == recstore::kOk;
       s = recstore::NextKey(recstore::NOMER_PE)) {
    recstore::PeRec r{};
    DbAddr at = 0;
    if (recstore::ReadRecord(r) != recstore::kOk || recstore::GetCurrentRecord(&at) != recstore::kOk) break;
    // Records of equal number follow one another in key order, so the first different number ends
    // the search.
    if (r.NOMER_PE != number) break;
    // The comparison is bounded by the field, which may be filled to its last byte without a
    // terminator. A null or empty index accepts the first record of that number.
    if (any || strncmp(r.INDEX_PE, index, sizeof r.INDEX_PE) == 0) {
      Record() = r;
      address = at;
      viewTime = -1.0;
      return true;
    }
  }
  address = 0;
  return false;
}

bool CPe::Reload() {
  if (address == 0) return false;
  return ReadUnitRecord(address, Record());
}

// This is the write-back of the view as well as a check: a head distance longer than its section
// is logged, but the record is still written. Changes made to the fields reach the store through
// this call; false means an unbound view or a failed write.
bool CPe::CheckJointDistance() {
  if (G_PE != 0 && SectionLength(G_PE) < DISTANCEG_TO_JOINT) LogError("distanceg_to_joint>o_base::GetLength(g_pe)");
  if (address == 0) return false;
  return WriteUnitRecord(address, Record());
}

// ---- Position ----

PeSectionWalk::PeSectionWalk(const recstore::PeRec& unit) {
  // The walk runs from the tail to the head. With the tail off the track it starts at the section
  // ahead of the tail, coming from nowhere.
  if (unit.H_PE != 0) {
    current = unit.H_PE;
    next = unit.SH_PE;
  } else if (unit.SH_PE != 0) {
    current = unit.SH_PE;
    next = AdjacencyNext(0, unit.SH_PE);
  }
  head = unit.G_PE;
  afterHead = unit.SG_PE;
}

void PeSectionWalk::Next() {
  // The neighbour beyond depends on the side one comes from, so it must be looked up before
  // current moves on. At the head, or where the track gives no next section, the walk steps to the
  // section ahead of the head. With tail 10, next 11, head 12 and 13 ahead it visits 10, 11, 12,
  // then 13.
  if (next != 0 && current != head) {
    const DbAddr beyond = AdjacencyNext(current, next);
    current = next;
    next = beyond;
  } else {
    current = afterHead;
  }
}

// The head's section decides; the tail's stands in once the head has left the track. OnHaul
// chooses the same way but also asks for the object's nature.
bool CPe::OnApproachTrack() const {
  const DbAddr s = G_PE != 0 ? G_PE : H_PE;
  obj_rec r;
  return s != 0 && ReadObjectRecord(s, r) && r.OBJTYPE == 1;
}

bool CPe::OnHaul() const { return IsHaulBlockSection(G_PE != 0 ? G_PE : H_PE); }

bool CPe::AtHaulExit() const { return OnHaul() && SG_PE != 0 && !IsHaulBlockSection(SG_PE); }

DbAddr CPe::NextBehindTail() const {
  if (H_PE != 0) return AdjacencyNext(H_PE, SH_PE);
  const NeighbourPair n = AdjacencyNeighbours(SH_PE);
  return n.first != 0 ? n.first : n.second;
}

int32_t CPe::LengthBetween() const {
  if (HeadAndTailShareSection() || H_PE == 0) return 0;
  int32_t sum = 0;
  PeSectionWalk w(*this);
  // The first step leaves out the tail's own section and the loop stops before the head's, so just
  // the sections lying wholly under the unit are added up.
  for (w.Next(); w.current != 0 && w.current != G_PE && !w.Ended(); w.Next()) sum += SectionLength(w.current);
  return sum;
}

std::vector<DbAddr> CPe::OccupiedSections() const {
  std::vector<DbAddr> out;
  if (IsOffTrack() || OUT_OF_OBSCURE_PE != 0) return out;
  PeSectionWalk w(*this);
  // A walk never runs longer than the model has sections; the bound keeps a
  // broken orientation from looping.
  for (int guard = 0; w.current != 0 && !w.Ended() && guard < 65536; ++guard) {
    out.push_back(w.current);
    // The head's section is the last one occupied; a further step would give the section ahead of
    // it.
    if (w.current == G_PE) break;
    w.Next();
  }
  return out;
}

void CPe::SectionsAheadOfHead(DbAddr& ahead, DbAddr& beyond) const {
  ahead = SG_PE;
  beyond = AdjacencyNext(G_PE, SG_PE);
}

bool CPe::IsOutsideModel() const {
  if (G_PE == 0 && SG_PE == 0 && H_PE == 0 && SH_PE == 0) return true;
  // A unit with some section set counts as outside when OUT_OF_OBSCURE_PE is set and neither end
  // stands on a visible section. An end with no section does not object.
  if (OUT_OF_OBSCURE_PE == 0) return false;
  if (G_PE != 0 && !IsHiddenSection(G_PE)) return false;
  if (H_PE != 0 && !IsHiddenSection(H_PE)) return false;
  return true;
}

void CPe::ClampJointDistances() {
  if (G_PE != 0 && SG_PE != 0) DISTANCEG_TO_JOINT = std::clamp<int32_t>(DISTANCEG_TO_JOINT, 0, SectionLength(G_PE));
  if (H_PE != 0) DISTANCEH_TO_JOINT = std::clamp<int32_t>(DISTANCEH_TO_JOINT, 0, SectionLength(H_PE));
}

// The cause is recorded even when limit is 0, which keeps the present V_LIMIT. A negative limit
// means KODF_PE itself. With KODF_PE at 80, a limit of -1 gives 80, or 40 for a shunting kind, and
// a limit of 25 gives 25.
void CPe::SetSpeedLimit(int32_t limit, int32_t cause) {
  CAUSE_LIMIT = cause;
  if (limit == 0) return;
  int32_t v = limit < 0 ? KODF_PE : std::min<int32_t>(limit, KODF_PE);
  if (IsShuntingKind(TIP_PE) && v > 40) v = 40;
  V_LIMIT = v;
}

// ---- The coordinate check ----

bool CPe::CheckCoordinates() const {
  const int g = static_cast<int>(G_PE), sg = static_cast<int>(SG_PE), h = static_cast<int>(H_PE),
            sh = static_cast<int>(SH_PE);
  // With neither end on the track the two sections ahead must agree: both 0, or the one section
  // where the unit is to appear, as DetachMembers sets them for a new unit.
  if (G_PE == 0 && H_PE == 0) {
    if (SG_PE == SH_PE) return true;
    LogError("Голова или хвост пе равно NULL или след. голова равна голове или тоже с хвостами:%d,%d,%d,%d", g, sg, h, sh);
    return false;
  }
  if (G_PE == 0 || H_PE == 0 || G_PE == SG_PE || H_PE == SH_PE) {
    LogError("Голова или хвост пе равно NULL или след. голова равна голове или тоже с хвостами:%d,%d,%d,%d", g, sg, h, sh);
    return false;
  }
  // Both ends in one section must look the same way; ends in different sections cannot share the
  // section ahead.
  if (G_PE == H_PE && SG_PE != SH_PE) {
    LogError("След. голова или след. хвост ориентированы неправильно:[g,s_g,h,s_h] %d,%d,%d,%d", g, sg, h, sh);
    return false;
  }
  if (G_PE != H_PE && SG_PE == SH_PE) {
    LogError("Голова и хвост ориентированы неправильно:[g,s_g,h,s_h] %d,%d,%d,%d", g, sg, h, sh);
    return false;
  }
  // sum becomes the length of the sections after the tail's, up to and including the head's. It
  // stays 0 when both ends share a section.
  int32_t sum = 0;
  if (!HeadAndTailShareSection() && !HeadOnTailAhead()) {
    PeSectionWalk w(*this);
    for (int guard = 0; !w.Ended(); ++guard) {
      if (w.current == 0 || guard > 65536) {
        LogError("Голова или хвост ориентированы неправильно:%d,%d,%d,%d", g, sg, h, sh);
        return false;
      }
      if (w.current != H_PE) sum += SectionLength(w.current);
      w.Next();
    }
  } else if (HeadOnTailAhead()) {
    sum = SectionLength(G_PE);
  }
  const int32_t head = HeadJointDistance(), tail = TailJointDistance();
  const int32_t lenG = SectionLength(G_PE), lenH = SectionLength(H_PE);
  if (head > lenG) {
    LogError("Ошибка, неправильные координаты головы пе: (distanceg_pe=%d)>(len_g_iu=%d)", head, lenG);
    return false;
  }
  if (tail > lenH) {
    LogError("Ошибка, неправильные координаты хвоста пе: (distanceh_pe=%d)>(len_h_iu=%d)", tail, lenH);
    return false;
  }
  const bool moving = IsMoving();
  // For a moving unit a mismatch is only logged and does not make the check fail; the strict
  // length balance below is kept for a standing one.
  if (moving) {
    const int32_t v = SpeedNow();
    bool odd = false;
    if (SG_PE == SH_PE) {
      odd = tail - head < LEN_PE;
    } else if (v > 0) {
      // The tail may be late by the time needed for the difference in length plus one second. With
      // LEN_PE 650, sum 700 and 36 km/h that is 5 + 1 s, so a TIMEH_PE more than 6 s ahead is
      // logged. The test on v keeps the division away from 0.
      odd = SimSecond() + 1 + std::abs(LEN_PE - sum) / (v / 3.6) < TIMEH_PE;
    }
    if (odd)
      LogError("Ошибка, неправильное времЯ перехода хвоста или головы timeg_pe=%d,timeh_pe=%d, v_cur=%d, len_pe=%d",
               TIMEG_PE, TIMEH_PE, v, LEN_PE);
  }
  // Both distances are measured forward to the next joint. A tail 50 m before its joint, 700 m of
  // sections after it and a head 100 m before its own joint make 50 + 700 - 100 = 650, which must
  // equal LEN_PE.
  if (!moving && tail + sum - head != LEN_PE) {
    LogError("Неправильные координаты головы или хвоста:[g,sg,h,sh] %d,%d,%d,%d Len_pe=%d, distanceg_to_joint=%d, "
             "distanceh_to_joint=%d",
             g, sg, h, sh, LEN_PE, head, tail);
    return false;
  }
  // A unit wholly off the track has returned above, so its mass and length are not tested here.
  if (MASSA_PE <= 0 || LEN_PE <= 0) {
    LogError("Ошибка, неправильнаЯ масса или длина пе :massa_pe=%d,len_pe=%d", MASSA_PE, LEN_PE);
    return false;
  }
  return true;
}

// ---- Consist ----

std::vector<CPe::Member> CPe::Members() const {
  std::vector<Member> out;
  if (address == 0) return out;
  StoreTolerance hold;
  if (recstore::SetCurrentOwner(recstore::WL_SET, address) != recstore::kOk) return out;
  for (int s = recstore::FirstMember(recstore::WL_SET); s == recstore::kOk; s = recstore::NextMember(recstore::WL_SET)) {
    DbAddr at = 0;
    int type = 0;
    recstore::GetCurrentRecord(&at);
    recstore::CurrentRecordType(&type);
    out.push_back({at, type});
  }
  return out;
}

long CPe::MemberCount(bool wagonsOnly) const {
  long n = 0;
  for (const Member& m : Members())
    if (!wagonsOnly || m.type == recstore::WAG_REC) ++n;
  return n;
}

bool CPe::HasLocomotive() const {
  for (const Member& m : Members())
    if (m.type == recstore::LOK_REC) return true;
  return false;
}

// This rests on the stored traction flag, so UpdateTractionFlag has to run after a change of the
// consist. Several coupled locomotives without wagons count as well.
bool CPe::IsLoneLocomotive() const { return (FEATURES & kPeHasLocomotive) != 0 && MemberCount(true) == 0; }

bool CPe::BrakeTestApplies() const {
  return TIP_PE != 8 && TIP_PE != 9 && TIP_PE != 10 && (FEATURES & kPeHasLocomotive) != 0 && MemberCount(true) > 0;
}

// A number of 0 asks for the first member with bit 0x02 of its HREN field set. The distance
// includes the found member: for the second of three 15 m wagons it is 30 with orientation 1,
// otherwise 45 - 30 = 15. A member that cannot be read is skipped without its length; no match
// gives address 0 and distance 0.
DbAddr CPe::MemberPosition(int32_t number, int32_t& distance) const {
  distance = 0;
  int32_t sum = 0;
  for (const Member& m : Members()) {
    int32_t no = 0;
    bool held = false;
    if (m.type == recstore::WAG_REC) {
      recstore::WagRec w{};
      if (!ReadMemberRecord(m.address, w)) continue;
      sum += static_cast<uint8_t>(w.LEN_WAG);
      no = w.NOMER_WAG;
      held = (w.HREN_WAG & 0x02) != 0;
    } else if (m.type == recstore::LOK_REC) {
      recstore::LokRec l{};
      if (!ReadMemberRecord(m.address, l)) continue;
      sum += static_cast<uint8_t>(l.LEN_LOK);
      no = l.NOMER_LOK;
      held = (l.HREN_LOK & 0x02) != 0;
    }
    if ((number != 0 && no == number) || (number == 0 && held)) {
      distance = Orientation() == 1 ? sum : LEN_PE - sum;
      return m.address;
    }
  }
  return 0;
}

int CPe::LeadingLocomotives() const {
  const std::vector<Member> m = Members();
  if (m.empty()) return 0;
  const bool fromLast = Orientation() == 1;
  int count = 0;
  for (size_t i = 0; i < m.size(); ++i) {
    const Member& at = fromLast ? m[m.size() - 1 - i] : m[i];
    if (at.type != recstore::LOK_REC) break;
    ++count;
  }
  if (count == 0) return 0;
  // Without wagons there is a locomotive at both ends, so the test of the other end below would
  // wrongly turn the count into 0.
  if (IsLoneLocomotive()) return count;
  const Member& other = fromLast ? m.front() : m.back();
  return other.type != recstore::LOK_REC ? count : 0;
}

bool CPe::LocomotiveAtWrongEnd() const {
  const std::vector<Member> m = Members();
  if (m.size() < 2) return false;
  if (m.front().type != recstore::LOK_REC && m.back().type != recstore::LOK_REC) return false;
  const Member& head = Orientation() == 1 ? m.front() : m.back();
  return head.type != recstore::LOK_REC;
}

bool CPe::ReverseMembers() {
  // Once the members are disconnected this list is the only trace of their old order, so it must
  // be taken first.
  const std::vector<Member> m = Members();
  if (address == 0) return false;
  StoreTolerance hold;
  for (const Member& x : m) {
    if (recstore::SetCurrentMember(recstore::WL_SET, x.address) != recstore::kOk ||
        recstore::Disconnect(recstore::WL_SET) != recstore::kOk)
      return false;
  }
  // Members are connected from the old last to the old first, each behind the present last one: A
  // B C grows as C, C B, C B A.
  for (size_t i = m.size(); i-- > 0;) {
    if (recstore::SetCurrentOwner(recstore::WL_SET, address) != recstore::kOk) return false;
    recstore::LastMember(recstore::WL_SET);  // none yet gives the first place
    if (recstore::SetCurrentRecord(m[i].address) != recstore::kOk || recstore::Connect(recstore::WL_SET) != recstore::kOk)
      return false;
  }
  return true;
}

// The flag is rebuilt from the members and the record is written, so other pending changes of the
// view are stored along with it.
void CPe::UpdateTractionFlag() {
  FEATURES &= ~kPeHasLocomotive;
  if (HasLocomotive()) FEATURES |= kPeHasLocomotive;
  CheckJointDistance();
}

// ---- Names ----

std::string CPe::Name() const {
  if (IsShuntingKind(TIP_PE)) {
    // The unit is named by its first locomotive.
    for (const Member& m : Members()) {
      recstore::LokRec l{};
      if (m.type == recstore::LOK_REC && ReadMemberRecord(m.address, l)) {
        char text[32];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(l.NOMER_LOK));
        return text;
      }
    }
  }
  // A shunting unit without a readable locomotive also ends here. The number is given as stored,
  // with the marker bits not removed.
  return std::to_string(NOMER_PE);
}

// ---- Destinations and the consist's ends ----

namespace {

// The member at one end; none for an empty set.
const CPe::Member* EndMember(const std::vector<CPe::Member>& members, bool fromLast) {
  if (members.empty()) return nullptr;
  return fromLast ? &members.back() : &members.front();
}

}  // namespace

DbAddr CPe::EndWagonDestination(bool fromLast) const {
  const std::vector<Member> m = Members();
  const Member* end = EndMember(m, fromLast);
  recstore::WagRec w{};
  if (end == nullptr || end->type != recstore::WAG_REC || !ReadMemberRecord(end->address, w)) return 0;
  return w.WAY_DEST_WAG;
}

// Counts the unbroken run of wagons from the chosen end that share one destination. Destinations
// 7, 7, 9, 7 give 2; a locomotive or a wagon without destination ends the run.
int CPe::CountSameDestination(bool fromLast) const {
  std::vector<Member> m = Members();
  if (fromLast) std::reverse(m.begin(), m.end());
  int count = 0;
  DbAddr way = 0;
  for (const Member& x : m) {
    recstore::WagRec w{};
    if (x.type != recstore::WAG_REC || !ReadMemberRecord(x.address, w)) break;
    if (w.WAY_DEST_WAG == 0 || (count > 0 && w.WAY_DEST_WAG != way)) break;
    way = w.WAY_DEST_WAG;
    ++count;
  }
  return count;
}

void CPe::SetWagonsDestination(bool fromLast, int count, DbAddr way) {
  std::vector<Member> m = Members();
  if (fromLast) std::reverse(m.begin(), m.end());
  for (const Member& x : m) {
    recstore::WagRec w{};
    if (count <= 0) break;
    // A locomotive is passed over without using up the count, unlike in CountSameDestination,
    // where it ends the run.
    if (x.type != recstore::WAG_REC || !ReadMemberRecord(x.address, w)) continue;
    w.WAY_DEST_WAG = way;
    WriteMemberRecord(x.address, w);
    --count;
  }
}

void CPe::MoveLocomotiveToHead() {
  // The order is changed only for a unit that has not entered yet: no head section, but a section
  // ahead.
  if (address == 0 || G_PE != 0 || SG_PE == 0) return;
  const std::vector<Member> m = Members();
  if (m.size() < 2 || (m.front().type != recstore::LOK_REC && m.back().type != recstore::LOK_REC)) return;
  const bool headFirst = Orientation() == 1;
  const Member& head = headFirst ? m.front() : m.back();
  const Member& tail = headFirst ? m.back() : m.front();
  if (head.type == recstore::LOK_REC) return;
  StoreTolerance hold;
  // The member at the other end leaves and comes back at the head end:
  // the set inserts next to its current member (first when there is none).
  if (recstore::SetCurrentMember(recstore::WL_SET, tail.address) != recstore::kOk ||
      recstore::Disconnect(recstore::WL_SET) != recstore::kOk)
    return;
  recstore::SetCurrentOwner(recstore::WL_SET, address);
  // A head at the last place needs the last member made current, so that the new one lands behind
  // it. With orientation 1, wagons A B and locomotive L become L A B. Just the outermost member is
  // moved.
  if (!headFirst) recstore::LastMember(recstore::WL_SET);
  if (recstore::SetCurrentRecord(tail.address) == recstore::kOk) recstore::Connect(recstore::WL_SET);
}

DbAddr CPe::DetachMembers(int count, bool fromLast, DbAddr target, bool append) {
  // The end wagon's destination is kept here because the loop clears it in the records, while the
  // new unit's place and the final removal still need it. Without a destination nothing is
  // changed.
  const DbAddr way = EndWagonDestination(fromLast);
  if (way == 0) return 0;
  Rebase(V_END, SPEEDING_UP_ACC);
  if (target == 0) {
    CPe fresh;
    fresh.viewTime = SimSecond();
    fresh.TIP_PE = 1;
    fresh.OUT_OF_OBSCURE_PE = 1;
    // The new unit gets a place only when the destination is a hidden section; both sections ahead
    // are set alike, as CheckCoordinates demands of a unit off the track.
    if (IsHiddenSection(way)) fresh.SG_PE = fresh.SH_PE = way;
    StoreTolerance hold;
    if (recstore::CreateRecord(fresh.Record()) != recstore::kOk || recstore::GetCurrentRecord(&target) != recstore::kOk)
      return 0;
  }
  CPe to(target);
  if (!to.Bound()) return 0;
  to.TRAVERSED_PATH = kPathNotCounted;
  for (int i = 0; i < count; ++i) {
    // The set shrinks with every pass, so it is read again to find the new end. A count beyond the
    // wagons there simply ends the loop early.
    const std::vector<Member> m = Members();
    const Member* end = EndMember(m, fromLast);
    recstore::WagRec w{};
    if (end == nullptr || end->type != recstore::WAG_REC || !ReadMemberRecord(end->address, w)) break;
    w.WAY_DEST_WAG = 0;
    WriteMemberRecord(end->address, w);
    StoreTolerance hold;
    if (recstore::SetCurrentMember(recstore::WL_SET, end->address) != recstore::kOk ||
        recstore::Disconnect(recstore::WL_SET) != recstore::kOk)
      break;
    const int length = static_cast<uint8_t>(w.LEN_WAG);
    const int mass = static_cast<uint8_t>(w.NETTO_WAG) + static_cast<uint8_t>(w.BRUTTO_WAG);
    LEN_PE = static_cast<int16_t>(LEN_PE - length);
    // The head distance grows by what LEN_PE loses, which keeps the balance: tail 500, head 100
    // and length 400 become 500 - 115 = 385 after a 15 m wagon.
    DISTANCEG_TO_JOINT += length;
    MASSA_PE = static_cast<int16_t>(MASSA_PE - mass);
    recstore::SetCurrentOwner(recstore::WL_SET, target);
    // Appending keeps the order in which the wagons leave; otherwise each goes to the first place
    // and the order turns round. Taking C, B, A from the end of A B C gives C B A when appended
    // and A B C when not.
    if (append) recstore::LastMember(recstore::WL_SET);
    if (recstore::SetCurrentRecord(end->address) != recstore::kOk || recstore::Connect(recstore::WL_SET) != recstore::kOk)
      break;
    to.LEN_PE = static_cast<int16_t>(to.LEN_PE + length);
    to.MASSA_PE = static_cast<int16_t>(to.MASSA_PE + mass);
  }
  // The new length, mass and distance exist only in the view until the write below. A unit with no
  // length left is removed instead, as is one off the track whose wagons were bound for a hidden
  // section.
  if (LEN_PE == 0 || (IsOffTrack() && IsHiddenSection(way))) {
    RemoveUnitFromModel(*this, 0, false);
  } else {
    CheckJointDistance();
  }
  if (to.MemberCount(false) == 0) {
    StoreTolerance hold;
    if (recstore::SetCurrentRecord(target) == recstore::kOk) recstore::DeleteRecord();
    return target;
  }
  to.CheckJointDistance();
  return target;
}

// ---- Operations for other workstations ----

bool StopIfAllowed(CPe& unit) {
  // The faults are asked before anything is touched, so false means that the unit was left as it
  // was.
  if (!FaultAllowsUnitAction(unit.address, 7)) return false;
  OnStop(unit);
  return true;
}

void CPe::EndStopOnRequest() {
  const int32_t n = PlainNumber();
  // The request is dropped silently unless the unit stands, its faults allow the action and its
  // plain number lies in 1 to 999 or 6001 to 6999.
  if (!FaultAllowsUnitAction(address, 9) || !((n >= 1 && n <= 999) || (n >= 6001 && n <= 6999)) || IsMoving()) return;
  obj_rec head;
  // A head on an object of type 1 keeps its stop, and so does one on an object that has slaves.
  if (ReadObjectRecord(G_PE, head) && head.OBJTYPE == 1) return;
  if (o_base(G_PE).SlaveCount() != 0) return;
  OnEndStop(*this, KODF_PE);
}
