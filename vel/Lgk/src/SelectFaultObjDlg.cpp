// The choice of a faulty object by its place and its name.
#include <cstdio>
#include <cstring>

#include "Info/ReferenceTexts.h"
#include "Lgk/FaultDialogs.h"
#include "Lgk/FaultObjectChoice.h"
#include "Lgk/StationPairTable.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/msgbox.h"

namespace {

// The one open dialog; the dialog clears it as it goes.
CSelectFaultObjDlg* g_openChoice = nullptr;

std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// A text of the language pack without its menu accelerator mark.
std::string PackText(uint32_t id) {
  const char* text = ResourceText(id).narrow;
  std::string out = text != nullptr ? text : "";
  std::erase(out, '&');
  return out;
}

bool IsApproach(uint32_t address) {
  const o_base o(address);
  return o.Address() != 0 && static_cast<uint8_t>(o.OBJ_NATURE) == 1 && o.OBJTYPE == 1;
}

}  // namespace

CSelectFaultObjDlg::CSelectFaultObjDlg(wl::TWindow* parent, int templateId, wl::TModule* module)
    : TRpcDialog(parent, templateId, module),
      places_(new wl::TComboBox(this, kPlaces)),
      objects_(new wl::TComboBox(this, kObjects)),
      infoStatic_(new wl::TStatic(this, kInfo)) {}

CSelectFaultObjDlg::~CSelectFaultObjDlg() {
  if (g_openChoice == this) g_openChoice = nullptr;
}

void CSelectFaultObjDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  StationPairTable::Instance().FillListAll(*places_, {}, StationPairTable::kAll);
  if (places_->GetCount() == 1) {
    places_->SetSelIndex(0);
    // Setting a combo box selection from code sends no CBN_SELCHANGE, so the handler is called by
    // hand to load the only place's objects.
    PlaceChosen();
  }
  places_->EnableWindow(places_->GetCount() > 1);
  Show(wl::SW_SHOW);
  if (wl::TWindow* ok = GetDlgItem(wl::IDOK)) ok->EnableWindow(SelectedObject() != nullptr);
}

void CSelectFaultObjDlg::PlaceChosen() { BuildObjects(nullptr); }

void CSelectFaultObjDlg::ObjectChosen() {
  if (wl::TWindow* ok = GetDlgItem(wl::IDOK)) ok->EnableWindow(SelectedObject() != nullptr);
  UpdateInfo();
}

// While building_ is set the list is being refilled, and a text change made by BuildObjects itself
// must not start a second build inside the first.
void CSelectFaultObjDlg::NameTyped() {
  if (building_ || !typing_) return;
  const std::string typed = objects_->GetText();
  BuildObjects(&typed);
}

// Refills the object list for the chosen place. A null typed means no filter and always refills; a
// typed text keeps only the names that contain it, and the same text again for the same place
// changes nothing.
void CSelectFaultObjDlg::BuildObjects(const std::string* typed) {
  const int at = places_->GetSelIndex();
  StationNamePairRecord record;
  // The item data is the index in the station table, not the list position. A span, or a station
  // code without an index, goes the same way as no choice at all.
  const bool station = at >= 0 && StationPairTable::Instance().At(static_cast<int>(places_->GetItemData(at)), record) &&
                       !record.IsSpan() && StationIndexByCode(record.stationA) != 0;
  building_ = true;
  if (!station) {
    objects_->ClearList();
    objects_->SetText("");
    objects_->EnableWindow(false);
    // A valid selection is 0 or more, so -1 makes SelectedObject return null at once and makes the
    // next station reload its objects.
    place_ = -1;
    objectList_.clear();
    lastTyped_.clear();
    building_ = false;
    UpdateInfo();
    if (wl::TWindow* ok = GetDlgItem(wl::IDOK)) ok->EnableWindow(false);
    return;
  }
  const std::string text = typed != nullptr ? typed->substr(0, 124) : std::string();
  if (at != place_) {
    place_ = at;
    stationCode_ = record.stationA;
    objectList_ = StationFaultObjects(StationIndexByCode(record.stationA));
  } else if (text == lastTyped_ && typed != nullptr) {
    building_ = false;
    return;
  }
  const bool the700s = stationCode_ >= 700 && stationCode_ <= 799;
  objects_->ClearList();
  lastTyped_ = text;
  int chosen = -1;
  for (size_t i = 0; i < objectList_.size(); ++i) {
    const FaultPlaceRecord& r = objectList_[i];
    const std::string name = Field(r.objectName, sizeof r.objectName);
    if (name.empty() || FindTextIgnoringCase(name, text) == std::string_view::npos) continue;
    std::string shown = name;
    if (the700s) {
      char line[200] = {};
      // A name of 4 bytes is followed by 10 blanks, which puts the station name in the 15th
      // column.
      std::snprintf(line, sizeof line, "%-14s%s", name.c_str(), Field(r.stationName, sizeof r.stationName).c_str());
      shown = line;
    }
    const int item = objects_->AddString(shown.c_str());
    // Filtering makes list positions and object numbers differ: if only objects 2 and 4 match, the
    // list has two items that carry 2 and 4.
    objects_->SetItemData(item, static_cast<intptr_t>(i));
    if (!text.empty() && name == text) chosen = item;
  }
  if (objects_->GetCount() == 1) chosen = 0;
  objects_->SetSelIndex(chosen);  // none unless one is chosen
  if (!text.empty()) {
    if (objects_->GetCount() > 1) objects_->ShowDropDown(true);
    // Choosing item -1 empties the edit field, so the typed text is put back afterwards.
    objects_->SetText(text.c_str());
  }
  if (chosen >= 0) objects_->SetSelIndex(chosen);
  building_ = false;
  UpdateInfo();
  objects_->EnableWindow(true);
  if (wl::TWindow* ok = GetDlgItem(wl::IDOK)) ok->EnableWindow(SelectedObject() != nullptr);
}

// The pointer leads into objectList_ and is good until BuildObjects loads or clears that list; a
// mere change of filter leaves it valid.
const FaultPlaceRecord* CSelectFaultObjDlg::SelectedObject() const {
  if (place_ < 0) return nullptr;
  const int at = objects_->GetSelIndex();
  if (at < 0) return nullptr;
  const intptr_t index = objects_->GetItemData(at);
  return index >= 0 && static_cast<size_t>(index) < objectList_.size() ? &objectList_[static_cast<size_t>(index)]
                                                                        : nullptr;
}

void CSelectFaultObjDlg::UpdateInfo() {
  info_.clear();
  if (const FaultPlaceRecord* r = SelectedObject()) {
    const uint32_t address = static_cast<uint32_t>(r->object);
    // Only an approach that has a station name is described by it; everything else, an approach
    // with an empty name included, gets the dialog's station.
    if (IsApproach(address) && r->stationName[0] != 0)
      info_ = PackText(kTextFaultObjApproach) + " " + Field(r->stationName, sizeof r->stationName);
    else
      info_ = PackText(kTextFaultObjStation) + " " + StationDisplayName(stationCode_);
    info_ += "\r\n" + ObjectKindName(address) + " " + Field(r->objectName, sizeof r->objectName);
  }
  infoStatic_->SetText(info_.c_str());
}

void CSelectFaultObjDlg::CmOk() {
  const FaultPlaceRecord* r = SelectedObject();
  if (r == nullptr) {
    if (wl::TWindow* ok = GetDlgItem(wl::IDOK)) ok->EnableWindow(false);
    return;
  }
  // A nonzero value opens the journal for it and ends the dialog with 1; with zero a message is
  // shown and the dialog stays open for another choice.
  if (r->value != 0) {
    ShowFaultJournal(GetParent(), 0, r->value);
    Destroy(1);
    return;
  }
  wl::MessageBox(wl::kNoHandle, (info_ + "\r\n" + PackText(kTextFaultObjSound)).c_str(),
                 PackText(kTextFaultObjCaption).c_str(), wl::MB_OK);
}

void CSelectFaultObjDlg::CmCancel() { Destroy(2); }

void CSelectFaultObjDlg::Destroy(int retVal) {
  // Read before the base class destroys the window, because afterwards IsWindow can no longer tell
  // that it was open.
  const bool modeless = IsWindow() && !IsModal();
  if (g_openChoice == this) g_openChoice = nullptr;
  TRpcDialog::Destroy(retVal);
  if (!modeless || deletePosted_) return;
  deletePosted_ = true;
  // Destroy can be running inside one of this object's own handlers, so the deletion waits for a
  // posted call. deletePosted_ keeps a second Destroy from posting another, and a modal dialog is
  // left to its caller.
  wl::PostCall([this] { delete this; });
}

DEFINE_RESPONSE_TABLE1(CSelectFaultObjDlg, TRpcDialog, wl::EvCommand(wl::IDOK, &CSelectFaultObjDlg::CmOk),
                       wl::EvCommand(wl::IDCANCEL, &CSelectFaultObjDlg::CmCancel),
                       wl::EvChildNotify(CSelectFaultObjDlg::kPlaces, wl::CBN_SELCHANGE, &CSelectFaultObjDlg::PlaceChosen),
                       wl::EvChildNotify(CSelectFaultObjDlg::kObjects, wl::CBN_SELCHANGE, &CSelectFaultObjDlg::ObjectChosen),
                       wl::EvChildNotify(CSelectFaultObjDlg::kObjects, wl::CBN_EDITCHANGE, &CSelectFaultObjDlg::NameTyped))

CSelectFaultObjDlg* OpenSelectFaultObjDlg(wl::TWindow* parent) {
  if (g_openChoice != nullptr) {
    g_openChoice->ModifyExStyle(0, wl::WS_EX_TOPMOST);
    g_openChoice->BringToForeground();
    return g_openChoice;
  }
  auto* dialog = new CSelectFaultObjDlg(parent);
  if (!dialog->Create()) {
    delete dialog;
    return nullptr;
  }
  g_openChoice = dialog;
  return dialog;
}

// Opens nothing: it hands back the dialog already open, or null.
CSelectFaultObjDlg* OpenSelectFaultObjDialog() { return g_openChoice; }
