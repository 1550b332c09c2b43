/*
 * Shows the fronts of a ship yard on tabbed pages, with wagon counts and pictures for loading,
 * unloading and done. The window makes a page for a tab from the front of the matching number. The
 * page reloads its front, sorts copies of the wagons by state (1 loading, 2 unloading, 3 done) and
 * fills its controls from these copies. RefreshFrontPage does all of this and can be called again
 * while the page has a window.
 */
#include "Trn_window/YardFronts.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "TrnYards/ShipYard.h"
#include "qzlib/error.h"
#include "qzlib/Packed.h"
#include "vel/CommandIds.h"
#include "wl/animate.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/uicp.h"

namespace {

// The rows of the wagon types that have pictures of their own; any other
// type takes the row of type 2.
struct AnimationRow {
  int32_t wagonType;
  unsigned animation[3];  // loading, unloading, done
  int doneFrame[2];       // fewer loaded than empty, otherwise
};
constexpr AnimationRow kRows[] = {
    {2, {199, 200, 200}, {148, 0}}, {4, {198, 197, 198}, {27, 0}}, {6, {196, 195, 195}, {0, 23}},
    {7, {191, 192, 192}, {0, 24}},  {9, {194, 193, 193}, {0, 24}},
};

const AnimationRow& RowOf(int32_t wagonType) {
  for (const AnimationRow& row : kRows)
    if (row.wagonType == wagonType) return row;
  // The fallback depends on type 2 staying first in kRows.
  return kRows[0];
}

// Copies rather than pointers, so the page's lists do not hang on front.wagons, which the next
// Reload may change.
std::vector<PnpWagon> CopiesOf(const TShippingFront& front, int32_t state) {
  std::vector<PnpWagon> copies;
  for (const PnpWagon& wagon : front.wagons)
    if (wagon.State() == state) copies.push_back(wagon);
  return copies;
}

// The latest end of the cargo operations among the front's wagons in that
// state, as last read; 0 when none.
int32_t LatestEndTime(const TShippingFront& front, int32_t state) {
  int32_t latest = 0;
  for (const PnpWagon& wagon : front.wagons)
    if (wagon.State() == state) latest = std::max(latest, wagon.EndTime());
  return latest;
}

void SetStaticText(wl::TStatic& control, const std::string& text1251) {
  control.SetText(Cp1251ToUi(text1251).c_str());
}

}  // namespace

// The index is one below the wagon state: 0 loading, 1 unloading, 2 done. Type 4 with index 1
// gives 197; type 5 has no row, so index 0 gives 199 from type 2.
unsigned FrontAnimation(int32_t wagonType, int stateIndex) {
  if (stateIndex < 0 || stateIndex > 2) SystemFailureAt("A", "Trn_window\\YardFront", 43);
  return RowOf(wagonType).animation[stateIndex];
}

// Equal counts take the second frame: for type 6, 1 loaded and 3 empty give frame 0, while 3 and 3
// give 23.
int DoneFrame(int32_t wagonType, int32_t loaded, int32_t empty) {
  return RowOf(wagonType).doneFrame[loaded < empty ? 0 : 1];
}

TYardFrontsWnd::TYardFrontsWnd(wl::TWindow* parent, TDescrShipYard* yard)
    : TabbedPicture(parent, wl::TResId(kYardFrontsDialog)), yard_(yard) {
  if (!TabbedPicture::Create()) return;
  // The end-time text of the template belongs to the pages.
  if (wl::TWindow* endTime = GetDlgItem(YardFront::kEndTime)) endTime->Show(wl::SW_HIDE);
}

TabPicture* TYardFrontsWnd::CreatePage(int index) {
  // Tabs count from 0 and fronts from 1, so tab 0 shows front 1. Without a yard or such a front
  // the result is null.
  TShippingFront* front = yard_ ? yard_->FindFront(index + 1) : nullptr;
  YardFront* page = front ? new YardFront(this, front) : nullptr;
  if (wl::TWindow* parent = GetParent(); parent && parent->IsWindow()) parent->SetFocus();
  return page;
}

YardFront::YardFront(TYardFrontsWnd* owner, TShippingFront* front)
    : TabPicture(owner, wl::TResId(kYardFrontsDialog), front ? front->number - 1 : -1), front_(front) {
  endText_ = new wl::TStatic(this, kEndTime, 250);
  name_ = new wl::TStatic(this, kName);
  loadingCount_ = new wl::TStatic(this, kLoading);
  unloadingCount_ = new wl::TStatic(this, kUnloading);
  doneCounts_ = new wl::TStatic(this, kDone);
  loadingAnimation_ = new wl::TAnimateCtrl(this, kLoadingAnimation);
  unloadingAnimation_ = new wl::TAnimateCtrl(this, kUnloadingAnimation);
  doneAnimation_ = new wl::TAnimateCtrl(this, kDoneAnimation);
  if (!TabPicture::Create() || !front_) return;
  // A front of no wagon kind has no name to show: the field stays empty.
  SetStaticText(*name_, front_->Title());
  RefreshFrontPage();
}

void YardFront::RefreshFrontPage() {
  if (!front_ || !IsWindow()) return;
  // Reloaded before anything is read, so the end time, the three lists and the capacity come from
  // the same state of the front.
  front_->Reload();
  // Done wagons have no part in the end time. It is 0 when neither group has one, and the capacity
  // is shown instead.
  endTime_ = std::max(LatestEndTime(*front_, 2), LatestEndTime(*front_, 1));
  loading_ = CopiesOf(*front_, 1);
  unloading_ = CopiesOf(*front_, 2);
  done_ = CopiesOf(*front_, 3);

  char text[250] = {};
  if (endTime_ != 0) {
    const std::time_t moment = endTime_;
    std::tm local{};
    localtime_r(&moment, &local);
    std::strftime(text, sizeof text, "окончание операций в %H:%M", &local);
  } else {
    std::snprintf(text, sizeof text, "вместимость      %d вагонов", front_->capacity);
  }
  SetStaticText(*endText_, text);
  // Cleared first because an empty group leaves its count untouched; a number from the previous
  // refresh would otherwise stay.
  SetStaticText(*loadingCount_, "");
  SetStaticText(*unloadingCount_, "");
  SetStaticText(*doneCounts_, "");

  ShowGroup(*loadingAnimation_, *loadingCount_, loading_, 0);
  ShowGroup(*unloadingAnimation_, *unloadingCount_, unloading_, 1);

  if (done_.empty()) {
    doneAnimation_->Show(wl::SW_HIDE);
    return;
  }
  int32_t loaded = 0, empty = 0;
  // The conditional picks which counter to raise; three loaded wagons and one empty show as "3/1".
  for (const PnpWagon& wagon : done_) ++(wagon.Loaded() ? loaded : empty);
  SetStaticText(*doneCounts_, std::to_string(loaded) + "/" + std::to_string(empty));
  const int32_t type = done_.front().WagonType();
  doneAnimation_->Open(LanguageModule(), FrontAnimation(type, 2));
  // The done picture stands still on one frame, sought only after Open has loaded the clip.
  doneAnimation_->Seek(DoneFrame(type, loaded, empty));
  doneAnimation_->Show(wl::SW_SHOW);
  doneAnimation_->Stop();
}

void YardFront::ShowGroup(wl::TAnimateCtrl& animation, wl::TStatic& count, const std::vector<PnpWagon>& wagons,
                          int stateIndex) {
  if (wagons.empty()) {
    animation.Stop();
    animation.Show(wl::SW_HIDE);
    return;
  }
  // The first wagon's type chooses the picture for the whole group, even when the types are mixed.
  animation.Open(LanguageModule(), FrontAnimation(wagons.front().WagonType(), stateIndex));
  // Plays from the first frame to the last and repeats without end.
  animation.Play(0, -1, -1);
  animation.Show(wl::SW_SHOW);
  SetStaticText(count, std::to_string(wagons.size()));
}

// Keeps a fixed order of loading, unloading, done, as of the last refresh.
std::vector<PnpWagon> YardFront::PageWagons() const {
  std::vector<PnpWagon> all = loading_;
  all.insert(all.end(), unloading_.begin(), unloading_.end());
  all.insert(all.end(), done_.begin(), done_.end());
  return all;
}
