// The station list's in-place editor of the officers.
#include "EditableListCtrl.h"

#include "ChangeOrAddDlg.h"
#include "platform/codepage.h"

namespace dutyroll {

namespace {

// Posted to the list: the editor lost the focus (the edit ends outside the
// toolkit's focus handling), then the editor window goes.
enum : uint32_t { kMsgFinishEdit = wl::WM_USER + 0x61, kMsgDropEditor = wl::WM_USER + 0x62 };

// An item shorter than the text never matches; "Иванов И.И." matches "иванов".
bool StartsWithNoCase(const std::string& item, const std::string& text) {
  return item.size() >= text.size() && plat::EqualNoCase1251(item.substr(0, text.size()), text);
}

}  // namespace

// The level decides the kind of box: any value but 0 gives an edit field for typing, 0 only a list
// to choose from.
CInPlaceCombo::CInPlaceCombo(wl::TWindow* list, CDutyStation& station, int row, int column, const wl::TRect& cell,
                             int32_t right, wl::TModule* module)
    : wl::TComboBox(list, kIdInPlaceCombo, cell.left, cell.top, cell.Width(), cell.Height(),
                    right != 0 ? wl::CBS_DROPDOWN : wl::CBS_DROPDOWNLIST, 0, module),
      station_(station),
      row_(row),
      column_(column),
      right_(right) {
  // The cell is read here because SetupWindow looks for the officer shown in it. The list holds
  // UTF-8, so the text is converted before it is compared with the names.
  if (auto* l = dynamic_cast<wl::TListView*>(list)) cellText_ = plat::FromUtf8(l->GetItemText(row, column));
}

void CInPlaceCombo::MakeWidget() {
  // The style is completed before the base creates the widget from it.
  Attr.Style |= wl::WS_VISIBLE | wl::WS_VSCROLL;
  wl::TComboBox::MakeWidget();
}

void CInPlaceCombo::SetupWindow() {
  wl::TComboBox::SetupWindow();
  for (const CDutyPerson& p : station_.officers.Entries()) AddString(p.name.c_str());
  if (right_ == 0) {
    // At level 0 the officer shown in the cell is preselected; if no name begins with the cell's
    // text, as with the prompt for a surname, nothing is selected.
    for (int i = 0; i < GetCount(); ++i)
      if (StartsWithNoCase(GetString(i), cellText_)) {
        SetSelIndex(i);
        break;
      }
  } else {
    SetText("");
  }
  // The edit ends by the loss of focus, so the editor has to hold the focus from the start.
  SetFocus();
}

CEditableListCtrl::CEditableListCtrl(wl::TWindow* parent, int resourceId, wl::TModule* module)
    : wl::TListView(parent, resourceId, module), module_(module) {
  // Scrolling the rows takes the focus back to the list, which ends an edit.
  SetScrollNotify(true);
}

bool CEditableListCtrl::EditOfficer(int row, CDutyStation& station, int32_t right) {
  // editor_ stays set until EvDropEditor has run, so a new edit is refused while an ended one is
  // still being cleared away.
  if (editor_ || row < 0 || row >= GetItemCount()) return false;
  // Scrolling comes first, since it moves the cell whose rectangle is taken next.
  EnsureVisible(row);
  wl::TRect cell;
  if (!GetCellRect(row, 1, cell)) return false;
  const wl::TRect client = GetClientRect();
  // A column running past the visible area gets an editor cut at the client edge; a cell wholly
  // beyond that edge gets none.
  if (cell.right > client.right) cell.right = client.right;
  if (cell.right <= cell.left) return false;
  editor_ = new CInPlaceCombo(this, station, row, 1, cell, right, module_);
  if (!editor_->Create()) {
    delete editor_;
    editor_ = nullptr;
    return false;
  }
  return true;
}

wl::LRESULT CEditableListCtrl::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  // Once finishing_ is set, notifications of the dying editor go to the base class, so hiding or
  // deleting it cannot start a second finish.
  if (static_cast<int>(id) != kIdInPlaceCombo || !editor_ || control != editor_->GetHandle() || finishing_)
    return wl::TListView::EvCommand(id, control, notifyCode);
  CInPlaceCombo& e = *editor_;
  CDutyPersonList& officers = e.Station().officers;
  switch (notifyCode) {
    case wl::CBN_SELCHANGE: {
      e.chosen = e.GetSelIndex();
      if (e.chosen < 0) break;
      e.chosenText = e.GetString(e.chosen);
      // The choice changes the station's list at once. At level 0 it also ends the edit, because
      // SetFocus takes the focus from the editor.
      officers.MoveToFront(e.chosenText);
      if (e.Right() != 0) e.typed = false;
      else SetFocus();
      break;
    }
    case wl::CBN_EDITCHANGE:
      // Clearing the field makes the next text a new entry. Text altered without passing through
      // empty still counts as an edit of the chosen name.
      if (e.GetText().empty()) e.typed = true;
      break;
    case wl::CBN_KEYDOWN: {
      const unsigned key = e.PressedKey();
      if (key == wl::VK_ESCAPE || key == wl::VK_RETURN) {
        if (key == wl::VK_ESCAPE) e.escaped = true;
        SetFocus();
        return 1;
      }
      // Delete acts on the highlighted item of the open list and removes it from both the
      // station's officers and the box, which keeps the two in step.
      if (key == wl::VK_DELETE && e.Right() != 0 && e.GetDroppedState()) {
        const int index = e.GetListSelIndex();
        if (index < 0) return 0;
        officers.Remove(e.GetString(index));
        e.DeleteString(index);
        return 1;
      }
      return 0;
    }
    case wl::CBN_KILLFOCUS: {
      // The text: the item chosen in the open list, else the edit text at
      // a level other than 0, else none.
      std::string text;
      if (e.GetDroppedState() && e.GetListSelIndex() >= 0) text = e.GetString(e.GetListSelIndex());
      else if (e.Right() != 0) text = e.GetText();
      finishing_ = true;
      // The text is stored because kMsgFinishEdit is handled only after this notification has
      // returned.
      lostText_ = text;
      PostMessage(kMsgFinishEdit);
      break;
    }
    default:
      break;
  }
  return 0;
}

wl::LRESULT CEditableListCtrl::EvFinish(wl::WPARAM, wl::LPARAM) {
  if (editor_) FinishEdit(lostText_);
  return 0;
}

void CEditableListCtrl::FinishEdit(const std::string& lost) {
  CInPlaceCombo& e = *editor_;
  CDutyPersonList& officers = e.Station().officers;
  std::string text = lost;
  if (e.Right() != 0 && !text.empty()) {
    if (e.typed) {
      officers.AddOrSelect(text);
    } else if (text != e.chosenText) {
      // Here a chosen name was altered, say "Иванов" to "Иванова": the operator decides whether it
      // replaces the front name or is added. Any other answer drops the text.
      CChangeOrAddDlg ask(GetParent(), module_);
      ask.Execute();
      if (ask.Chosen() == kIdChange) officers.RenameFront(text);
      else if (ask.Chosen() == kIdAdd) officers.AddOrSelect(text);
      else text.clear();
    }
  }
  if (!e.escaped && !text.empty()) officers.MoveToFront(text);
  // The result is the name now at the front, not the raw text, and is filled in before WM_COMMAND
  // because the parent reads it while handling that message.
  ended_ = {e.Row(), e.Column(), officers.Empty() ? std::string() : officers.Front().name};
  e.Show(wl::SW_HIDE);
  // The editor is only hidden here and deleted by a later message.
  PostMessage(kMsgDropEditor);
  if (GetParent())
    GetParent()->SendMessage(wl::WM_COMMAND, wl::MakeWParam(static_cast<uint16_t>(GetId()), kEndOfficerEdit),
                             static_cast<wl::LPARAM>(GetHandle()));
}

wl::LRESULT CEditableListCtrl::EvDropEditor(wl::WPARAM, wl::LPARAM) {
  // finishing_ is cleared last, so notifications sent during the deletion are still kept away from
  // the edit handling.
  delete editor_;
  editor_ = nullptr;
  finishing_ = false;
  return 0;
}

DEFINE_RESPONSE_TABLE1(CEditableListCtrl, wl::TListView,
                       wl::EvMessage(kMsgFinishEdit, &CEditableListCtrl::EvFinish),
                       wl::EvMessage(kMsgDropEditor, &CEditableListCtrl::EvDropEditor));

}  // namespace dutyroll
