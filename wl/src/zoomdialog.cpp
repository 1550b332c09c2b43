// The zoom dialog (see zoomdialog.h).
#include "wl/zoomdialog.h"

#include <cstdlib>
#include <string>

#include "wl/dialog.h"
#include "wl/scrollbar.h"
#include "wl/updown.h"

namespace {

// One row per preset radio button. CheckPreset() and Preset() work with the percent, while Ok()
// stores the fraction of the checked row. The fraction is stored as written here, so 150 % leaves
// 150 and 100 in the scale, and 200 % leaves 2 and 1.
struct PresetScale {
  int id, percent, numerator, denominator;
};
constexpr PresetScale kPresets[] = {
    {TZoomDialog::kRadio100, 100, 1, 1},
    {TZoomDialog::kRadio150, 150, 150, 100},
    {TZoomDialog::kRadio200, 200, 2, 1},
    {TZoomDialog::kRadio250, 250, 250, 100},
};

}  // namespace

TZoomDialog::TZoomDialog(wl::TWindow* parent, TZoomScale& scale, wl::TModule* module)
    : TRpcDialog(parent, kTemplate, module), scale_(scale) {}

// Rounds up to a multiple of 25 and no lower than 25: 100 gives 124 - 24 = 100, 101 gives 125 - 0
// = 125, and 0 gives 24 - 24 = 0, which is raised to 25.
int TZoomDialog::RoundedPercent(int typed) {
  const int rounded = (typed + 24) - (typed + 24) % 25;
  return rounded < 25 ? 25 : rounded;
}

void TZoomDialog::SetupWindow() {
  TRpcDialog::SetupWindow();
  // The cast truncates. Factors written by Ok() are multiples of 0.25, which a double holds
  // exactly, so 2.75 comes back as 275.
  const int percent = static_cast<int>(scale_.factor * 100);
  if (auto* edit = dynamic_cast<wl::TEdit*>(GetDlgItem(kPercentEdit))) {
    edit->SetTextLimit(5);
    edit->SetText(std::to_string(percent).c_str());
  }
  CheckPreset(percent);
  if (auto* arrows = dynamic_cast<wl::TUpDown*>(GetDlgItem(kUpDown))) {
    arrows->SetRange(25, 999);
    arrows->SetStep(25);
    arrows->SetPos(percent);
    arrows->SetBuddy(dynamic_cast<wl::TEdit*>(GetDlgItem(kPercentEdit)));
  }
  // Fit mode 0 is the checked state, here and in Ok().
  if (auto* fit = dynamic_cast<wl::TCheckBox*>(GetDlgItem(kFitCheck)))
    fit->SetCheck(scale_.fitMode == 0 ? wl::TCheckBox::BF_CHECKED : wl::TCheckBox::BF_UNCHECKED);
  // Centred over the station window's client area.
  if (wl::TWindow* parent = GetParent(); parent && parent->IsWindow()) {
    const wl::TRect client = parent->GetClientRect();
    const wl::TPoint centre = parent->ClientToScreen(wl::TPoint(client.Width() / 2, client.Height() / 2));
    const wl::TRect own = GetWindowRect();
    MoveWindow(wl::TRect(wl::TPoint(centre.x - own.Width() / 2, centre.y - own.Height() / 2), own.Size()));
  }
}

// A percent without a row, such as 125, clears every preset button. Ok() depends on that, because
// a checked preset wins over the typed number.
void TZoomDialog::CheckPreset(int percent) {
  for (const PresetScale& p : kPresets)
    if (auto* b = dynamic_cast<wl::TCheckBox*>(GetDlgItem(p.id)))
      b->SetCheck(p.percent == percent ? wl::TCheckBox::BF_CHECKED : wl::TCheckBox::BF_UNCHECKED);
}

void TZoomDialog::Preset(int id) {
  for (const PresetScale& p : kPresets)
    if (p.id == id) {
      CheckPreset(p.percent);
      if (auto* edit = dynamic_cast<wl::TEdit*>(GetDlgItem(kPercentEdit)))
        edit->SetText(std::to_string(p.percent).c_str());
    }
}

// Text that does not begin with a number, or an empty box, reads as 0, which RoundedPercent()
// turns into 25.
int TZoomDialog::TypedPercent() const {
  auto* edit = dynamic_cast<wl::TEdit*>(GetDlgItem(kPercentEdit));
  return edit ? std::atoi(edit->GetText().c_str()) : 0;
}

void TZoomDialog::Ok() {
  auto* fit = dynamic_cast<wl::TCheckBox*>(GetDlgItem(kFitCheck));
  if (fit && fit->GetCheck() == wl::TCheckBox::BF_CHECKED) {
    // Only the mode changes here; the fraction, factor and cell size keep their previous values.
    scale_.fitMode = 0;
  } else {
    scale_.fitMode = 1;
    int numerator = RoundedPercent(TypedPercent()), denominator = 100;
    for (const PresetScale& p : kPresets)
      if (auto* b = dynamic_cast<wl::TCheckBox*>(GetDlgItem(p.id)); b && b->GetCheck() == wl::TCheckBox::BF_CHECKED) {
        numerator = p.numerator;
        denominator = p.denominator;
        break;
      }
    scale_.numerator = numerator;
    scale_.denominator = denominator;
    scale_.factor = static_cast<double>(numerator) / denominator;
    // Eight times the factor: 125 % gives 10, 25 % gives 2. Steps of 25 % always come out whole,
    // so the cast drops nothing.
    scale_.cellWidth = scale_.cellHeight = static_cast<int32_t>(scale_.factor * 8);
  }
  Destroy(wl::IDOK);
}

wl::LRESULT TZoomDialog::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  if (msg == wl::WM_VSCROLL) {
    if (auto* arrows = dynamic_cast<wl::TUpDown*>(GetDlgItem(kUpDown))) CheckPreset(arrows->GetPos());
    return 0;
  }
  if (msg == wl::WM_COMMAND) {
    const int id = wl::LoWord(wParam);
    const unsigned code = wl::HiWord(wParam);
    if (id == kPercentEdit && code == wl::EN_CHANGE) {
      // Runs on each edit, so while 150 is being typed the intermediate 15 clears the buttons and
      // the final digit checks the 150 one.
      CheckPreset(TypedPercent());
      return 0;
    }
    // The range test needs the radio ids to lie in order between these two. An id between them
    // without a row in kPresets changes nothing in Preset().
    if (code == wl::BN_CLICKED && id >= kRadio100 && id <= kRadio250) {
      Preset(id);
      return 0;
    }
    if (id == wl::IDOK && code == wl::BN_CLICKED) {
      Ok();
      return 0;
    }
  }
  return TRpcDialog::WindowProc(msg, wParam, lParam);
}
