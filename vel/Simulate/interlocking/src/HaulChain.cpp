// The haul section chains: a haul as one ordered row of its sections with
// the stations at its two ends.
#include <algorithm>

#include "Se/AdjIter.h"
#include "Se/ModelMemory.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "interlocking/Blocks.h"
#include "recstore/engine.h"
#include "qzlib/GameSlots.h"

namespace {

constexpr int kHaulSection = 1;
// More steps than a store holds sections: the walk went round a loop.
constexpr int kMaxSteps = 65536;

// The address is tested first, so an element that was not found is never judged by its type.
bool IsHaulSection(const o_base& element) { return element.Address() != 0 && element.OBJTYPE == kHaulSection; }

// The code at the end of a side: the station of the element the walk
// stopped at, or, where the track ended, the approach named in the last
// section's name.
int32_t SideCode(const AdjIter& it, bool ended) {
  if (!ended && it.Address() != 0 && !IsHaulSection(it)) return StationCodeByIndex(it.StationNumber());
  return ApproachOfObjectName(it.OBJNAME);
}

}  // namespace

// Walks away from the section on one side, turns that part round, then walks the other side
// starting with the section itself. If the first side yields P1, P2 and the second S, N1, the row
// becomes P2, P1, S, N1, with codeA belonging to P2's end and codeB to N1's. An element that is no
// haul section leaves an empty row and both codes 0.
void HaulChain::Build(DbAddr section, int32_t* outA, int32_t* outB) {
  sections.clear();
  codeA = codeB = 0;
  if (section != 0 && IsHaulSection(o_base(section))) {
    AdjIter it;
    it.SetObject(section);
    it.Start(AdjIter::kJumpNonTrack);
    for (int side = 0; side < 2; ++side) {
      bool ended = false;
      if (side == 0) {
        ended = it.Next() == AdjIter::kNothing || (it.Flags() & AdjIter::kSideEnded);
      } else {
        it.SetObject(section);
        // The end mark left by the first side would otherwise stop the second before its first
        // section.
        it.ClearFlags(AdjIter::kSideEnded);
      }
      for (int n = 0; n < kMaxSteps && !ended && IsHaulSection(it); ++n) {
        // A section met again means that the haul closes on itself; stopping here keeps each
        // section in the row once.
        if (std::find(sections.begin(), sections.end(), it.Address()) != sections.end()) break;
        sections.push_back(it.Address());
        const int answer = it.Next();
        ended = answer == AdjIter::kNothing || answer == AdjIter::kEnded || (it.Flags() & AdjIter::kSideEnded);
      }
      (side == 0 ? codeA : codeB) = SideCode(it, ended);
      // The first side was collected from the section outwards, so it is reversed before the
      // second side is appended.
      if (side == 0) std::reverse(sections.begin(), sections.end());
    }
  }
  if (outA) *outA = codeA;
  if (outB) *outB = codeB;
}

bool HaulChain::Contains(DbAddr section) const {
  return section != 0 && std::find(sections.begin(), sections.end(), section) != sections.end();
}

// Both pointers are needed for an answer: with one of them null, the other receives just 0. A 0
// also stands for an end of the row or a section outside it.
void HaulChain::NeighboursOf(DbAddr section, DbAddr* previous, DbAddr* next) const {
  if (previous) *previous = 0;
  if (next) *next = 0;
  const auto at = std::find(sections.begin(), sections.end(), section);
  if (section == 0 || !previous || !next || at == sections.end()) return;
  *previous = at == sections.begin() ? 0 : *(at - 1);
  *next = at + 1 == sections.end() ? 0 : *(at + 1);
}

// OwnsMembers asks about the store's current record, so each section is made current first. This
// moves the caller's current record as well. The search runs from the front of the row, and 0
// means that no section owns members of the set.
DbAddr HaulChain::FirstMemberOf(int set) const {
  for (DbAddr s : sections) {
    if (s == 0 || recstore::SetCurrentRecord(s) != recstore::kOk) continue;
    if (recstore::OwnsMembers(set) == recstore::kOk) return s;
  }
  return 0;
}

void HaulChain::TurnToStart(int32_t code) {
  if (!sections.empty() && code != codeA) std::reverse(sections.begin(), sections.end());
}

// Bit 0 of a section's live state is its occupancy. Sections whose position lies outside the model
// memory are passed over.
bool HaulChain::AnyOccupied() const {
  ModelMemory& memory = ModelMemory::Instance();
  for (DbAddr s : sections) {
    const o_base element(s);
    if (IsHaulSection(element) && memory.Contains(element.HARD_POS) &&
        (memory.LiveView()[static_cast<size_t>(element.HARD_POS)] & 1))
      return true;
  }
  return false;
}

namespace {
// The game in hand's haul chains.
constinit const GameSlot<HaulChainList> kHaulChainListSlot("haul chains");
}  // namespace

HaulChainList& HaulChainList::Instance() { return *kHaulChainListSlot; }

// One chain answers for all its sections, so a call for another section of a haul already listed
// adds nothing.
void HaulChainList::AddFor(DbAddr section) {
  if (Contains(section)) return;
  HaulChain chain;
  chain.Build(section);
  chains_.push_back(std::move(chain));
}

bool HaulChainList::Contains(DbAddr section) const {
  return std::any_of(chains_.begin(), chains_.end(), [section](const HaulChain& c) { return c.Contains(section); });
}

// Gives a copy, which the caller may turn round without changing the list; it is empty when no
// listed chain holds the section.
HaulChain HaulChainOfSection(DbAddr section) {
  for (const HaulChain& chain : HaulChainList::Instance().Chains())
    if (chain.Contains(section)) return chain;
  return HaulChain{};
}

// A haul not in the list is built for this call and not stored. In a row 10, 11, 12 the far end of
// 10 is 12, while 11 and 12 both give 10; a row of one section gives that section itself.
DbAddr HaulFarEnd(DbAddr section) {
  HaulChain chain = HaulChainOfSection(section);
  if (chain.sections.empty()) chain.Build(section);
  if (chain.sections.empty()) return 0;
  return chain.sections.front() == section ? chain.sections.back() : chain.sections.front();
}
