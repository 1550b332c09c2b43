// The control-panel extensions' refresh flags of the stations.
#include "movement/StationPanels.h"

#include <cstring>
#include <string>

#include "Se/RedrawPass.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Se/composition/StationLoading.h"
#include "Se/o_base.h"
#include "movement/InitialState.h"
#include "qzlib/GameSlots.h"
#include "qzlib/text_utils.h"
#include "recstore/engine.h"
#include "wl/window.h"

namespace {

struct StationPanelGame {
  std::vector<StationPanelFlag> items;
};
constinit const GameSlot<StationPanelGame> kStationPanelSlot("station panel flags");

bool SimulatingMode() {
  const Exchange mode = ExchangeMode();
  return mode == Exchange::Local || mode == Exchange::Pupil || mode == Exchange::Server;
}

// The object's record is a member owner of the route set: some route
// passes over it.
bool InSomeRoute(recstore::DbAddr object) {
  // The lookup moves the record engine's current owner of OBJ_OR_SET to this object and leaves it
  // there. A failed call counts as "in no route".
  long count = 0;
  return recstore::SetCurrentOwner(recstore::OBJ_OR_SET, object) == recstore::kOk &&
         recstore::MemberCount(recstore::OBJ_OR_SET, &count) == recstore::kOk && count > 0;
}

// The prefix length is in bytes. A name shorter than the prefix gives a shorter head and so never
// matches.
bool BeginsNoCase(const std::string& name, const char* prefix) {
  std::string head = name.substr(0, std::strlen(prefix));
  std::string wanted = prefix;
  UpperCyrillic(head.data(), static_cast<int>(head.size()));
  UpperCyrillic(wanted.data(), static_cast<int>(wanted.size()));
  return head == wanted;
}

bool IsRouteControl(const std::string& name) {
  return name.rfind("route_can", 0) == 0 || BeginsNoCase(name, "___СУ_") || BeginsNoCase(name, "___ОСУ_") ||
         BeginsNoCase(name, "РУ_");
}

}  // namespace

std::vector<StationPanelFlag>& StationPanelFlags() { return kStationPanelSlot->items; }

// Fills the list once: a second call, an unfilled extension table or an empty station table leaves
// it as it is. Items stand in station order, which MarkStationPanelFlags relies on when it indexes
// by suffix.
void BuildStationPanelFlags() {
  std::vector<StationPanelFlag>& items = kStationPanelSlot->items;
  const int32_t count = static_cast<int32_t>(StationTable().size());
  if (!PultExtTableFilled() || !items.empty() || count == 0) return;
  const bool simulating = SimulatingMode();
  for (int32_t i = 0; i < count; ++i) {
    StationPanelFlag item{i, kPanelObjectChanged};
    // The extension bit is decided only here, for the mode at build time. Without it
    // RefreshStationPanels skips the station for good.
    if (simulating && IsStationWithPultExt(i + 1)) item.flags |= kPanelHasExtension;
    items.push_back(item);
  }
}

void MarkStationPanelFlags(recstore::DbAddr object) {
  std::vector<StationPanelFlag>& items = kStationPanelSlot->items;
  if (!SimulatingMode() || object == 0) return;
  const o_base element(object);
  if (element.Address() == 0) return;
  // The station suffix is the station's number, from 1; its item is the one
  // before it.
  const int32_t number = static_cast<uint8_t>(element.Suffix());
  // Suffix 3 marks items[2]. While the list is still empty, every number fails this test and the
  // change is dropped.
  if (number == 0 || number > static_cast<int32_t>(items.size())) return;
  StationPanelFlag& item = items[static_cast<size_t>(number - 1)];
  item.flags |= kPanelObjectChanged;
  if (InSomeRoute(object) || IsRouteControl(element.BaseName())) item.flags |= kPanelRouteChanged;
}

void RefreshStationPanels() {
  std::vector<StationRecord>& stations = StationTable();
  if (!PultExtTableFilled() || stations.empty()) return;
  // Both bits are required, so kPanelObjectChanged alone, which each item starts with, does not
  // bring about a refresh.
  constexpr int32_t kDue = kPanelHasExtension | kPanelRouteChanged;
  for (StationPanelFlag& item : kStationPanelSlot->items) {
    if (item.index < 0 || item.index >= static_cast<int32_t>(stations.size())) continue;
    if ((item.flags & kDue) != kDue) continue;
    auto* host = dynamic_cast<StationPanelHost*>(stations[static_cast<size_t>(item.index)].Window);
    // The change bits are cleared only after a successful refresh. A station with no panel window,
    // or one whose refresh fails, keeps them and is tried again on the next call.
    if (host && host->RefreshPanelExtension()) item.flags &= ~(kPanelObjectChanged | kPanelRouteChanged);
  }
}
