// The release decision of a set route and the re-evaluation of its signal.
// A section left behind by a train releases its claim, the rest of the
// route, or nothing, depending on the sections ahead of it and behind it in
// the route; a train entering the route closes the signal that let it in;
// a switch moved under a route closes the route's signal as well.
#include <algorithm>
#include <cstring>

#include "RouteStore.h"
#include "Se/Adjacency.h"
#include "Se/Signals.h"
#include "Se/o_base.h"
#include "interlocking/Blocks.h"
#include "interlocking/ButtonHandlers.h"
#include "interlocking/ElementAccess.h"
#include "interlocking/RouteRelease.h"
#include "interlocking/Routes.h"
#include "interlocking/SwitchThrows.h"
#include "qzlib/error.h"
#include "qzlib/Packed.h"

using namespace routestore;

namespace {

struct Member {
  RoutePair pair;
  recstore::ObjRec image{};
  int16_t signal = 0;  // SEMA_HP of the route-object
  int wanted = 0;      // OR_STATE of the route-object: a switch's position
};

// The route's elements in route order with their images and signals.
std::vector<Member> MembersOf(recstore::DbAddr route) {
  std::vector<Member> out;
  for (const RoutePair& pair : RouteObjects(route)) {
    Member m;
    m.pair = pair;
    ReadObjectRecord(pair.object, m.image);
    recstore::OrRec link{};
    if (Read(pair.routeObject, link)) {
      m.signal = link.SEMA_HP;
      m.wanted = link.OR_STATE;
    }
    out.push_back(m);
  }
  return out;
}

// The position of the route-object among the members, -1 when it is none.
ptrdiff_t PositionOf(const std::vector<Member>& members, recstore::DbAddr routeObject) {
  const auto at = std::find_if(members.begin(), members.end(),
                               [&](const Member& m) { return m.pair.routeObject == routeObject; });
  return at == members.end() ? -1 : at - members.begin();
}

bool ClaimedBy(const recstore::ObjRec& image, recstore::DbAddr route) {
  return image.OBJ_IN_ROUTE != 0 && RouteOfRecord(image.OBJ_IN_ROUTE) == route;
}

// The signal at a model-memory index after its repeater chain, classified;
// false when the index names no element or the element is no signal.
bool SignalAtIndex(int32_t index, o_base& signal) {
  const recstore::DbAddr at = RecordAtIndex(index);
  if (at == 0) return false;
  signal = o_base(o_base(at).Find());
  if (signal.Address() == 0 || signal.OBJ_NATURE != 2 || !IsClassifiable(signal)) return false;
  ClassifyObject(signal);
  return true;
}

// The section in front of the signal: the one joined at the signal's end
// of its own section's picture.
recstore::DbAddr SectionInFront(const o_base& signal) { return o_sema(signal).TrackSection().second; }

// Whether the signal at the model-memory index covers an element of the
// route: a route opens only its own signals.
bool RouteHasSignal(const std::vector<Member>& members, int32_t index) {
  return index > 0 && std::any_of(members.begin(), members.end(), [&](const Member& m) { return m.signal == index; });
}

void WriteReleaseEvent(recstore::DbAddr route, int station) { WriteRouteEvent(station, 17, 1, route); }

int StationOf(recstore::DbAddr element) { return o_base(element).StationNumber(); }

}  // namespace

int RouteReleaseDecision(recstore::DbAddr p) {
  const recstore::DbAddr route = RouteOfRecord(p);
  const std::vector<Member> members = MembersOf(route);
  const ptrdiff_t at = PositionOf(members, p);
  // A claim that names no element of its route: nothing is released.
  if (at < 0) return 2;
  int result = 1;
  const Member* ahead = nullptr;
  bool stoppedEarly = false;
  for (size_t i = static_cast<size_t>(at) + 1; i < members.size(); ++i) {
    const Member& m = members[i];
    if (m.image.OBJ_NATURE != 1) continue;
    if (ahead) {
      stoppedEarly = true;
      break;
    }
    if (StateAt(m.image.HARD_POS) == 1) {
      ahead = &m;
      continue;
    }
    if (IsUnderRollingStock(m.pair.object) != 0) return 2;
    result = 2;
    stoppedEarly = true;
    break;
  }
  if (!ahead && !stoppedEarly) result = at == 0 ? 1 : 2;

  const Member* behind = nullptr;
  for (ptrdiff_t i = at - 1; i >= 0 && !behind; --i)
    if (members[static_cast<size_t>(i)].image.OBJ_NATURE == 1) behind = &members[static_cast<size_t>(i)];
  bool blocks = true;
  uint8_t behindState = 0;
  if (behind) {
    behindState = StateAt(behind->image.HARD_POS);
    const bool claimed = behind->image.OBJ_IN_ROUTE != 0;
    const bool other = claimed && !ClaimedBy(behind->image, route);
    blocks = (behindState == 1 && (!claimed || other)) || (behindState == 2 && other);
  }
  const int16_t ownSignal = members[static_cast<size_t>(at)].signal;
  if (!blocks) {
    if (ClaimedBy(behind->image, route) && (behindState & 1) == 0) return 2;
    if (behindState == 1) return behind->signal == ownSignal ? 2 : 0;
    if (ahead && result == 1) {
      WriteReleaseEvent(route, StationOf(ahead->pair.object));
      recstore::ObjRec image = ahead->image;
      ReleaseObjectClaim(ahead->pair.object, ahead->pair.routeObject, image);
      return 0;
    }
    return result;
  }
  if (result == 2 && ownSignal > 0) {
    o_base signal;
    if (SignalAtIndex(ownSignal, signal) && (o_sema(signal).MasterState() & 1) != 0) result = 0;
  }
  if (ahead) result = 0;
  return result;
}

void ReleaseRouteFrom(recstore::DbAddr p) {
  const recstore::DbAddr route = RouteOfRecord(p);
  if (route == 0) return;
  const std::vector<Member> members = MembersOf(route);
  bool acting = p == route;
  recstore::DbAddr lastReleased = 0;
  int station = 0;
  for (const Member& m : members) {
    if (m.pair.routeObject == p) acting = true;
    if (!acting) continue;
    recstore::ObjRec image{};
    if (!ReadObjectRecord(m.pair.object, image) || image.OBJ_IN_ROUTE == 0) continue;
    if (image.OBJ_NATURE == 1 && ClaimedBy(image, route) && m.signal > 0) {
      // A signal index that names no signal ends the walk: what follows
      // keeps its claims.
      o_base signal;
      if (!SignalAtIndex(m.signal, signal)) break;
      recstore::ObjRec front{};
      if (ReadObjectRecord(SectionInFront(signal), front) && ClaimedBy(front, route)) SetSignalOpen(signal, false);
    }
    ReleaseObjectClaim(m.pair.object, route, image);
    if (image.OBJ_NATURE != 1) continue;
    lastReleased = m.pair.object;
    station = StationOf(m.pair.object);
    const uint8_t state = StateAt(image.HARD_POS);
    if (image.OBJ_IN_ROUTE == 0 && (state & 0x81) == 0) SetObjectState(image.HARD_POS, 0);
  }
  WriteReleaseEvent(route, station != 0 ? station : StationOf(members.empty() ? 0 : members.front().pair.object));
  CloseSignalsOfReleasedRoute(route);
  if (lastReleased != 0) RefreshBlockOccupancy(lastReleased, 0);
}

void CloseSignalsOfReleasedRoute(recstore::DbAddr route) {
  route = RouteOfRecord(route);
  // The address may come from a timed command that a saved game restored.
  if (route == 0 || TypeOf(route) != recstore::ROUTE_REC) return;
  const int type = RouteTypeAndFirstSignal(route, nullptr);
  const std::vector<Member> members = MembersOf(route);
  std::vector<int16_t> done;
  for (const Member& m : members) {
    // Each signal is judged at the first section it covers: the route's
    // own section there, the rest of its zone intact, keeps it open. The
    // route's elements are asked rather than the section in front of the
    // signal, which a signal bound to no section does not have.
    if (m.signal <= 0 || m.image.OBJ_NATURE != 1 || std::find(done.begin(), done.end(), m.signal) != done.end())
      continue;
    done.push_back(m.signal);
    o_base signal;
    if (!SignalAtIndex(m.signal, signal) || !o_sema(signal).IsOpen()) continue;
    recstore::ObjRec image{};
    ReadObjectRecord(m.pair.object, image);
    if (!ClaimedBy(image, route) || !IsRouteIntact(m.pair.routeObject, type)) SetSignalOpen(signal, false);
  }
}

void ReleaseSwitchesOfSection(recstore::DbAddr section) {
  if (TypeOf(section) != recstore::OBJ_REC) SystemFailureAt("A", "sim_rt_o", __LINE__);
  for (const recstore::DbAddr slave : Members(recstore::SLAVE_SET, section)) {
    o_base sw(slave);
    if (sw.OBJ_NATURE != 4) continue;
    // A switch that is not one of its own class stands for the switch its
    // repeater chain leads to.
    if (sw.OBJTYPE != 2) sw = o_base(sw.Find());
    if (sw.Address() == 0 || sw.OBJ_IN_ROUTE == 0) continue;
    recstore::ObjRec image = sw.Image();
    ReleaseObjectClaim(sw.Address(), sw.OBJ_IN_ROUTE, image);
  }
}

void RecheckRouteSignal(recstore::DbAddr p) {
  recstore::OrRec link{};
  if (!Read(p, link) || link.SEMA_HP <= 0) return;
  o_base signal;
  if (!SignalAtIndex(link.SEMA_HP, signal) || !o_sema(signal).IsOpen()) return;
  recstore::ObjRec front{};
  if (ReadObjectRecord(SectionInFront(signal), front) && ClaimedBy(front, RouteOfRecord(p)))
    SetSignalOpen(signal, false);
}

void CloseSignalsBeforeOccupied(recstore::DbAddr section) {
  const std::vector<recstore::DbAddr> slaves = Members(recstore::SLAVE_SET, section);
  for (size_t i = slaves.size(); i-- > 0;) {
    o_base signal(slaves[i]);
    if (signal.OBJ_NATURE != 2) break;
    if (signal.OBJTYPE == 8 || signal.OBJTYPE == 20 || !IsClassifiable(signal)) continue;
    ClassifyObject(signal);
    const o_sema sema(signal);
    if (!sema.IsOpen()) continue;
    recstore::ObjRec front{};
    if (ReadObjectRecord(SectionInFront(signal), front) && (StateAt(front.HARD_POS) & 1) != 0)
      SetSignalStateNotify(signal, static_cast<uint8_t>(sema.OpenStateCode(false)));
  }
}

void ShuntingSectionCheck(recstore::DbAddr s, recstore::DbAddr p, int flag) {
  const recstore::DbAddr route = RouteOfRecord(p);
  recstore::DbAddr last = 0;
  RouteEndAndBeyond(route, last, nullptr);
  bool recheck = flag != 0;
  recstore::DbAddr before = 0;
  if (flag == 0 || s == last) {
    const std::vector<Member> members = MembersOf(route);
    const ptrdiff_t at = PositionOf(members, p);
    if (at > 0) {
      before = members[static_cast<size_t>(at) - 1].pair.object;
    } else if (at == 0) {
      const recstore::DbAddr signal = RecordAtIndex(members.front().signal);
      if (signal != 0) before = Owner(recstore::SLAVE_SET, signal);
    }
    if (flag != 0 && before != 0) recheck = false;
    recstore::ObjRec image{};
    if (before != 0 && ReadObjectRecord(before, image) && StateAt(image.HARD_POS) != 1 && s != last) recheck = true;
  }
  if (before != 0) CloseSignalsBeforeOccupied(before);
  if (recheck) RecheckRouteSignal(p);
}

void SwitchPositionChanged(recstore::DbAddr sw, uint8_t state) {
  recstore::ObjRec image{};
  if (!ReadObjectRecord(sw, image)) SystemFailureAt("A", "sim_rt_o", __LINE__);
  if ((StateAt(image.HARD_POS) & 3) == (state & 3)) return;
  if (image.OBJ_IN_ROUTE != 0) {
    if (RouteTypeAndFirstSignal(image.OBJ_IN_ROUTE, nullptr) == 6)
      ShuntingSectionCheck(0, image.OBJ_IN_ROUTE, 1);
    else
      RecheckRouteSignal(image.OBJ_IN_ROUTE);
  }
  SetObjectState(image.HARD_POS, state);
  RecheckRoutesOver(sw);
}

std::vector<recstore::DbAddr> RoutesOfSection(recstore::DbAddr section) {
  recstore::ObjRec image{};
  if (!ReadObjectRecord(section, image)) return {};
  if (image.OBJ_IN_ROUTE != 0) return {image.OBJ_IN_ROUTE};
  std::vector<recstore::DbAddr> claims;
  if (image.OBJTYPE != 1 || !AdjacencyIsTrack(section)) return claims;
  const NeighbourPair pair = AdjacencyNeighbours(section);
  for (const recstore::DbAddr neighbour : {pair.first, pair.second}) {
    recstore::ObjRec next{};
    if (!ReadObjectRecord(neighbour, next) || next.OBJ_IN_ROUTE == 0) continue;
    if (RouteTypeAndFirstSignal(next.OBJ_IN_ROUTE, nullptr) != 7) continue;
    recstore::DbAddr last = 0, beyond = 0;
    RouteEndAndBeyond(RouteOfRecord(next.OBJ_IN_ROUTE), last, &beyond);
    if (beyond == section) claims.push_back(qz::Value(next.OBJ_IN_ROUTE));
  }
  return claims;
}

void RecheckRoutesOfSection(recstore::DbAddr section) {
  for (const recstore::DbAddr claim : RoutesOfSection(section)) {
    if (RouteTypeAndFirstSignal(claim, nullptr) == 6)
      ShuntingSectionCheck(section, claim, 0);
    else
      RecheckRouteSignal(claim);
  }
}

bool IsRouteIntact(recstore::DbAddr p, int type) {
  const recstore::DbAddr route = RouteOfRecord(p);
  const std::vector<Member> members = MembersOf(route);
  const ptrdiff_t at = PositionOf(members, p);
  if (at < 0) return false;
  recstore::DbAddr last = 0;
  RouteEndAndBeyond(route, last, nullptr);
  const int16_t ownSignal = members[static_cast<size_t>(at)].signal;
  for (size_t i = static_cast<size_t>(at); i < members.size(); ++i) {
    const Member& m = members[i];
    if (m.signal != 0 && m.signal != ownSignal) return true;
    const bool own = m.image.OBJ_IN_ROUTE == m.pair.routeObject;
    if (m.image.OBJ_NATURE == 4) {
      // A switch stands for the route only in the route's position with no
      // throw queued: a throw takes it out of position, whatever it shows.
      if (!own || (StateAt(m.image.HARD_POS) & 3) != m.wanted ||
          SwitchThrowPending(m.pair.object))
        return false;
      continue;
    }
    const bool standing = type == 6 && m.pair.object == last;
    const uint8_t state = StateAt(m.image.HARD_POS);
    if (!own && !standing) return false;
    if (state != 2 && !(standing && state == 1)) return false;
    // A unit on the section keeps the zone broken whatever the section
    // shows: a fault may show it free.
    if (!standing && IsUnderRollingStock(m.pair.object) != 0) return false;
  }
  return true;
}

void RecheckRoutesOver(recstore::DbAddr element) {
  const o_base e(element);
  if (e.Address() == 0) return;
  std::vector<recstore::DbAddr> claims;
  if (e.OBJ_NATURE == 1) {
    claims = RoutesOfSection(element);
  } else if (e.OBJ_NATURE == 4) {
    const o_base sw = e.OBJTYPE == 2 ? e : o_base(e.Find());
    // The packed record's field by value: a reference to it would be
    // misaligned.
    const recstore::DbAddr inRoute = sw.OBJ_IN_ROUTE;
    if (sw.Address() != 0 && inRoute != 0) claims.push_back(inRoute);
  }
  for (const recstore::DbAddr claim : claims) CloseSignalsOfReleasedRoute(RouteOfRecord(claim));
}

recstore::DbAddr RouteOfClosedSignal(recstore::DbAddr address) {
  o_base signal(address);
  if (signal.Address() == 0 || signal.OBJ_NATURE != 2 || !IsClassifiable(signal)) return 0;
  ClassifyObject(signal);
  const o_sema sema(signal);
  if (sema.IsOpen() || InvitationSignalIndex(signal.FullName()) != 0) return 0;
  const auto [own, frontAddress] = sema.TrackSection();
  recstore::ObjRec front{};
  if (own == 0 || !ReadObjectRecord(frontAddress, front) || front.OBJ_NATURE != 1 || front.OBJ_IN_ROUTE == 0)
    return 0;
  if (!AdjacencyIsTrack(frontAddress)) return 0;
  const NeighbourPair sides = AdjacencyNeighbours(frontAddress);
  if (sides.first != own && sides.second != own) return 0;
  const recstore::DbAddr p = front.OBJ_IN_ROUTE;
  recstore::DbAddr start = 0;
  const int type = RouteTypeAndFirstSignal(p, &start);
  recstore::ObjRec first{};
  ReadObjectRecord(start, first);
  if (type != signal.OBJTYPE || signal.EXTENT_WAY != (first.EXTENT_WAY & 0xFF) || !IsRouteIntact(p, type)) return 0;
  // A route of another signal that claims the same front section (one set
  // head-on against this signal, say) is not this signal's to open.
  if (!RouteHasSignal(MembersOf(RouteOfRecord(p)), signal.HARD_POS)) return 0;
  if (type == 7 && HaulTrainAtEndObstacle(RouteOfRecord(p)) != 0) return 0;
  return p;
}
