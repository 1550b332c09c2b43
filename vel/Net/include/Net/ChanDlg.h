#pragma once
// The list of the workstations this one exchanges data with over the peer
// exchange, with the state of each link (the peer-link template, the
// main menu's channel list). It only shows. GUI thread only.
#include <cstdint>
#include <string>

#include "wl/listview.h"
#include "wl/rpcdialog.h"

inline constexpr unsigned kChanDlgTemplate = 22341;

// The state word of a peer in words: kTextPeerLinkNone for none, else
// kTextPeerLinkModel for a model-exchange partner followed by
// kTextPeerLinkHem for a train-graph one.
std::string PeerStateText(uint32_t state);

class TChanDlg : public TRpcDialog {
 public:
  explicit TChanDlg(wl::TWindow* parent, wl::TModule* module = nullptr);
  void SetupWindow() override;

 private:
  wl::TListView* list_;
};

void RunChanDlg(wl::TWindow* parent);
