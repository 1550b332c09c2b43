// The kinds of block set: automatic block, one-way automatic block,
// automatic block with dispatcher permission, the automatic block of the
// "Setun" centralisation, semi-automatic block and the direction buttons.
// Lamps are model-memory indices and buttons record addresses, kept in the
// kind's words of the record (see README.md, "Block sets").
#include <algorithm>
#include <utility>

#include "BlockSupport.h"
#include "Se/AdjIter.h"
#include "Se/ModelMemory.h"
#include "Se/Signals.h"
#include "Se/o_base.h"
#include "interlocking/ButtonHandlers.h"
#include "interlocking/Blocks.h"
#include "Se/SimulationServices.h"

using namespace blocks;

namespace {

// Word 44 holds the lamp of the direction now set and word 48 the lamp of the opposite one. Each
// turn exchanges the two words, so code that runs after a turn can go on using kD for the current
// direction.
constexpr int kD = 44, kD2 = 48;

int32_t Addr(DbAddr a) { return static_cast<int32_t>(a); }
DbAddr Btn(BlockCell& c, int offset) { return static_cast<DbAddr>(c.At(offset)); }
// Any non-zero state counts as lit, not just 1. Index 0 stands for no lamp and reads as dark.
bool Lit(int32_t lamp) { return lamp > 0 && LiveState(lamp) != 0; }
void Swap(BlockCell& c, int a, int b) { std::swap(c.At(a), c.At(b)); }
int HolderIndex(BlockCell& c) { return StateIndexOf(static_cast<DbAddr>(c.Holder())); }
bool IsOneOf(DbAddr button, BlockCell& c, std::initializer_list<int> offsets) {
  // A button word with no button holds 0, so a zero address has to be refused before the
  // comparison or it would match such a word.
  if (button == 0) return false;
  return std::any_of(offsets.begin(), offsets.end(), [&](int o) { return c.At(o) == Addr(button); });
}
bool IsEnd(BlockCell& c, DbAddr object) { return object != 0 && (c.EndA() == Addr(object) || c.EndB() == Addr(object)); }
// The approach at a haul end: held for the last section of a haul.
void HoldAtLastSection(DbAddr section) {
  if (section != 0 && IsTrackEndSection(section)) ApproachHold(section);
}
// A train sets Occupied and a route sets Holder; either one makes the haul busy.
int Busy(BlockCell& c) { return c.Occupied() != 0 || c.Holder() != 0; }

using EndButtons = BlockEndButtons;
// Entry i of each list is the word that takes button i of an end's markup, and entry 0 is the
// block button. The order is part of the meaning: with the one-way table buttons[0] goes to word
// 60 and buttons[1] to word 56.
constexpr EndButtons kAbButtons{3, {56, 60, 64}, {68, 72, 76}};
constexpr EndButtons kOneWayButtons{4, {60, 56, 64, 68}, {76, 72, 80, 84}};
constexpr EndButtons kPermitButtons{4, {68, 64, 72, 76}, {84, 80, 88, 92}};

void StoreEnd(BlockCell& c, const BlockMarkup& m, const EndButtons& layout, bool endA) {
  for (int i = 0; i < layout.count; ++i) c.At(endA ? layout.a[i] : layout.b[i]) = Addr(m.buttons[i]);
}
bool IsButtonOf(DbAddr button, BlockCell& c, const EndButtons& layout) {
  for (int i = 0; button != 0 && i < layout.count; ++i)
    if (c.At(layout.a[i]) == Addr(button) || c.At(layout.b[i]) == Addr(button)) return true;
  return false;
}
// 0 when the markup's buttons are one end's and its end section one of the
// set's; a set with both ends already is the fatal stop.
int CheckMarkupOf(BlockCell& c, const BlockMarkup& m, const EndButtons& layout, const char* source, int line) {
  auto sameAs = [&](const int* offsets) {
    for (int i = 0; i < layout.count; ++i)
      if (c.At(offsets[i]) != Addr(m.buttons[i])) return false;
    return true;
  };
  // Markup that does not belong to the set answers 1 here, before the test for a filled end B, so
  // the fatal stop is reached just by markup of this very set.
  if (!(sameAs(layout.a) || sameAs(layout.b)) || !IsEnd(c, m.objects[0])) return 1;
  if (c.At(layout.b[0]) != 0) BlockFatal(source, line);
  return 0;
}
void PutOutButtonLamps(BlockCell& c, const EndButtons& layout) {
  for (int i = 0; i < layout.count; ++i) {
    SetLamp(ButtonLampIndex(Btn(c, layout.a[i])), 0);
    SetLamp(ButtonLampIndex(Btn(c, layout.b[i])), 0);
  }
}
DbAddr EndButtonOf(BlockCell& c, const EndButtons& layout, bool endA) { return Btn(c, endA ? layout.a[0] : layout.b[0]); }
bool HasBothEndsOf(BlockCell& c, const EndButtons& layout) { return c.At(layout.a[0]) != 0 && c.At(layout.b[0]) != 0; }
// The direction change of the automatic kinds: lamp D put out, the ends
// swapped, the fields of the two ends swapped, the new lamp D lit.
void TurnWithLamps(Block_Complect_t& set, std::initializer_list<std::pair<int, int>> swaps) {
  BlockCell& c = set.Cell();
  // This has to come before the swaps: afterwards word 44 names the other direction's lamp, and
  // the old one would stay lit.
  SetLamp(c.At(kD), 0);
  SwapBlockEnds(c);
  // Ends and stations were already exchanged by SwapBlockEnds, so the list names other words. A
  // pair given twice would swap back and leave its two ends mixed.
  for (auto [a, b] : swaps) Swap(c, a, b);
  SetLamp(c.At(kD), 1);
  set.ShowOccupancy();
}

// A route given up at an end of the one-way and the permission kinds.
int LeaveOneWay(Block_Complect_t& set, bool atA) {
  BlockCell& c = set.Cell();
  // Giving up at end A drops the hold but leaves Occupied alone, so the occupancy lamp stays at 1
  // while a train is still recorded on the haul.
  if (atA) {
    c.Holder() = 0;
    set.ShowOccupancy();
  }
  const DbAddr target = static_cast<DbAddr>(atA ? c.EndB() : c.EndA());
  if (c.EndA() != 0 && IsTrackEndSection(static_cast<DbAddr>(c.EndA()))) ApproachHold(target);
  return 0;
}

}  // namespace

// ---- Kinds with a table of end buttons ----

bool Block_ButtonTable::IsForeignButton(DbAddr b) { return !IsButtonOf(b, Cell(), Buttons()); }
DbAddr Block_ButtonTable::EndButton(bool endA) { return EndButtonOf(Cell(), Buttons(), endA); }
bool Block_ButtonTable::HasBothEnds() { return HasBothEndsOf(Cell(), Buttons()); }
// The lamp gets 1 for a busy haul and 2 for a free one, so it is never put out here; a test for
// non-zero would not tell the two apart.
void Block_ButtonTable::ShowOccupancy() { SetLamp(Cell().At(52), Busy(Cell()) ? 1 : 2); }

// ---- Haul signals ----

void SetHaulSignalsAtSection(const BlockCell& cell, DbAddr section) {
  HaulChain chain = HaulChainOfSection(section);
  // Previous and next below are counted from station A, so the same section gives the opposite
  // pair of neighbours once the stations are swapped. That is how a turn reverses the haul
  // signals.
  chain.TurnToStart(cell.At(BlockCell::kStationA));
  DbAddr previous = 0, next = 0;
  chain.NeighboursOf(section, &previous, &next);
  constexpr int kRouteSignal = 30;
  if (next != 0)
    for (DbAddr signal : SignalsAtJoint(next, section, kRouteSignal)) SetSignalStateNotify(o_base(signal), 0);
  if (previous != 0) {
    // Just the lowest bit marks the section as taken: state 2 gives 2 & 1 = 0 and opens the
    // signal, while 1 or 129 gives 1 and shuts it.
    const bool free = (LiveState(StateIndexOf(section)) & 1) == 0;
    for (DbAddr signal : SignalsAtJoint(previous, section, kRouteSignal)) SetSignalOpen(o_base(signal), free);
  }
}

void RelockHaul(const BlockCell& cell) {
  // Either end leads to the same haul chain, so end B serves when end A is not known.
  const int32_t end = cell.At(BlockCell::kEndA) != 0 ? cell.At(BlockCell::kEndA) : cell.At(BlockCell::kEndB);
  HaulChain chain = HaulChainOfSection(static_cast<DbAddr>(end));
  chain.TurnToStart(cell.At(BlockCell::kStationA));
  for (DbAddr section : chain.sections) SetHaulSignalsAtSection(cell, section);
}

void SwapBlockEnds(BlockCell& cell) {
  Swap(cell, BlockCell::kEndA, BlockCell::kEndB);
  Swap(cell, BlockCell::kStationA, BlockCell::kStationB);
  // Relocking must follow both swaps, because RelockHaul orients the chain by station A. Run
  // earlier, it would set the signals for the direction just left.
  RelockHaul(cell);
}

// ---- Automatic block ----
// 44 lamp D, 48 lamp D', 52 occupancy, 56/60/64 end A block and auxiliary
// buttons 1, 2, 68/72/76 the same at end B.

int Block_AB::SetUp(const BlockMarkup* own, const BlockMarkup* other) {
  if (!own) BlockFatal("Sim_ab", 630);
  BlockCell& c = Cell();
  c.Index() = Position();
  if (!TakeEnds(own, other, 638, "Sim_ab")) return -1;
  c.At(44) = StateIndexOf(own->objects[1]);
  c.At(48) = StateIndexOf(own->objects[3]);
  c.At(52) = StateIndexOf(own->objects[2]);
  StoreEnd(c, *own, kAbButtons, true);
  if (other) AttachOtherEnd(other);
  KeepRecord();
  // Set-up finishes with a turn, so the end stored as A from the own markup stands as end B
  // afterwards: its block button, written to word 56, ends up in word 68.
  ChangeDirection();
  return c.Index();
}

bool Block_AB::AttachOtherEnd(const BlockMarkup* other) {
  BlockCell& c = Cell();
  if (!TakeOtherEnd(other)) return false;
  StoreEnd(c, *other, kAbButtons, false);
  return true;
}

int Block_AB::CheckMarkup(const BlockMarkup& m) { return CheckMarkupOf(Cell(), m, kAbButtons, "Sim_ab", 709); }

// The two direction lamps trade places because the opposite end sees the directions the other way
// round. The markup is taken by value, so the caller's copy keeps its order.
BlockMarkup Block_AB::ReverseMarkup(BlockMarkup m) {
  std::swap(m.objects[1], m.objects[3]);
  return m;
}
const BlockEndButtons& Block_AB::Buttons() const { return kAbButtons; }

// The auxiliary words cross over: 60 trades with 76 and 64 with 72, the same pairs OnButton treats
// as partners, so partners remain partners. A button held in an auxiliary 1 word moves to an
// auxiliary 2 word.
void Block_AB::ChangeDirection() { TurnWithLamps(*this, {{36, 40}, {44, 48}, {56, 68}, {60, 76}, {64, 72}}); }

int Block_AB::OnButton(DbAddr b, int pressed) {
  BlockCell& c = Cell();
  // A block button gets 0 just when pressed on a free haul. The auxiliary buttons below are the
  // reverse case and go on just when the haul is busy.
  if (IsOneOf(b, c, {56, 68})) return pressed && !Busy(c) ? 0 : 1;
  const int32_t lamp = ButtonLampIndex(b);
  if (lamp == 0) return 1;
  if (!pressed) {
    SetLamp(lamp, 0);
    return 1;
  }
  if (!Busy(c)) return 1;
  SetLamp(lamp, 1);
  const std::vector<DbAddr> objects = RouteObjects(FirstRouteOfButton(b));
  const DbAddr routeObject = objects.empty() ? 0 : objects.front();
  int partnerOffset = 0;
  if (b == Btn(c, 60)) partnerOffset = 76;
  else if (b == Btn(c, 64)) partnerOffset = 72;
  else if (b == Btn(c, 72)) partnerOffset = 64;
  else if (b == Btn(c, 76)) partnerOffset = 60;
  else BlockFatal("Sim_ab", 767);
  const bool auxiliary1 = b == Btn(c, 60) || b == Btn(c, 72);
  const DbAddr partner = Btn(c, partnerOffset);
  // Both partners must be held down together. Pressing the button in word 60 first lights its lamp
  // and answers 1; pressing the one in 76 then finds that lamp at 1, puts both out and goes on.
  // Releasing the first button before that darkens its lamp and breaks the pair.
  if (partner != 0) {
    const int32_t partnerLamp = ButtonLampIndex(partner);
    if (partnerLamp == 0 || LiveState(partnerLamp) != 1) return 1;
    SetLamp(partnerLamp, 0);
  }
  SetLamp(lamp, 0);
  // The answer is 1 when the button's first route starts at the haul end compared here: end B for
  // words 60 and 72, end A for 64 and 76. A button without a route leaves object 0, which differs
  // from a known end and gives 0.
  if (auxiliary1) return Addr(routeObject) == c.EndB() ? 1 : 0;
  return Addr(routeObject) != c.EndA() ? 0 : 1;
}

// Three kinds of answer: 0 admits as the direction stands, a state index names what is in the way,
// and -1 admits from end B on a free haul, which OnTrainAtEnd then turns.
int Block_AB::MayEnter(DbAddr holder, DbAddr end) {
  BlockCell& c = Cell();
  if (IsAtEndA(holder, end)) return 0;
  if (c.Occupied()) return c.At(52);
  if (c.Holder()) return HolderIndex(c);
  return -1;
}

int Block_AB::OnTrainAtEnd(DbAddr holder, DbAddr end, int entering, int train) {
  BlockCell& c = Cell();
  const bool atA = IsAtEndA(holder, end);
  DbAddr target = 0;
  if (entering) {
    if (atA && !train) {
      // A route asking again for a haul it already holds gets 0, so repeating the request changes
      // nothing; another holder is reported by its state index.
      if (c.Holder() != 0) return c.Holder() == Addr(holder) ? 0 : HolderIndex(c);
      c.Holder() = Addr(holder);
      ShowOccupancy();
      return 0;
    }
    if (!atA) {
      if (c.Occupied()) return c.At(52);
      if (c.Holder()) return HolderIndex(c);
      // Reached from end B just when there is neither train nor holder. After the turn the
      // entrant's end is end A, so the haul is set in its direction before it is taken.
      ChangeDirection();
    }
    // A train records itself both as occupancy and as holder, a route just as holder. A train at
    // end A comes here without a test and replaces whatever holder was there.
    if (train) c.Occupied() = 1;
    c.Holder() = Addr(holder);
    ShowOccupancy();
    target = static_cast<DbAddr>(!atA ? c.EndA() : c.EndB());
    if (target != 0 && IsTrackEndSection(target)) train ? ApproachRelease(target) : ApproachHold(target);
    return 0;
  }
  // Leaving at end B does not touch the hold; leaving at end A clears it. Neither clears Occupied.
  if (!atA) {
    target = static_cast<DbAddr>(c.EndA());
  } else {
    c.Holder() = 0;
    ShowOccupancy();
    target = static_cast<DbAddr>(c.EndB());
  }
  HoldAtLastSection(target);
  return 0;
}

// ---- One-way automatic block ----
// 44 lamp D, 48 lamp D', 52 occupancy; end A: 60 block button, 56, 64, 68
// buttons 1 to 3; end B: 76 block button, 72, 80, 84 buttons 1 to 3.

namespace {
constexpr int kOwA0 = 60, kOwA1 = 56, kOwA2 = 64, kOwA3 = 68, kOwB0 = 76, kOwB1 = 72, kOwB2 = 80, kOwB3 = 84;
}

int Block_AB_OneWay::SetUp(const BlockMarkup* own, const BlockMarkup* other) {
  if (!own) BlockFatal("Sim_ab", 1668);
  BlockCell& c = Cell();
  c.Index() = Position();
  if (!TakeEnds(own, other, 1676, "Sim_ab")) return -1;
  c.At(44) = StateIndexOf(own->objects[1]);
  c.At(48) = StateIndexOf(own->objects[3]);
  c.At(52) = StateIndexOf(own->objects[2]);
  StoreEnd(c, *own, kOneWayButtons, true);
  if (other) AttachOtherEnd(other);
  KeepRecord();
  ChangeDirection();
  return c.Index();
}

bool Block_AB_OneWay::AttachOtherEnd(const BlockMarkup* other) {
  if (!TakeOtherEnd(other)) return false;
  StoreEnd(Cell(), *other, kOneWayButtons, false);
  return true;
}

int Block_AB_OneWay::CheckMarkup(const BlockMarkup& m) {
  return CheckMarkupOf(Cell(), m, kOneWayButtons, "Sim_ab", 1347);
}

BlockMarkup Block_AB_OneWay::ReverseMarkup(BlockMarkup m) {
  std::swap(m.objects[1], m.objects[3]);
  return m;
}
const BlockEndButtons& Block_AB_OneWay::Buttons() const { return kOneWayButtons; }

void Block_AB_OneWay::ChangeDirection() {
  BlockCell& c = Cell();
  TurnWithLamps(*this, {{36, 40}, {44, 48}, {64, 80}, {68, 84}, {60, 76}, {56, 72}});
  // A lit button lamp is what OnButton looks for in a partner. One left over from before the turn
  // would let a single new press complete a pair.
  PutOutButtonLamps(c, kOneWayButtons);
  HoldAtLastSection(static_cast<DbAddr>(c.EndA()));
}

int Block_AB_OneWay::OnButton(DbAddr b, int pressed) {
  BlockCell& c = Cell();
  auto is = [&](int offset) { return b != 0 && Btn(c, offset) == b; };
  if (pressed) {
    // Partners share a guard lamp: 56 with 76 and 64 with 80's neighbour 84 are tested against D',
    // the other two pairs against D. A guard at state 1 blocks the press, so after a turn, with D
    // at 1, the pairs under D are refused.
    const bool guardD2 = is(kOwA1) || is(kOwA2) || is(kOwB0) || is(kOwB3);
    const int32_t guard = c.At(guardD2 ? kD2 : kD);
    const bool mayOnOccupied = guardD2 ? (is(kOwA2) || is(kOwB3)) : (is(kOwA3) || is(kOwB2));
    // A holder stops every press. Occupancy alone still lets through the pairs 64 with 84 and 68
    // with 80, provided their guard lamp is not at 1.
    if (LiveState(guard) == 1 || c.Holder() != 0 || (c.Occupied() && !mayOnOccupied)) return 1;
  }
  const int32_t lamp = ButtonLampIndex(b);
  const uint8_t want = pressed ? 1 : 0;
  // A press of a button already lit, or a release of a dark one, ends here, so a repeated message
  // cannot trigger the action twice.
  if (lamp == 0 || LiveState(lamp) == want) return 1;
  SetLamp(lamp, want);
  if (!pressed) return 1;
  int partnerOffset = 0;
  if (is(kOwA0)) partnerOffset = kOwB1;
  else if (is(kOwA1)) partnerOffset = kOwB0;
  else if (is(kOwA2)) partnerOffset = kOwB3;
  else if (is(kOwA3)) partnerOffset = kOwB2;
  else if (is(kOwB1)) partnerOffset = kOwA0;
  else if (is(kOwB0)) partnerOffset = kOwA1;
  else if (is(kOwB3)) partnerOffset = kOwA2;
  else if (is(kOwB2)) partnerOffset = kOwA3;
  const DbAddr partner = partnerOffset ? Btn(c, partnerOffset) : 0;
  bool agrees = false;
  if (partner != 0) {
    // The partner's lamp is left lit on agreement, unlike in Block_AB; ChangeDirection is what
    // puts out the button lamps of both ends.
    agrees = LiveState(ButtonLampIndex(partner)) == 1;
  } else if (c.Holder() == 0) {
    // With no partner button known, one press is enough if nobody holds the haul. On an unoccupied
    // haul a warning goes with it, shown at the opposite end or, when that is not known, at the
    // button's own end.
    agrees = true;
    if (!c.Occupied()) {
      const bool endB = is(kOwB0) || is(kOwB1) || is(kOwB2) || is(kOwB3);
      DbAddr object = static_cast<DbAddr>(endB ? c.EndA() : c.EndB());
      if (object == 0) object = static_cast<DbAddr>(endB ? c.EndB() : c.EndA());
      TemplateWarning(object, 17, 0);
    }
  }
  return agrees ? 0 : 1;
}

int Block_AB_OneWay::MayEnter(DbAddr holder, DbAddr end) {
  // At end A a train always may enter: the way into the haul is the
  // direction's own, the hold of a route is the route's business.
  return IsAtEndA(holder, end) ? 0 : Cell().At(kD);
}

int Block_AB_OneWay::OnTrainAtEnd(DbAddr holder, DbAddr end, int entering, int train) {
  BlockCell& c = Cell();
  const bool atA = IsAtEndA(holder, end);
  if (entering) {
    if (!atA) {
      if (train) TemplateWarning(end != 0 ? end : holder, 18, train);
      return c.At(kD);
    }
    // A train is recorded whatever the hold says and takes it over; a route gets the haul just
    // when it is unheld or already its own.
    if (train) {
      c.Occupied() = 1;
      c.Holder() = Addr(holder);
    } else if (c.Holder() != 0 && c.Holder() != Addr(holder)) {
      return HolderIndex(c);
    } else if (c.Holder() == 0) {
      c.Holder() = Addr(holder);
    }
    ShowOccupancy();
    return 0;
  }
  return LeaveOneWay(*this, atA);
}

// ---- Automatic block with dispatcher permission ----
// 44 lamp D, 48 lamp D', 52 occupancy, 56/60 permission lamps A/B; end A:
// 68 block button, 64, 72, 76 buttons 1 to 3; end B: 84, 80, 88, 92.

namespace {
constexpr int kPermA = 56, kPermB = 60;
constexpr int kDnA0 = 68, kDnA1 = 64, kDnA2 = 72, kDnA3 = 76, kDnB0 = 84, kDnB1 = 80, kDnB2 = 88, kDnB3 = 92;

// The first route through the object whose second object is set.
DbAddr SecondObjectOfRoutesThrough(DbAddr object) {
  for (DbAddr membership : Members(recstore::OBJ_OR_SET, object)) {
    const std::vector<DbAddr> objects = RouteObjects(Owner(recstore::ROUTE_OR_SET, membership));
    if (objects.size() > 1 && objects[1] != 0) return objects[1];
  }
  return 0;
}
}  // namespace

int Block_AB_DNC_Permit::SetUp(const BlockMarkup* own, const BlockMarkup* givenOther) {
  if (!own) BlockFatal("sim_ab_dnc_permit", 534);
  BlockCell& c = Cell();
  c.Index() = Position();
  // Both direction lamps, the occupancy lamp and the end section are required. The permission
  // lamp, objects[1], may be missing.
  if (!own->objects[0] || !own->objects[2] || !own->objects[3] || !own->objects[4]) return -1;
  BlockMarkup otherCopy;
  const BlockMarkup* other = nullptr;
  if (givenOther) {
    // The other end's markup is const, so a copy is made in which a missing permission lamp can be
    // filled in from the routes through that end's lamp D object.
    otherCopy = *givenOther;
    if (otherCopy.objects[2] && !otherCopy.objects[1]) otherCopy.objects[1] = SecondObjectOfRoutesThrough(otherCopy.objects[2]);
    other = &otherCopy;
  }
  if (!TakeEnds(own, other, 579, "sim_ab_dnc_permit")) return -1;
  c.At(44) = StateIndexOf(own->objects[2]);
  c.At(48) = StateIndexOf(own->objects[4]);
  c.At(52) = StateIndexOf(own->objects[3]);
  c.At(kPermA) = StateIndexOf(own->objects[1]);
  StoreEnd(c, *own, kPermitButtons, true);
  if (other) AttachOtherEnd(other);
  KeepRecord();
  ChangeDirection();
  return c.Index();
}

bool Block_AB_DNC_Permit::AttachOtherEnd(const BlockMarkup* other) {
  if (!TakeOtherEnd(other)) return false;
  Cell().At(kPermB) = StateIndexOf(other->objects[1]);
  StoreEnd(Cell(), *other, kPermitButtons, false);
  return true;
}

int Block_AB_DNC_Permit::CheckMarkup(const BlockMarkup& m) {
  return CheckMarkupOf(Cell(), m, kPermitButtons, "sim_ab_dnc_permit", 92);
}

BlockMarkup Block_AB_DNC_Permit::ReverseMarkup(BlockMarkup m) {
  std::swap(m.objects[2], m.objects[4]);
  return m;
}
const BlockEndButtons& Block_AB_DNC_Permit::Buttons() const { return kPermitButtons; }

void Block_AB_DNC_Permit::ChangeDirection() {
  BlockCell& c = Cell();
  TurnWithLamps(*this, {{56, 60}, {36, 40}, {44, 48}, {72, 88}, {76, 92}, {68, 84}, {64, 80}});
  PutOutButtonLamps(c, kPermitButtons);
  // Both permission lamps go out with each turn, so a permission used for one change of direction
  // does not carry over to the next.
  SetLamp(c.At(kPermA), 0);
  SetLamp(c.At(kPermB), 0);
  HoldAtLastSection(static_cast<DbAddr>(c.EndA()));
}

int Block_AB_DNC_Permit::OnButton(DbAddr b, int pressed) {
  BlockCell& c = Cell();
  auto is = [&](int offset) { return b != 0 && Btn(c, offset) == b; };
  const uint8_t d = LiveState(c.At(kD)), d2 = LiveState(c.At(kD2));
  if (pressed) {
    // The block button needs three things at once: its own end's permission lamp at 1, the
    // opposite direction lamp at 129 and a free haul. The 129 is set by button 1 of the other end,
    // below.
    if (is(kDnA0) && !(LiveState(c.At(kPermA)) == 1 && d2 == 129 && !Busy(c))) return 1;
    if (is(kDnB0) && !(LiveState(c.At(kPermB)) == 1 && d == 129 && !Busy(c))) return 1;
    if (is(kDnA1)) {
      // First half of a two-step exchange. With permission lamp B at 1 and D' not at 1, pressing
      // word 64 sets D to 129; the block button in word 84 then finds d == 129 and can answer 0.
      // This press itself answers 1.
      if (d2 != 1 && LiveState(c.At(kPermB)) == 1) SetLamp(c.At(kD), 129);
      return 1;
    }
    if (is(kDnB1)) {
      if (d != 1 && LiveState(c.At(kPermA)) == 1) SetLamp(c.At(kD2), 129);
      return 1;
    }
    if ((is(kDnA2) || is(kDnB3)) && d2 == 1) return 1;
    if ((is(kDnB2) || is(kDnA3)) && d == 1) return 1;
  }
  const bool ownPartner = is(kDnA0) || is(kDnB0) || is(kDnA1) || is(kDnB1);
  const int32_t lamp = ButtonLampIndex(b);
  const uint8_t want = pressed ? 1 : 0;
  // Block buttons and buttons 1 may have no lamp; their press still counts as a change, or it
  // would be dropped at the test below.
  bool changed = ownPartner && lamp == 0;
  if (lamp != 0) {
    ModelMemory& memory = ModelMemory::Instance();
    // An index outside the model memory reads as 0 instead of being used as a subscript.
    const uint8_t shown = memory.Contains(lamp) ? memory.StateView()[static_cast<size_t>(lamp)] : 0;
    changed = shown != want;
    if (changed) SetLamp(lamp, want);
  }
  if (!changed || !pressed) return 1;
  // Presses of buttons 1 have already returned, so a press that agrees by itself is a block button
  // that passed the permission test. Buttons 2 and 3 still need a lit partner, or an unheld haul
  // when no partner is known.
  bool agrees = ownPartner;
  if (!ownPartner) {
    int partnerOffset = 0;
    if (is(kDnA2)) partnerOffset = kDnB3;
    else if (is(kDnB3)) partnerOffset = kDnA2;
    else if (is(kDnA3)) partnerOffset = kDnB2;
    else if (is(kDnB2)) partnerOffset = kDnA3;
    const DbAddr partner = partnerOffset ? Btn(c, partnerOffset) : 0;
    agrees = partner != 0 ? LiveState(ButtonLampIndex(partner)) == 1 : c.Holder() == 0;
  }
  return agrees ? 0 : 1;
}

int Block_AB_DNC_Permit::MayEnter(DbAddr holder, DbAddr end) {
  BlockCell& c = Cell();
  // An object that is not an end of this set is simply admitted here, while OnTrainAtEnd treats
  // the same case as fatal.
  if (!IsEnd(c, end)) return 0;
  if (IsAtEndA(holder, end)) return c.Holder() != 0 && c.Holder() != Addr(holder) ? HolderIndex(c) : 0;
  return c.At(kD);
}

int Block_AB_DNC_Permit::OnTrainAtEnd(DbAddr holder, DbAddr end, int entering, int train) {
  BlockCell& c = Cell();
  if (!IsEnd(c, end)) BlockFatal("sim_ab_dnc_permit", 404);
  const bool atA = IsAtEndA(holder, end);
  if (entering) {
    if (!atA) return c.At(kD);
    if (train) {
      c.Occupied() = 1;
    } else if (c.Holder() != 0 && c.Holder() != Addr(holder)) {
      return HolderIndex(c);
    }
    c.Holder() = Addr(holder);
    ShowOccupancy();
    return 0;
  }
  return LeaveOneWay(*this, atA);
}

// ---- "Setun" automatic block ----
// 44 lamp D, 48 lamp D', 52 end-A block button, 56 end-B block button.

int Block_AB_Setun::SetUp(const BlockMarkup* own, const BlockMarkup* other) {
  if (!own) BlockFatal("sim_ab_setun", 73);
  BlockCell& c = Cell();
  c.Index() = Position();
  if (!TakeEnds(own, other, 81, "sim_ab_setun")) return -1;
  c.At(44) = StateIndexOf(own->objects[1]);
  c.At(48) = StateIndexOf(own->objects[2]);
  c.At(52) = Addr(own->buttons[0]);
  if (other) AttachOtherEnd(other);
  KeepRecord();
  ChangeDirection();
  return c.Index();
}

bool Block_AB_Setun::AttachOtherEnd(const BlockMarkup* other) {
  if (!TakeOtherEnd(other)) return false;
  Cell().At(56) = Addr(other->buttons[0]);
  return true;
}

int Block_AB_Setun::CheckMarkup(const BlockMarkup& m) {
  BlockCell& c = Cell();
  if (IsOneOf(m.buttons[0], c, {52, 56}) && IsEnd(c, m.objects[0])) {
    if (c.At(56) != 0) BlockFatal("sim_ab_setun", 381);
    return 0;
  }
  return 1;
}

BlockMarkup Block_AB_Setun::ReverseMarkup(BlockMarkup m) {
  std::swap(m.objects[1], m.objects[2]);
  return m;
}
// Ends A and B: one button each, 52 and 56.
const BlockEndButtons& Block_AB_Setun::Buttons() const {
  static constexpr BlockEndButtons kButtons{1, {52}, {56}};
  return kButtons;
}

// This kind has no occupancy lamp, so the direction lamp itself shows 1 for busy and 2 for free.
// D' stands in when there is no lamp D.
void Block_AB_Setun::ShowOccupancy() {
  BlockCell& c = Cell();
  const uint8_t value = Busy(c) ? 1 : 2;
  if (c.At(kD) != 0)
    SetLamp(c.At(kD), value);
  else if (c.At(kD2) != 0)
    SetLamp(c.At(kD2), value);
}

void Block_AB_Setun::ChangeDirection() {
  BlockCell& c = Cell();
  SetLamp(c.At(kD), 0);
  SwapBlockEnds(c);
  Swap(c, 36, 40);
  Swap(c, 44, 48);
  // Lamp D carries the occupancy value here, so the turn cannot light it with a fixed 1 as
  // TurnWithLamps does.
  SetLamp(c.At(kD), Busy(c) ? 1 : 2);
}

int Block_AB_Setun::OnButton(DbAddr b, int pressed) {
  BlockCell& c = Cell();
  if (IsOneOf(b, c, {52, 56})) return pressed && !Busy(c) ? 0 : 1;
  const int32_t lamp = ButtonLampIndex(b);
  if (lamp == 0) return 1;
  if (!pressed) {
    SetLamp(lamp, 0);
    return 1;
  }
  if (!Busy(c)) return 1;
  SetLamp(lamp, 1);
  return 0;
}

int Block_AB_Setun::MayEnter(DbAddr holder, DbAddr end) {
  BlockCell& c = Cell();
  if (!IsEnd(c, end)) return 0;
  if (IsAtEndA(holder, end)) return c.Holder() == 0 || c.Holder() == Addr(holder) ? 0 : HolderIndex(c);
  if (c.Occupied()) return c.At(kD2);
  return c.Holder() != 0 ? HolderIndex(c) : -1;
}

int Block_AB_Setun::OnTrainAtEnd(DbAddr holder, DbAddr end, int entering, int train) {
  BlockCell& c = Cell();
  // The answer is taken before any turn and kept, since after ChangeDirection the same question
  // would be judged against swapped ends.
  const int answer = MayEnter(holder, end);
  DbAddr target = 0;
  if (entering) {
    if (answer > 0) return answer;
    if (!train && answer == 0) {
      if (c.Holder() == 0) {
        c.Holder() = Addr(holder);
        ShowOccupancy();
      }
      return 0;
    }
    // An answer of -1 means an entrant at end B of a free haul, the one case that needs a turn.
    if (answer == -1) ChangeDirection();
    if (train) c.Occupied() = 1;
    c.Holder() = Addr(holder);
    ShowOccupancy();
    target = static_cast<DbAddr>(answer == 0 ? c.EndB() : c.EndA());
    if (target != 0 && IsTrackEndSection(target)) train ? ApproachRelease(target) : ApproachHold(target);
    return 0;
  }
  // The hold is dropped just on answer 0. At end A that means the haul is unheld or held by the
  // one leaving, so a hold reported as another's survives.
  if (answer != 0) {
    target = static_cast<DbAddr>(c.EndA());
  } else {
    c.Holder() = 0;
    ShowOccupancy();
    target = static_cast<DbAddr>(c.EndB());
  }
  HoldAtLastSection(target);
  return 0;
}

// ---- Semi-automatic block ----
// 44/48 consent lamps A/B, 52/56 occupancy lamps A/B; end A: 60 block
// button, 64 button 2, 68 button 1; end B: 72, 76, 80.

namespace {
constexpr int kCA = 44, kCB = 48, kOA = 52, kOB = 56, kPbA0 = 60, kPbA2 = 64, kPbA1 = 68, kPbB0 = 72, kPbB2 = 76,
              kPbB1 = 80;

// Every track section on both sides of the section is free.
bool HaulSectionsFree(DbAddr section) {
  AdjIter it;
  it.SetObject(section);
  it.Start(0);
  for (int side = 0; side < 2; ++side) {
    it.SetObject(section);
    it.ClearFlags(AdjIter::kSideEnded);
    // The count limit ends the walk on track that loops back on itself; an object of another type
    // ends the side as well.
    for (int n = 0; n < 65536 && it.Address() != 0 && it.OBJTYPE == 1; ++n) {
      // Any non-zero state fails the check, which is stricter than the lowest-bit test used for
      // the haul signals: a section at state 2 is not free here.
      if (LiveState(it.HARD_POS) != 0) return false;
      const int answer = it.Next();
      if (answer == AdjIter::kNothing || answer == AdjIter::kEnded || (it.Flags() & AdjIter::kSideEnded)) break;
    }
  }
  return true;
}

// The first lit of occupancy lamp A, consent lamp B, occupancy lamp B.
int32_t FirstLitStop(BlockCell& c) {
  for (int offset : {kOA, kCB, kOB})
    if (Lit(c.At(offset))) return c.At(offset);
  return 0;
}
}  // namespace

int Block_PB::SetUp(const BlockMarkup* own, const BlockMarkup* other) {
  if (!own || !own->objects[0]) BlockFatal("Sim_ab", 1092);
  BlockCell& c = Cell();
  c.Index() = Position();
  c.EndA() = Addr(own->objects[0]);
  // Without markup for the other end, its section is found by following the haul from the own end.
  c.EndB() = other ? Addr(other->objects[0]) : Addr(HaulFarEnd(own->objects[0]));
  c.At(kCA) = StateIndexOf(own->objects[1]);
  c.At(kOA) = StateIndexOf(own->objects[2]);
  c.At(kPbA0) = Addr(own->buttons[0]);
  c.At(kPbA2) = Addr(own->buttons[2]);
  c.At(kPbA1) = Addr(own->buttons[1]);
  if (other) AttachOtherEnd(other);
  KeepRecord();
  // After this turn the own end is end B, and the lit consent lamp in word 44 is the one of the
  // other end, if its markup was given.
  ChangeDirection();
  return c.Index();
}

bool Block_PB::AttachOtherEnd(const BlockMarkup* other) {
  if (!other) BlockFatal("Sim_ab", 989);
  BlockCell& c = Cell();
  c.At(kCB) = StateIndexOf(other->objects[1]);
  c.At(kOB) = StateIndexOf(other->objects[2]);
  c.At(kPbB0) = Addr(other->buttons[0]);
  c.At(kPbB2) = Addr(other->buttons[2]);
  c.At(kPbB1) = Addr(other->buttons[1]);
  return true;
}

int Block_PB::CheckMarkup(const BlockMarkup& m) {
  BlockCell& c = Cell();
  return IsEnd(c, m.objects[0]) || !IsOneOf(m.buttons[0], c, {kPbA0, kPbB0}) ? 0 : 1;
}

const BlockEndButtons& Block_PB::Buttons() const {
  static constexpr BlockEndButtons kButtons{3, {kPbA0, kPbA2, kPbA1}, {kPbB0, kPbB2, kPbB1}};
  return kButtons;
}

void Block_PB::ResetIndication() {
  for (int offset : {kCA, kCB, kOA, kOB}) SetLamp(Cell().At(offset), 0);
}

// Called once an entry is accepted, so it does not look at Busy: the consent is used up and
// occupancy lamp A comes on.
void Block_PB::ShowOccupancy() {
  SetLamp(Cell().At(kCA), 0);
  SetLamp(Cell().At(kOA), 1);
}

void Block_PB::ChangeDirection() {
  BlockCell& c = Cell();
  SwapBlockEnds(c);
  for (auto [a, b] : {std::pair{36, 40}, {44, 48}, {52, 56}, {60, 72}, {64, 76}, {68, 80}}) Swap(c, a, b);
  // Consent lamp A at 1 is what PbStopAtEndB requires, so a turn leaves the haul ready to be
  // entered from the new end B.
  SetLamp(c.At(kCA), 1);
}

int Block_PB::OnButton(DbAddr b, int pressed) {
  BlockCell& c = Cell();
  auto is = [&](int offset) { return b != 0 && Btn(c, offset) == b; };
  if (SetUpRunning() || is(kPbB1) || is(kPbB2)) return 1;
  if (pressed && (is(kPbA0) || is(kPbB0))) {
    if (Busy(c)) return 1;
    // A consent that is already lit is reported by its lamp index, and a lit occupancy lamp
    // refuses the press with 1, so a second consent cannot be given over the first.
    if (Lit(c.At(kCB))) return c.At(kCB);
    if (Lit(c.At(kCA))) return c.At(kCA);
    if (Lit(c.At(kOA)) || Lit(c.At(kOB))) return 1;
    // Consent belongs to end A. A press there just lights the lamp; a press at end B turns the set
    // first, which makes that end A and lights its lamp.
    if (is(kPbA0))
      SetLamp(c.At(kCA), 1);
    else
      ChangeDirection();
    return 1;
  }
  if (pressed && is(kPbA1)) {
    // Button 1 of end A clears the train and the hold by hand, and it works just when the walk
    // along the haul finds no section with a state.
    if (HaulSectionsFree(static_cast<DbAddr>(c.EndA()))) {
      c.Occupied() = 0;
      c.Holder() = 0;
      SetLamp(c.At(kOA), 0);
    }
    return 1;
  }
  // Button 2 withdraws consent and occupancy indication without touching Occupied or Holder. At an
  // end with no button 2, releasing the block button does the same, so the consent lasts while
  // that button is held down.
  if ((pressed && is(kPbA2)) || (!pressed && is(kPbA0) && c.At(kPbA2) == 0)) {
    SetLamp(c.At(kCA), 0);
    SetLamp(c.At(kOA), 0);
  }
  return 1;
}

namespace {
// What keeps a route or train out at end B; 0 admits, -1 admits a free haul.
int PbStopAtEndB(BlockCell& c, DbAddr holder) {
  // The present holder is let through before the lamps are looked at, because its own entry has
  // put out consent lamp A and would otherwise stop it.
  if (holder != 0 && c.Holder() == Addr(holder)) return 0;
  if (LiveState(c.At(kCA)) != 1) return c.At(kCA);
  if (const int32_t lamp = FirstLitStop(c)) return lamp;
  if (c.Holder() != 0) return HolderIndex(c);
  return -1;
}
}  // namespace

int Block_PB::MayEnter(DbAddr holder, DbAddr end) {
  BlockCell& c = Cell();
  if (IsAtEndA(holder, end)) return c.At(kCB);
  return PbStopAtEndB(c, holder);
}

int Block_PB::OnTrainAtEnd(DbAddr holder, DbAddr end, int entering, int train) {
  BlockCell& c = Cell();
  const bool atA = IsAtEndA(holder, end);
  // Routes cannot use end A of this kind: they get consent lamp B's index both on entering and on
  // giving up.
  if (atA && !train) return c.At(kCB);
  if (!entering) {
    // Occupied stays set when the holder goes; button 1 of end A clears it in OnButton.
    c.Holder() = 0;
    return 0;
  }
  if (train) {
    if (atA) {
      if (c.Occupied()) return c.At(kOA);
      if (c.Holder() != 0) return HolderIndex(c);
      // The turn puts the entering train at end B, the side this kind is entered from.
      // ShowOccupancy below then puts out the consent lamp that the turn has just lit.
      ChangeDirection();
    }
    c.Occupied() = 1;
    c.Holder() = Addr(holder);
  } else {
    const int stop = PbStopAtEndB(c, holder);
    // Just -1 goes on to take the haul. An answer of 0 means the route already holds it, so it
    // returns without setting the lamps again.
    if (stop >= 0) return stop;
    c.Holder() = Addr(holder);
  }
  ShowOccupancy();
  return 0;
}

// ---- Direction buttons ----

int Block_KB::SetUp(const BlockMarkup* own, const BlockMarkup* other) {
  if (!own || !own->objects[0]) BlockFatal("Sim_ab", 1747);
  BlockCell& c = Cell();
  // Ends already present are kept, so markup given later does not replace them; a missing end B
  // comes from the other markup or from the far end of the haul.
  if (c.EndA() == 0) c.EndA() = Addr(own->objects[0]);
  if (c.EndB() == 0)
    c.EndB() = other && other->objects[0] ? Addr(other->objects[0]) : Addr(HaulFarEnd(static_cast<DbAddr>(c.EndA())));
  c.DirLampA() = ButtonLampIndex(own->buttons[0]);
  // Lamp B is written just when the other end has a button, so a set-up with one end's markup
  // leaves an earlier value in place.
  if (other && other->buttons[0]) c.DirLampB() = ButtonLampIndex(other->buttons[0]);
  KeepRecord();
  return c.Index();
}
