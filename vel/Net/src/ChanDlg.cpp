// The peer link list: one row per peer of the client table's connected
// list, its address and its link state.
#include "Net/ChanDlg.h"

#include "Net/PeerExchange.h"
#include "platform/codepage.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

constexpr int kList = 101;

// An id without a resource text gives an empty string, so a caller can append the result untested.
std::string Utf8(uint32_t id) {
  const char16_t* text = ResourceText(id).wide;
  return text != nullptr ? plat::Utf16ToUtf8(text) : std::string();
}

}  // namespace

// The two link bits add up: a peer with both shows the model text followed directly by the hem
// text. A nonzero state with neither bit gives an empty cell, since the "none" text belongs to 0
// alone.
std::string PeerStateText(uint32_t state) {
  if (state == 0) return Utf8(kTextPeerLinkNone);
  std::string text;
  if ((state & kNxPeerModel) != 0) text += Utf8(kTextPeerLinkModel);
  if ((state & kNxPeerHem) != 0) text += Utf8(kTextPeerLinkHem);
  return text;
}

TChanDlg::TChanDlg(wl::TWindow* parent, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(kChanDlgTemplate), module), list_(new wl::TListView(this, kList)) {}

// Fills the list once, when the dialog opens; a link that changes later does not alter the rows
// shown.
void TChanDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  if (list_->IsWindow()) {
    const int half = list_->GetWindowRect().Width() / 2;
    list_->InsertColumn(0, Utf8(kTextPeerLinkAddress), half);
    list_->InsertColumn(1, Utf8(kTextPeerLinkState), half);
    for (const NxPeer& peer : ClientTable::Instance().Connected()) {
      const int row = list_->InsertItem(-1, NxAddressToText(peer.address, peer.port));
      list_->SetItemText(row, 1, PeerStateText(NxPeerState(peer.address, peer.port)));
    }
  }
  KeepOnScreen();
}

void RunChanDlg(wl::TWindow* parent) {
  TChanDlg dialog(parent);
  dialog.Execute();
}
