// The ratio categories dialog.
#include "HemWindow/RatioCategoriesDialog.h"

#include <algorithm>
#include <string>

#include "Hem/HemGlobal.h"
#include "Hem/TrainCategories.h"
#include "HemWindow/CategorySchemes.h"
#include "platform/codepage.h"
#include "qzlib/GameClock.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/langpack.h"
#include "wl/listview.h"

namespace {
constexpr int kList = 101;
constexpr unsigned kCountedImages = 20;
constexpr int kCountedImageWidth = 14;
constexpr uint32_t kCountedImageMask = 0xFF00FF;  // magenta, see through
// A single click toggles only on the image at the row's left.
constexpr int kImageColumnEdge = 20;
constexpr int kImageNotCounted = 0;
constexpr int kImageCounted = 1;
constexpr unsigned kSpaceKey = ' ';
// A rough width of a character of the list's font.
constexpr int kCharWidth = 7;
}  // namespace

DEFINE_RESPONSE_TABLE1(TRatioCategoriesDlg, TRpcDialog,
  wl::EvCommand(kRatioCategoriesApplied, &TRatioCategoriesDlg::Apply),
  wl::EvCommand(kRatioCategoriesCancelled, &TRatioCategoriesDlg::CmCancel))

TRatioCategoriesDlg::TRatioCategoriesDlg(THemGlobal& graph, wl::TWindow* parent, unsigned resId, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(resId), module), graph_(graph) {
  list_ = new wl::TListView(this, kList);
}

void TRatioCategoriesDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  // The template is shared with the span's thread numbers: the caption
  // says what this dialog chooses.
  SetCaption(ResourceText(kTextRatioCategoriesCaption).narrow);
  // The strip holds the two row images, in the order of kImageNotCounted and kImageCounted.
  if (const wl::TModule* m = LanguageModule(); m && m->Pack())
    list_->SetImageStrip(m->Pack()->BitmapPath(kCountedImages), kCountedImageWidth, kCountedImageMask);
  FillList();
  KeepOnScreen();
}

// Rows and columns are removed first, so a second call doesn't double them. It does nothing while
// the list has no window.
void TRatioCategoriesDlg::FillList() {
  if (!list_->IsWindow()) return;
  list_->DeleteAllItems();
  list_->DeleteColumnsFrom(0);
  list_->InsertColumn(0, "", 10);
  size_t widest = 0;
  for (const TrainCategoryRow& row : graph_.categories.indicators.rows) {
    if (row.parentKey != 0) continue;  // sub-categories are counted with their parent
    const int at = list_->InsertItem(list_->GetItemCount(), plat::ToUtf8(row.name),
                                     row.flags & kCategoryCounted ? kImageCounted : kImageNotCounted);
    // The row's key is stored instead of its index, so that Apply looks the category up in the
    // table afresh.
    list_->SetItemData(at, static_cast<intptr_t>(row.Key()));
    // The length is taken from the stored name and not from the UTF-8 text, in which a letter
    // outside ASCII takes several bytes.
    widest = std::max(widest, row.name.size());
  }
  // A longest name of 20 gives 20 * 7 + 14 = 154 pixels; in a list 200 wide the column still fills
  // the 200.
  const int wanted = static_cast<int>(widest) * kCharWidth + kCountedImageWidth;
  list_->SetColumnWidth(0, std::max(wanted, list_->GetClientRect().Width()));
}

// The image alone holds the pending choice, and the category table stays as it is until Apply. A
// position outside the list gives -1 and is ignored; otherwise the exclusive or swaps 0 and 1.
void TRatioCategoriesDlg::ToggleItem(int item) {
  const int image = item >= 0 && item < list_->GetItemCount() ? list_->GetItemImage(item) : -1;
  if (image < 0) return;
  list_->SetItemImage(item, image ^ 1);
}

// Handles the notifications of the list itself and passes other commands, such as the two buttons,
// to the base class.
wl::LRESULT TRatioCategoriesDlg::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  if (static_cast<int>(id) == kList && control != wl::kNoHandle) {
    switch (notifyCode) {
      case wl::LVN_DBLCLK:
        // A double click counts anywhere in the row, unlike the single click below. ToggleItem
        // drops a row number that isn't in the list.
        ToggleItem(list_->ClickedRow());
        return 0;
      case wl::LVN_CLICK:
        if (list_->ClickedX() >= 0 && list_->ClickedX() <= kImageColumnEdge) ToggleItem(list_->ClickedRow());
        return 0;
      case wl::LVN_KEYDOWN:
        // Space acts only on a single selected row. The 1 returned after a toggle sets it apart
        // from the keys left alone, which return 0.
        if (list_->PressedKey() != kSpaceKey || list_->GetSelectedCount() != 1) return 0;
        ToggleItem(list_->GetSelectedIndex());
        return 1;
      default:
        return 0;
    }
  }
  return TRpcDialog::EvCommand(id, control, notifyCode);
}

// Carries the images over into the table. A key the table no longer holds is skipped, and just the
// kCategoryCounted bit of a row changes. Sub-categories aren't in the list, so their own flags
// stay untouched.
void TRatioCategoriesDlg::Apply() {
  TrainCategoryTable& table = graph_.categories.indicators;
  for (int i = 0; i < list_->GetItemCount(); ++i) {
    const int32_t row = table.Find(static_cast<uint32_t>(list_->GetItemData(i)));
    if (row < 0) continue;
    int32_t& flags = table.rows[size_t(row)].flags;
    if (list_->GetItemImage(i) & 1)
      flags |= kCategoryCounted;
    else
      flags &= ~kCategoryCounted;
  }
  // The rows change even when the file is not known.
  if (const std::string path = CategoryPathSetting(); !path.empty()) graph_.categoryFile.WriteIndicators(path, table);
  // Comes after the loop, so that the accounting is worked out with the complete new choice.
  graph_.RefreshAccounting(GameClock::Instance().CurrentGameTime());
  Destroy(kRatioCategoriesApplied);
}

// Nothing has to be undone here, since toggling changed only images in the list.
void TRatioCategoriesDlg::CmCancel() { Destroy(kRatioCategoriesCancelled); }

int RunRatioCategories(THemGlobal& graph, wl::TWindow* parent) {
  TRatioCategoriesDlg dialog(graph, parent);
  return dialog.Execute();
}
