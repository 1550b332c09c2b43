#pragma once
// The up-down control (template class "msctls_updown32"): a pair of arrows
// that step a position within a range and write it into its buddy edit.
// Each step sends the parent WM_VSCROLL with SB_THUMBPOSITION in the low
// word and the new position in the high word, and the control's handle as
// lParam.
#include "wl/dialog.h"

namespace wl {

class TUpDown : public TControl {
 public:
  TUpDown(TWindow* parent, int resourceId, TModule* module = nullptr);
  void SetRange(int low, int high);
  // The step of one arrow press (the acceleration of the first interval).
  void SetStep(int step);
  void SetPos(int pos);
  int GetPos() const;
  // The edit the position is written into; none: no buddy.
  void SetBuddy(TEdit* buddy) { buddy_ = buddy; }

 protected:
  void MakeWidget() override;

 private:
  int low_ = 0, high_ = 100, step_ = 1, pos_ = 0;
  TEdit* buddy_ = nullptr;
};

}  // namespace wl
