/*
 * Keeps the list of buttons being held and carries out what their press and release do.
 * MakeHeldButton chooses the class by the first character of the name, and its Action does the
 * work, or hands it to HeldRouteButtonAction for a route button. A prompt button's press enters it
 * in the list, opens its signal, lights its lamp and closes other signals; the release undoes the
 * first three. ExecuteNumberedCommand releases a held button found by its number.
 */
#include "interlocking/HeldButtons.h"

#include "qzlib/DryRun.h"

#include <cstring>

#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Se/composition/Composition.h"
#include "ButtonNames.h"
#include "interlocking/ButtonHandlers.h"
#include "interlocking/ElementAccess.h"
#include "qzlib/EventPro.h"
#include "recstore/engine.h"
#include "qzlib/GameSlots.h"

namespace {

// This is 129, the state that SignalIsOpen takes as open for signals of type 8.
constexpr uint8_t kInvitationAspect = 0x81;
constexpr uint8_t kEventHeldButton = 10;

using buttonnames::StationOfName;

// Among the button records of that name the one with the smallest X, then
// the smallest Y; 0 when there is none.
recstore::DbAddr LeftmostButtonByName(const std::string& name) {
  if (name.empty() || !recstore::IsOpen()) return 0;
  recstore::DbAddr best = 0;
  recstore::ButtonRec bestImage{};
  // Records of one name lie next to each other in the key's order, so the walk can stop at the
  // first different name.
  for (int s = recstore::FindKey(recstore::BUTTON_NAME, std::string_view(name)); s == recstore::kOk;
       s = recstore::NextKey(recstore::BUTTON_NAME)) {
    recstore::ButtonRec image{};
    recstore::DbAddr at = 0;
    if (recstore::GetCurrentRecord(&at) != recstore::kOk || recstore::ReadRecord(image) != recstore::kOk) break;
    // The length is compared as well as the bytes, so a longer name that begins the same does not
    // match. A name may fill its field without a closing zero.
    if (strnlen(image.BUTTON_NAME, sizeof image.BUTTON_NAME) != name.size() ||
        std::memcmp(image.BUTTON_NAME, name.data(), name.size()) != 0)
      break;
    if (best == 0 || image.BUTTON_X < bestImage.BUTTON_X ||
        (image.BUTTON_X == bestImage.BUTTON_X && image.BUTTON_Y < bestImage.BUTTON_Y)) {
      best = at;
      bestImage = image;
    }
  }
  return best;
}

// On release: the first button of the group route of the button at the
// signal master's cell goes dark, without the fault check.
void ClearGroupRouteButton(const o_base& signal, int station) {
  // Each lookup on the way from the signal to the button's element may come up empty, and then no
  // lamp is changed.
  o_base master;
  if (!LoadObjectClassified(signal, master)) return;
  const ButtonRecord at = ButtonRecord::FindAtCell(station, master.OBJ_X, master.OBJ_Y);
  if (at.Empty()) return;
  const recstore::DbAddr first = RouteButtonAt(GroupRouteOfButton(at.Address), 1);
  if (first == 0) return;
  const ButtonRecord button = ButtonRecord::Load(first);
  if (button.Empty()) return;
  recstore::ObjRec image{};
  const std::string name(button.Image.BUTTON_NAME, strnlen(button.Image.BUTTON_NAME, sizeof button.Image.BUTTON_NAME));
  if (FindObjectRecordByName(name, &image) == 0) return;
  ModelMemory& memory = ModelMemory::Instance();
  if (!memory.Contains(image.HARD_POS) || image.HARD_POS < 1) return;
  memory.LiveView()[static_cast<size_t>(image.HARD_POS)] = 0;
  PassStateToLayout(image.HARD_POS, 0);
}

}  // namespace

// A longer name is cut to the field, a shorter one is filled up with zeros. A name that fills the
// field has no closing zero, which is why Name() bounds its length.
ButtonHoldedBase::ButtonHoldedBase(const std::string& name, int32_t number) : number_(number) {
  std::memset(name_, 0, sizeof name_);
  std::memcpy(name_, name.data(), std::min(name.size(), sizeof name_));
}

std::string ButtonHoldedBase::Name() const { return std::string(name_, strnlen(name_, sizeof name_)); }

// A nonzero press holds the button, zero releases it. The signal's name is the button's without
// its first character: "#X" plus a station byte acts on "X" plus that byte. An unknown signal ends
// the call before any event or list entry is made.
void ButtonPromptHolded::Action(int press) {
  if (Empty()) return;
  const std::string name = Name();
  if (name.size() < 2) return;
  recstore::ObjRec image{};
  const recstore::DbAddr at = FindObjectByName(name.substr(1), &image);
  if (at == 0) return;
  const o_base signal(at);
  // The low byte of EXTENT_WAY is the direction, compared with that of the other signals below.
  const uint8_t direction = static_cast<uint8_t>(signal.EXTENT_WAY & 0xFF);
  const int station = StationOfName(name);
  const bool pressed = press != 0;
  if (!pressed) ClearGroupRouteButton(signal, station);

  EventBody event{};
  event.kind = kEventCommand;
  event.station = static_cast<uint8_t>(station);
  event.code = kEventHeldButton;
  event.flags = pressed ? 3u : 0u;
  // The event carries the address of one button record; among several of the same name the
  // leftmost is taken, so the choice does not depend on the order of the store. It is 0 when there
  // is none.
  event.value = static_cast<int32_t>(LeftmostButtonByName(name));
  EventPro::Instance().Add(event);

  // The list files the button under the station's code, not its index, so that is the number
  // ExecuteNumberedCommand looks for.
  if (pressed)
    HeldButtonList::Instance().Add(name, StationCodeByIndex(station));
  else
    HeldButtonList::Instance().Remove(name);
  SetSignalStateNotify(signal, pressed ? kInvitationAspect : 0);
  SetLampStateByName(name, pressed ? 1 : 0);
  if (!pressed) return;

  // The other open signals of the same section and direction close.
  const recstore::DbAddr masterAt = signal.MasterAddress();
  // A signal without a master belongs to no group, so there is nothing else to close.
  if (masterAt == 0) return;
  const o_base master(masterAt);
  for (long n = 0, count = master.SlaveCount(); n < count; ++n) {
    o_base member;
    if (!master.SlaveAt(n, member)) break;
    // The held signal is itself a member of the group and must be skipped, or it would be closed
    // right after opening.
    if (member.Address() == signal.Address() || !IsClassifiable(member)) continue;
    ClassifyObject(member);
    if (member.OBJ_NATURE == 2 && static_cast<uint8_t>(member.EXTENT_WAY & 0xFF) == direction && SignalIsOpen(member))
      SetSignalOpen(member, false);
  }
}

void ButtonRouteRCHolded::Action(int press) {
  if (!Empty()) HeldRouteButtonAction(Name(), press);
}

namespace {
// The game in hand's held buttons.
constinit const GameSlot<HeldButtonList> kHeldButtonListSlot("held buttons");
}  // namespace

HeldButtonList& HeldButtonList::Instance() { return *kHeldButtonListSlot; }

// The list is not searched first: a name added twice stands in it twice, and each Remove takes out
// one entry.
void HeldButtonList::Add(const std::string& name, int32_t number) {
  NoteGameChange();
  entries_.emplace_back(name, number);
}

void HeldButtonList::Remove(const std::string& name) {
  // The name passes through the same fixed field as the stored ones, so a name too long for it
  // still matches its cut form.
  const ButtonHoldedBase probe(name, 0);
  for (auto it = entries_.begin(); it != entries_.end(); ++it)
    if (it->Name() == probe.Name()) {
      NoteGameChange();
      entries_.erase(it);
      // Erasing makes the iterator unusable, so the loop must end here.
      return;
    }
}

// The pointer leads into the list itself and must not be kept across an Add or Remove.
const ButtonPromptHolded* HeldButtonList::FirstOfNumber(int32_t number) const {
  for (const ButtonPromptHolded& b : entries_)
    if (b.Number() == number) return &b;
  return nullptr;
}

// A '=' button can be held only while its station's route-button mode is 1. Null means that the
// name has no held action, and callers must test for it.
std::unique_ptr<ButtonHoldedBase> MakeHeldButton(const ButtonHoldedBase& held) {
  const std::string name = held.Name();
  if (name.empty()) return nullptr;
  if (name[0] == '#') return std::make_unique<ButtonPromptHolded>(name, held.Number());
  if (name[0] == '=' && StationRouteButtonMode(StationOfName(name)) == 1)
    return std::make_unique<ButtonRouteRCHolded>(name, held.Number());
  return nullptr;
}

void ExecuteNumberedCommand(int32_t number) {
  // The release takes the entry out of the list, so the action works on a copy. With number 0 or
  // no button of that number the name stays empty, MakeHeldButton answers null and nothing
  // happens.
  ButtonHoldedBase temporary("", 0);
  if (number != 0)
    if (const ButtonPromptHolded* held = HeldButtonList::Instance().FirstOfNumber(number))
      temporary = ButtonHoldedBase(held->Name(), held->Number());
  if (std::unique_ptr<ButtonHoldedBase> button = MakeHeldButton(temporary)) button->Action(0);
}
