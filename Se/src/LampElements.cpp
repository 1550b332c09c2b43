// The lamps that act when their state changes: link control, route blink,
// pulse, sound and permission lamps, and the alarm handler that times the
// link-control lamps.
#include <cctype>
#include <cstring>
#include <utility>

#include "Se/ElementEvents.h"
#include "Se/Lamps.h"
#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/ModelSettings.h"
#include "recstore/engine.h"
#include "wl/window.h"

namespace {

// The record address itself is the clock's key, so RemoveAlarm and AddAlarm for one lamp meet on
// the same value and no handle has to be stored.
void* AlarmKey(recstore::DbAddr address) { return reinterpret_cast<void*>(static_cast<uintptr_t>(address)); }

// The settings of the link-control lamps, read at the first change of one.
struct LinkSettings {
  StationSet watched, resend, poll;
};

const LinkSettings& LinkControlSettings() {
  // Read again only when another settings file was set.
  static LinkSettings settings;
  static uint64_t readAt = 0;
  static bool read = false;
  // The separate flag forces the first read even if the generation count is still 0, which readAt
  // alone could not tell from "already read".
  if (!read || readAt != ProfileGeneration()) {
    LinkSettings s;
    s.watched = ReadStationSet("настройка", "КонтрольСвязи");
    s.resend = ReadStationSet("настройка", "КонтрольСвязиВиден");
    s.poll = ReadStationSet("настройка", "КонтрольСвязиОпрос");
    // Both narrower sets are cut down to the watched stations, so a station named only under one
    // of the other two keys is neither resent nor polled.
    s.resend.Intersect(s.watched);
    s.poll.Intersect(s.watched);
    settings = s;
    readAt = ProfileGeneration();
    read = true;
  }
  // The link lamps' alarms go to the clock of the game in hand.
  GameClock::Instance().SetAlarmHandler(&EventAlarmHandler);
  return settings;
}

bool RouteBlinkOn() { return CurrentModelSettings().RouteBlink(); }

bool SoundOn() { return CurrentModelSettings().Sound(); }

int ApproachAppearanceDelay() { return CurrentModelSettings().ApproachAppearanceDelay(); }

// Writes a state into the live memory and the state view at the element's
// index and marks it for redraw in the state view.
void WriteLampState(const o_base& lamp, uint8_t state) {
  ModelMemory& memory = ModelMemory::Instance();
  // HARD_POS is signed and 0 is no element's index, so both cases must be refused before the cast
  // to size_t.
  if (!memory.Contains(lamp.HARD_POS) || lamp.HARD_POS < 1) return;
  const size_t i = static_cast<size_t>(lamp.HARD_POS);
  memory.LiveView()[i] = state;
  memory.StateView()[i] = state;
  lamp.MarkForRedraw(memory.StateView());
}

// Reads the stored record at `address`, lets `change` alter it and writes
// it back; false when the store refuses.
template <typename F>
bool ChangeStoredRecord(recstore::DbAddr address, F change) {
  obj_rec stored{};
  if (address == 0 || recstore::SetCurrentRecord(address) != recstore::kOk ||
      recstore::ReadRecord(stored) != recstore::kOk)
    return false;
  change(stored);
  // The record is made current again before the write, so a `change` that moves the store's
  // position cannot send the write to another record.
  return recstore::SetCurrentRecord(address) == recstore::kOk && recstore::WriteRecord(stored) == recstore::kOk;
}

// Asks the channels of station n to report: one 20-byte block per channel
// number of the station, up to the first 0.
void SendLinkPoll(int n) {
  const StationRecord* station = SeGlobal().Station(n);
  if (!station) return;
  // The attributes count channels from 1 and the block's second byte from 0: attributes 1, 3, 0, 2
  // send blocks for 0 and 2, then stop at the 0, so the last one is not reached.
  for (int i = 0; i < 4 && station->Attributes[i] != 0; ++i) {
    uint8_t block[20] = {3, static_cast<uint8_t>(station->Attributes[i] - 1), 96, 0};
    TheElementEvents().UartSendToChannel(n, block, sizeof block);
  }
}

// Hands every lit element of the lamp's station to the channel layer again,
// then the lamp itself.
void ResendStationStates(const o_base& lamp) {
  const StationRecord* station = SeGlobal().Station(lamp.StationNumber());
  if (!station) return;
  // A true result skips the sweep over the station; the lamp's own frame at the end goes out
  // either way.
  if (!TheElementEvents().UartIniLoad(lamp.HARD_POS)) {
    ModelMemory& memory = ModelMemory::Instance();
    // The full index range is gone through twice, in the same order, so an element that stays lit
    // is handed over two times. LastIndex is inclusive, and elements with live state 0 are passed
    // over.
    for (int pass = 0; pass < 2; ++pass)
      for (int32_t i = station->FirstIndex; i <= station->LastIndex; ++i) {
        if (i < 1 || !memory.Contains(i) || memory.Live()[static_cast<size_t>(i)] == 0) continue;
        const uint32_t record = std::as_const(memory).RecordAddresses()[static_cast<size_t>(i)];
        if (record != 0) TheElementEvents().UartProcessFrame(record, 0);
      }
  }
  TheElementEvents().UartProcessFrame(lamp.Address(), 1);
}

// The route whose button bears the lamp's name: the owner in ROUTE_BR_SET
// of the button's first link record; 0 when there is none.
recstore::DbAddr RouteOfButtonNamed(const char* name) {
  using namespace recstore;
  DbAddr button = 0, link = 0, route = 0;
  // The name may fill its field without a closing NUL, so its length is bounded by the size of
  // OBJNAME.
  if (FindKey(BUTTON_NAME, std::string_view(name, strnlen(name, sizeof(ObjRec::OBJNAME)))) != kOk ||
      GetCurrentRecord(&button) != kOk)
    return 0;
  // The way leads from the button down to its first member in BUTN_BR_SET, then up to that link's
  // owner in ROUTE_BR_SET. Further links of the button are not looked at, and the store's current
  // record is moved on the way.
  if (SetCurrentOwner(BUTN_BR_SET, button) != kOk || FirstMember(BUTN_BR_SET) != kOk ||
      GetCurrentMember(BUTN_BR_SET, &link) != kOk)
    return 0;
  if (SetCurrentRecord(link) != kOk || IsMember(ROUTE_BR_SET) != kOk || FindOwner(ROUTE_BR_SET) != kOk ||
      GetCurrentRecord(&route) != kOk)
    return 0;
  return route;
}

// The elements of a route, in the order of its ROUTE_OR_SET.
std::vector<recstore::DbAddr> RouteElements(recstore::DbAddr route) {
  using namespace recstore;
  std::vector<DbAddr> links, elements;
  if (SetCurrentOwner(ROUTE_OR_SET, route) != kOk) return elements;
  // The links are gathered before any is followed: finding an owner moves the store's current
  // position, which would disturb a NextMember walk still under way.
  for (int rc = FirstMember(ROUTE_OR_SET); rc == kOk; rc = NextMember(ROUTE_OR_SET)) {
    DbAddr link = 0;
    // A failure while walking the set gives up the whole list, whereas a link whose element cannot
    // be found below is merely left out.
    if (GetCurrentMember(ROUTE_OR_SET, &link) != kOk) return {};
    links.push_back(link);
  }
  for (DbAddr link : links) {
    DbAddr element = 0;
    if (SetCurrentRecord(link) != kOk || FindOwner(OBJ_OR_SET) != kOk || GetCurrentRecord(&element) != kOk)
      continue;
    elements.push_back(element);
  }
  return elements;
}

}  // namespace

StationSet ReadStationSet(const char* section, const char* key) {
  StationSet set;
  // A true switch selects all stations to begin with; the first valid station number found below
  // clears that and starts an explicit list.
  if (ProfileReadBool(section, key, false)) set.Fill();
  char value[80 * 6 + 1003] = {};
  ProfileReadString(section, key, "", value, sizeof value);
  bool first = true;
  for (const char* p = value; *p;) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) {
      ++p;
      continue;
    }
    long number = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
      // Digits past this bound are consumed but not added, so the value stays below 1000000000 and
      // cannot overflow a 32-bit long: "12345678901" stops at 123456789.
      if (number < 100000000) number = number * 10 + (*p - '0');
      ++p;
    }
    // Numbers up to 255 are taken as station indexes; larger ones are station codes that must
    // first be translated.
    const int n = number > 255 ? StationIndexByCode(static_cast<int32_t>(number)) : static_cast<int>(number);
    // An unusable number is skipped before the clearing step, so a set filled by the switch stays
    // full if the list holds no index from 1 to 79.
    if (n <= 0 || n >= 80) continue;
    if (first) set.Clear();
    first = false;
    set.Set(n);
  }
  return set;
}

bool o_lamp::IsOpen() const {
  // A negative HARD_POS is turned into 0 first, as the cast alone would make it a huge index.
  return OBJTYPE == 9 && ModelMemory::Instance().StateOf(static_cast<uint32_t>(HARD_POS < 0 ? 0 : HARD_POS)) != 0;
}

// STATE[1] holds the colour in use, STATE[2] the one for a good link and STATE[0] the one for a
// lost link. StateChanged compares STATE[1] with STATE[2] to learn which is showing, so the colour
// also serves as memory of the link's condition.
void o_lmpoff::SetLinkColour(bool good) {
  STATE[1].ICCLR = good ? STATE[2].ICCLR : STATE[0].ICCLR;
  const char colour = STATE[1].ICCLR;
  ChangeStoredRecord(Address(), [colour](obj_rec& r) { r.STATE[1].ICCLR = colour; });
  ModelMemory& memory = ModelMemory::Instance();
  const std::vector<uint32_t>& repeaters = std::as_const(memory).Repeaters();
  for (size_t j = 1; j < repeaters.size() && j < memory.Count(); ++j) {
    // Repeaters have records of their own, so the colour is written to those that name this lamp
    // directly; one is redrawn only if its record could be changed.
    if (HARD_POS < 1 || repeaters[j] != static_cast<uint32_t>(HARD_POS)) continue;
    const recstore::DbAddr address = std::as_const(memory).RecordAddresses()[j];
    if (ChangeStoredRecord(address, [colour](obj_rec& r) { r.STATE[1].ICCLR = colour; }))
      o_base(address).MarkForRedraw(memory.PaintView());
  }
  MarkForRedraw(memory.PaintView());
}

// Together with LinkLampAlarm this forms a timed cycle: a loss (0) sets live state 1 and an alarm,
// the alarm moves it to 129, that state sets the STAGE_END alarm, and this one brings it back to
// 1, where no alarm is set.
void o_lmpoff::StateChanged(int oldState, int newState) {
  const LinkSettings& settings = LinkControlSettings();
  const int n = StationNumber();
  if (!settings.watched.Has(n) || oldState == newState) return;
  GameClock& clock = GameClock::Instance();
  void* key = AlarmKey(Address());
  switch (newState) {
    case 0:  // the link is lost
      clock.RemoveAlarm(key);
      // A lamp without a time of its own gets 5, so the alarm never falls due with a delay of 0.
      if (EXTENT_WAY == 0) EXTENT_WAY = 5;
      clock.AddAlarm(static_cast<uint16_t>(EXTENT_WAY), key);
      // Only the first loss finds the good colour still in use. A further loss restarts the alarm
      // but neither reports the change nor polls the channels again.
      if (STATE[1].ICCLR == STATE[2].ICCLR) {
        SetLinkColour(false);
        TheElementEvents().UartObjectChanged(n, 1);
        if (settings.poll.Has(n)) SendLinkPoll(n);
      }
      TheElementEvents().UartProcessFrame(Address(), 1);
      // The lamp is written as 1 although the link is lost: the loss is shown by the colour, not
      // by the state.
      WriteLampState(*this, 1);
      break;
    case 1:  // the link is good
      if (settings.resend.Has(n)) ResendStationStates(*this);
      TheElementEvents().UartObjectChanged(n, 0);
      clock.RemoveAlarm(key);
      SetLinkColour(true);
      TheElementEvents().UartProcessFrame(Address(), 1);
      WriteLampState(*this, 1);
      break;
    case 129:  // restoring: blinks until STAGE_END seconds have passed
      clock.RemoveAlarm(key);
      clock.AddAlarm(static_cast<uint8_t>(STAGE_END), key);
      if (STATE[1].ICCLR != STATE[2].ICCLR) SetLinkColour(true);
      TheElementEvents().UartProcessFrame(Address(), 1);
      WriteLampState(*this, 129);
      break;
    default:
      break;
  }
}

void LinkLampAlarm(const o_base& element) {
  if (element.OBJTYPE != 15 && element.OBJTYPE != 16) return;
  ModelMemory& memory = ModelMemory::Instance();
  if (element.HARD_POS < 1 || !memory.Contains(element.HARD_POS)) return;
  const size_t i = static_cast<size_t>(element.HARD_POS);
  // Bits 5 and 6 are left out of the comparison: 0x21 counts as 1 and 0xE1 as 129.
  const uint8_t s = memory.StateView()[i] & 0x9F;
  if (s == 0) {
    memory.StateView()[i] = 0;
  } else if (s == 1) {
    // The next state goes into Live alone; the alarm that follows is set by StateChanged when it
    // is handed that state.
    memory.Live()[i] = 129;
  } else if (s == 129) {
    memory.Live()[i] = 1;
    TheElementEvents().UartObjectChanged(element.StationNumber(), 0);
  } else {
    // The state may have come from a peer's slice: logged, not fatal.
    LogError("Неожиданное состояние %u лампы контроля связи %s", s, element.FullName().c_str());
  }
}

void o_swlamp::StateChanged(int, int newState) {
  if (!RouteBlinkOn()) return;
  const recstore::DbAddr route = RouteOfButtonNamed(OBJNAME);
  if (route == 0) return;
  // The timer is taken whether the lamp goes on or off, because it stands first in the condition;
  // finding one ends the work only when the lamp goes on.
  if (TheElementEvents().TakeRouteTimer(route) && newState != 0) return;
  ModelMemory& memory = ModelMemory::Instance();
  for (recstore::DbAddr address : RouteElements(route)) {
    obj_rec element{};
    if (!ReadObjectRecord(address, element) || (element.OBJ_NATURE & 1) == 0) continue;
    if (element.HARD_POS < 1 || !memory.Contains(element.HARD_POS)) continue;
    uint8_t& c = memory.Live()[static_cast<size_t>(element.HARD_POS)];
    // Bit 7 is set and the other bits are kept, but low bits of 00 become 10 so that they are not
    // empty: 0x00 gives 0x82, 0x01 gives 0x81 and 0x04 gives 0x86.
    if (newState != 0)
      c = static_cast<uint8_t>(c | 0x80 | ((c & 3) == 0 ? 2 : 0));
    else
      c = 0x20;  // fetched again from its source
  }
}

void o_lmpulse::AuxStateChanged(int, int newDisplay) {
  // Only the low five bits are compared, so flags above them in the display do not prevent the
  // pulse; the write below stores CODE as a full byte.
  if ((newDisplay & 0x1F) != (STATE[0].CODE & 0x1F) || HARD_POS < 1) return;
  ModelMemory& memory = ModelMemory::Instance();
  // For a lamp that repeats nothing MasterOf returns its own index, so the pulse then lands on the
  // lamp itself.
  const uint32_t master = memory.MasterOf(static_cast<uint32_t>(HARD_POS));
  if (memory.Contains(master)) memory.Live()[master] = static_cast<uint8_t>(STATE[0].CODE);
}

void o_voice::StateChanged(int oldState, int newState) {
  if (!SoundOn() || OBJTYPE != 19) return;
  wl::TApplication* app = wl::GetApplicationObject();
  wl::TWindow* frame = app ? app->GetMainWindow() : nullptr;
  if (!frame || !frame->IsWindow()) return;
  // The low byte carries the new state and the next byte the bits that changed: from 1 to 3 gives
  // 0x0203.
  const auto wParam = static_cast<wl::WPARAM>((((oldState ^ newState) & 0xFF) << 8) + (newState & 0xFF));
  // Posting returns at once, so the state change does not wait for the window to deal with the
  // sound.
  frame->PostMessage(kMsgElementSound, wParam, static_cast<wl::LPARAM>(Address()));
}

void o_permit::StateChanged(int oldState, int newState) {
  // The general handling runs for any call, before the test that lets only a change into state 1
  // go further.
  o_spaint::StateChanged(oldState, newState);
  if (newState == oldState || newState != 1) return;
  o_base master;
  if (!LoadObjectClassified(*this, master) || master.Address() == 0) return;
  // The hold comes before its release is scheduled, so that even a short delay ends a hold that
  // already exists.
  TheElementEvents().ApproachTrainsHold(master.Address());
  TheElementEvents().ScheduleApproachTrainsRelease(master.Address(), ApproachAppearanceDelay());
}

// The result tells whether the class is handled here, not whether anything was done: a lamp of an
// unwatched station still gives true.
bool LampStateChanged(const o_base& element, int oldState, int newState) {
  switch (element.Class()) {
    case SeClass::o_lmpoff:
    case SeClass::o_lmpoff_req: o_lmpoff(element).StateChanged(oldState, newState); return true;
    case SeClass::o_swlamp: o_swlamp(element).StateChanged(oldState, newState); return true;
    case SeClass::o_voice:
    case SeClass::o_voice_win: o_voice(element).StateChanged(oldState, newState); return true;
    case SeClass::o_permit: o_permit(element).StateChanged(oldState, newState); return true;
    default: return false;
  }
}

bool LampAuxStateChanged(const o_base& element, int oldDisplay, int newDisplay) {
  if (element.Class() != SeClass::o_lmpulse) return false;
  o_lmpulse(element).AuxStateChanged(oldDisplay, newDisplay);
  return true;
}
