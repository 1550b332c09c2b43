// The switch-position list of a route: which position each switch at the
// route's end must keep, so that route code can tell what lies beyond it.
#include <vector>

#include "Se/Tracks.h"
#include "interlocking/SwitchThrows.h"
#include "recstore/engine.h"

using recstore::DbAddr;

namespace {

constexpr int kSwitchNature = 4;

struct RouteObject {
  DbAddr element = 0;
  uint8_t position = 0;
};

// The route's route-objects, last first: each one's element (its owner in
// OBJ_OR_SET) and OR_STATE. Gathered before anything else reads the store,
// which moves the set's currency.
std::vector<RouteObject> RouteObjectsLastFirst(DbAddr route) {
  std::vector<DbAddr> members;
  if (route == 0 || recstore::SetCurrentOwner(recstore::ROUTE_OR_SET, route) != recstore::kOk) return {};
  for (int s = recstore::LastMember(recstore::ROUTE_OR_SET); s == recstore::kOk;
       s = recstore::PrevMember(recstore::ROUTE_OR_SET)) {
    DbAddr member = 0;
    recstore::GetCurrentMember(recstore::ROUTE_OR_SET, &member);
    members.push_back(member);
  }
  std::vector<RouteObject> objects;
  for (DbAddr member : members) {
    RouteObject o;
    recstore::OrRec rec{};
    if (recstore::SetCurrentRecord(member) != recstore::kOk || recstore::ReadRecord(rec) != recstore::kOk) break;
    o.position = static_cast<uint8_t>(rec.OR_STATE);
    if (recstore::FindOwner(recstore::OBJ_OR_SET) == recstore::kOk) recstore::GetCurrentRecord(&o.element);
    objects.push_back(o);
  }
  return objects;
}

int32_t IndexOfSwitch(DbAddr sw) { return sw == 0 ? 0 : o_base(sw).HARD_POS; }

}  // namespace

void SwitchPositionList::Build(DbAddr route, DbAddr section) {
  entries_.clear();
  for (const RouteObject& o : RouteObjectsLastFirst(route)) {
    const o_switch element{o_base(o.element)};
    if (element.Address() == 0 || element.OBJ_NATURE != kSwitchNature || element.OBJNAME[0] == 0) break;
    DbAddr chosen = element.Address();
    if (section != 0 && element.MasterAddress() != section) {
      const DbAddr namesake = element.FindNamesake();
      chosen = namesake != 0 && o_base(namesake).MasterAddress() == section ? namesake : 0;
    }
    if (chosen != 0) Set(chosen, o.position);
  }
}

int SwitchPositionList::IndexOf(DbAddr sw) const {
  if (sw == 0) return -1;
  const int32_t key = IndexOfSwitch(sw);
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].first == key) return static_cast<int>(i);
  return -1;
}

uint8_t SwitchPositionList::PositionOf(DbAddr sw) const {
  const int i = IndexOf(sw);
  return i < 0 ? 0 : entries_[static_cast<size_t>(i)].second;
}

void SwitchPositionList::Set(DbAddr sw, uint8_t position) {
  const int i = IndexOf(sw);
  if (i >= 0)
    entries_[static_cast<size_t>(i)].second = position;
  else if (sw != 0)
    entries_.emplace_back(IndexOfSwitch(sw), position);
}
