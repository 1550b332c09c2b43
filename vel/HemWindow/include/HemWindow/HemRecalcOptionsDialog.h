#pragma once
// The accounting period dialog (template 24): the graph's category sums
// run over the current or the previous 12-hour shift, or over a range of
// the dispatcher's own. Confirming stores the choice in the graph object,
// keeps it in the registry and recomputes all sums; cancelling changes
// nothing.
#include <ctime>

#include "wl/rpcdialog.h"

class THemGlobal;
namespace wl {
class TDateTimePicker;
class TRadioButton;
class TStatic;
}  // namespace wl

class TRecalcOptionsDlg : public TRpcDialog {
 public:
  TRecalcOptionsDlg(wl::TWindow* parent, THemGlobal& graph, unsigned resId, wl::TModule* module = nullptr);

  void SetupWindow() override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;

  void ShowRange();
  void UpdateControls();
  void ShiftMode();
  void CurrentShift();
  void PreviousShift();
  void Apply();
  void CmCancel();

  DECLARE_RESPONSE_TABLE(TRecalcOptionsDlg)

 private:
  // The shift holding the game time.
  void TakeShiftOf(time_t moment);

  THemGlobal& graph_;
  time_t start_, end_;
  time_t lowest_, highest_;  // the graph's earliest moment - 12 hours, + 30 days
  wl::TRadioButton* shiftMode_;
  wl::TRadioButton* ownRange_;
  wl::TRadioButton* current_;
  wl::TRadioButton* previous_;
  wl::TStatic* startText_;
  wl::TStatic* endText_;
  wl::TDateTimePicker* startPicker_;
  wl::TDateTimePicker* endPicker_;
};
