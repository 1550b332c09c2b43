#pragma once
// The registration dialog's station list: a report list whose officer
// cells are edited in place by a combo box (`CInPlaceCombo`, control 4661)
// laid over the cell. The editor works on the station's officer list of
// the dialog's data; when it ends, the list tells its parent with
// kEndOfficerEdit and keeps the row, the column and the text (`EndedEdit`).
#include "Dutyroll/DutyShiftData.h"
#include "wl/dialog.h"
#include "wl/listview.h"

#include <string>

namespace dutyroll {

enum : int { kIdInPlaceCombo = 4661 };
// The list's notification (WM_COMMAND's high word) of an ended edit.
enum : uint16_t { kEndOfficerEdit = 0x4B1 };

class CInPlaceCombo : public wl::TComboBox {
 public:
  // `station` belongs to the dialog's data and outlives the editor.
  CInPlaceCombo(wl::TWindow* list, CDutyStation& station, int row, int column, const wl::TRect& cell, int32_t right,
                wl::TModule* module);
  void SetupWindow() override;

  CDutyStation& Station() const { return station_; }
  int Row() const { return row_; }
  int Column() const { return column_; }
  int32_t Right() const { return right_; }
  int chosen = -1;       // the index chosen in the editor's list
  bool escaped = false;  // Escape was pressed
  bool typed = true;     // the text was typed rather than chosen
  std::string chosenText;  // the text of the item chosen last

 protected:
  void MakeWidget() override;

 private:
  CDutyStation& station_;
  int row_, column_;
  int32_t right_;
  std::string cellText_;
};

class CEditableListCtrl : public wl::TListView {
 public:
  CEditableListCtrl(wl::TWindow* parent, int resourceId, wl::TModule* module);

  // Starts the in-place editor on the officer cell of `row` for the station
  // given; false when the row has no cell on view.
  bool EditOfficer(int row, CDutyStation& station, int32_t right);
  // The editor while an edit runs, else none.
  CInPlaceCombo* Editor() const { return editor_; }

  struct Ended {
    int row = -1, column = -1;
    std::string text;  // 1251
  };
  const Ended& EndedEdit() const { return ended_; }

  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;

 private:
  // The end of the edit as the editor lost the focus, with the text it had.
  void FinishEdit(const std::string& text);
  wl::LRESULT EvFinish(wl::WPARAM, wl::LPARAM);
  wl::LRESULT EvDropEditor(wl::WPARAM, wl::LPARAM);

  CInPlaceCombo* editor_ = nullptr;  // a child: the list deletes it
  bool finishing_ = false;
  std::string lostText_;
  Ended ended_;
  wl::TModule* module_;

  DECLARE_RESPONSE_TABLE(CEditableListCtrl);
};

}  // namespace dutyroll
