/*
 * Tracks the open boxes in one list and steers window activation to the box of highest priority. A
 * box is listed from its constructor until Destroy or its destructor takes it out. Creating a box,
 * closing one, losing activation and returning to the application consult the list. A modeless box
 * deletes itself after closing, so it must be made with new.
 */
#include "Trn_window/UserBox.h"

#include <algorithm>
#include <memory>

#include "vel/CommandIds.h"
#include "wl/activation.h"
#include "wl/geometry.h"

namespace {

// The open boxes in the order they were made. Windows, not game state: a
// box outlives no window of its own.
std::vector<TUserBox*>& Boxes() {
  static std::vector<TUserBox*> boxes;
  return boxes;
}

wl::TWindow* MainWindowOr(wl::TWindow* parent) {
  if (parent) return parent;
  wl::TApplication* app = wl::GetApplicationObject();
  return app ? app->GetMainWindow() : nullptr;
}

}  // namespace

DEFINE_RESPONSE_TABLE1(TUserBox, TRpcDialog,
                       wl::EvMessage(wl::WM_ACTIVATE, &TUserBox::EvActivateMsg),
                       wl::EvMessage(wl::WM_ACTIVATEAPP, &TUserBox::EvActivateAppMsg),
                       wl::EvCommand(kCmUserBoxActivate, &TUserBox::CmTakeActivation))

TUserBox::TUserBox(wl::TWindow* parent, const wl::TResId& resId, int32_t priority)
    : TRpcDialog(MainWindowOr(parent), resId), priority_(priority) {
  Attr.Style &= ~wl::WS_VISIBLE;
  Boxes().push_back(this);
  listed_ = true;
}

TUserBox::~TUserBox() { Unlist(); }

const std::vector<TUserBox*>& TUserBox::OpenBoxes() { return Boxes(); }

TUserBox* TUserBox::TopBox() {
  TUserBox* top = nullptr;
  // Strictly greater, so the oldest box wins a tie: priorities 1, 3, 3 give the second.
  for (TUserBox* b : Boxes())
    if (!top || b->priority_ > top->priority_) top = b;
  return top;
}

void TUserBox::Unlist() {
  // Destroy and then the destructor both come here; without the flag the second erase would get
  // end().
  if (!listed_) return;
  listed_ = false;
  std::vector<TUserBox*>& boxes = Boxes();
  boxes.erase(std::find(boxes.begin(), boxes.end(), this));
}

bool TUserBox::Create() {
  const bool created = TRpcDialog::Create();
  if (created) {
    const TUserBox* top = TopBox();
    // This box is already listed, so top may be itself; an equal priority lets the newer box take
    // over.
    if (!top || priority_ >= top->priority_) wl::SetActiveWindow(*this);
  }
  PlaceAtCursor(this);
  return created;
}

void TUserBox::Destroy(int retVal) {
  const bool hadWindow = IsWindow();
  const bool modeless = hadWindow && !IsModal();
  // Unlisted before TopBox is asked, or the closing box could be chosen as the next active one.
  Unlist();
  TRpcDialog::Destroy(retVal);
  if (hadWindow)
    if (TUserBox* top = TopBox(); top && top->IsWindow()) wl::SetActiveWindow(*top);
  // A modal box stays with its caller, and a repeated Destroy posts no second delete.
  if (!modeless || deletePosted_) return;
  // The object goes once the call that closed it has returned.
  deletePosted_ = true;
  wl::PostCall([this] { delete this; });
}

wl::LRESULT TUserBox::EvActivateMsg(wl::WPARAM wp, wl::LPARAM lp) {
  EvActivate(wl::LoWord(wp), wl::HiWord(wp) != 0, static_cast<wl::THandle>(lp));
  return 0;
}

void TUserBox::EvActivate(unsigned state, bool, wl::THandle other) {
  if (state != wl::WA_INACTIVE || !IsWindow()) return;
  wl::TWindow* to = wl::GetWindowPtr(other);
  if (!to) return;
  for (TUserBox* b : Boxes())
    if (b == to && b->priority_ >= priority_) return;
  wl::RemovePendingInput(*to);
  // Posted, so the activation change now being handled finishes before this box takes activation
  // back.
  PostMessage(wl::WM_COMMAND, kCmUserBoxActivate);
}

wl::LRESULT TUserBox::EvActivateAppMsg(wl::WPARAM wp, wl::LPARAM) {
  if (wp != 0 && TopBox() == this && IsWindow()) wl::SetActiveWindow(*this);
  return 0;
}

void TUserBox::CmTakeActivation() {
  if (IsWindow()) wl::SetActiveWindow(*this);
}
