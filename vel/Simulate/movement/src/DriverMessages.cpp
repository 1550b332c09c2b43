/*
 * Carries a driver's message from the simulation to whoever must see it. DeliverDriverMessage
 * finds the unit, filters and adjusts the type, and lets RouteDriverMessage choose by exchange
 * mode: a server packs the message for the workstations of the unit's station, a pupil drops it,
 * and other modes show it in local windows. Local showing goes through AfterStep, which needs
 * windows registered beforehand with SetDriverMessageWindows.
 */
#include "movement/DriverMessages.h"

#include <vector>

#include "Net/MsgBlocks.h"
#include "Net/MsgDelivery.h"
#include "Net/NetMessages.h"
#include "Net/SecuringNotice.h"
#include "Se/StationIdentity.h"
#include "movement/CPe.h"
#include "movement/MovementServices.h"
#include "movement/PeArithmetic.h"
#include "qzlib/error.h"
#include "UnitStore.h"
#include "wl/window.h"

#include <functional>

namespace {

// Not owned here. A queued call keeps the pointer it was given, so the windows must outlive the
// calls already posted, even after another pointer is set.
DriverMessageWindows* g_windows = nullptr;

// The workstations concerned hold direct or dispatcher control of the
// unit's station.
constexpr uint8_t kControlRights = 0x02 | 0x04;

// A unit without a station number gives an empty list.
std::vector<int32_t> StationCodesOf(const CPe& unit) {
  const int32_t station = UnitStationNumber(unit);
  if (station == 0) return {};
  return {StationCodeByIndex(station)};
}

// Hands a call to the GUI thread, to run after the step.
void AfterStep(std::function<void(DriverMessageWindows&)> show) {
  if (!g_windows) {
    LogError("Сообщение машиниста не показано: нет окон для него");
    return;
  }
  DriverMessageWindows* windows = g_windows;
  if (!wl::PostCall([windows, show = std::move(show)] { show(*windows); }))
    LogError("Сообщение машиниста не показано: окна не работают");
}

}  // namespace

void SetDriverMessageWindows(DriverMessageWindows* windows) { g_windows = windows; }

// With bit 0x01 set, types 6 and 16 become 15, which RouteDriverMessage sends nowhere, so such a
// unit stays silent on them. Other types pass unchanged.
int32_t EffectiveDriverMessageType(int32_t type, int32_t features) {
  if ((features & 0x01) != 0 && (type == 16 || type == 6)) return 15;
  return type;
}

// Types 1 and 2 are questions; 3 to 14, 16 and 20 are blocks; the rest, such as 15 or 17, give
// None. Type 2 is sent by a server and shown locally otherwise.
DriverMessageRoute RouteDriverMessage(Exchange mode, int32_t type) {
  const bool question = type == 1 || type == 2;
  const bool block = (type >= 3 && type <= 14) || type == 16 || type == 20;
  if (mode == Exchange::Pupil || (!question && !block)) return DriverMessageRoute::None;
  if (mode == Exchange::Server) return question ? DriverMessageRoute::SendQuestion : DriverMessageRoute::SendBlock;
  return question ? DriverMessageRoute::ShowQuestion : DriverMessageRoute::ShowBox;
}

bool DriverMessageText(int32_t, int32_t, int32_t, std::string&, std::string&) {
  // The texts of the driver's other messages come with the engine's
  // message table; until then the driver says nothing else.
  return false;
}

void DeliverDriverMessage(int32_t unitNumber, int32_t type, int32_t value) {
  const Exchange mode = ExchangeMode();
  if (mode == Exchange::Pupil || unitNumber == 0) return;
  CPe unit;
  if (!unit.FindByNumber(unitNumber)) return;
  const int32_t features = unit.FEATURES;
  // Units without the check-up feature are heard only if their TIP_PE is 9 or the message is type
  // 20.
  if ((features & kPeCheckUpUnit) == 0 && unit.TIP_PE != 9 && type != 20) return;
  type = EffectiveDriverMessageType(type, features);
  const int32_t plain = PePlainNumber(unitNumber);
  switch (RouteDriverMessage(mode, type)) {
    case DriverMessageRoute::None:
      return;
    case DriverMessageRoute::SendQuestion: {
      const std::vector<uint8_t> payload = PackSecuringNotice({plain, type, value});
      DeliverByStations(payload.data(), payload.size(), kNwSubUnitNotice, StationCodesOf(unit), kControlRights);
      return;
    }
    case DriverMessageRoute::ShowQuestion:
      // The values are captured by copy because the call runs after this function has returned.
      AfterStep([plain, type, value](DriverMessageWindows& w) { w.SecuringQuestion(plain, type, value); });
      return;
    case DriverMessageRoute::SendBlock:
    case DriverMessageRoute::ShowBox: {
      std::string text, caption;
      if (!DriverMessageText(unitNumber, type, value, text, caption)) return;
      if (mode == Exchange::Server) {
        const CPeMsgBlock block(2, plain, text, caption);
        const std::vector<uint8_t> payload = block.Pack();
        DeliverByStations(payload.data(), payload.size(), kNwSubShowBlock, StationCodesOf(unit), kControlRights);
      } else {
        AfterStep([plain, text, caption](DriverMessageWindows& w) { w.InformationBox(plain, text, caption); });
      }
      return;
    }
  }
}

// The engine's driver speaks through the delivery.
void SendDriverMessage(const CPe& unit, int kind, int code) { DeliverDriverMessage(unit.NOMER_PE, kind, code); }
