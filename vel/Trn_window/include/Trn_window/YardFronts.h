#pragma once
// The cargo fronts of one cargo yard as a stack of pages (`TYardFrontsWnd`
// over `YardFront`), one page per front 1, 2, 3 … up to the first number
// the yard lacks: the front's name, the end of its cargo operations or its
// capacity, how many wagons are loading and unloading with an animation
// each, and the loaded and empty counts of the wagons whose operations are
// done with a still picture. The siding state window makes it in its
// placeholder and refreshes a page when a siding message names its front.
// The pages read the fronts' wagons from the record store of this
// workstation's model. GUI thread only.
#include <cstdint>
#include <vector>

#include "Trn_window/TabbedPicture.h"
#include "TrnYards/PnpRecords.h"

class TDescrShipYard;
class TShippingFront;
namespace wl {
class TAnimateCtrl;
class TStatic;
}  // namespace wl

// The animation of a wagon type's group: state index 0 loading, 1
// unloading, 2 done. An index outside is an impossible state (fatal stop).
unsigned FrontAnimation(int32_t wagonType, int stateIndex);
// The frame of the done animation that shows that many loaded and empty
// wagons.
int DoneFrame(int32_t wagonType, int32_t loaded, int32_t empty);

class TYardFrontsWnd : public TabbedPicture {
 public:
  // Created and filled at once, in the parent's client area.
  TYardFrontsWnd(wl::TWindow* parent, TDescrShipYard* yard);

  TabPicture* CreatePage(int index) override;
  TDescrShipYard* Yard() const { return yard_; }

 private:
  TDescrShipYard* yard_;  // the registry's
};

class YardFront : public TabPicture {
 public:
  static constexpr int kEndTime = 101, kName = 103, kLoading = 117, kUnloading = 118, kDone = 116;
  static constexpr int kLoadingAnimation = 105, kUnloadingAnimation = 106, kDoneAnimation = 104;

  // Created, placed and filled at once; its index is the front number − 1.
  YardFront(TYardFrontsWnd* owner, TShippingFront* front);

  const void* Subject() const override { return front_; }
  // A page shows a front: always.
  virtual bool ShowsFront() const { return true; }
  TShippingFront* Front() const { return front_; }

  // Reads the front's wagons again and shows them.
  void RefreshFrontPage();
  // The loading, unloading and done wagons, in this order, as of the last
  // refresh.
  std::vector<PnpWagon> PageWagons() const;
  // Calendar second at which the cargo operations end; 0: none running.
  int32_t EndTime() const { return endTime_; }

 private:
  void ShowGroup(wl::TAnimateCtrl& animation, wl::TStatic& count, const std::vector<PnpWagon>& wagons, int stateIndex);

  TShippingFront* front_;  // the yard's
  int32_t endTime_ = 0;
  std::vector<PnpWagon> loading_, unloading_, done_;
  wl::TStatic* name_;
  wl::TStatic* endText_;
  wl::TStatic* loadingCount_;
  wl::TStatic* unloadingCount_;
  wl::TStatic* doneCounts_;
  wl::TAnimateCtrl* loadingAnimation_;
  wl::TAnimateCtrl* unloadingAnimation_;
  wl::TAnimateCtrl* doneAnimation_;
};
