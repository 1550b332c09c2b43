/*
 * Runs two dialogs that edit the game's station table in place: a list of the stations in use, and
 * a form for one station's name, delays and control flag. The list dialog's add and edit commands
 * run the form, read the accepted values through its getters, store them in the station's record
 * and have the table write it out. Rows carry the station number as item data, which is the link
 * from a row back to its record.
 */
#include "Lgk/LgkSetupDialogs.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Lgk/LgkTable.h"
#include "Se/StationIdentity.h"
#include "qzlib/text_utils.h"
#include "vel/CommandIds.h"
#include "wl/msgbox.h"

namespace {

// A signed integer, 0 for a text that is not one or does not fit.
int32_t NumberOf(const std::string& text) {
  // strtol sets errno on overflow but never clears it, so an old ERANGE would make a good number
  // read as 0.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // No digits at all ("" or "abc") gives 0, while "12abc" gives 12. The explicit bounds matter
  // where long has 64 bits: "3000000000" raises no ERANGE there and still has to give 0.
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

// The number is -1 for a new station and the station's own number for an edit. The table is held
// by reference and must outlive the dialog.
CCreateLGKStationDlg::CCreateLGKStationDlg(wl::TWindow* parent, LgkTable& table, int32_t number)
    : TRpcDialog(parent, wl::TResId(kLgkStationDialog)), table_(table), number_(number) {
  new wl::TEdit(this, kNameEdit, kNameChars + 1);
  new wl::TCheckBox(this, kOnCheck);
}

void CCreateLGKStationDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  // With -1 the controls keep their initial state, and slot 0 is no station, so Station() is asked
  // only for a real number.
  if (number_ < 1 || static_cast<size_t>(number_) >= table_.SlotCount()) return;
  const LgkStationRecord& s = table_.Station(number_);
  if (wl::TWindow* name = GetDlgItem(kNameEdit)) {
    name->SetWindowText(s.name);
    // The name is also the station's section name in the settings file, so an edited name would
    // send the values to another section.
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
    // FindStation gives -1 for no match, and only positive numbers are stations. Without a Yes the
    // form stays open with number_ still -1, so another name can be typed; with a Yes the caller
    // sees the existing number through Number().
    if (existing > 0) {
      if (wl::MessageBox(GetHandle(), "Такая станция уже есть.\nВы хотите изменить станцию?",
                         "Редактирование станции", wl::MB_YESNO | wl::MB_ICONQUESTION) != wl::IDYES)
        return;
      number_ = existing;
    }
  }
  // The controls are copied into members before Destroy, because the caller reads the getters
  // after Execute has returned.
  name_ = name;
  delay_ = NumberOf(ItemText(*this, kDelayEdit));
  ktsDelay_ = NumberOf(ItemText(*this, kKtsDelayEdit));
  auto* on = dynamic_cast<wl::TCheckBox*>(GetDlgItem(kOnCheck));
  on_ = on && on->GetCheck() == wl::TCheckBox::BF_CHECKED;
  Destroy(wl::IDOK);
}

namespace {

// A station record's name holds 99 characters and its terminator.
void StoreName(LgkStationRecord& s, const std::string& name) {
  // Clearing the whole field first supplies the terminator: of a 120-byte name 99 bytes are copied
  // and the last byte stays zero.
  std::memset(s.name, 0, sizeof s.name);
  std::memcpy(s.name, name.data(), std::min(name.size(), sizeof s.name - 1));
}

// Leaves the record's entries and templates alone, so editing a station keeps its object checks.
void StoreFields(LgkStationRecord& s, const CCreateLGKStationDlg& d) {
  StoreName(s, d.Name());
  s.valid = 1;
  s.delay = d.Delay();
  s.ktsDelay = d.KtsDelay();
  s.controlOn = d.On() ? 1 : 0;
}

}  // namespace

DEFINE_RESPONSE_TABLE1(CSetupLGKDlg, TRpcDialog, wl::EvCommand(wl::IDOK, &CSetupLGKDlg::CmOk),
                       wl::EvCommand(CSetupLGKDlg::kAdd, &CSetupLGKDlg::CmAdd),
                       wl::EvCommand(CSetupLGKDlg::kDelete, &CSetupLGKDlg::CmDelete),
                       wl::EvCommand(CSetupLGKDlg::kEdit, &CSetupLGKDlg::CmEdit));

CSetupLGKDlg::CSetupLGKDlg(wl::TWindow* parent, LgkTable& table)
    : TRpcDialog(parent, wl::TResId(kLgkSetupDialog)), table_(table), list_(new wl::TListView(this, kList)) {}

void CSetupLGKDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  list_->SetCheckBoxes(true);
  list_->SetMultipleSelection(true);
  // The column is 45 narrower than the list but at least 40 wide: a width of 300 gives 255, a
  // width of 60 gives 40.
  list_->InsertColumn(0, AnsiToUtf8("Станция"), std::max(list_->GetClientRect().Width() - 45, 40));
  for (size_t number = 1; number < table_.SlotCount(); ++number) {
    const LgkStationRecord& s = table_.Station(static_cast<int32_t>(number));
    if (!s.valid) continue;
    const int row = list_->InsertItem(-1, AnsiToUtf8(s.name));
    // Unused slots are skipped, so a row index is not a station number: with only stations 2 and 5
    // in use, two rows carry 2 and 5.
    list_->SetItemData(row, static_cast<intptr_t>(number));
    list_->SetItemChecked(row, s.controlOn != 0);
  }
}

int CSetupLGKDlg::RowOf(int32_t number) const {
  for (int row = 0; row < list_->GetItemCount(); ++row)
    if (list_->GetItemData(row) == number) return row;
  return -1;
}

void CSetupLGKDlg::CmAdd() {
  CCreateLGKStationDlg d(this, table_, -1);
  if (d.Execute() != wl::IDOK) return;
  if (d.Number() > 0) {
    // A configured station named again: that station is updated; its row
    // stays as it is.
    LgkStationRecord& s = table_.Station(d.Number());
    StoreFields(s, d);
    table_.WriteStation(s);
    return;
  }
  // A name the station model does not know is dropped.
  const int32_t number = StationIndexByCode(StationCodeByName(d.Name().c_str()));
  // Checked before Station() is called, since that would answer a bad number with slot 0 and the
  // new values would land there.
  if (number <= 0 || static_cast<size_t>(number) >= table_.SlotCount()) return;
  LgkStationRecord& s = table_.Station(number);
  s.entries.clear();
  s.templates.clear();
  StoreFields(s, d);
  const int row = list_->InsertItem(-1, AnsiToUtf8(s.name));
  list_->SetItemData(row, number);
  list_->SetItemChecked(row, s.controlOn != 0);
  table_.WriteStation(s);
}

void CSetupLGKDlg::CmEdit() {
  if (list_->GetSelectedCount() != 1) return;
  const int row = list_->GetSelectedIndex();
  const int32_t number = static_cast<int32_t>(list_->GetItemData(row));
  LgkStationRecord& s = table_.Station(number);
  // The form shows controlOn from the record, so a tick changed in the list has to be copied there
  // before the form opens.
  s.controlOn = list_->IsItemChecked(row) ? 1 : 0;
  CCreateLGKStationDlg d(this, table_, number);
  if (d.Execute() != wl::IDOK) return;
  StoreFields(s, d);
  list_->SetItemChecked(row, s.controlOn != 0);
  table_.WriteStation(s);
}

void CSetupLGKDlg::CmDelete() {
  if (list_->GetSelectedCount() != 1) return;
  const int row = list_->GetSelectedIndex();
  // The number comes from the row, so the row may go only after the table has used it.
  table_.DeleteStation(static_cast<int32_t>(list_->GetItemData(row)));
  list_->DeleteItem(row);
}

// Ticks set in the list reach the records here, and every listed station is written, changed or
// not.
void CSetupLGKDlg::CmOk() {
  for (int row = 0; row < list_->GetItemCount(); ++row) {
    LgkStationRecord& s = table_.Station(static_cast<int32_t>(list_->GetItemData(row)));
    s.controlOn = list_->IsItemChecked(row) ? 1 : 0;
    table_.WriteStation(s);
  }
  Destroy(wl::IDOK);
}

void RunSetupLgkDialog(wl::TWindow* parent) {
  LgkTable* table = LgkTableOfGame();
  // Without a table for the current game no dialog opens.
  if (!table) return;
  CSetupLGKDlg(parent, *table).Execute();
}
