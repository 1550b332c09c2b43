/*
 * Asks whether a unit is uncoupled with or without its locomotive, showing its number; each button
 * ends the dialog with its own id as the result.
 */
#include "Operator/Rascep.h"

#include <string>

#include "wl/dialog.h"

DEFINE_RESPONSE_TABLE1(CRascep, TRpcDialog, wl::EvCommand(CRascep::kWithoutLocomotive, &CRascep::CmWithout),
                       wl::EvCommand(CRascep::kWithLocomotive, &CRascep::CmWith))

CRascep::CRascep(wl::TWindow* parent, int32_t number, const wl::TResId& resId, wl::TModule* module)
    : TRpcDialog(parent, resId, module), number_(number) {
  new wl::TEdit(this, kNumberEdit, 256);
}

void CRascep::SetupWindow() {
  TRpcDialog::SetupWindow();
  if (auto* edit = dynamic_cast<wl::TEdit*>(GetDlgItem(kNumberEdit))) edit->SetText(std::to_string(number_).c_str());
}

void CRascep::CmWithout() { Destroy(kWithoutLocomotive); }
void CRascep::CmWith() { Destroy(kWithLocomotive); }

// Turns that result into 0 without and 1 with the locomotive. Any other result, such as a cancel,
// gives -1.
int32_t RascepLocomotiveFlag(int result) {
  if (result == CRascep::kWithoutLocomotive) return 0;
  if (result == CRascep::kWithLocomotive) return 1;
  return -1;
}
