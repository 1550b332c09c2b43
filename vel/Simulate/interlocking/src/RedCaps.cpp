// Red caps: the lists per station with their versions, the model
// interface's routines 57 to 61, a pupil's synchronisation and the
// operator's commands.
//
// Names reach the routines from peers: a name that cannot be a red cap (empty,
// longer than the item's field, of no station) is refused like any other
// refusal, and every list copy stays within the size it was given.
#include "interlocking/RedCaps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Net/ModelInterface.h"
#include "Net/StationSlices.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Se/Tracks.h"
#include "Se/o_base.h"
#include "Simulate/NeighbourServices.h"
#include "Simulate/TimedCommandQueue.h"
#include "interlocking/ButtonHandlers.h"
#include "interlocking/ElementAccess.h"
#include "qzlib/ByteImage.h"
#include "qzlib/error.h"
#include "rpc/Client.h"
#include "qzlib/GameSlots.h"

namespace {

// The station of a switch name: the value of its last character.
int StationOfName(const std::string& name) { return name.empty() ? 0 : static_cast<uint8_t>(name.back()); }

bool OnPupilWorkstation() { return ExchangeMode() == Exchange::Pupil; }

// Whether the item carries exactly the name.
bool NameIs(const RedCapItem& item, const std::string& name) {
  return std::strncmp(item.Name, name.c_str(), sizeof item.Name) == 0;
}

RedCapItem MakeItem(const std::string& name) {
  RedCapItem item{};
  std::memcpy(item.Name, name.data(), std::min(name.size(), kRedCapNameMax));
  item.Mark = 1;
  return item;
}

}  // namespace

// ------------------------------------------------------------------ the list

namespace {
// The game in hand's red caps.
constinit const GameSlot<RedCapList> kRedCapListSlot("red caps");
}  // namespace

RedCapList& RedCapList::Instance() { return *kRedCapListSlot; }

RedCapList::StationCaps* RedCapList::Slot(int station) {
  const int count = SeGlobal().StationCount();
  if (station < 1 || station > count) return nullptr;
  if (stations_.size() < static_cast<size_t>(count) + 2) stations_.resize(static_cast<size_t>(count) + 2);
  return &stations_[static_cast<size_t>(station)];
}

const RedCapList::StationCaps* RedCapList::Slot(int station) const {
  if (station < 1 || station > SeGlobal().StationCount() || static_cast<size_t>(station) >= stations_.size())
    return nullptr;
  return &stations_[static_cast<size_t>(station)];
}

std::vector<RedCapItem>* RedCapList::Items(int station) {
  StationCaps* caps = Slot(station);
  return caps ? &caps->items : nullptr;
}

int32_t RedCapList::Version(int station) const {
  const StationCaps* caps = Slot(station);
  return caps ? caps->version : 0;
}

bool RedCapList::Holds(int station, const std::string& name) const {
  const StationCaps* caps = Slot(station);
  if (!caps) return false;
  return std::any_of(caps->items.begin(), caps->items.end(), [&](const RedCapItem& i) { return NameIs(i, name); });
}

bool RedCapList::Append(int station, const std::string& name) {
  StationCaps* caps = Slot(station);
  if (!caps || name.empty() || name.size() > kRedCapNameMax || Holds(station, name)) return false;
  caps->items.push_back(MakeItem(name));
  return true;
}

bool RedCapList::HasRoomFor(int station, const std::string& name) const {
  const int count = SeGlobal().StationCount();
  return station >= 1 && station <= count && !name.empty() && name.size() <= kRedCapNameMax && !Holds(station, name);
}

bool RedCapList::Erase(int station, const std::string& name) {
  StationCaps* caps = Slot(station);
  if (!caps) return false;
  auto at = std::find_if(caps->items.begin(), caps->items.end(), [&](const RedCapItem& i) { return NameIs(i, name); });
  if (at == caps->items.end()) return false;
  caps->items.erase(at);
  return true;
}

void RedCapList::RaiseVersion(int station) {
  if (StationCaps* caps = Slot(station)) ++caps->version;
}

size_t RedCapList::CopyNames(int station, char* buffer, size_t size) const {
  const StationCaps* caps = Slot(station);
  if (!caps || !buffer) return 0;
  size_t written = 0;
  for (const RedCapItem& item : caps->items) {
    const size_t length = strnlen(item.Name, sizeof item.Name - 1) + 1;
    if (written + length > size) break;
    std::memcpy(buffer + written, item.Name, length - 1);
    buffer[written + length - 1] = 0;
    written += length;
  }
  return written;
}

void RedCapList::Merge(int station, const char* bytes, size_t size) {
  StationCaps* caps = Slot(station);
  if (!caps) return;
  // The received names, each a new item with mark 1; a piece without its
  // end zero, an empty one or one too long for an item is no name. A name
  // the list repeats is one cap.
  std::vector<RedCapItem> received;
  qz::ByteReader reader(bytes, size);
  std::string_view rest = reader.View(size);
  for (size_t end = rest.find('\0'); end != std::string_view::npos; end = rest.find('\0')) {
    if (end > 0 && end <= kRedCapNameMax) {
      const RedCapItem item = MakeItem(std::string(rest.substr(0, end)));
      const bool seen = std::any_of(received.begin(), received.end(), [&](const RedCapItem& r) {
        return std::strncmp(r.Name, item.Name, sizeof r.Name) == 0;
      });
      if (!seen) received.push_back(item);
    }
    rest.remove_prefix(end + 1);
  }
  for (RedCapItem& item : caps->items) {
    item.Mark = 0;
    for (RedCapItem& r : received) {
      if (std::strncmp(r.Name, item.Name, sizeof r.Name) != 0) continue;
      r.Mark = 0;
      item.Mark = 1;
    }
    if (item.Mark == 0) InvalidateStationRect(station, SwitchRectangle(item.Name));
  }
  std::erase_if(caps->items, [](const RedCapItem& i) { return i.Mark == 0; });
  for (const RedCapItem& r : received) {
    if (r.Mark != 1) continue;
    caps->items.push_back(r);
    InvalidateStationRect(station, SwitchRectangle(r.Name));
  }
}

void RedCapList::SyncStation(int station, int32_t version) {
  StationCaps* caps = Slot(station);
  if (!caps || caps->version == version) return;
  std::vector<char> buffer(kRedCapListBuffer);
  try {
    for (;;) {
      int32_t size = static_cast<int32_t>(buffer.size());
      if (model::rpcgetRedCapList(station, &size, buffer.data()) != 1) return;
      const size_t written = static_cast<size_t>(std::clamp<int32_t>(size, 0, static_cast<int32_t>(buffer.size())));
      // The model copies whole names while they fit: with room left for the
      // longest name, none was left out.
      if (buffer.size() - written >= sizeof(RedCapItem::Name) || buffer.size() >= kRedCapListBufferMax) {
        Merge(station, buffer.data(), written);
        break;
      }
      buffer.assign(buffer.size() * 2, 0);
    }
  } catch (const rpc::CallError&) {
    return;
  }
  caps->version = version;
}

void RedCapList::SyncAllStations() {
  const int count = SeGlobal().StationCount();
  for (int n = 1; n <= count; ++n) {
    if (!IsStationShown(n)) continue;
    int32_t version = 0;
    try {
      if (model::rpcgetRedCapAt(n, &version) != 1) continue;
    } catch (const rpc::CallError&) {
      continue;
    }
    SyncStation(n, version);
  }
}

void RedCapList::Clear() { stations_.clear(); }

// ------------------------------------------------- the interface's routines

int32_t RedCapChange(const char* name, int32_t action, int32_t* stationOut, bool dryRun) {
  *stationOut = 0;
  if (OnPupilWorkstation() || !name) return 0;
  const std::string n(name);
  const int station = StationOfName(n);
  *stationOut = station;
  RedCapList& list = RedCapList::Instance();
  if (action == 0) {
    if (list.Holds(station, n)) {
      if (!dryRun) LogError("Красный колпачок уже установлен на объекте %s", n.c_str());
      return 0;
    }
    if (dryRun) return list.HasRoomFor(station, n) ? 1 : 0;
    if (!list.Append(station, n)) return 0;
  } else if (action == 1) {
    if (dryRun) return list.Holds(station, n) ? 1 : 0;
    if (!list.Erase(station, n)) {
      LogError("Красный колпачок не установлен на объекте %s", n.c_str());
      return 0;
    }
  } else {
    return 0;
  }
  recstore::ObjRec image{};
  const recstore::DbAddr sw = FindObjectRecordByName("!" + n, &image);
  list.RaiseVersion(station);
  InvalidateStationRect(station, SwitchRectangle(n));
  // Pupils get the station's slice again, with the new version.
  if (sw != 0 && image.HARD_POS >= 1) MarkStationChanged(image.HARD_POS, 1);
  return 1;
}

int32_t rpcsetRedCap(const char* name, int32_t action, int32_t* stationOut) {
  return RedCapChange(name, action, stationOut, false);
}

int32_t SwitchMarkChange(recstore::DbAddr sw, bool unmark, bool dryRun) {
  if (OnPupilWorkstation()) return 0;
  const o_base element(sw);
  if (element.Address() == 0 || element.OBJ_NATURE != 4 || element.HARD_POS < 1) return 0;
  const int32_t flags = ObjectFlagWord(static_cast<uint16_t>(element.HARD_POS));
  // A mark needs a switch that is neither marked nor busy with a throw or
  // a mark; an unmark needs a marked one that no rolling unit stands on.
  // Neither is done on a switch trailed through.
  if (unmark ? (flags & 1) == 0 : (flags & 3) != 0 || SwitchBusy(sw)) return 0;
  if (o_switch(element).CheckTrailThrough() || (unmark && IsUnderRollingStock(sw) != 0)) return 0;
  if (dryRun) return 1;
  // The lock comes a minute later, through the timed commands.
  TimedCommandQueue::Instance().AddAfter(60, unmark ? TimedCommandKind::Unlock : TimedCommandKind::Lock, static_cast<int32_t>(sw),
                                         static_cast<uint8_t>(element.StationNumber()));
  return 1;
}

bool SwitchBusy(recstore::DbAddr sw) {
  for (const TimedCommandKind kind : TimedCommandQueue::Instance().KindsOfObject(static_cast<int32_t>(sw)))
    if (KeepsSwitchBusy(kind)) return true;
  return false;
}

bool KeepsSwitchBusy(TimedCommandKind kind) {
  return (kind >= TimedCommandKind::ThrowPlusByButton && kind <= TimedCommandKind::ThrowMinusByCrank) ||
         kind == TimedCommandKind::Lock || kind == TimedCommandKind::Unlock;
}

int32_t rpcgetRedCap(const char* name, int32_t* flag) {
  *flag = 0;
  if (!name) return 1;
  std::string n(name);
  if (!n.empty() && (n[0] == '!' || n[0] == '+' || n[0] == '-')) n.erase(0, 1);
  *flag = RedCapList::Instance().Holds(StationOfName(n), n) ? 1 : 0;
  return 1;
}

int32_t rpcgetRedCapList(int32_t station, int32_t* size, char* buffer) {
  const size_t room = *size > 0 ? static_cast<size_t>(*size) : 0;
  const size_t written = RedCapList::Instance().CopyNames(station, buffer, room);
  if (written < room || *size < 0) *size = static_cast<int32_t>(written);
  return 1;
}

int32_t rpcgetRedCapAt(int32_t station, int32_t* value) {
  *value = RedCapList::Instance().Version(station);
  return 1;
}

int32_t rpcsetObjectFlags(const char* name, int32_t value, int32_t mode) {
  if (OnPupilWorkstation()) return 0;
  if (!name || (mode != 0 && mode != 1)) return 1;
  recstore::ObjRec image{};
  const recstore::DbAddr object = FindObjectRecordByName(name, &image);
  if (object == 0) return 1;
  if (value == 1) {
    // The lock of value 1 comes a minute later, through the timed commands.
    TimedCommandQueue::Instance().AddAfter(60, mode == 0 ? TimedCommandKind::Lock : TimedCommandKind::Unlock, static_cast<int32_t>(object),
                                           static_cast<uint8_t>(o_base(object).StationNumber()));
    return 1;
  }
  if (image.HARD_POS < 1) return 1;
  int32_t& flags = ObjectFlagWord(static_cast<uint16_t>(image.HARD_POS));
  flags = mode == 0 ? (flags | value) : (flags ^ value);
  return 1;
}

// The flag word of the element with that name. A workstation that runs
// the model answers 1 and writes the word where an element of that name
// has one, leaving the out value as it was otherwise; a pupil's
// workstation answers 0 and touches nothing (its words are the teacher's
// server's).
int32_t rpcgetObjectFlags(const char* name, int32_t* flags) {
  if (OnPupilWorkstation()) return 0;
  if (!name || !flags) return 1;
  recstore::ObjRec image{};
  if (FindObjectRecordByName(name, &image) != 0 && image.HARD_POS >= 1)
    *flags = ObjectFlagWord(static_cast<uint16_t>(image.HARD_POS));
  return 1;
}

// ------------------------------------------------------- callers' operations

bool IsRedCapSet(const std::string& name) {
  int32_t flag = 0;
  try {
    return model::rpcgetRedCap(name.c_str(), &flag) == 1 && flag == 1;
  } catch (const rpc::CallError&) {
    return false;
  }
}

namespace {

bool RedCapCommand(const std::string& name, int32_t action, const char* format) {
  int32_t station = 0;
  const bool done = model::rpcsetRedCap(name.c_str(), action, &station) == 1;
  char text[128];
  std::snprintf(text, sizeof text, format, name.c_str());
  model::rpcfaultCreateByText(text);
  return done;
}

}  // namespace

bool SetRedCapOnSwitch(const std::string& name) {
  return RedCapCommand(name, 0, "Установка красного колпачка на стрелке %s");
}

bool RemoveRedCapFromSwitch(const std::string& name) {
  return RedCapCommand(name, 1, "Снятие красного колпачка со стрелки %s");
}
