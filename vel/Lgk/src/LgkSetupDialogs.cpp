#include "Lgk/LgkSetupDialogs.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "Lgk/LgkTable.h"
#include "vel/CommandIds.h"
#include "wl/msgbox.h"

namespace {

// A signed integer, 0 for a text that is not one or does not fit.
int32_t NumberOf(const std::string& text) {
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return 0;
  return static_cast<int32_t>(v);
}

std::string ItemText(wl::TDialog& d, int id) {
  wl::TWindow* item = d.GetDlgItem(id);
  return item ? item->GetWindowText() : std::string();
}

}  // namespace

DEFINE_RESPONSE_TABLE1(CCreateLGKStationDlg, TRpcDialog, wl::EvCommand(wl::IDOK, &CCreateLGKStationDlg::CmOk),
                       wl::EvCommand(CCreateLGKStationDlg::kNothing, &CCreateLGKStationDlg::CmNothing));

CCreateLGKStationDlg::CCreateLGKStationDlg(wl::TWindow* parent, LgkTable& table, int32_t number)
    : TRpcDialog(parent, wl::TResId(kLgkStationDialog)), table_(table), number_(number) {
  new wl::TEdit(this, kNameEdit, kNameChars + 1);
  new wl::TCheckBox(this, kOnCheck);
}

void CCreateLGKStationDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  if (number_ < 1 || static_cast<size_t>(number_) >= table_.SlotCount()) return;
  const LgkStationRecord& s = table_.Station(number_);
  if (wl::TWindow* name = GetDlgItem(kNameEdit)) {
    name->SetWindowText(s.name);
    name->EnableWindow(false);
  }
  if (wl::TWindow* delay = GetDlgItem(kDelayEdit)) delay->SetWindowText(std::to_string(s.delay).c_str());
  if (wl::TWindow* kts = GetDlgItem(kKtsDelayEdit)) kts->SetWindowText(std::to_string(s.ktsDelay).c_str());
  if (auto* on = dynamic_cast<wl::TCheckBox*>(GetDlgItem(kOnCheck)))
    on->SetCheck(s.controlOn ? wl::TCheckBox::BF_CHECKED : wl::TCheckBox::BF_UNCHECKED);
}

void CCreateLGKStationDlg::CmOk() {
  std::string name = ItemText(*this, kNameEdit);
  if (name.size() > kNameChars) name.resize(kNameChars);
  if (number_ == -1) {
    const int32_t existing = table_.FindStation(name);
    if (existing > 0) {
      if (wl::MessageBox(GetHandle(), "Такая станция уже есть.\nВы хотите изменить станцию?",
                         "Редактирование станции", wl::MB_YESNO | wl::MB_ICONQUESTION) != wl::IDYES)
        return;
      number_ = existing;
    }
  }
  name_ = name;
  delay_ = NumberOf(ItemText(*this, kDelayEdit));
  ktsDelay_ = NumberOf(ItemText(*this, kKtsDelayEdit));
  auto* on = dynamic_cast<wl::TCheckBox*>(GetDlgItem(kOnCheck));
  on_ = on && on->GetCheck() == wl::TCheckBox::BF_CHECKED;
  Destroy(wl::IDOK);
}
