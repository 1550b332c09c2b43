/*
 * Stacks the pages of a child dialog one below another and scrolls them by whole pages when the
 * parent is too low to show them. TabbedPicture::Create fits the dialog into its parent, collects
 * pages from CreatePage until that returns null and decides on the scroll bar. TabPicture::Create
 * puts a page at its index times its own height, and EvVScroll later shifts the windows of the
 * collected pages.
 */
#include "Trn_window/TabbedPicture.h"

#include "wl/geometry.h"
#include "wl/scrollbar.h"

namespace {

// The window's place in its parent's client area.
constexpr int kSideInset = 4, kEndInset = 12;

}  // namespace

DEFINE_RESPONSE_TABLE1(TabbedPicture, TRpcDialog, wl::EvMessage(wl::WM_VSCROLL, &TabbedPicture::EvVScroll))

TabbedPicture::TabbedPicture(wl::TWindow* parent, const wl::TResId& resId) : TRpcDialog(parent, resId) {
  Attr.Style = (Attr.Style & ~(wl::WS_POPUP | wl::WS_CAPTION)) | wl::WS_CHILD;
}

bool TabbedPicture::Create() {
  if (!TRpcDialog::Create()) return false;
  const wl::TRect parent = GetParent() ? GetParent()->GetClientRect() : GetClientRect();
  MoveWindow(wl::TRect(parent.left + kSideInset, parent.top + kEndInset, parent.right - kSideInset,
                       parent.bottom - kEndInset));
  for (int index = 0;; ++index) {
    TabPicture* page = CreatePage(index);
    if (!page) break;
    pages_.push_back(page);
  }
  if (!pages_.empty()) {
    const TabPicture& last = *pages_.back();
    // The last page stands for the whole stack, taken to be of equal heights: index 3 and height
    // 200 need 800 pixels, so a parent 700 high gets the bar.
    if (parent.Height() < last.GetWindowRect().Height() * (last.Index() + 1)) {
      scrollUnit_ = last.GetClientRect().Height();
      Attr.Style |= wl::WS_VSCROLL;
      wl::TScrollInfo info;
      info.min = 0;
      info.max = static_cast<int>(pages_.size());
      info.page = 1;
      wl::SetScrollInfo(*this, wl::SB_VERT, info);
    } else {
      Attr.Style &= ~wl::WS_VSCROLL;
    }
  }
  Show(wl::SW_SHOW);
  return true;
}

TabPicture* TabbedPicture::CreatePage(int) { return nullptr; }

wl::LRESULT TabbedPicture::EvVScroll(wl::WPARAM wParam, wl::LPARAM) {
  if (scrollUnit_ == 0) return 0;
  const int code = static_cast<int>(wParam & 0xFFFF);
  if (code != static_cast<int>(wl::SB_THUMBPOSITION) && code != static_cast<int>(wl::SB_THUMBTRACK)) return 0;
  const int position = static_cast<int>((wParam >> 16) & 0xFFFF);
  if (position < 0 || position > ScrollRange() || position == scrollPos_) return 0;
  // Going from position 0 to 2 with a unit of 150 gives -300, so the pages move up; scrollPos_
  // must still hold the old position here.
  const int dy = (scrollPos_ - position) * scrollUnit_;
  scrollPos_ = position;
  for (TabPicture* page : pages_) {
    const wl::TRect r = page->GetWindowRect();
    // GetWindowRect gives screen coordinates, while a child is moved in its parent's client
    // coordinates.
    const wl::TPoint at = ScreenToClient(wl::TPoint(r.left, r.top));
    page->MoveWindow(wl::TRect(at.x, at.y + dy, at.x + r.Width(), at.y + dy + r.Height()));
  }
  return 0;
}

TabPicture::TabPicture(TabbedPicture* owner, const wl::TResId& resId, int32_t index)
    : TRpcDialog(owner, resId), owner_(owner), index_(index) {
  Attr.Style = (Attr.Style & ~(wl::WS_POPUP | wl::WS_CAPTION)) | wl::WS_CHILD;
}

bool TabPicture::Create() {
  if (!owner_ || index_ < 0) return false;
  if (!TRpcDialog::Create()) return false;
  const wl::TRect own = GetWindowRect();
  const int left = owner_->GetClientRect().Width() - wl::ScrollBarExtent() - own.Width();
  const int top = own.Height() * index_;
  MoveWindow(wl::TRect(left, top, left + own.Width(), top + own.Height()));
  Show(wl::SW_SHOW);
  return true;
}
