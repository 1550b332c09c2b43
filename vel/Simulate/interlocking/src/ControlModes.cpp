/*
 * Moves stations between control modes 1, 2 and 3 and keeps lamps, network report and station
 * records in step. A press enters through ControlModeButton, which reads the live state of the
 * button's element to choose the new mode; SetStationControlIndication then sets the lamps,
 * reports the mode and has it applied to the stations of the same code. The rights derived from
 * the stored mode decide in FilterControlModeCommand whether a command is sent on. The last
 * remembered "РУ_" button is kept per game.
 */
#include "interlocking/ControlModes.h"

#include <cstring>

#include "Net/StationModeReport.h"
#include "Net/TeamFeature.h"
#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "interlocking/ElementAccess.h"
#include "ButtonNames.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "qzlib/GameSlots.h"

namespace {

constexpr uint8_t kModeRequest = 129;  // "___СУ_" asked for, blinking
// Either bit is enough to ask, and asking is tested before confirming, so a source of 0x3 asks.
constexpr int kBitsRequesting = 0x201;
constexpr int kBitConfirming = 0x2;

// What this file keeps of the game in hand.
struct ControlModeGame {
  std::string remembered;
};
constinit const GameSlot<ControlModeGame> kControlModeGameSlot("control modes");
ControlModeGame& Game() { return *kControlModeGameSlot; }

using buttonnames::StartsWithNoCase;
using buttonnames::StationOfName;
using buttonnames::WithSuffix;

// A number above 255 is taken as a station code and turned into an index first. The answer can be
// null, and callers test for it.
StationRecord* StationOf(int32_t station) {
  if (station > 255) station = StationIndexByCodeAndFlags(station, 0);
  return SeGlobal().Station(station);
}

// A lamp of exactly that name takes the state through its layout binding.
void SetModeLamp(const char* word, int station, uint8_t state) {
  recstore::ObjRec image{};
  if (FindObjectRecordByName(WithSuffix(word, station), &image) == 0) return;
  ModelMemory& memory = ModelMemory::Instance();
  if (image.HARD_POS < 1 || !memory.Contains(image.HARD_POS)) return;
  // The byte is written directly, without the question to the fault subsystem that SetObjectState
  // asks. A station that lacks one of the lamps is passed over silently.
  memory.LiveView()[static_cast<size_t>(image.HARD_POS)] = state;
  PassStateToLayout(image.HARD_POS, state);
}

// The live state of the element of exactly that name; false for none.
bool ExactState(const std::string& name, int32_t& index, uint8_t& state) {
  recstore::ObjRec image{};
  if (FindObjectRecordByName(name, &image) == 0) return false;
  index = image.HARD_POS;
  ModelMemory& memory = ModelMemory::Instance();
  // An element without a valid position still counts as found and reads as state 0.
  state = memory.Contains(index) && index > 0 ? memory.LiveView()[static_cast<size_t>(index)] : 0;
  return true;
}

// The result tells whether the press was dealt with here: true also when nothing changed, false
// for a release, for a source with none of the known bits and for a request while the master's
// station is in mode 2.
bool StationControlButton(const std::string& name, int press, int source) {
  if (press == 0) return false;
  int32_t index = 0;
  uint8_t state = 0;
  if (!ExactState(name, index, state)) return true;
  const int station = StationOfName(name);
  if ((source & kBitsRequesting) != 0) {
    // A lamp that is already lit or blinking takes no second request.
    if (ModelMemory::Instance().StateOf(static_cast<uint32_t>(index)) != 0) return true;
    recstore::ObjRec master{};
    FindObjectByName(name, &master);
    // The request goes to the master element, so the mode checked is that of the station in the
    // master's name. The length is bounded because the name may fill its field without a closing
    // zero.
    const int masterStation = StationOfName(std::string(master.OBJNAME, strnlen(master.OBJNAME, sizeof master.OBJNAME)));
    if (StationControlModeOf(masterStation) == 2) return false;
    SetObjectState(master.HARD_POS, kModeRequest);
    return true;
  }
  if ((source & kBitConfirming) == 0) return false;
  // Confirming moves one step on from what the lamp shows: 129 (asked for) becomes mode 1, 1 (in
  // force) becomes mode 3, and a dark lamp stays as it is.
  if (state == kModeRequest) {
    SetStationControlIndication(1, station);
  } else if (state == 1) {
    SetStationControlIndication(3, station);
    // The name begins with "___СУ_" here, so this call empties the remembered button.
    RememberControlButton(name);
  }
  return true;
}

}  // namespace

const std::string& RememberedControlButton() { return Game().remembered; }

// Any name other than a "РУ_" one clears what was remembered, so at most the latest such button is
// kept.
void RememberControlButton(const std::string& name) {
  Game().remembered = StartsWithNoCase(name, "РУ_") ? name : std::string();
}

int32_t StationControlModeOf(int32_t station) {
  const StationRecord* s = StationOf(station);
  return s ? s->ControlMode : 0;
}

// Codes 700 to 799 get mode 3 before roles are looked at. Otherwise a code without a role 1
// station gives 2, and one without a role 2 station gives 3; with both present, bit 0 of the role
// 2 station's ControlFlags chooses 2, else the caller's default holds. For an unknown station the
// number passed in serves as the code.
int32_t InitialControlMode(int32_t station, int32_t defaultMode) {
  const StationRecord* s = StationOf(station);
  const int32_t code = s ? s->EsrCode : station;
  if (code >= 700 && code <= 799) return 3;
  const uint8_t withRole1 = StationIndexByCodeAndFlags(code, 1);
  const uint8_t withRole2 = StationIndexByCodeAndFlags(code, 2);
  if (withRole1 == 0) return 2;
  if (withRole2 == 0) return 3;
  const StationRecord* role2 = SeGlobal().Station(withRole2);
  return role2 && (role2->ControlFlags & 1) != 0 ? 2 : defaultMode;
}

// The answer is a bit set: 6 for full rights, 16 for control-mode buttons alone, 0 for none. Modes
// 1 and 2 belong to role bit 2, mode 3 to role bit 1. Outside simulator mode rights are 6 whatever
// the station.
int32_t StationCommandRights(int32_t station) {
  if (!IsSimulatorMode()) return 6;
  const StationRecord* s = StationOf(station);
  if (!s) return 0;
  switch (s->ControlMode) {
    case 1:
    case 2: return (s->RoleFlags & 2) != 0 ? 6 : 16;
    case 3: return (s->RoleFlags & 1) != 0 ? 6 : 16;
    default: return 0;
  }
}

bool IsControlModeButtonName(const std::string& name) {
  return StartsWithNoCase(name, "___СУ_") || StartsWithNoCase(name, "___ОСУ_") || StartsWithNoCase(name, "РУ_");
}

ControlModeFilter FilterControlModeCommand(const std::string& name) {
  const int32_t rights = StationCommandRights(StationOfName(name));
  if (rights == 0) return ControlModeFilter::Drop;
  // Rights 6 lack bit 0x10 and pass at once. Rights 16 have it and share no bit with 0x26, so they
  // go on to the test of the name below.
  if ((rights & 0x10) == 0 || (rights & 0x26) != 0) {
    RememberControlButton(name);
    return ControlModeFilter::SendAsUsual;
  }
  return IsControlModeButtonName(name) ? ControlModeFilter::SendAsControlModeButton : ControlModeFilter::Drop;
}

// Mode 0, a mode outside 1 to 3 or an unknown station leaves lamps, report and records untouched.
void SetStationControlIndication(int32_t mode, int32_t station) {
  StationRecord* s = StationOf(station);
  if (!s || mode == 0) return;
  // The caller may have passed a station code, but lamp names end in the index, so it is worked
  // out from the record's place: the third record gives 3.
  const int number = static_cast<int>(s - SeGlobal().Stations().data()) + 1;
  switch (mode) {
    case 1:
      SetModeLamp("___СУ_", number, 1);
      break;
    case 2:
      SetModeLamp("РУ_", number, 1);
      SetModeLamp("ru_indicate", number, 1);
      SetModeLamp("ru", number, 1);
      SetModeLamp("___СУ_", number, 0);
      break;
    case 3:
      for (const char* word : {"___СУ_", "РУ_", "ru_indicate", "ru"}) SetModeLamp(word, number, 0);
      break;
    default: return;
  }
  ReportStationMode(number, mode);
  // The mode goes to each station with this code, whereas the lamps above were set for this one
  // station.
  ApplyControlMode(s->EsrCode, mode);
}

void ApplyControlMode(int32_t code, int32_t mode) {
  for (int n = 1; n <= SeGlobal().StationCount(); ++n)
    if (SeGlobal().Station(n)->EsrCode == code) SetStationControlMode(n, mode);
}

// False means that the name is of no control-mode button or that the press was not dealt with, so
// the caller can tell it from a handled press without effect.
bool ControlModeButton(const std::string& name, int press, int source) {
  if (StartsWithNoCase(name, "___СУ_")) return StationControlButton(name, press, source);
  if (StartsWithNoCase(name, "___ОСУ_")) {
    if (press == 0) return false;
    // The name without its first character is the element that repeats
    // the request lamp.
    const std::string request = name.substr(1);
    // Only a request still blinking at 129 is withdrawn; a mode already confirmed is not touched.
    // The record of that name must exist, but the zero goes to its master.
    recstore::ObjRec master{};
    if (FindObjectRecordByName(request) != 0 && FindObjectByName(request, &master) != 0 &&
        ObjectStateByName(request) == kModeRequest)
      SetObjectState(master.HARD_POS, 0);
    return true;
  }
  if (StartsWithNoCase(name, "РУ_")) {
    int32_t index = 0;
    uint8_t state = 0;
    if (!ExactState(name, index, state)) return true;
    const int station = StationOfName(name);
    // This button works as a latch: pressing it while dark takes mode 2, releasing it while lit
    // gives mode 3. A repeated press or release changes nothing.
    if (press != 0) {
      if (state == 0) SetStationControlIndication(2, station);
    } else if (state != 0) {
      RememberControlButton(name);
      SetStationControlIndication(3, station);
    }
    return true;
  }
  return false;
}

// Team mode 2 never sets modes here, and team mode 3 does so even outside the simulator or while
// saved data is restored. Without "all", a station that already has a mode keeps it.
void InitStationControlModes(bool all) {
  const int team = CurrentTeamMode().Mode;
  if (team == 2) return;
  if (!IsSimulatorMode() && team != 3) return;
  if (RestoringSavedData() && team != 3) return;
  for (int n = 1; n <= SeGlobal().StationCount(); ++n)
    if (all || SeGlobal().Station(n)->ControlMode == 0) SetStationControlIndication(InitialControlMode(n, 3), n);
}
