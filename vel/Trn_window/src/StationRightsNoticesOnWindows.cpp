// The networking layer's notices of changed station rights, heard by the
// station-bound windows and the sidings.
#include "Net/StationRightsNotices.h"
#include "Trn_window/StationHeirs.h"
#include "wl/window.h"

namespace {

// The registry lives on the GUI thread: a notice from another thread is
// posted there.
template <typename Call>
void OnGuiThread(Call call) {
  if (wl::OnGuiThread())
    call();
  else
    wl::PostCall(call);
}

class WindowRightsNotices final : public StationRightsNotices {
 public:
  void ControlModeSet(int32_t stationCode, int32_t controlMode) override {
    OnGuiThread([stationCode, controlMode] { NotifySidingsOfControlRights(stationCode, controlMode); });
  }
  void RightsReloaded() override {
    OnGuiThread([] { NotifyHeirStations(0); });
  }
};

}  // namespace

void InstallStationRightsNotices() {
  static WindowRightsNotices notices;
  SetStationRightsNotices(&notices);
}
