#pragma once
// A window that shows a vertical stack of page dialogs, one per object it
// presents (`TabbedPicture`), and the base of its pages (`TabPicture`).
// The window is a child of its parent's client area; it asks its derived
// class for page after page until there is none, each page placing itself
// below the pages before it, and scrolls page by page when they do not fit
// in the parent. The pages are children of the window and go with it. GUI
// thread only.
#include <cstdint>
#include <vector>

#include "wl/rpcdialog.h"

class TabPicture;

class TabbedPicture : public TRpcDialog {
 public:
  TabbedPicture(wl::TWindow* parent, const wl::TResId& resId);

  // Creates the window inside the parent's client area (4 pixels in from
  // the sides, 12 from the top and the bottom), then its pages; false when
  // the window cannot be created.
  bool Create() override;
  // The page of that index, made for this window, or none when there is no
  // more; the base has none.
  virtual TabPicture* CreatePage(int index);

  const std::vector<TabPicture*>& Pages() const { return pages_; }
  // The scroller's vertical unit in pixels (the last page's client height)
  // and its range 0 … pages; unit 0: the pages fit and there is no
  // scroller.
  int ScrollUnit() const { return scrollUnit_; }
  int ScrollRange() const { return scrollUnit_ != 0 ? static_cast<int>(pages_.size()) : 0; }
  int ScrollPosition() const { return scrollPos_; }

  DECLARE_RESPONSE_TABLE(TabbedPicture)
 public:
  // The bar's position: the pages move by whole units.
  wl::LRESULT EvVScroll(wl::WPARAM wParam, wl::LPARAM);

 private:
  std::vector<TabPicture*> pages_;  // children of the window, in creation order
  int scrollUnit_ = 0;
  int scrollPos_ = 0;
};

class TabPicture : public TRpcDialog {
 public:
  // A child dialog of the owner (none leaves it without one).
  TabPicture(TabbedPicture* owner, const wl::TResId& resId, int32_t index);

  // Creates the page and moves it, its size kept, to the right of the
  // owner's client area short of a vertical bar's width, and down by its
  // own height times its index; false without an owner or with a negative
  // index.
  bool Create() override;
  // The object the page shows; none in the base.
  virtual const void* Subject() const { return nullptr; }

  TabbedPicture* Owner() const { return owner_; }
  int32_t Index() const { return index_; }

 protected:
  TabbedPicture* owner_;
  uint8_t flag_ = 0;
  int32_t index_;
};
