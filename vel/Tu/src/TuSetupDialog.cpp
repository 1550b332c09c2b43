// The telecontrol setup dialog (see TuSetupDialog.h).
#include "Tu/TuSetupDialog.h"

#include "Se/SeGlobal.h"
#include "Tu/TuMenus.h"
#include "Tu/TuOptions.h"
#include "Tu/TuToolBar.h"
#include "wl/dialog.h"
#include "wl/mdi.h"

namespace {

// Indexed by option number: option 0 is control 122 and option 2 is control 103. Show and Ok both
// go through this table, so a changed order would tie saved options to other controls.
constexpr int kControlOfOption[kTuOptionCount] = {122, 102, 103, 114, 104, 105, 115, 106, 163, 164,
                                                  108, 109, 117, 110, 111, 118, 112, 113, 119, 148,
                                                  107, 121, 123, 152, 157, 159, 165, 150, 155, 166};

// The command menu (any kind) and the five command-window kinds: the main
// box, its tooltip box and its default-window radio button.
struct Group {
  // Kinds 1 to 5 are also the indexes into windowKindLoaded, so a new row needs a kind that
  // KindLoaded accepts.
  int main, tips, radio, kind;  // kind 0: the command menu
};
constexpr Group kGroups[] = {{102, 103, 114, 0}, {104, 105, 115, 4}, {106, 163, 164, 5},
                             {108, 109, 117, 1}, {110, 111, 118, 2}, {112, 113, 119, 3}};
constexpr int kKindBoxes[] = {104, 106, 108, 110, 112};
// The order in which checking 122 picks the default window.
constexpr int kRadioPreference[] = {115, 117, 114, 118, 119, 164};
constexpr int kDefaultWindow = 122, kMenuBox = 102, kMenuTips = 103, kMenuRadio = 114;
constexpr int kSwitchByMouse = 148, kSwitchTips = 107, kStationMenu = 121, kStationMenuTips = 123;
constexpr int kMouseControl = 150;
constexpr int kAlwaysEnabled[] = {148, 121, 152, 157, 159, 165, 150, 155, 166};

// Tooltip boxes are not searched, so a click on one matches no group and changes no other control.
const Group* GroupOf(int id) {
  for (const Group& g : kGroups)
    if (g.main == id || g.radio == id) return &g;
  return nullptr;
}

bool IsRadio(int id) {
  for (const Group& g : kGroups)
    if (g.radio == id) return true;
  return false;
}

}  // namespace

// Returns 0 for a negative or too large option number.
int CSetupTu::ControlOf(int option) {
  return option >= 0 && size_t(option) < kTuOptionCount ? kControlOfOption[option] : 0;
}

CSetupTu::CSetupTu(wl::TWindow* parent, TuSystem& system) : TRpcDialog(parent, kTemplate), system_(system) {}

// A control that is missing or is no check box counts as unchecked, so callers need no test of
// their own.
bool CSetupTu::Checked(int id) const {
  auto* box = dynamic_cast<wl::TCheckBox*>(GetDlgItem(id));
  return box && box->GetCheck() == wl::TCheckBox::BF_CHECKED;
}

void CSetupTu::Check(int id, bool on) {
  if (auto* box = dynamic_cast<wl::TCheckBox*>(GetDlgItem(id)))
    box->SetCheck(on ? wl::TCheckBox::BF_CHECKED : wl::TCheckBox::BF_UNCHECKED);
}

void CSetupTu::Enable(int id, bool on) {
  if (wl::TWindow* control = GetDlgItem(id)) control->EnableWindow(on);
}

// The range test comes first because kind is used as an array index.
bool CSetupTu::KindLoaded(int kind) const {
  return kind >= 1 && kind <= 5 && system_.windowKindLoaded[size_t(kind)];
}

bool CSetupTu::AnyKindLoaded() const {
  for (int kind = 1; kind <= 5; ++kind)
    if (KindLoaded(kind)) return true;
  return false;
}

bool CSetupTu::AnyKindChecked() const {
  for (int id : kKindBoxes)
    if (Checked(id)) return true;
  return false;
}

void CSetupTu::SetupWindow() {
  TRpcDialog::SetupWindow();
  Show(system_.options);
}

// Works in a fixed order: set the checks, clear the main boxes of kinds that are not loaded, then
// derive what is enabled from the checks left. Deriving earlier would enable tooltips and radio
// buttons of a window that cannot be used.
void CSetupTu::Show(const TuOptions& options) {
  for (size_t option = 0; option < kTuOptionCount; ++option) Check(kControlOfOption[option], options[option] == 1);
  Enable(kDefaultWindow, true);
  for (const Group& g : kGroups) {
    const bool loaded = g.kind == 0 ? AnyKindLoaded() : KindLoaded(g.kind);
    Enable(g.main, loaded);
    // Ok reads the boxes back, so a kind that is not loaded is saved as off.
    if (!loaded) Check(g.main, false);
  }
  for (int id : kAlwaysEnabled) Enable(id, true);
  for (const Group& g : kGroups) {
    const bool on = Checked(g.main);
    Enable(g.tips, on);
    Enable(g.radio, on && Checked(kDefaultWindow));
  }
  Enable(kSwitchTips, Checked(kSwitchByMouse));
  Enable(kStationMenuTips, Checked(kStationMenu));
  if (!Checked(kDefaultWindow))
    for (const Group& g : kGroups) Enable(g.radio, false);
}

// Withdraws the default window as a whole, so no radio button stays checked while box 122 is off.
void CSetupTu::ResetDefaultWindow() {
  Check(kDefaultWindow, false);
  for (const Group& g : kGroups) {
    Check(g.radio, false);
    Enable(g.radio, false);
  }
}

// Keeps dependent controls in step after a click. The clicked box already has its new state, and
// the branches only adjust the others or take the click back.
void CSetupTu::Clicked(int id) {
  const bool on = Checked(id);
  if (id == kMenuBox) {
    // The command menu needs at least one checked kind; without one its own check is removed
    // again.
    if (!AnyKindChecked()) {
      Check(kMenuBox, false);
      return;
    }
    if (on) {
      Enable(kMenuTips, true);
      Check(kMenuTips, true);
      if (Checked(kDefaultWindow)) Enable(kMenuRadio, true);
    } else {
      Check(kMenuTips, false);
      Enable(kMenuTips, false);
      if (Checked(kDefaultWindow)) ResetDefaultWindow();
      else Enable(kMenuRadio, false);
    }
    return;
  }
  if (IsRadio(id)) {
    // The six buttons exclude one another.
    for (const Group& g : kGroups) Check(g.radio, g.radio == id);
    return;
  }
  if (const Group* g = GroupOf(id)) {  // a kind box
    if (on) {
      Check(g->tips, true);
      Enable(g->tips, true);
      if (Checked(kDefaultWindow)) Enable(g->radio, true);
      return;
    }
    Check(g->tips, false);
    Enable(g->tips, false);
    // When the cleared kind was the default window, the whole choice goes, box 122 included.
    // Otherwise its button is just disabled.
    if (Checked(g->radio)) ResetDefaultWindow();
    else Enable(g->radio, false);
    // Clearing the last kind takes the menu box with it, which keeps the rule that the menu needs
    // a kind.
    if (!AnyKindChecked()) {
      Check(kMenuBox, false);
      Check(kMenuTips, false);
      Enable(kMenuTips, false);
      Check(kMenuRadio, false);
      Enable(kMenuRadio, false);
    }
    return;
  }
  switch (id) {
    case kDefaultWindow: {
      if (!on) {
        ResetDefaultWindow();
        return;
      }
      int chosen = 0;
      // Enables the button of each checked window and picks the first in the preference order.
      // With 102 and 108 checked, 115 is skipped, 117 is enabled and chosen, and 114 is enabled
      // but not chosen.
      for (int radio : kRadioPreference) {
        const Group* g = GroupOf(radio);
        // The pointer needs no null test because each number in kRadioPreference is a radio button
        // in kGroups.
        if (!Checked(g->main)) continue;
        Enable(radio, true);
        if (chosen == 0) chosen = radio;
      }
      // With no window checked there is nothing to open by default, so box 122 is cleared again.
      if (chosen == 0) {
        Check(kDefaultWindow, false);
        return;
      }
      for (const Group& g : kGroups) Check(g.radio, g.radio == chosen);
      return;
    }
    case kSwitchByMouse:
      Check(kSwitchTips, on);
      Enable(kSwitchTips, on);
      return;
    case kStationMenu:
      Check(kStationMenuTips, on);
      Enable(kStationMenuTips, on);
      return;
    case kMouseControl:
      Enable(kSwitchByMouse, on);
      Enable(kSwitchTips, on);
      // Switch control by mouse depends on mouse control, so turning the latter off clears both
      // switch boxes, and Ok saves them as off.
      if (!on) {
        Check(kSwitchByMouse, false);
        Check(kSwitchTips, false);
      }
      return;
    default: return;
  }
}

// Reads the controls before Destroy, since they are gone afterwards. The dialog object itself
// lives in ShowTuSetupDialog, so system_ can still be used. The options must be stored before
// saving and before the menu and tool bar are updated from them.
void CSetupTu::Ok() {
  TuOptions options{};
  for (size_t option = 0; option < kTuOptionCount; ++option) options[option] = Checked(kControlOfOption[option]) ? 1 : 0;
  Destroy(wl::IDOK);
  system_.options = options;
  SaveTuOptions(system_);
  UpdateStationTuMenu(SeGlobal().MainWindow());
  UpdateTuToolBarIndicator(system_);
}

wl::LRESULT CSetupTu::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  if (msg == wl::WM_COMMAND && wl::HiWord(wParam) == wl::BN_CLICKED) {
    const int id = wl::LoWord(wParam);
    if (id == wl::IDOK) {
      Ok();
      return 0;
    }
    // The defaults only fill the controls; the system's options change when OK is pressed, so
    // Cancel still discards them.
    if (id == kDefaultsButton) {
      TuOptions defaults{};
      SetDefaultTuOptions(defaults, system_);
      Show(defaults);
      return 0;
    }
    // IDCANCEL is left to the base class, which closes the dialog without passing through Ok.
    if (id != wl::IDCANCEL) {
      Clicked(id);
      return 0;
    }
  }
  return TRpcDialog::WindowProc(msg, wParam, lParam);
}

bool ShowTuSetupDialog(wl::TWindow* parent) {
  CSetupTu dialog(parent, TheTuSystem());
  return dialog.Execute() == wl::IDOK;
}
