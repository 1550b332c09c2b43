#pragma once
// The registration dialog "Регистрация дежурной смены" (template 104): the
// dispatcher now on duty in box 1000 and, for every station, its duty
// officer in list 1001. It works on its own copy of the duty data and
// writes the duty file only on OK.
#include "Dutyroll/DutyShiftData.h"
#include "EditableListCtrl.h"
#include "wl/dialog.h"
#include "wl/listview.h"

#include <string>

namespace dutyroll {

enum : int {
  kReliefTemplate = 104,
  kIdPositionLabel = 205,
  kIdBoxPlace = 208,
  kIdOfficerLabel = 209,
  kIdStationList = 1001,
  kIdReliefOk = 204,
  kIdDispatcherBox = 1000,
  kStringEnterSurname = 103,
  // The system menu's item of the About box (a system command 16 to 31).
  kIdmAboutBox = 16,
};

class CReliefDlg : public wl::TDialog {
 public:
  // `right`: 0 lets the operator only choose names already known.
  CReliefDlg(CDutyShiftData data, int32_t right, wl::TModule* module);
  void SetupWindow() override;

  const CDutyShiftData& Data() const { return data_; }
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;

 private:
  void FillStationList();
  // Makes the box's text the current dispatcher and rotates every
  // station's officers.
  void MakeCurrent(const std::string& text);
  // The first item beginning with `text` (no regard to case), searched from
  // the second item to the last and then the first, or from the first; -1.
  int FindInBox(const std::string& text, bool fromFirst) const;
  void DispatcherChosen();
  void DispatcherBoxLeft();
  void CmOkSave();
  // Enter with the box's list closed; Del on an item of its open list.
  bool DispatcherBoxKey(unsigned key);
  void EditOfficerOf(int row);
  // The end of an officer edit: the cell's text, a new name added first.
  void OfficerEdited();
  wl::LRESULT EvSysCommand(wl::WPARAM, wl::LPARAM);
  wl::LRESULT EvVScroll(wl::WPARAM, wl::LPARAM);
  std::string EnterSurnameText() const;

  CDutyShiftData data_;
  int32_t right_;
  wl::TModule* module_;
  wl::TComboBox* box_;
  CEditableListCtrl* stations_;
  std::string boxText_;  // the box's text when it last changed the data

  DECLARE_RESPONSE_TABLE(CReliefDlg);
};

// The labels of the dispatcher and of the officers for the position the
// settings give ("ШН ДЦ", "ДНЦ" or "ДГЦ"; anything else counts as "ДНЦ").
struct ReliefLabels {
  std::string position;
  std::string officers;
};
ReliefLabels LabelsForPosition(std::string position);

}  // namespace dutyroll
