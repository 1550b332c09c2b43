// The iterator along the track (see AdjIter.h).
#include "Se/AdjIter.h"

#include <algorithm>

#include "qzlib/error.h"

// Turns a wished-for answer into the real one for the element now held. With kTolerant set, an
// element that is not valid marks the iterator kInvalid and answers kInvalidElement; without that
// flag it is reported as a system failure.
int AdjIter::Loaded(int answer) {
  if (Valid()) return answer;
  if (!(flags_ & kTolerant)) SystemFailureAt("A", "Adjiter", 31);
  flags_ |= kInvalid;
  return kInvalidElement;
}

int AdjIter::SetObject(DbAddr element) {
  flags_ = static_cast<uint8_t>(flags_ & ~kInvalid);
  static_cast<o_base&>(*this) = element == 0 ? o_base() : o_base(element);
  return Loaded(kMoved);
}

void AdjIter::Start(uint8_t flags) {
  flags_ = flags;
  start_ = Address();
  sideA_ = sideB_ = previous_ = entry_ = 0;
  if (OBJ_NATURE != 1) {
    // Not a track element: blanked, so that it is not iterated.
    OBJTYPE = 0;
    OBJNAME[0] = 0;
    OBJ_NATURE = 0;
    Loaded(kMoved);
    return;
  }
  // The sides are visited A first, so a sole neighbour is moved to side A and side B is left open.
  const NeighbourPair pair = AdjacencyNeighbours(start_);
  sideA_ = pair.first, sideB_ = pair.second;
  if (sideA_ == 0) sideA_ = sideB_, sideB_ = 0;
  entry_ = start_;
  // On an open side the search goes past non-track elements, coming from side A. An entry_ of 0
  // makes Next answer kJumped for side B and start there with no direct predecessor.
  if (sideB_ == 0 && (flags_ & kJumpNonTrack)) {
    sideB_ = AdjacencyNextTrack(sideA_, start_);
    entry_ = 0;
  }
  if (sideB_ == 0) flags_ |= kOneSided;
}

// Side A is walked to its end, then side B. With S between A1 and B1 the answers are A1, kEnded,
// B1, kEnded, kNothing: the call after an end reloads start_ before it steps, and a side is zeroed
// once taken.
int AdjIter::Next() {
  if (Address() == 0) {
    flags_ |= kSideEnded;
    return kNothing;
  }
  if (flags_ & kSideEnded) {
    SetObject(start_);
    ClearFlags(kSideEnded);
  }
  const DbAddr current = Address();
  if (current == start_) {
    if (sideA_ != 0) {
      previous_ = start_;
      const DbAddr a = sideA_;
      sideA_ = 0;
      SetObject(a);
      return Loaded(kMoved);
    }
    if (sideB_ != 0) {
      previous_ = entry_;
      const DbAddr b = sideB_;
      sideB_ = 0;
      SetObject(b);
      return Loaded(entry_ != 0 ? kMoved : kJumped);
    }
    flags_ |= kSideEnded;
    return kNothing;
  }
  // After a jump previous_ is 0. The test then still holds, because an open side appears in the
  // neighbour pair as 0, and the step leads to the other side.
  if (!AdjacencyIsNeighbour(previous_, current)) {
    flags_ |= kSideEnded;
    return kNothing;
  }
  const DbAddr n = (flags_ & kChecked) ? AdjacencyNextChecked(previous_, current) : AdjacencyNext(previous_, current);
  if (n != 0) {
    previous_ = current;
    SetObject(n);
    return Loaded(kMoved);
  }
  if (flags_ & kJumpNonTrack) {
    const DbAddr r = AdjacencyNextTrack(previous_, current);
    if (r != 0) {
      previous_ = 0;
      SetObject(r);
      return Loaded(kJumped);
    }
  }
  flags_ |= kSideEnded;
  return kEnded;
}

// previous_ is not changed, so a second call stays on the same element.
int AdjIter::Back() {
  if (previous_ == 0) return 0;
  return SetObject(previous_);
}

// Drops at most one side not yet walked, the first whose element is blank or of another type, and
// returns its station number, or 0 if none was dropped. The iterator is put back on the start, so
// Next goes on with the side that is left.
int AdjIter::OtherTypeSideStation(int type) {
  int station = 0;
  for (DbAddr* side : {&sideA_, &sideB_}) {
    if (*side == 0) continue;
    const o_base e(*side);
    if (e.OBJTYPE != 0 && e.OBJNAME[0] != 0 && e.OBJTYPE == type) continue;
    station = e.StationNumber();
    *side = 0;
    break;
  }
  SetObject(start_);
  ClearFlags(kSideEnded);
  return station;
}

std::vector<DbAddr> ApproachElementsInOrder(DbAddr element) {
  constexpr int kApproach = 1;
  constexpr int kMaxSteps = 65536;  // more than a store holds: a loop
  std::vector<DbAddr> list;
  auto inList = [&list](DbAddr a) { return std::find(list.begin(), list.end(), a) != list.end(); };
  AdjIter it;
  it.SetObject(element);
  it.Start(AdjIter::kJumpNonTrack);
  if (it.OBJTYPE == kApproach) {
    for (int side = 0; side < 2; ++side) {
      it.SetObject(element);
      it.ClearFlags(AdjIter::kSideEnded);
      for (int n = 0; n < kMaxSteps && it.Address() != 0 && it.OBJTYPE == kApproach; ++n) {
        if (side == 0 || !inList(it.Address())) list.push_back(it.Address());
        const int answer = it.Next();
        if (answer == AdjIter::kNothing || answer == AdjIter::kEnded) break;
      }
    }
  }
  if (list.size() < 2) return list;
  AdjacencyRelaxedScope relaxed;
  std::vector<DbAddr> ordered{list.front()};
  const NeighbourPair pair = AdjacencyNeighbours(list.front());
  DbAddr from = pair.first;
  if (from != 0) {
    const int type = o_base(from).OBJTYPE;
    if (type == kApproach || type == 9) from = pair.second;
  }
  // The walk leads away from "from", hence towards an approach or type 9 neighbour if pair.first
  // is one. Non-track elements met on the way are taken into the result as well.
  DbAddr at = list.front();
  for (int n = 0; n < kMaxSteps; ++n) {
    const DbAddr next = AdjacencyNext(from, at);
    if (next == 0) break;
    if (inList(next) || !AdjacencyIsTrack(next)) {
      ordered.push_back(next);
    } else {
      break;
    }
    from = at, at = next;
  }
  // Elements the one-way walk did not meet, such as those on the other side of the start, are
  // appended so that none is lost.
  for (size_t i = 1; i < list.size(); ++i)
    if (std::find(ordered.begin(), ordered.end(), list[i]) == ordered.end()) ordered.push_back(list[i]);
  return ordered;
}
