#pragma once
// The driver of a train that waits at a siding's join object asks the
// station's operator whether the train shall enter the siding: a siding
// question (Trn_window/ShippingQueries.h) captioned "Машинист локомотива
// №<number>". While it is open the unit carries 0x80 (asked) and not 0x100
// (answered); Yes gives it 0x380 and the driver's operation 0; Cancel, the
// close box and the loss of the station's control right withdraw the
// question once (0x180 cleared). The unit is changed wherever the model
// runs. GUI thread only.
#include <cstdint>
#include <memory>

#include "Trn_window/ShippingQueries.h"

struct UnitSnapshot;

class CTrainDriverQuest_Enter_PNP_Dlg : public TShippingQuery {
 public:
  // `unit` is the record address of the waiting train.
  CTrainDriverQuest_Enter_PNP_Dlg(int32_t unit, TDescrShipYard* yard, std::unique_ptr<UnitSnapshot> snapshot);
  ~CTrainDriverQuest_Enter_PNP_Dlg() override;

  void SetupWindow() override;
  void OnYes() override;
  void OnNo() override;
  void CleanupWindow() override;

  int32_t UnitKey() const { return key_; }
  int32_t StateFlags() const { return flags_; }
  bool Confirmed() const { return confirmed_; }

 private:
  void Withdraw();

  std::unique_ptr<UnitSnapshot> snapshot_;
  int32_t key_ = 0;
  int32_t flags_ = 0;
  bool confirmed_ = false;
};

// The main MDI client's notice of a waiting train (WM_SIDING_NOTIFY with
// wParam the unit's record address): the question, or none for a unit the
// model cannot show.
CTrainDriverQuest_Enter_PNP_Dlg* OpenSidingEntryQuestion(int32_t unit, TDescrShipYard* yard);
