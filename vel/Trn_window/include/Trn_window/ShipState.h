#pragma once
// The state window of a siding (`TShipState`, kind 0 of the siding windows,
// template 121): the yard's fronts as pages (Trn_window/YardFronts.h) in
// placeholder 102, a list of when how many wagons of which type will be
// ready for collection, the yard's completion notice as a check box, and
// buttons that open the shunting task or work window and the journal. It
// stays open when the station's control rights change and sets its
// controls by them. Made with new by OpenShippingWindow; it deletes itself
// when closed. GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "Trn_window/ShippingJournal.h"
#include "TrnYards/PnpRecords.h"
#include "wl/rpcdialog.h"

class TYardFrontsWnd;
namespace wl {
class TButton;
class TCheckBox;
class TListBox;
class TListView;
class TStatic;
}  // namespace wl

// The readiness lines of the wagons the fronts' pages list: one line per
// ready time in ascending order (calendar seconds of the game clock, 0 for
// ready now), each counting the wagons of every type ready by then, loaded
// and empty; "Нет вагонов, готовых к уборке" first when nothing is ready
// now. Wagons in no cargo state of the four are left out (logged).
std::vector<std::string> ReadinessLines(const std::vector<PnpWagon>& wagons);

class TShipState : public TRpcDialog, public TShipping {
 public:
  static constexpr int kHeader = 101, kPlace = 102, kJournal = 103, kNotice = 104, kReadiness = 105;
  static constexpr int kClose = 114, kWork = 118;

  TShipState(TDescrShipYard* yard, int32_t stationNumber);

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  wl::TWindow& Window() override { return *this; }
  void SidingEvent(const SidingMessage& message) override;
  // The notice box and the work button by the rights now; the window
  // stays open.
  void RightsChanged() override;

  // The readiness list anew from the fronts' pages.
  void FillReadiness();

  TYardFrontsWnd* Fronts() const { return fronts_; }
  wl::TListBox& Readiness() const { return *readiness_; }
  wl::TCheckBox& Notice() const { return *notice_; }
  wl::TButton& WorkButton() const { return *work_; }

  DECLARE_RESPONSE_TABLE(TShipState)
 public:
  // wParam the front, lParam the siding message's kind.
  wl::LRESULT EvSidingNotify(wl::WPARAM wParam, wl::LPARAM lParam);
  void CmClose();
  void CmWork();
  void CmJournal();
  void CmNotice();

 private:
  void SetNoticeBox();
  void SetCaptionText();
  wl::TButton* work_;
  wl::TButton* journal_;
  wl::TCheckBox* notice_;
  wl::TListView* header_;
  wl::TListBox* readiness_;
  wl::TStatic* place_;
  TYardFrontsWnd* fronts_ = nullptr;  // a child of the placeholder
  bool deletePosted_ = false;
};
