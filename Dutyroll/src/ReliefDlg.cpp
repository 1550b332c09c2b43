// The registration dialog.
#include "ReliefDlg.h"

#include "AboutDlg.h"

#include "platform/codepage.h"
#include "qzlib/IniText.h"
#include "wl/langpack.h"
#include "wl/msgbox.h"
#include "wl/scrollbar.h"

#include <algorithm>

namespace dutyroll {

namespace {

// The dispatcher box: a drop-down list (choosing only) at right level 0, a
// drop-down with an edit field at other levels.
class DispatcherBox : public wl::TComboBox {
 public:
  DispatcherBox(wl::TWindow* parent, int id, bool typing, wl::TModule* module)
      : wl::TComboBox(parent, id, 0, module), typing_(typing) {}

 protected:
  void MakeWidget() override {
    // The low two bits of the style hold the combo box kind, so they are cleared before the new
    // kind is set. This must precede the base call, which creates the widget.
    Attr.Style = (Attr.Style & ~3u) | (typing_ ? wl::CBS_DROPDOWN : wl::CBS_DROPDOWNLIST);
    wl::TComboBox::MakeWidget();
  }

 private:
  bool typing_;
};

bool StartsWithNoCase(const std::string& item, const std::string& text) {
  return item.size() >= text.size() && plat::EqualNoCase1251(item.substr(0, text.size()), text);
}

}  // namespace

// The position comes from a settings file and may be empty or unknown, which gives "ДНЦ:" and
// "ДСП:". "ШН ДЦ" gives "ШН ДЦ:" and "Электромеханики:".
ReliefLabels LabelsForPosition(std::string position) {
  if (position != "ШН ДЦ" && position != "ДГЦ") position = "ДНЦ";
  return {position + ":", std::string(position == "ШН ДЦ" ? "Электромеханики" : "ДСП") + ":"};
}

// The box and the station list are created as children of this dialog. The data is taken by value,
// so edits stay in this copy until it is saved.
CReliefDlg::CReliefDlg(CDutyShiftData data, int32_t right, wl::TModule* module)
    : wl::TDialog(nullptr, kReliefTemplate, module),
      data_(std::move(data)),
      right_(right),
      module_(module),
      box_(new DispatcherBox(this, kIdDispatcherBox, right != 0, module)),
      stations_(new CEditableListCtrl(this, kIdStationList, module)) {}

// The prompt comes from the resource pack if there is one with this string, else from the built-in
// text. It is only displayed and never enters the duty data.
std::string CReliefDlg::EnterSurnameText() const {
  const std::u16string* text = module_ && module_->Pack() ? module_->Pack()->FindString(kStringEnterSurname) : nullptr;
  return text ? plat::FromUtf16(*text) : std::string("Введите ДСП");
}

void CReliefDlg::SetupWindow() {
  wl::TDialog::SetupWindow();
  // The position from the settings file, at most 19 characters.
  std::string position;
  if (!data_.SettingsPath().empty())
    position = qz_ini::ReadIniValue(data_.SettingsPath(), "настройка", "Должность").value_or("");
  if (position.size() > 19) position.resize(19);
  const ReliefLabels labels = LabelsForPosition(position);
  if (wl::TWindow* w = ChildWithId(kIdPositionLabel)) w->SetWindowText(labels.position.c_str());
  if (wl::TWindow* w = ChildWithId(kIdOfficerLabel)) w->SetWindowText(labels.officers.c_str());
  stations_->InsertColumn(0, plat::ToUtf8("Станция"), 120);
  // The column title is the officers' label without its closing colon: "ДСП:" becomes "ДСП".
  stations_->InsertColumn(1, plat::ToUtf8(labels.officers.substr(0, labels.officers.size() - 1)), 240);
  // The list stays disabled until FillStationList finds a dispatcher, as officers are entered for
  // a shift that has one.
  stations_->EnableWindow(false);
  for (const CDutyPerson& p : data_.dispatchers.Entries()) box_->AddString(p.name.c_str());
  if (!data_.imposedDispatcher.empty()) {
    int found = FindInBox(data_.imposedDispatcher, true);
    // An imposed name missing from the box is added first, so that MakeCurrent finds it there and
    // does not insert it a second time.
    if (found < 0) found = box_->AddString(data_.imposedDispatcher.c_str());
    box_->SetSelIndex(found);
    // Imposing a dispatcher counts as a change of shift, so it rotates the officers too; without
    // one the lists are shown as loaded.
    MakeCurrent(data_.imposedDispatcher);
  } else {
    FillStationList();
  }
}

int CReliefDlg::FindInBox(const std::string& text, bool fromFirst) const {
  const int count = box_->GetCount();
  for (int k = 0; k < count; ++k) {
    // With three items the order is 1, 2, 0, so of several matches the front item is taken last.
    // An empty box never enters the loop, so there is no division by zero.
    const int i = fromFirst ? k : (k + 1) % count;
    if (StartsWithNoCase(box_->GetString(i), text)) return i;
  }
  return -1;
}

// The box is searched by beginning but the data by exact name, so the two can disagree. A name not
// in the box goes into both, one only in the box goes into the data, and one in both is selected
// and moved to the front.
void CReliefDlg::MakeCurrent(const std::string& text) {
  const int found = FindInBox(text, false);
  bool known = false;
  for (const CDutyPerson& p : data_.dispatchers.Entries()) known = known || p.name == text;
  if (found < 0) {
    data_.dispatchers.AddAtFront(text);
    box_->InsertString(text.c_str(), 0);
  } else if (!known) {
    data_.dispatchers.AddAtFront(text);
  } else {
    box_->SetSelIndex(found);
    data_.dispatchers.MoveToFront(text);
  }
  boxText_ = text;
  // Each call rotates every station once, so callers must make sure that the dispatcher really
  // changes.
  for (CDutyStation& s : data_.stations) s.officers.Rotate();
  FillStationList();
}

// Rebuilds all rows from the data and sets the box to the front dispatcher. With no dispatcher the
// list is left empty and disabled.
void CReliefDlg::FillStationList() {
  stations_->DeleteAllItems();
  if (data_.dispatchers.Empty()) {
    stations_->EnableWindow(false);
    return;
  }
  box_->SetText(data_.dispatchers.Front().name.c_str());
  // Remembering the shown name lets DispatcherChosen recognise a choice that changes nothing.
  boxText_ = data_.dispatchers.Front().name;
  stations_->EnableWindow(true);
  const std::string enter = EnterSurnameText();
  for (const CDutyStation& s : data_.stations) {
    const int row = stations_->InsertItem(-1, plat::ToUtf8("ст. " + s.name));
    // The row carries the station's esr, by which EditOfficerOf and OfficerEdited find the station
    // again.
    stations_->SetItemData(row, s.esr);
    stations_->SetItemText(row, 1, plat::ToUtf8(s.officers.Empty() ? enter : s.officers.Front().name));
  }
}

wl::LRESULT CReliefDlg::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  // Keys are handled here rather than in the response table because the box needs an answer: 1
  // means the key was used.
  if (control != wl::kNoHandle && static_cast<int>(id) == kIdDispatcherBox && notifyCode == wl::CBN_KEYDOWN)
    return DispatcherBoxKey(box_->PressedKey()) ? 1 : 0;
  if (control != wl::kNoHandle && static_cast<int>(id) == kIdStationList) {
    switch (notifyCode) {
      case wl::LVN_CLICK:
        // Column 1 holds the officer; clicks on the station name do nothing.
        if (stations_->ClickedColumn() == 1) EditOfficerOf(stations_->ClickedRow());
        return 0;
      case wl::LVN_KEYDOWN:
        if (stations_->PressedKey() != wl::VK_INSERT) return 0;
        EditOfficerOf(stations_->GetSelectedIndex());
        return 1;
      // The list sends this while it finishes the edit, when its EndedEdit is already filled in.
      case kEndOfficerEdit:
        OfficerEdited();
        return 0;
      default:
        return 0;
    }
  }
  return wl::TDialog::EvCommand(id, control, notifyCode);
}

bool CReliefDlg::DispatcherBoxKey(unsigned key) {
  // With the list open, Enter is left to the box. With it closed, the focus moves on to the
  // stations, or to the OK button while they are disabled, and DispatcherBoxLeft then takes any
  // typed name.
  if (key == wl::VK_RETURN && !box_->GetDroppedState()) {
    if (stations_->IsWindowEnabled()) stations_->SetFocus();
    else if (wl::TWindow* ok = ChildWithId(kIdReliefOk)) ok->SetFocus();
    return true;
  }
  if (key == wl::VK_DELETE && right_ != 0 && box_->GetDroppedState()) {
    const int index = box_->GetListSelIndex();
    if (index < 0) return false;
    data_.dispatchers.Remove(box_->GetString(index));
    const int left = box_->DeleteString(index);
    // The selection stays at the same place, or goes to the new last item: of three items,
    // deleting index 1 selects 1, and deleting index 2 also selects 1.
    if (left > 0) box_->SetSelIndex(index < left ? index : left - 1);
    return true;
  }
  return false;
}

void CReliefDlg::EditOfficerOf(int row) {
  // The row may come from a click or from the selection, so one that is not in the list is
  // ignored.
  if (row < 0 || row >= stations_->GetItemCount()) return;
  CDutyStation* station = data_.FindStation(static_cast<int32_t>(stations_->GetItemData(row)));
  if (station) stations_->EditOfficer(row, *station, right_);
}

void CReliefDlg::OfficerEdited() {
  const CEditableListCtrl::Ended& e = stations_->EndedEdit();
  if (e.row < 0 || e.row >= stations_->GetItemCount()) return;
  // An empty text means the station has no officers left, so the cell goes back to the prompt.
  if (e.text.empty()) {
    stations_->SetItemText(e.row, e.column, plat::ToUtf8(EnterSurnameText()));
    return;
  }
  stations_->SetItemText(e.row, e.column, plat::ToUtf8(e.text));
  CDutyStation* station = data_.FindStation(static_cast<int32_t>(stations_->GetItemData(e.row)));
  if (!station) return;
  bool known = false;
  for (const CDutyPerson& p : station->officers.Entries()) known = known || p.name == e.text;
  if (!known) station->officers.AddAtFront(e.text);
}

wl::LRESULT CReliefDlg::EvSysCommand(wl::WPARAM wParam, wl::LPARAM lParam) {
  // The low four bits of a system command are reserved for the system and are masked off first:
  // 0x13 counts as 0x10.
  if ((wParam & 0xFFF0) == kIdmAboutBox) {
    CAboutDlg about(this, module_);
    about.Execute();
    return 0;
  }
  return DefaultProcessing(wl::WM_SYSCOMMAND, wParam, lParam);
}

wl::LRESULT CReliefDlg::EvVScroll(wl::WPARAM wParam, wl::LPARAM lParam) {
  // Only scrolling of the station list is caught; the focus it takes makes an open editor finish.
  // Other scroll messages get the default handling.
  if (lParam == static_cast<wl::LPARAM>(stations_->GetHandle())) {
    stations_->SetFocus();
    return 0;
  }
  return DefaultProcessing(wl::WM_VSCROLL, wParam, lParam);
}

void CReliefDlg::DispatcherChosen() {
  const int index = box_->GetSelIndex();
  if (index < 0) return;
  const std::string text = box_->GetString(index);
  // Choosing the current dispatcher again must not rotate the officers a second time.
  if (text == boxText_) return;
  MakeCurrent(text);
}

// A typed dispatcher unknown to the box becomes the current one without
// rotating the officers; a known beginning chooses its item.
void CReliefDlg::DispatcherBoxLeft() {
  const std::string text = box_->GetText();
  if (text.empty()) return;
  const int found = FindInBox(text, false);
  if (found >= 0) {
    box_->SetSelIndex(found);
    return;
  }
  data_.dispatchers.AddAtFront(text);
  // The name goes to index 0 of the box as it goes to the front of the data, so both keep the same
  // order.
  box_->InsertString(text.c_str(), 0);
  box_->SetSelIndex(0);
  FillStationList();
}

// A duty file that cannot be written is shown, and the dialog does not
// report a registration that was not kept.
void CReliefDlg::CmOkSave() {
  if (!data_.Save()) {
    wl::MessageBox(GetHandle(), kDutyFileSaveFailed, "Регистрация дежурной смены", wl::MB_OK | wl::MB_ICONERROR);
    // Ending with IDCANCEL makes the component's DoModal return S_FALSE instead of S_OK.
    Destroy(wl::IDCANCEL);
    return;
  }
  Destroy(wl::IDOK);
}

DEFINE_RESPONSE_TABLE1(CReliefDlg, wl::TDialog, wl::EvCommand(kIdReliefOk, &CReliefDlg::CmOkSave),
                       wl::EvChildNotify(kIdDispatcherBox, wl::CBN_SELCHANGE, &CReliefDlg::DispatcherChosen),
                       wl::EvChildNotify(kIdDispatcherBox, wl::CBN_KILLFOCUS, &CReliefDlg::DispatcherBoxLeft),
                       wl::EvMessage(wl::WM_SYSCOMMAND, &CReliefDlg::EvSysCommand),
                       wl::EvMessage(wl::WM_VSCROLL, &CReliefDlg::EvVScroll));

}  // namespace dutyroll
