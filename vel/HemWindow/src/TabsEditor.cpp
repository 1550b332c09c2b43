// The sheet tabs editor of the train graph.
#include "HemWindow/TabsEditor.h"

#include "Hem/HemGlobal.h"
#include "HemWindow/HemLayout.h"
#include "platform/codepage.h"
#include "qzlib/profile.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/listview.h"

namespace {

constexpr int kList = 101;
constexpr int kUp = 102;
constexpr int kDown = 103;
constexpr int kOkButton = 1;
constexpr int kCancelButton = 2;
constexpr int kCheckColumnWidth = 25;

}  // namespace

// Writes sheet:visible pairs in tab order, separated by commas: sheet 3 visible followed by sheet
// 1 hidden gives "3:1,1:0". No tabs give an empty text.
std::string HemTabOrderText(const std::vector<HemSheetTab>& tabs) {
  // Grows with the tab order (the settings reader takes as much back).
  std::string text;
  for (size_t i = 0; i < tabs.size(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(tabs[i].sheet) + ':' + (tabs[i].visible ? '1' : '0');
  }
  return text;
}

DEFINE_RESPONSE_TABLE1(CHemTabsEditorDlg, TRpcDialog,
  wl::EvCommand(kUp, &CHemTabsEditorDlg::MoveUp),
  wl::EvCommand(kDown, &CHemTabsEditorDlg::MoveDown),
  wl::EvCommand(kOkButton, &CHemTabsEditorDlg::CmOk),
  wl::EvCommand(kCancelButton, &CHemTabsEditorDlg::CmCancel))

CHemTabsEditorDlg::CHemTabsEditorDlg(THemGlobal& graph, wl::TWindow* parent, unsigned resId, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(resId), module), graph_(graph), saved_(graph.sheets.Tabs()) {
  list_ = new wl::TListView(this, kList);
}

// The tab is a copy: checking the new row notifies the dialog, which writes
// the graph's tabs anew (the caller's may be one of them).
void CHemTabsEditorDlg::InsertRow(int at, HemSheetTab tab) {
  const int row = list_->InsertItem(at, "");
  list_->SetItemData(row, tab.sheet);
  list_->SetItemChecked(row, tab.visible);
  list_->SetItemText(row, 1, plat::ToUtf8(graph_.sheets.SheetName(tab.sheet)));
}

void CHemTabsEditorDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  list_->SetMultipleSelection(true);
  // Check boxes are switched on before the rows go in, as InsertRow sets the check of the row it
  // adds.
  list_->SetCheckBoxes(true);
  list_->InsertColumn(0, "", kCheckColumnWidth);
  // The sheet name takes the width left beside the check column, less one: a client width of 300
  // leaves 274. The max keeps a very narrow list from giving a negative width.
  list_->InsertColumn(1, plat::ToUtf8(ResourceText(kTextTabsEditorSheet).narrow),
                      std::max(0, list_->GetClientRect().Width() - (kCheckColumnWidth + 1)));
  const HemSheetSet& sheets = graph_.sheets;
  // Both sizes are read again on each pass, because InsertRow can cause the tabs to be replaced
  // while the loop runs.
  for (size_t i = 0; i < sheets.Sheets().size() && i < sheets.Tabs().size(); ++i) InsertRow(-1, sheets.Tabs()[i]);
  EnableMoves();
  KeepOnScreen();
}

// Returns -1 for no selection and for several rows alike, so the moves work on exactly one row.
int CHemTabsEditorDlg::SingleSelection() const { return list_->GetSelectedCount() == 1 ? list_->GetSelectedIndex() : -1; }

// In a list with rows, both buttons stay enabled when there is no single selection; MoveUp and
// MoveDown then return without doing anything.
void CHemTabsEditorDlg::EnableMoves() {
  const int row = SingleSelection();
  const int last = list_->GetItemCount() - 1;
  bool up = true, down = true;
  if (row == 0)
    up = false;
  else if (row == last)
    down = false;
  if (wl::TWindow* b = ChildWithId(kUp)) b->EnableWindow(up);
  if (wl::TWindow* b = ChildWithId(kDown)) b->EnableWindow(down);
}

// Moves the tab in the list and in the graph's sheet set alike. Row k must stay tab k, because
// CheckChanged and CmOk match them by position.
void CHemTabsEditorDlg::MoveUp() {
  const int k = SingleSelection();
  if (k <= 0) return;
  const HemSheetTab tab = graph_.sheets.Tabs()[size_t(k)];
  list_->DeleteItem(k);
  InsertRow(k - 1, tab);
  graph_.sheets.MoveUp(k);
  list_->SetFocus();
  // Selecting the row at its new place lets the next press move the same tab further.
  list_->SetSelectedIndex(k - 1);
  EnableMoves();
}

void CHemTabsEditorDlg::MoveDown() {
  const int k = SingleSelection();
  // The handler checks the bound too: a single row is the first and the
  // last at once.
  if (k < 0 || k + 1 >= list_->GetItemCount() || size_t(k + 1) >= graph_.sheets.Tabs().size()) return;
  const HemSheetTab tab = graph_.sheets.Tabs()[size_t(k)];
  list_->DeleteItem(k);
  // The position counts in the list already shortened by the delete: for A B C with k = 0 the
  // delete leaves B C, and inserting at 1 gives B A C.
  InsertRow(k + 1, tab);
  graph_.sheets.MoveDown(k);
  list_->SetFocus();
  list_->SetSelectedIndex(k + 1);
  EnableMoves();
}

// Writes a changed check straight into the graph's tabs, before OK is pressed; CmCancel is what
// takes it back. A row outside the tabs is ignored.
void CHemTabsEditorDlg::CheckChanged(int row) {
  std::vector<HemSheetTab> tabs = graph_.sheets.Tabs();
  if (row < 0 || size_t(row) >= tabs.size()) return;
  tabs[size_t(row)].visible = list_->IsItemChecked(row);
  graph_.sheets.SetTabs(std::move(tabs));
}

wl::LRESULT CHemTabsEditorDlg::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  if (static_cast<int>(id) == kList && control != wl::kNoHandle) {
    if (notifyCode == wl::LVN_SELCHANGE) EnableMoves();
    if (notifyCode == wl::LVN_CHECKCHANGED) CheckChanged(list_->ClickedRow());
    return 0;
  }
  return TRpcDialog::EvCommand(id, control, notifyCode);
}

void CHemTabsEditorDlg::CmOk() {
  std::vector<HemSheetTab> tabs = graph_.sheets.Tabs();
  // All checks are read again by position, so what is saved follows the list as it stands on OK.
  for (int i = 0; i < list_->GetItemCount() && size_t(i) < tabs.size(); ++i) tabs[size_t(i)].visible = list_->IsItemChecked(i);
  graph_.sheets.SetTabs(tabs);
  TRpcDialog::CmOk();
  ProfileWriteString("ГИД", "LRUлист", HemTabOrderText(tabs).c_str());
  // The cast gives null when there is no layout window or it is of another type, and the rebuild
  // is then skipped. The new tabs are already set at this point.
  if (auto* layout = dynamic_cast<THemLayoutGraph*>(graph_.layoutWindow)) layout->RebuildSheetTabs();
}

void CHemTabsEditorDlg::CmCancel() {
  TRpcDialog::CmCancel();
  // Moves and checks have changed the graph while the dialog was open, so the tabs saved by the
  // constructor are put back, both order and visibility.
  graph_.sheets.SetTabs(saved_);
}

void RunTabsEditor(THemGlobal& graph, wl::TWindow* parent) {
  CHemTabsEditorDlg dialog(graph, parent);
  dialog.Execute();
}
