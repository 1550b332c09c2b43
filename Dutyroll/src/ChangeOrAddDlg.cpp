// The change-or-add question: both answers close it with OK.
#include "ChangeOrAddDlg.h"

namespace dutyroll {

CChangeOrAddDlg::CChangeOrAddDlg(wl::TWindow* parent, wl::TModule* module)
    : wl::TDialog(parent, kChangeOrAddTemplate, module) {}

void CChangeOrAddDlg::CmChange() {
  chosen_ = kIdChange;
  Destroy(wl::IDOK);
}

void CChangeOrAddDlg::CmAdd() {
  chosen_ = kIdAdd;
  Destroy(wl::IDOK);
}

DEFINE_RESPONSE_TABLE1(CChangeOrAddDlg, wl::TDialog, wl::EvCommand(kIdChange, &CChangeOrAddDlg::CmChange),
                       wl::EvCommand(kIdAdd, &CChangeOrAddDlg::CmAdd));

}  // namespace dutyroll
