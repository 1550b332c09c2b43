// The panels of a "Setun" station in its station window.
#include <cstdint>

#include "Operator/SetunMonitors.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "SetunDesk/SetunPanels.h"
#include "SetunDesk/TitleBar.h"
#include "StationWindow/VelStation.h"

namespace {

// The station kind of the stations worked from a "Setun" desk.
constexpr int32_t kSetunStationKind = 4;

bool IsDispatchPostCode(int32_t code) { return code >= 700 && code <= 799; }

void CreateIfShown(wl::TWindow& host, wl::TWindow* child) {
  if (child && host.IsWindow() && !child->IsWindow()) child->Create();
}

}  // namespace

void TVelStation::AttachSetunPanels() {
  if (!IsSetunPanelMode() || setunMenu_ || setunPanel_) return;
  const int32_t number = index_ + 1;
  if (StationRouteButtonMode(number) != kSetunStationKind) return;
  const int32_t code = station_->EsrCode;
  const bool post = IsDispatchPostCode(code);
  const bool own = PanelDescriptionFor(number).has_value();
  if (!own && !post) return;
  // One title bar for the workstation: a station with a monitor of its own
  // makes it only when there is none yet and it is the workstation's first
  // station (or that is unknown); any other takes it over.
  CTopMenu_DC_Setun* bar = nullptr;
  if (DcSetunButtonIsOn(code)) {
    if (!CTopMenu_DC_Setun::Current() && (SetunStationCode(0) == -1 || SetunStationCode(0) == code))
      bar = new CTopMenu_DC_Setun(this, number, road_);
  } else {
    bar = new CTopMenu_DC_Setun(this, number, road_);
  }
  if (!post) setunMenu_ = new CMenu_DC_Setun(this, number, road_);
  if (own) setunPanel_ = new CPult_Trn_DC_Setun_Win(this, number, road_);
  CreateIfShown(*this, bar);
  CreateIfShown(*this, setunMenu_);
  CreateIfShown(*this, setunPanel_);
  DockSetunPanels();
}

void TVelStation::DockSetunPanels() {
  if (!IsWindow()) return;
  const wl::TRect client = GetClientRect();
  int above = 0;
  if (setunMenu_) {
    setunMenu_->Dock(client, 0);
    above = setunMenu_->PanelHeight();
  }
  if (setunPanel_) setunPanel_->Dock(client, above);
  if (CTopMenu_DC_Setun* bar = CTopMenu_DC_Setun::Current(); bar && bar->GetParent() == this) bar->DockTitleBar();
}
