#pragma once
// The question "Изменить или Создать ?" (template 216) asked when an
// officer name chosen from the in-place editor's list was edited: rename
// the station's officer or add the name as a new one.
#include "wl/dialog.h"

namespace dutyroll {

enum : int { kChangeOrAddTemplate = 216, kIdChange = 202, kIdAdd = 203 };

class CChangeOrAddDlg : public wl::TDialog {
 public:
  CChangeOrAddDlg(wl::TWindow* parent, wl::TModule* module);
  // The button that closed it: kIdChange, kIdAdd, or 0 (Cancel).
  int Chosen() const { return chosen_; }

 private:
  void CmChange();
  void CmAdd();
  int chosen_ = 0;

  DECLARE_RESPONSE_TABLE(CChangeOrAddDlg);
};

}  // namespace dutyroll
