// The mark type choice.
#include "HemWindow/HemMarkDialogs.h"

#include "wl/colorbutton.h"
#include "wl/dc.h"
#include "wl/notavailable.h"

namespace {
constexpr int kSetup = 908;

// A system colour of the table (its index with the top bit) as the screen
// shows it.
wl::TColor ScreenColour(uint32_t c) { return (c & 0x80000000u) ? wl::GetSysColor(int(c & 0xFF)) : c; }
}  // namespace

TMarkTypeChoiceDlg::TMarkTypeChoiceDlg(wl::TWindow* parent, unsigned resId, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(resId), module) {
  for (int kind = 0; kind < kHemMarkKinds; ++kind)
    buttons_[kind] = new wl::ColorButton(this, kHemFirstMarkType + kind);
}

void TMarkTypeChoiceDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  ShowColours();
  KeepOnScreen();
}

void TMarkTypeChoiceDlg::ShowColours() {
  for (int kind = 0; kind < kHemMarkKinds; ++kind)
    if (const HemMarkEntry* e = table_.Entry(kHemFirstMarkType + kind))
      buttons_[kind]->SetColors(ScreenColour(e->background), ScreenColour(e->text));
}

wl::LRESULT TMarkTypeChoiceDlg::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  const int type = static_cast<int>(id);
  if (type >= kHemFirstMarkType && type < kHemFirstMarkType + kHemMarkKinds) {
    Destroy(type);
    return 0;
  }
  if (type == kMarkChoiceNone || type == wl::IDCANCEL) {
    Destroy(kMarkChoiceNone);
    return 0;
  }
  if (type == kSetup) {
    ShowNotAvailableYet("TMarkSetupDlg");
    return 0;
  }
  return TRpcDialog::EvCommand(id, control, notifyCode);
}
