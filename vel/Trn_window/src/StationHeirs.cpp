#include "Trn_window/StationHeirs.h"

#include <algorithm>

#include "Net/ControlRights.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "vel/CommandIds.h"

namespace {

// The information box's text control.
constexpr int kPeInfoBoxText = 102;

std::vector<HeirVelStation*>& ListedHeirs() {
  static std::vector<HeirVelStation*> listed;
  return listed;
}

// The number of the station that `window` shows, 0 for none.
int32_t StationShownBy(wl::TWindow* window) {
  if (!window) return 0;
  const std::vector<StationRecord>& stations = StationTable();
  for (size_t i = 0; i < stations.size(); ++i)
    if (stations[i].Window == window) return static_cast<int32_t>(i + 1);
  return 0;
}

}  // namespace

HeirVelStation::HeirVelStation(wl::TWindow* parent) {
  // The parent shows the station itself, or is bound to one.
  if (const int32_t shown = StationShownBy(parent)) {
    station_ = shown;
    stationWindow_ = parent;
  } else if (HeirVelStation* bound = HeirOfWindow(parent); bound && bound->station_ != 0) {
    station_ = bound->station_;
    stationWindow_ = bound->stationWindow_;
  }
  if (station_ != 0) ListedHeirs().push_back(this);
}

HeirVelStation::~HeirVelStation() {
  std::vector<HeirVelStation*>& listed = ListedHeirs();
  if (auto it = std::find(listed.begin(), listed.end(), this); it != listed.end()) listed.erase(it);
}

bool HeirVelStation::StationAllowed() const { return station_ == 0 || HasControlRights(station_); }

const std::vector<HeirVelStation*>& HeirVelStation::Listed() { return ListedHeirs(); }

HeirVelStation* HeirOfWindow(wl::TWindow* window) { return dynamic_cast<HeirVelStation*>(window); }

void RefreshStationWindows(int32_t stationCode) {
  // A notified window may close and leave the list: walk a copy, asking
  // for each whether it is still listed.
  const std::vector<HeirVelStation*> copy = ListedHeirs();
  for (HeirVelStation* h : copy) {
    const std::vector<HeirVelStation*>& now = ListedHeirs();
    if (std::find(now.begin(), now.end(), h) == now.end()) continue;
    if (stationCode != 0 && StationCodeByIndex(h->StationNumber()) != stationCode) continue;
    h->StationRightsChanged();
  }
}

CPe_ModalDlgInfo::CPe_ModalDlgInfo(const std::string& text, const std::string& caption, int32_t flag)
    : CPe_ModalDlgInfo(0, text, caption, flag) {}

CPe_ModalDlgInfo::CPe_ModalDlgInfo(int32_t unitNumber, const std::string& text, const std::string& caption,
                                   int32_t flag)
    : TUserBox(nullptr, wl::TResId(kPeInfoBoxDialog), 0), unit_(unitNumber), text_(text), caption_(caption),
      flag_(flag) {}

void CPe_ModalDlgInfo::SetupWindow() {
  TUserBox::SetupWindow();
  SetCaption(caption_.c_str());
  if (wl::TWindow* item = GetDlgItem(kPeInfoBoxText)) item->SetWindowText(text_.c_str());
}

void ShowPeInfoBox(int32_t unitNumber, const std::string& text, const std::string& caption) {
  auto* box = new CPe_ModalDlgInfo(unitNumber, text, caption, 0);
  if (!box->Create()) delete box;
}
