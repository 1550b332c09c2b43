// The speed-restriction profile ahead of a unit: the walk along the track
// block by block, the aspects of the blocks, their application to the
// items, and the slow approach to a stop.
#include "movement/SpeedProfile.h"

#include <algorithm>

#include "Dspr/WarningRecord.h"
#include "Se/Adjacency.h"
#include "Se/ModelMemory.h"
#include "Se/ObjectDescription.h"
#include "Se/SeGlobal.h"
#include "Se/Signals.h"
#include "Se/Tracks.h"
#include "Se/o_base.h"
#include "Simulate/ModelSingletons.h"
#include "Se/SectionWalk.h"
#include "UnitStore.h"
#include "movement/MovementCycle.h"
#include "movement/MovementServices.h"
#include "qzlib/Packed.h"
#include "qzlib/GameSlots.h"

using recstore::DbAddr;

// ---- Items ----

bool RestrictionItem::Restrict(int32_t limit, int32_t reason) {
  // A limit inside the item also caps its end, so limitAtEnd never stays above a limit applied
  // here. An item at 80 given a warning of 40 becomes 40 within and 40 at the end, and the warning
  // is added to the reasons already there.
  if (limit < limitWithin) {
    limitWithin = limit;
    limitAtEnd = std::min(limitAtEnd, limit);
    reasons |= reason;
    return true;
  }
  // An equal limit adds its reason only when another reason is already noted. The chosen speed is
  // set with reason 0, so a warning that merely equals it leaves the item without a reason.
  if (limit == limitWithin && reasons != 0) reasons |= reason;
  return false;
}

bool RestrictionItem::RestrictEnd(int32_t limit, int32_t reason) {
  if (limit < limitAtEnd) {
    limitAtEnd = limit;
    // Unlike Restrict, a lower end limit replaces the reasons, because they then tell what governs
    // the end of the item. limitWithin stays as it was, so the unit may run faster until it has to
    // brake for the end.
    reasons = reason;
    return true;
  }
  if (limit == limitAtEnd && reasons != 0) reasons |= reason;
  return false;
}

void RestrictionItem::Shorten() { length = std::max(0, length - SimulationParameters().Values[3]); }

bool RestrictionItem::Overspeed(int32_t speed, bool seen) const {
  // A unit that has been told of its overspeed once is braked only when it
  // still runs faster than the item's end allows.
  (void)seen;
  return limitAtEnd != kNoLimit && speed > limitAtEnd;
}

void SignalBlockTable::Reset() {
  for (SignalBlock& b : blocks) b = SignalBlock{2, 0, 9, 0, 0, 0};
  // While startFlag is set, AddLength drops what it is given, so track before the first signal
  // counts towards no block. The first Open clears the flag and, as hasLength is 0, fills block 0
  // instead of moving on to block 1.
  startFlag = 1;
  hasLength = 0;
  current = 0;
}

// The restriction profiles of the game in hand, and the count of warning
// table changes they were built under.
struct RestrictionProfilesGame {
  std::map<uint32_t, RestrictionProfile> profiles;
  uint64_t warningChanges = 0;
};
constinit const GameSlot<RestrictionProfilesGame> kRestrictionProfilesSlot("restriction profiles");

std::map<uint32_t, RestrictionProfile>& RestrictionProfiles() {
  RestrictionProfilesGame& game = *kRestrictionProfilesSlot;
  // A warning entered, changed or removed since the last look empties the
  // profiles, so each unit builds its own again with the new restrictions.
  const uint64_t changes = WarningsSingleton::Instance().UnitCacheChanges();
  if (game.warningChanges != changes) {
    // Clearing destroys the entries, so a reference to a profile in the map must not be kept
    // across a later call of this function. EraseRestrictionProfile makes such a call too.
    game.profiles.clear();
    game.warningChanges = changes;
  }
  return game.profiles;
}

void EraseRestrictionProfile(DbAddr unit) { RestrictionProfiles().erase(unit); }

namespace {

// The live state byte of the element, as IndexStatePair gives it; 0 for
// none.
uint8_t LiveState(DbAddr object) {
  const ObjectDescription d = DescriptionOf(object);
  if (!d.present) return 0;
  ModelMemory& memory = ModelMemory::Instance();
  // A position outside the live memory reads as 0, like an element that is not described, so
  // callers cannot tell either from an element whose state is 0.
  return memory.Contains(d.hardPos) ? memory.Live()[static_cast<size_t>(d.hardPos)] : uint8_t{0};
}

bool IsOccupied(DbAddr section) { return LiveState(section) == 1; }

// The hump signal's speed for aspects 6 and 7, at most 20; -1 without one.
int32_t HumpSignalSpeed(const CPe& unit, DbAddr signal) {
  DbAddr s = signal != 0 && DescribedType(signal) == 20 ? signal : 0;
  // When the block's own signal is not of type 20, the one at the joint where the unit entered its
  // head section counts, so its speed still holds after the head has passed it.
  if (s == 0 && unit.PG_PE != 0 && unit.G_PE != 0) s = SignalAtJoint(unit.PG_PE, unit.G_PE, 20);
  if (s == 0) return -1;
  return std::min(o_sema_h(s).AspectSpeed(), 20);
}

// Walks from the head section onwards and fills two linked lists of the profile: an item for each
// track section and a block for each signal or substitute for one. An item's block number is its
// index into the table, with -1 for sections before the first signal. t_ refers to the table
// inside the profile, so its results need no copying back.
class Builder {
 public:
  Builder(CPe& unit, RestrictionProfile& p) : unit_(unit), p_(p), t_(p.blocks) {}

  void Run();

 private:
  SignalBlock& Current() { return t_.blocks[t_.current]; }
  void Open(int32_t aspect, DbAddr signal, DbAddr at) {
    // A block that has a length is finished and the next one is taken; one without a length is
    // overwritten. The usable indexes are 0 to 4, and 5 only marks a full table, which is why
    // callers test for it before they use Current().
    if (t_.hasLength && t_.current < 4) ++t_.current;
    else if (t_.hasLength) {
      // A sixth block ends the walk.
      t_.current = 5;
      return;
    }
    SignalBlock& b = Current();
    b.aspect = aspect;
    b.signal = signal;
    b.section = at;
    t_.hasLength = 0;
    t_.startFlag = 0;
  }
  void AddLength(int32_t metres, bool occupied) {
    if (t_.current > 4 || t_.startFlag) return;
    Current().length += metres;
    // One occupied section marks the whole block; free sections added later do not take the mark
    // back.
    if (occupied) Current().state = 8;
    t_.hasLength = 1;
  }
  void AddSection(DbAddr section, int32_t block, bool ended);
  // The signal at the joint; its aspect, or -1 when none stands there.
  int SignalAspect(DbAddr cur, DbAddr next, DbAddr& signal);

  CPe& unit_;
  RestrictionProfile& p_;
  SignalBlockTable& t_;
};

void Builder::AddSection(DbAddr section, int32_t block, bool ended) {
  if (!AdjacencyIsTrack(section)) return;
  RestrictionItem item;
  // The chosen speed is the ceiling each item starts from. It goes in with reason 0, so that only
  // real restrictions leave a reason.
  item.Restrict(ChosenSpeed(unit_), 0);
  item.length = SectionLength(section);
  item.section = section;
  item.block = block;
  if (IsUnitOrObjectFaulty(section)) {
    item.Restrict(0, kLimitFaulty);
  } else {
    const int32_t warning = SectionWarningSpeed(unit_, section);
    if (warning != kNoLimit) item.Restrict(warning, kLimitWarning);
    // Whether a switch diverges depends on the direction of travel, so the section after this one
    // is found from the one before it: the previous item's, or PG_PE for the first item.
    const DbAddr next = AdjacencyNext(p_.items.empty() ? unit_.PG_PE : p_.items.back().section, section);
    if (SwitchDivergesTowards(section, next)) item.Restrict(SwitchSpeedLimit(unit_.PlainNumber()), kLimitSwitch);
  }
  item.structure = kItemLastOfBlock;
  if (!p_.items.empty()) {
    RestrictionItem& last = p_.items.back();
    if (last.block == item.block || ended) {
      last.structure &= ~kItemLastOfBlock;
    } else {
      // A section carries the number of the signal it lies behind, but the last one before a new
      // signal takes the number of the signal it runs up to. Three sections behind signal 0 start
      // as 0, 0, 0; when block 1 opens they become 0, 0, 1, and the third keeps kItemLastOfBlock.
      // ApplyAspects relies on this to limit its end by the coming signal.
      last.block += 1;
    }
  }
  p_.totalLength += item.length;
  p_.items.push_back(item);
}

int Builder::SignalAspect(DbAddr cur, DbAddr next, DbAddr& signal) {
  signal = 0;
  const bool train = IsTrainKind(unit_.TIP_PE);
  DbAddr trainSignal = 0, invitation = 0, shunting = 0, hump = 0;
  bool trainOpen = false, invitationOpen = false;
  // The signals standing at the joint, of each kind the unit looks at.
  auto at = [cur, next](int type) {
    const DbAddr s = SignalAtJoint(cur, next, type);
    return s != 0 && DescribedType(s) == type ? s : DbAddr{0};
  };
  if (train) {
    trainSignal = at(7);
    // An open train signal at which the timetable makes the unit stop counts as closed, so the
    // profile brakes the unit there.
    trainOpen = trainSignal != 0 && o_signal(trainSignal).IsOpen() && !StopsHereByTimetable(unit_, trainSignal);
    invitation = at(8);
    invitationOpen = invitation != 0 && o_signal(invitation).IsOpen();
    // A train signal and an invitation signal open at the same joint contradict each other, so
    // both are taken as closed and the result is aspect 0.
    if (trainOpen && invitationOpen) trainOpen = invitationOpen = false;
  } else {
    shunting = at(6);
  }
  hump = at(20);
  // -1 means that no signal stands here and the caller goes by the section types; 0 means that one
  // stands here and is closed.
  if (trainSignal == 0 && invitation == 0 && shunting == 0 && hump == 0) return -1;
  if (trainOpen) return signal = trainSignal, 2;
  if (shunting != 0 && o_signal(shunting).IsOpen()) return signal = shunting, 3;
  if (invitationOpen) return signal = invitation, 4;
  if (hump != 0 && (LiveState(hump) == 1 || LiveState(hump) == 2)) return signal = hump, 6;
  signal = trainSignal != 0 ? trainSignal : shunting != 0 ? shunting : invitation != 0 ? invitation : hump;
  return 0;
}

void Builder::Run() {
  t_.Reset();
  p_.items.clear();
  p_.totalLength = 0;
  p_.startOffset = 0;
  if (unit_.G_PE == 0 && unit_.SG_PE == 0) return;
  int previousType = -1;
  DbAddr cur = unit_.G_PE, next = unit_.SG_PE, last = unit_.G_PE;
  bool ended = false, walked = false;
  if (unit_.G_PE != 0) {
    const int32_t head = unit_.HeadJointDistance();
    AddSection(unit_.G_PE, -1, false);
    p_.startOffset = head < 0 ? head + unit_.LEN_PE : head;
    // The head's item reaches from the head to the section's far joint.
    if (!p_.items.empty()) {
      // AddSection has counted the whole section, so the part already behind the head is taken
      // off, and the total must be corrected before the item's length is overwritten. With 300 m
      // left of an 800 m section, the total loses 500 and the item becomes 300 long. A negative
      // distance counts as 0.
      p_.totalLength -= p_.items.back().length - std::max(0, head);
      p_.items.back().length = std::max(0, head);
    }
    previousType = DescribedType(unit_.G_PE);
  }
  const bool train = IsTrainKind(unit_.TIP_PE);
  SectionWalkGuard guard("Профиль ограничений скорости");
  while (next != 0 && t_.current >= 0 && t_.current <= 4 && !ended) {
    if (!guard.Enter(cur, next)) break;
    const ObjectDescription nr = DescriptionOf(next);
    if (!nr.present || nr.nature != 1) break;
    walked = true;
    const int nextType = nr.type;
    const int32_t length = SectionLength(next);
    DbAddr signal = 0;
    const int aspect = cur != 0 ? SignalAspect(cur, next, signal) : -1;
    if (aspect >= 0) {
      Open(aspect, signal, cur);
      // The block is opened first, so the length of the section behind the signal goes to the new
      // block.
      AddLength(length, IsOccupied(next));
    } else if (nextType == 4 && previousType != 1) {
      // The end of the track: the walk ends with a closed block there.
      AddLength(length, true);
      // Here the order is the other way round: the end section's length closes the block in hand,
      // and the closed block after it has no length. If no block was open yet, that length is
      // dropped and the closed block becomes block 0.
      Open(0, 0, next);
      ended = true;
    } else if (train) {
      if (nextType == 1) {
        // Without signals, each approach-track section ahead of a train forms a block of its own,
        // closed if occupied and open otherwise. Leaving the approach track without a signal
        // counts as closed.
        Open(IsOccupied(next) ? 0 : 2, 0, cur);
      } else if (previousType == 1) {
        Open(0, 0, cur);
      }
      AddLength(length, IsOccupied(next));
    } else if (previousType != 1) {
      if (nextType == 1) Open(0, 0, cur);
      AddLength(length, IsOccupied(next));
    } else {
      // Off the approach track without a signal, or onto an occupied section of it, is closed for
      // a unit that is not a train; a free approach section gives aspect 3.
      Open(nextType != 1 ? 0 : IsOccupied(next) ? 0 : 3, 0, cur);
      AddLength(length, IsOccupied(next));
    }
    // This test must come before Current() below, because the index is 5 once the table is full.
    // The section behind the sixth signal gets no item.
    if (t_.current > 4) break;
    if (unit_.TIP_PE == 8 && unit_.SIGNAL_OBJ != 0) {
      recstore::PeRec target{};
      const bool isUnit = ReadMemberRecord(unit_.SIGNAL_OBJ, target);
      // SIGNAL_OBJ may name a unit or a section, so a unit is compared by its head section. The
      // mark later lets NormaliseAspects turn a closed block on the way to the target into aspect
      // 5.
      if ((isUnit && target.G_PE == next) || (!isUnit && unit_.SIGNAL_OBJ == next)) Current().marked = 1;
    }
    // Before the first signal this gives 0 - 1 = -1; afterwards it is the index of the block in
    // hand.
    AddSection(next, t_.current - (t_.startFlag && !ended ? 1 : 0), ended);
    last = next;
    // A unit without a head section starts with cur at 0, which gives no direction to go on in, so
    // the walk ends after SG_PE.
    const DbAddr after = cur != 0 && AdjacencyIsNeighbour(next, cur) ? AdjacencyNext(cur, next) : 0;
    cur = next;
    next = after;
    previousType = nextType;
  }
  if (t_.current > 4) t_.current = 4;
  const int lastType = DescribedType(last);
  if (t_.current == 0 && !t_.hasLength && unit_.G_PE != 0) {
    // No signal was met: the end of what was walked decides.
    const int32_t headLength = SectionLength(unit_.G_PE);
    if (lastType == 4) {
      AddLength(headLength, true);
      Open(0, 0, unit_.G_PE);
    } else if (lastType == 5) {
      // A place track without a described siding gives aspect 7 and a siding that takes the unit
      // gives aspect 4, both with an end limit of at most 20. A siding that refuses the unit is
      // closed.
      if (!SidingDescribedAt(last)) {
        AddLength(headLength, false);
        Open(7, 0, unit_.G_PE);
      } else if (SidingAcceptsUnit(unit_, last)) {
        Open(4, 0, unit_.G_PE);
      } else {
        AddLength(headLength, true);
        Open(0, 0, last);
      }
    }
  }
  // Only a walk that ran out of track comes here. One cut short by the guard or a full table still
  // has a next section and gets no closed end.
  if (next == 0 && !ended && last != 0 && (walked || unit_.G_PE != 0)) {
    const bool open = (lastType == 5 && (!SidingDescribedAt(last) || SidingAcceptsUnit(unit_, last))) || lastType == 1;
    if (!open) {
      // The call adds no metres; it sets hasLength, so that Open takes a new block and does not
      // overwrite the one in hand.
      AddLength(0, true);
      Open(0, 0, last);
      RestrictionItem marker;
      marker.limitAtEnd = 0;
      marker.reasons = kLimitSignal;
      marker.structure = kItemLastOfBlock | kItemEndMarker;
      marker.block = std::min(qz::Value(t_.current), 4);
      // The marker takes over as last of the block, so ApplyAspects recognises the real last
      // section by the marker that follows it.
      if (!p_.items.empty()) p_.items.back().structure &= ~kItemLastOfBlock;
      p_.items.push_back(marker);
    }
  }
}

bool OneOf(int32_t a, std::initializer_list<int32_t> set) { return std::find(set.begin(), set.end(), a) != set.end(); }

}  // namespace

int32_t SpeedForAspect(const CPe& unit, const SignalBlock& block) {
  const int32_t chosen = ChosenSpeed(unit);
  switch (block.aspect) {
    case 0: return 0;
    case 1: return std::min(chosen, 60);
    case 2:
    case 3: return chosen;
    case 6:
    case 7: {
      const int32_t hump = HumpSignalSpeed(unit, block.signal);
      // A hump speed of 0 is a valid order to stop and is passed on; only -1, for no hump signal,
      // falls back to at most 20.
      return hump >= 0 ? hump : std::min(chosen, 20);
    }
    default: return std::min(chosen, 20);
  }
}

void BuildAlongTrack(CPe& unit, RestrictionProfile& profile) { Builder(unit, profile).Run(); }

void NormaliseAspects(SignalBlockTable& table, bool stopOrder) {
  SignalBlock* b = table.blocks;
  // With a stop order, a block 0 that allows no movement becomes aspect 5, which is passed at 20
  // instead of stopped at. This needs a signal there, or a section of type 1 or 5.
  if (stopOrder && !OneOf(b[0].aspect, {1, 2, 3, 4, 6})) {
    const int type = DescribedType(b[0].section);
    if (b[0].signal != 0 || type == 1 || type == 5) b[0].aspect = 5;
  }
  // Going from the far end back lets a closed block reach the open ones before it: aspects 2, 2,
  // 2, 0 in blocks 0 to 3 become 1, 0, 0, 0. A marked block turns to 5 only after its aspect was
  // handed back, so the blocks before it still see it as closed.
  for (int k = 3; k >= 1; --k) {
    if (b[k].aspect == 2 || b[k].aspect == 3) b[k].aspect = b[k + 1].aspect;
    if (b[k + 1].marked && b[k + 1].aspect == 0) b[k + 1].aspect = 5;
  }
  if ((b[0].aspect == 2 || b[0].aspect == 3) && (b[1].aspect == 0 || b[1].aspect == 4)) b[0].aspect = 1;
  // This follows the caution test above, which has to see the closed aspect of block 1 and not the
  // 5 that replaces it.
  if (b[1].marked && b[1].aspect == 0) b[1].aspect = 5;
  if (b[0].marked && b[0].aspect == 0) b[0].aspect = 5;
}

void ApplyAspects(CPe& unit, RestrictionProfile& p) {
  const bool watches = (unit.FEATURES & kPeHasLocomotive) != 0 || unit.TIP_PE == 9;
  const bool slowKind = IsShuntingKind(unit.TIP_PE);
  // The walk measures against this copy throughout, because p.ahead may be reset on the way.
  const NearestUnit ahead = p.ahead;
  CPe other(ahead.unit);
  int32_t total = 0;
  size_t i = 0;
  bool stopped = false;
  for (; i < p.items.size() && !stopped; ++i) {
    RestrictionItem& item = p.items[i];
    if (item.Empty()) break;
    if (item.limitWithin == 0 && item.length != 0) {
      // A section the unit may not enter (a faulty one) ends the walk; it
      // stays in the list, so that the unit brakes before it.
      ++i;
      break;
    }
    // Sections before the first signal carry -1 and are judged by block 0, the signal they lead
    // to.
    const int32_t index = std::max(item.block, 0);
    if (index > 4) break;
    total += item.length;
    const SignalBlock& block = p.blocks.blocks[index];
    const bool deadEnd = block.aspect == 0 && DescribedType(block.section) == 4;
    SignalBlock effective = block;
    // A unit that does not watch signals runs as if each block were open, except towards the end
    // of a track, which stops it as well.
    if (!watches && unit.TIP_PE != 9 && !deadEnd) effective.aspect = 2;
    const int32_t a = effective.aspect;
    const int32_t d = SpeedForAspect(unit, effective);
    const bool last = (item.structure & kItemLastOfBlock) != 0;
    const bool nextIsMarker = i + 1 < p.items.size() && (p.items[i + 1].structure & kItemEndMarker) != 0;
    // Bit 0x01 holds the unit to 20 in blocks 0 and 1 when they are closed. Bit 0x02 does so in
    // block 0 whatever its aspect, and in block 1 too when both bits are set.
    if ((d == 0 || (unit.OSOTM_PE & 0x02) != 0) &&
        ((index == 0 && (unit.OSOTM_PE & 0x03) != 0) || (index == 1 && (unit.OSOTM_PE & 0x01) != 0)))
      item.Restrict(20, kLimitStopOrder);
    const bool aheadKnown = ahead.unit != 0 && ahead.distance != kNoLimit;
    // The speed of a unit ahead that runs away from us steadily and slowly.
    auto followSpeed = [&](int32_t step, int32_t fallback, int32_t& reason) {
      if (aheadKnown && other.Bound() && unit.OnApproachTrack() && ahead.step == step && ahead.orientation == 0 &&
          other.IsMoving() && other.SPEEDING_UP_ACC == 0 && other.V_BEG < 60) {
        reason = kLimitFollowing;
        return other.V_BEG;
      }
      return fallback;
    };
    switch (a) {
      case 4:
        if (last) {
          item.Restrict(ChosenSpeed(unit), kLimitInvitation);
          item.RestrictEnd(20, kLimitInvitation);
        } else {
          item.Restrict(20, kLimitInvitation);
        }
        break;
      case 0:
      case 1: {
        // Towards a closed signal (0) or one showing caution (1): at most
        // 60 km/h (40 for the shunting kinds), or a slow unit ahead's speed.
        const bool closed = a == 0;
        int32_t reason = closed ? kLimitSignal : kLimitCaution;
        // followSpeed may also change the reason. A train running towards a closed signal behind a
        // unit at a steady 35 on the approach track gets 35 with kLimitFollowing, not 60 with
        // kLimitSignal.
        const int32_t v = followSpeed(closed ? 1 : 2, slowKind ? 40 : 60, reason);
        item.Restrict(v, reason);
        // When the unit ahead stands before the end of this item, the signal does not set the
        // stop; the check after the switch does. Otherwise the item is shortened first, so that
        // the stop lies short of the signal.
        if (closed && (last || nextIsMarker) && !(aheadKnown && ahead.distance < total)) {
          item.Shorten();
          item.RestrictEnd(0, kLimitSignal);
        } else if (!closed && last) {
          item.RestrictEnd(v, reason);
        }
        break;
      }
      case 6:
      case 7:
        if (last) {
          item.Restrict(block.signal != 0 ? ChosenSpeed(unit) : d, kLimitSignal);
          item.RestrictEnd(d, kLimitSignal);
        } else {
          item.Restrict(d, 0);
        }
        break;
      case 5:
        if (last) {
          item.Restrict(20, kLimitStopOrder);
          if (i == 0 && index == 0 && (unit.OSOTM_PE & 0x03) == 0) {
            // Aspect 5 without a stop order comes from a marked block. Setting the bit carries the
            // order over to later builds, until RebuildRestrictionProfile finds block 0 open and
            // clears it.
            unit.OSOTM_PE |= 0x01;
            unit.CheckJointDistance();
          }
        } else if (index > 0) {
          item.Restrict(SpeedForAspect(unit, p.blocks.blocks[index - 1]), kLimitSignal);
        }
        break;
      default: break;
    }
    if (aheadKnown) {
      const bool nearer = ahead.distance < total;
      if (item.limitAtEnd != kNoLimit || nearer || !FaultAllowsUnitAction(ahead.unit, 7)) {
        if (nearer) {
          // total already includes this item, so the excess over the distance is the part beyond
          // the unit ahead. With a total of 900, a distance of 700 and a length of 400, 200
          // remain. Other kinds keep the full length and only get the end limit 0.
          if (slowKind) item.length = std::max(0, item.length - (total - ahead.distance));
          item.RestrictEnd(0, kLimitUnitAhead);
          // The loop still advances i before it tests this flag, so the item with the stop is kept
          // by the resize below.
          stopped = true;
        }
      } else {
        p.ahead.Reset();
      }
    }
  }
  p.items.resize(std::min(i, p.items.size()));
  // For these kinds the section before the one with the unit ahead is also limited to 20, so that
  // they enter the shared section slowly.
  if (p.items.size() > 1 && (p.items.back().reasons & kLimitUnitAhead) != 0 &&
      (unit.TIP_PE == 1 || (unit.TIP_PE >= 7 && unit.TIP_PE <= 10)))
    p.items[p.items.size() - 2].Restrict(20, kLimitSignal);
}

void ApplySlowApproach(RestrictionProfile& p) {
  int32_t s = SimulationParameters().Values[7];
  if (s <= 0) return;
  size_t stop = 0;
  while (stop < p.items.size() && p.items[stop].limitAtEnd != 0) ++stop;
  if (stop == p.items.size()) return;
  // Spreads s metres at no more than 5 backwards from the first stop. With s = 50, a stop item of
  // 20 m is slowed whole, and the 30 m left are split off the end of the 300 m item before it,
  // leaving 270 m.
  for (size_t i = stop + 1; i-- > 0 && s >= 1;) {
    RestrictionItem& item = p.items[i];
    if (item.length <= s) {
      item.limitWithin = std::min(item.limitWithin, 5);
      item.limitAtEnd = std::min(item.limitAtEnd, 5);
      s -= item.length;
      continue;
    }
    // The copy is taken before the item changes, so the slow rear part keeps the old end limit,
    // reasons and structure flags, while the front part only has to be down to 5 at its end.
    RestrictionItem tail = item;
    tail.length = s;
    tail.limitWithin = std::min(tail.limitWithin, 5);
    item.length -= s;
    item.limitAtEnd = std::min(item.limitWithin, 5);
    item.reasons = 0;
    item.structure &= ~kItemLastOfBlock;
    // The insertion may move the items in memory, so the reference item must not be used after it.
    p.items.insert(p.items.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
    break;
  }
}

bool RebuildRestrictionProfile(CPe& unit, RestrictionProfile& profile) {
  // profile must be an object outside the map, since this erase would destroy an entry it referred
  // to.
  EraseRestrictionProfile(unit.address);
  profile = RestrictionProfile{};
  BuildAlongTrack(unit, profile);
  // This reads the aspects as the walk found them, because NormaliseAspects rewrites them. It also
  // has to clear the order first, as the next call is steered by the same bit.
  if ((unit.OSOTM_PE & 0x01) != 0 && OneOf(profile.blocks.blocks[0].aspect, {1, 2, 3, 4, 6})) {
    unit.OSOTM_PE &= ~0x01;
    unit.CheckJointDistance();
  }
  NormaliseAspects(profile.blocks, (unit.OSOTM_PE & 0x01) != 0);
  // The order of the steps matters: ApplyAspects reads the unit ahead that is found here,
  // ApplySlowApproach looks for the end limit 0 that ApplyAspects sets, and the braking curves
  // work on the finished items.
  NearestUnitAhead(unit, profile.ahead);
  ApplyAspects(unit, profile);
  ApplySlowApproach(profile);
  ApplyBrakingCurves(unit, profile);
  // The map receives a copy, so later changes to the caller's profile do not reach the stored one.
  RestrictionProfiles()[qz::Value(unit.address)] = profile;
  return true;
}
