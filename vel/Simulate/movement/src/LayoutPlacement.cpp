// Units placed onto the sections a physical layout reports occupied, their
// check against the layout, and the pools of loose locomotives and wagons
// that the operators compose units from.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Layout/LayoutRegistry.h"
#include "Se/Adjacency.h"
#include "Simulate/ModelSingletons.h"
#include "UnitStore.h"
#include "movement/InitialState.h"
#include "movement/LayoutSync.h"
#include "movement/Waiting.h"
#include "qzlib/GameSlots.h"
#include "qzlib/Packed.h"
#include "recstore/engine.h"

using recstore::DbAddr;

namespace {

// A single shared pair of lists: DissolveIntoPools fills it and the two Take...FromPool methods of
// CPe drain it, so a change made through RollingStockLists is seen by all of them.
inline constinit const GameSlot<LooseStock> kLooseStockSlot("loose stock");

// Rounds to the nearest metre: 37 percent of 210 m is 77.7, so 78.
int32_t Metres(int32_t percent, int32_t length) { return static_cast<int32_t>(std::lround(percent * length * 0.01)); }

// Odd and even unit numbers look to opposite sides of the section.
DbAddr ParityNeighbour(const CPe& unit, DbAddr section) { return NeighbourInDirection(section, (unit.PlainNumber() & 1) != 0); }

// Shares the n metres left after the gap between the head's piece (a0 to a4) and the tail's (b0 to
// b4). Half goes to each while both have room, an odd n being rounded up: n = 31 gives 16 m on
// either side.
void Split(int32_t& head, int32_t& tail, int32_t n, int32_t a0, int32_t a4, int32_t b0, int32_t b4) {
  const int32_t dA = std::abs(a4 - a0), dB = std::abs(b4 - b0);
  // The unit fills both pieces. Only the head is set here; a tail still at -1 is worked out
  // afterwards by ApplyOccupiedSpan.
  if (n >= dA + dB) {
    head = a0 + 1;
    return;
  }
  const int32_t h = (n + 1) / 2;
  if (h < dA && h < dB) {
    head = a4 - h;
    tail = b0 + h;
  } else if (dA < dB) {
    // The head's piece is the shorter one, so the head takes half of it and the tail the rest.
    // With pieces of 10 m and 60 m and n = 40, the head goes 5 m into its piece and the tail 35 m
    // into the other.
    const int32_t k = (dA + 1) / 2;
    head = a4 - k;
    tail = b0 + n - k;
  } else {
    const int32_t k = (dB + 1) / 2;
    tail = b0 + k;
    head = a4 - k - n;
  }
}

}  // namespace

// A negative head or tail means that this distance is not known yet and is to be derived; a
// positive one is kept. The gap is the stretch between the two end pieces that the unit covers
// anyway.
void ApplyOccupiedSpan(int32_t& head, int32_t& tail, int32_t length, int32_t a0, int32_t a4, int32_t gap, int32_t b0,
                       int32_t b4) {
  const int32_t n = length - gap;
  if (head < 0) {
    // The gap alone takes up the whole length, so each end reaches just 1 m into its piece.
    if (n <= 0) {
      head = a4 - 1;
      tail = b0 + 1;
    } else if (tail <= 0) {
      Split(head, tail, n, a0, a4, b0, b4);
    } else {
      head = n < std::abs(a4 - a0) ? a4 - n : a0 + 1;
    }
  }
  if (tail < 0) {
    const int32_t r = a4 + n - head;
    if (r <= 0) {
      tail = b0 + 1;
    } else {
      tail = r < std::abs(b4 - b0) ? b0 + r : b4 - 1;
    }
  }
}

namespace {

// The layout's trains of the unit's locomotives follow it onto the
// sections (head first; none: off the track).
void TrackOnLayout(const CPe& unit, const std::vector<DbAddr>& sections) {
  // Runs for an empty section list too, which is how the trains of a unit without a place are
  // reported.
  std::vector<DbAddr> locomotives;
  if (!unit.Locomotives(locomotives)) return;
  const std::vector<uint32_t> placed(sections.begin(), sections.end());
  for (DbAddr at : locomotives) {
    recstore::LokRec lok{};
    if (ReadMemberRecord(at, lok)) TrackLayoutTrain(qz::Value(lok.NOMER_LOK), placed);
  }
}

}  // namespace

void CPe::PlaceOnReportedSections(std::vector<DbAddr> sections) {
  if (sections.empty()) {
    // No head, no tail and OUT_OF_OBSCURE_PE set is the state that LayoutRelevantUnits recognises
    // as off the track.
    SG_PE = PG_PE = G_PE = SH_PE = PH_PE = H_PE = 0;
    OUT_OF_OBSCURE_PE = 1;
    CheckJointDistance();
    TrackOnLayout(*this, sections);
    return;
  }
  // The old distances belong to the old place; -1 makes ApplyOccupiedSpan derive both ends anew.
  DISTANCEG_TO_JOINT = DISTANCEH_TO_JOINT = -1;
  // Also 0 when the unit has no locomotive or its first one cannot be read.
  const uint8_t direction = FirstLocomotiveDirection();
  // One section gives no order of travel, so the unit's parity picks one neighbour and the
  // direction decides whether it lies behind the head (not 0) or ahead of it (0).
  if (sections.size() == 1) {
    const DbAddr s = sections.front();
    G_PE = s;
    const DbAddr c = ParityNeighbour(*this, s);
    if (direction != 0) {
      PG_PE = c;
      SG_PE = AdjacencyNext(c, s);
    } else {
      SG_PE = c;
      PG_PE = AdjacencyNext(c, s);
    }
    if (AdjacencyIsNeighbour(c, s)) {
      // Head and tail share the section and its neighbours, so both distances count to the same
      // joint and the tail's is the larger.
      H_PE = s;
      SH_PE = SG_PE;
      PH_PE = PG_PE;
      const SectionPieces pieces = SectionPieces::Load(SG_PE, s);
      if (!pieces.occupied.empty()) {
        const int32_t L = pieces.length;
        const int32_t a0 = Metres(pieces.occupied.front().first, L), a4 = Metres(pieces.occupied.front().second, L);
        const int32_t b0 = Metres(pieces.occupied.back().first, L), b4 = Metres(pieces.occupied.back().second, L);
        OUT_OF_OBSCURE_PE = 0;
        // The fields of the packed record cannot be bound to int32_t references, hence the local
        // copies.
        int32_t head = DISTANCEG_TO_JOINT, tail = DISTANCEH_TO_JOINT;
        // With a single occupied piece the gap is negative and the unit comes out centred. Piece
        // 20 to 60 m, unit 30 m: gap -40, n = 70, half 35, so head 60 - 35 = 25 and tail 20 + 35 =
        // 55.
        ApplyOccupiedSpan(head, tail, LEN_PE, a0, a4, b0 - a4, b0, b4);
        DISTANCEG_TO_JOINT = head;
        DISTANCEH_TO_JOINT = tail;
      }
    }
  } else {
    const DbAddr p = ParityNeighbour(*this, sections[1]);
    // The list must run from head to tail. With direction 0 the head is on the parity side of the
    // second section, otherwise on the other side, matching the rule for one section.
    if ((p == sections.front()) != (direction == 0)) std::reverse(sections.begin(), sections.end());
    G_PE = sections.front();
    PG_PE = sections[1];
    H_PE = sections.back();
    // For two sections A, B this is A again: head on A coming from B, tail on B heading for A.
    SH_PE = sections[sections.size() - 2];
    if (AdjacencyIsNeighbour(PG_PE, G_PE) && AdjacencyIsNeighbour(SH_PE, H_PE)) {
      SG_PE = AdjacencyNext(PG_PE, G_PE);
      PH_PE = AdjacencyNext(SH_PE, H_PE);
      int32_t gap = 0, a0 = 0, a4 = 0, b0 = 0, b4 = 0;
      // Loaded from the section ahead, so percentages grow away from the joint the head is heading
      // for and the front piece is the foremost one.
      const SectionPieces head = SectionPieces::Load(SG_PE, G_PE);
      if (!head.occupied.empty()) {
        const PiecePercents& piece = head.occupied.front();
        a0 = Metres(piece.first, head.length);
        a4 = Metres(piece.second, head.length);
        gap += Metres(100 - piece.second, head.length);
      }
      const SectionPieces tail = SectionPieces::Load(PH_PE, H_PE);
      if (!tail.occupied.empty()) {
        const PiecePercents& piece = tail.occupied.back();
        b0 = Metres(100 - piece.first, tail.length);
        b4 = Metres(100 - piece.second, tail.length);
        gap += Metres(100 - piece.second, tail.length);
      }
      // Sections strictly between head and tail count with their full length.
      for (size_t i = 1; i + 1 < sections.size(); ++i) gap += SectionLength(sections[i]);
      int32_t h = DISTANCEG_TO_JOINT, t = DISTANCEH_TO_JOINT;
      ApplyOccupiedSpan(h, t, LEN_PE, a0, a4, gap, b0, b4);
      DISTANCEG_TO_JOINT = h;
      DISTANCEH_TO_JOINT = t;
    }
  }
  FEATURES &= ~kPeOffTrack;
  OUT_OF_OBSCURE_PE = 0;
  CheckJointDistance();
  TrackOnLayout(*this, sections);
}

bool CPe::MatchesLayoutOccupancy() const {
  // A unit without a layout train has nothing to compare and passes.
  if (!HasLayoutLocomotive()) return true;
  for (PeSectionWalk walk(*this); !walk.Ended(); walk.Next()) {
    const DbAddr s = walk.current;
    if (!IsLayoutBoundSection(s)) continue;
    // The walk goes from tail to head, so the section behind is the one opposite the next.
    const DbAddr before = s == H_PE ? PH_PE : AdjacencyNext(walk.next, s);
    const SectionPieces pieces = SectionPieces::Load(before, s);
    const int32_t L = pieces.length;
    // The stretch the unit should cover, in metres from the joint behind; a section between the
    // ends is expected whole. For L = 100, tail distance 70 and a 30 m unit on one section it is
    // 30 to 60.
    int32_t a = 0, b = L;
    if (s == H_PE) {
      a = L - TailJointDistance();
      b = G_PE == H_PE ? a + LEN_PE : L;
    } else if (s == G_PE) {
      b = L - HeadJointDistance();
    }
    if (!pieces.OccupiedFromStart(a, b, false)) return false;
    if (walk.current == walk.head) break;
  }
  return true;
}

std::vector<DbAddr> LayoutRelevantUnits() {
  std::vector<DbAddr> out;
  StoreTolerance hold;
  for (int s = recstore::FirstRecord(recstore::PE_REC); s == recstore::kOk; s = recstore::NextRecord(recstore::PE_REC)) {
    DbAddr at = 0;
    recstore::GetCurrentRecord(&at);
    recstore::PeRec r{};
    if (!ReadUnitRecord(at, r)) continue;
    const bool offTrack = r.G_PE == 0 && r.H_PE == 0 && r.OUT_OF_OBSCURE_PE != 0;
    if (IsLayoutBoundSection(r.G_PE) || IsLayoutBoundSection(r.H_PE) || offTrack) out.push_back(at);
    // NextRecord continues from the current record, so the unit is made current again after the
    // calls above.
    recstore::SetCurrentRecord(at);
  }
  return out;
}

LooseStock& RollingStockLists() { return *kLooseStockSlot; }
// Returns a copy, so a caller can go through it while locomotives are taken from the pool.
std::vector<DbAddr> LooseLocomotives() { return RollingStockLists().locomotives; }
bool RollingStockListsNotEmpty() {
  const LooseStock& lists = RollingStockLists();
  return !lists.locomotives.empty() || !lists.wagons.empty();
}

bool TakeUnitOffModel(DbAddr unit, bool dryRun) {
  recstore::PeRec record{};
  if (unit == 0 || !ReadUnitRecord(unit, record)) return false;
  // A dry run only tells whether the unit's record can be read; nothing is changed.
  if (dryRun) return true;
  CPe view(unit);
  if (!view.Bound()) return false;
  view.DissolveIntoPools();
  return true;
}

// The count limits the rounds, and an unreadable wagon dropped from the pool uses one up as well.
// Numbers from 10000000 to 19999999 count as loaded: 12345678 / 10000000 is 1.
void CPe::TakeWagonsFromPool(int count, bool loaded) {
  if (!Bound() || count < 0) return;
  std::vector<DbAddr>& pool = RollingStockLists().wagons;
  for (; count > 0 && !pool.empty(); --count) {
    recstore::WagRec w{};
    if (!ReadMemberRecord(pool.front(), w)) {
      pool.erase(pool.begin());
      continue;
    }
    // A wagon that does not fit stays at the front; the round is used up.
    if ((w.NOMER_WAG / 10000000 == 1) != loaded) continue;
    StoreTolerance hold;
    if (recstore::SetCurrentOwner(recstore::WL_SET, address) != recstore::kOk) return;
    // Makes the last member current so that the wagon is connected behind it.
    recstore::LastMember(recstore::WL_SET);
    if (recstore::SetCurrentRecord(pool.front()) != recstore::kOk || recstore::Connect(recstore::WL_SET) != recstore::kOk)
      return;
    LEN_PE += w.LEN_WAG;
    // Removed only after the connection succeeded; a failed one leaves the wagon in the pool.
    pool.erase(pool.begin());
  }
  CheckJointDistance();
}

// Length, feature flag and pool change only after the locomotive is connected, so an early return
// leaves them as they were. The pool is not asked beforehand whether it holds the locomotive.
void CPe::TakeLocomotiveFromPool(DbAddr locomotive) {
  if (!Bound() || locomotive == 0) return;
  recstore::LokRec l{};
  if (!ReadMemberRecord(locomotive, l)) return;
  {
    StoreTolerance hold;
    if (recstore::SetCurrentOwner(recstore::WL_SET, address) != recstore::kOk) return;
    if (Direction() == 1) {
      // Connected first: a set without a current member takes it first.
    } else {
      recstore::LastMember(recstore::WL_SET);
    }
    if (recstore::SetCurrentRecord(locomotive) != recstore::kOk || recstore::Connect(recstore::WL_SET) != recstore::kOk)
      return;
  }
  LEN_PE += l.LEN_LOK;
  FEATURES |= kPeHasLocomotive;
  CheckJointDistance();
  std::vector<DbAddr>& pool = RollingStockLists().locomotives;
  // Drops every entry of this address, duplicates included.
  pool.erase(std::remove(pool.begin(), pool.end(), locomotive), pool.end());
}

void CPe::DissolveIntoPools() {
  if (!Bound()) return;
  LooseStock& pools = RollingStockLists();
  // Members are gathered before the unit is removed, while it can still list them.
  for (const Member& m : Members()) {
    if (m.type == recstore::LOK_REC) pools.locomotives.push_back(m.address);
    if (m.type == recstore::WAG_REC) pools.wagons.push_back(m.address);
  }
  RemoveUnitFromModel(*this, 0, false);
}
