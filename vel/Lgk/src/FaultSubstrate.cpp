// The substrate of a fault, shown by exchange mode.
#include "Lgk/FaultSubstrate.h"

#include <filesystem>

#include "Net/ClientMessages.h"
#include "Net/FaultSubstrate.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "qzlib/Exchange.h"
#include "wl/msgbox.h"

namespace {

// Direct or dispatcher control of the station.
constexpr int32_t kControlRights = 0x02 | 0x04;

}  // namespace

// Returns true in each case. The server only sends the name to clients with rights at the station,
// a pupil's workstation does nothing, and the other modes open the local file or, when it is
// missing, tell the user.
bool ShowFaultSubstrate(const std::string& name, int32_t station) {
  switch (ExchangeMode()) {
    case Exchange::Server: {
      const std::string block = PackFaultSubstrateName(name);
      SendToClientsWithRights(block.data(), block.size(), 'f', StationCodeByIndex(station), kControlRights);
      return true;
    }
    case Exchange::Pupil:
      return true;
    default:
      break;
  }
  const std::string path = FaultSubstratePath(name);
  std::error_code error;
  // The error_code form of exists does not throw: a path that cannot be examined counts as missing
  // and leads to the message box.
  if (path.empty() || !std::filesystem::exists(path, error)) {
    std::string text = name;
    const std::string stationName = StationShortName(station);
    if (!stationName.empty()) text += " на станции " + stationName;
    ShowTimedMessageBox(text.c_str(), name.c_str(), wl::MB_ICONERROR | wl::MB_TOPMOST);
    return true;
  }
  OpenFaultSubstrate(name, path);
  return true;
}
