// The train categories dialog.
#include "HemWindow/PEGroupsDlg.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "HemWindow/HemGraph.h"
#include "HemWindow/PEGroups.h"
#include "HemWindow/SaveNameShema.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/msgbox.h"

namespace {

constexpr int kTree = 101;
constexpr int kNameEdit = 105;
constexpr int kFromEdit = 107;
constexpr int kToEdit = 110;
constexpr int kWidthEdit = 111;
constexpr int kPriorityEdit = 115;
constexpr int kIndicatorEdit = 126;
constexpr int kIndicatorShown = 127;
constexpr int kFirstPatternBox = 200;
constexpr int kConfirm = 901;
constexpr int kCancel = 902;
constexpr int kSaveScheme = 926;
constexpr uint32_t kTextGroupDisplay = 12937;
constexpr uint32_t kTextWidthCaption = 12944;
// One less than the limit of 12 given to the edit, which counts the terminating zero.
constexpr size_t kIndicatorLimit = 11;
constexpr const char* kPathsKey = "Software\\Ambrin\\Vel\\Paths";
constexpr const char* kCategoryPathValue = "КатегорииПоездов";

// The panels: what shows with each kind of row.
constexpr int kCommon[] = {103, 105, 107, 110, 104, 106, 108};
// The display and forecast panels share many ids, so ShowRow hides all the panels before it shows
// one.
constexpr int kDisplayPanel[] = {102, 116, 114, 113, 117, 119, 111, 120, 112, 123, 122, 124, 121};
constexpr int kIndicatorPanel[] = {125, 128, 126, 127};
constexpr int kForecastPanel[] = {102, 116, 114, 113, 117, 119, 111, 120, 112, 109, 1180, 115, 129};

// A node's data: the table (1..3) in the high bits, the row's index below;
// the group nodes carry -1.
intptr_t NodeData(int table, int32_t index) { return (static_cast<intptr_t>(table) << 24) | index; }

// Any number other than 1 or 2 yields the forecast, so Selected rules out 0 before calling this.
TrainCategoryTable& TableOf(TrainCategoryTables& t, int table) {
  return table == 1 ? t.display : table == 2 ? t.indicators : t.forecast;
}

// Reads the category file's path from the machine's registry hive. A missing key or value gives an
// empty path, and CmConfirm then skips saving.
std::string CategoryPath() {
  plat::RegKey key;
  std::string path;
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, kPathsKey, key) != plat::RegOk) return {};
  if (key.GetString(kCategoryPathValue, path) != plat::RegOk) return {};
  return path.substr(0, 260);
}

}  // namespace

// The sixteen pattern boxes share one handler, and both the cancel button and IDCANCEL end in
// CmCancel.
DEFINE_RESPONSE_TABLE1(TPEGroupsDlg, TRpcDialog, wl::EvMessage(wl::WM_NOTIFY, &TPEGroupsDlg::EvNotify),
  wl::EvChildNotify(kWidthEdit, wl::EN_CHANGE, &TPEGroupsDlg::WidthChanged),
  wl::EvChildNotify(kIndicatorEdit, wl::EN_CHANGE, &TPEGroupsDlg::IndicatorText),
  wl::EvChildNotify(kPriorityEdit, wl::EN_CHANGE, &TPEGroupsDlg::PriorityChanged),
  wl::EvCommand(kIndicatorShown, &TPEGroupsDlg::ToggleIndicator),
  wl::EvCommandAndId(200, &TPEGroupsDlg::PatternChanged), wl::EvCommandAndId(201, &TPEGroupsDlg::PatternChanged),
  wl::EvCommandAndId(202, &TPEGroupsDlg::PatternChanged), wl::EvCommandAndId(203, &TPEGroupsDlg::PatternChanged),
  wl::EvCommandAndId(204, &TPEGroupsDlg::PatternChanged), wl::EvCommandAndId(205, &TPEGroupsDlg::PatternChanged),
  wl::EvCommandAndId(206, &TPEGroupsDlg::PatternChanged), wl::EvCommandAndId(207, &TPEGroupsDlg::PatternChanged),
  wl::EvCommandAndId(208, &TPEGroupsDlg::PatternChanged), wl::EvCommandAndId(209, &TPEGroupsDlg::PatternChanged),
  wl::EvCommandAndId(210, &TPEGroupsDlg::PatternChanged), wl::EvCommandAndId(211, &TPEGroupsDlg::PatternChanged),
  wl::EvCommandAndId(212, &TPEGroupsDlg::PatternChanged), wl::EvCommandAndId(213, &TPEGroupsDlg::PatternChanged),
  wl::EvCommandAndId(214, &TPEGroupsDlg::PatternChanged), wl::EvCommandAndId(215, &TPEGroupsDlg::PatternChanged),
  wl::EvCommand(kConfirm, &TPEGroupsDlg::CmConfirm), wl::EvCommand(kCancel, &TPEGroupsDlg::CmCancel),
  wl::EvCommand(wl::IDCANCEL, &TPEGroupsDlg::CmCancel), wl::EvCommand(kSaveScheme, &TPEGroupsDlg::CmSaveScheme))

TPEGroupsDlg::TPEGroupsDlg(wl::TWindow* parent, TrainCategoryTables& tables, int first, unsigned resId,
                           wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(resId), module), caller_(tables), edited_(tables), first_(first) {
  // The controls work on edited_, a copy made in the initializer list. caller_ refers to the
  // caller's tables, which must outlive the dialog and change only in CmConfirm.
  tree_ = new wl::TTreeWindow(this, kTree);
  name_ = new wl::TEdit(this, kNameEdit, 260);
  from_ = new wl::TEdit(this, kFromEdit, 5);
  to_ = new wl::TEdit(this, kToEdit, 5);
  width_ = new wl::TEdit(this, kWidthEdit, 2);
  indicator_ = new wl::TEdit(this, kIndicatorEdit, 12);
  priority_ = new wl::TEdit(this, kPriorityEdit, 5);
  shown_ = new wl::TCheckBox(this, kIndicatorShown);
  for (int i = 0; i < 16; ++i) pattern_.push_back(new wl::TCheckBox(this, kFirstPatternBox + i));
}

// Rebuilds the tree from the flat list of rows and depths. The item data are indexes into edited_,
// so its rows must not be added, removed or reordered while the dialog is open.
void TPEGroupsDlg::AddRows(wl::HTREEITEM under, int table) {
  const TrainCategoryTable& t = TableOf(edited_, table);
  std::vector<wl::HTREEITEM> parents{under};
  for (const PEGroupsNode& n : PEGroupsTreeRows(t, table == 3)) {
    // parents[d] is the item that rows of depth d hang under. For depths 0, 1, 1, 0 the second and
    // third rows go under the first, and the cut back to one entry puts the fourth under the group
    // node.
    parents.resize(static_cast<size_t>(n.depth) + 1);
    const wl::HTREEITEM item = tree_->InsertItem(parents.back(), plat::ToUtf8(n.text), NodeData(table, n.index));
    parents.push_back(item);
  }
}

void TPEGroupsDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  // While filling_ is set, the edit handlers ignore change notifications that come from the code
  // and not from the user.
  filling_ = true;
  for (int group = 1; group <= 3; ++group) {
    const wl::HTREEITEM node =
        tree_->InsertItem(wl::TVI_ROOT, plat::ToUtf8(ResourceText(kTextGroupDisplay + group - 1).narrow), -1);
    AddRows(node, group);
    if (group == first_) {
      tree_->Expand(node, wl::TVE_EXPAND);
      tree_->SelectItem(node);
    }
  }
  filling_ = false;
  // A group node has no row behind it, so the dialog opens with the common fields hidden.
  ShowRow(-1);
  KeepOnScreen();
}

// Reacts only to a selection change in the tree; lParam of the new item is the value packed by
// NodeData, or -1 for a group.
wl::LRESULT TPEGroupsDlg::EvNotify(wl::WPARAM id, wl::LPARAM info) {
  const auto* n = reinterpret_cast<const wl::NMTREEVIEW*>(info);
  if (id == static_cast<wl::WPARAM>(kTree) && n && n->hdr.code == static_cast<unsigned>(wl::TVN_SELCHANGED))
    ShowRow(n->itemNew.lParam);
  return 0;
}

// Returns null for a group node or an index out of range. Otherwise the pointer leads into
// edited_, so writing through it changes the working copy directly.
TrainCategoryRow* TPEGroupsDlg::Selected() {
  if (table_ == 0 || row_ < 0) return nullptr;
  TrainCategoryTable& t = TableOf(edited_, table_);
  return row_ < static_cast<int32_t>(t.rows.size()) ? &t.rows[row_] : nullptr;
}

// Unpacks the item data and shows that row: 0x03000002 means table 3, row 2, and -1 becomes table
// 0 with no row.
void TPEGroupsDlg::ShowRow(intptr_t data) {
  const int table = data < 0 ? 0 : static_cast<int>(data >> 24);
  const int32_t row = data < 0 ? -1 : static_cast<int32_t>(data & 0xFFFFFF);
  // The panels are switched only when the kind of row changes; moving within one table just
  // reloads the values.
  if (table != table_) {
    for (const auto* set : {&kDisplayPanel, &kForecastPanel})
      for (int id : *set)
        if (wl::TWindow* c = ChildWithId(id)) c->Show(wl::SW_HIDE);
    for (int id : kIndicatorPanel)
      if (wl::TWindow* c = ChildWithId(id)) c->Show(wl::SW_HIDE);
    auto show = [&](const int* ids, size_t count) {
      for (size_t i = 0; i < count; ++i)
        if (wl::TWindow* c = ChildWithId(ids[i])) c->Show(wl::SW_SHOW);
    };
    if (table == 1) show(kDisplayPanel, std::size(kDisplayPanel));
    if (table == 2) show(kIndicatorPanel, std::size(kIndicatorPanel));
    if (table == 3) show(kForecastPanel, std::size(kForecastPanel));
    if (table == 1 || table == 3)
      for (wl::TCheckBox* b : pattern_) b->Show(wl::SW_SHOW);
    else
      for (wl::TCheckBox* b : pattern_) b->Show(wl::SW_HIDE);
  }
  // Both must be set before Selected, which finds the row through them.
  table_ = table;
  row_ = row;
  TrainCategoryRow* r = Selected();
  for (int id : kCommon)
    if (wl::TWindow* c = ChildWithId(id)) c->Show(r ? wl::SW_SHOW : wl::SW_HIDE);
  if (!r) return;
  // SetText raises EN_CHANGE, whose handlers would write the shown text back into the row. A
  // forecast value of 57 is shown as 5 and would come back as 50.
  filling_ = true;
  name_->SetText(r->name.c_str());
  if (r->low != 0 && r->high != 0) {
    from_->SetText(std::to_string(r->low).c_str());
    to_->SetText(std::to_string(r->high).c_str());
  } else {
    from_->SetText("");
    to_->SetText("");
  }
  if (table_ == 2) {
    indicator_->SetText(r->shortName.c_str());
    shown_->SetCheck((r->flags & kCategoryCounted) ? wl::TCheckBox::BF_CHECKED : wl::TCheckBox::BF_UNCHECKED);
    // The short name can be typed only while the category is counted.
    indicator_->EnableWindow((r->flags & kCategoryCounted) != 0);
  } else {
    width_->SetText(std::to_string(r->width).c_str());
    // Only the low 16 bits are shown; PEGroupsPattern fills the upper half with the same bits.
    for (int i = 0; i < 16; ++i)
      pattern_[i]->SetCheck((r->pattern >> i) & 1 ? wl::TCheckBox::BF_CHECKED : wl::TCheckBox::BF_UNCHECKED);
    if (table_ == 3) priority_->SetText(std::to_string(r->value / 10).c_str());
  }
  filling_ = false;
}

// Takes an accepted width into the row at once and repaints. Any other text brings up the message
// and is replaced by the corrected one.
void TPEGroupsDlg::WidthChanged() {
  if (filling_ || (table_ != 1 && table_ != 3)) return;
  TrainCategoryRow* r = Selected();
  if (!r) return;
  const PEGroupsWidth w = PEGroupsCheckWidth(width_->GetText());
  if (w.ok) {
    r->width = w.width;
    Invalidate();
    return;
  }
  wl::MessageBeep(wl::MB_ICONHAND);
  wl::MessageBox(GetHandle(), ResourceText(w.boxText).narrow, ResourceText(kTextWidthCaption).narrow,
                 wl::MB_OK | wl::MB_ICONHAND | wl::MB_TOPMOST);
  filling_ = true;
  width_->SetText(w.corrected);
  filling_ = false;
}

// The pattern is rebuilt from all sixteen boxes, so the id of the clicked one is not needed. No
// check of filling_ is required, as setting a box from code sends no click.
void TPEGroupsDlg::PatternChanged(unsigned) {
  TrainCategoryRow* r = Selected();
  if (!r || (table_ != 1 && table_ != 3)) return;
  bool boxes[16];
  for (int i = 0; i < 16; ++i) boxes[i] = pattern_[i]->GetCheck() == wl::TCheckBox::BF_CHECKED;
  r->pattern = PEGroupsPattern(boxes);
  Invalidate();
}

void TPEGroupsDlg::ToggleIndicator() {
  TrainCategoryRow* r = Selected();
  if (!r || table_ != 2) return;
  // The flag is flipped in the row and the row shown again, which brings the check box and the
  // edit's enabled state into line with it.
  r->flags ^= kCategoryCounted;
  ShowRow(NodeData(table_, row_));
}

void TPEGroupsDlg::IndicatorText() {
  TrainCategoryRow* r = Selected();
  if (filling_ || !r || table_ != 2) return;
  r->shortName = indicator_->GetText().substr(0, kIndicatorLimit);
}

void TPEGroupsDlg::PriorityChanged() {
  TrainCategoryRow* r = Selected();
  if (filling_ || !r || table_ != 3) return;
  // The user types tens. 6553 is the largest that fits, since 65530 is within 16 bits while 65540
  // would wrap to 4. Text without digits gives 0.
  const long tens = std::clamp(std::strtol(priority_->GetText().c_str(), nullptr, 10), 0L, 6553L);
  const auto value = static_cast<uint16_t>(tens * 10);
  if (value == r->value) return;
  r->value = value;
}

void TPEGroupsDlg::CmConfirm() {
  // Done before the copy, so that the caller's tables and the saved file both get the cleared
  // flags.
  PEGroupsPrepareIndicators(edited_.indicators);
  caller_ = edited_;
  const std::string path = CategoryPath();
  // Without a configured path the new tables still reach the caller, but no file is written.
  if (!path.empty()) SaveCategoriesTo(caller_, path);
  if (wl::TApplication* app = wl::GetApplicationObject())
    if (wl::TWindow* main = app->GetMainWindow()) main->PostMessage(kHemMsgColorsChanged);
  Destroy(kConfirm);
}

// The caller's tables were never touched, so dropping edited_ is all that cancelling takes.
void TPEGroupsDlg::CmCancel() { Destroy(kCancel); }

void TPEGroupsDlg::CmSaveScheme() {
  // The scheme is made from the working copy, so it includes changes not yet confirmed.
  TSaveNameShema save(this, edited_);
  save.Execute();
}
