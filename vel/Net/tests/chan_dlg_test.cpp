// The peer link list over the client table's connected peers.
#include "Net/ChanDlg.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>

#include "Net/PeerExchange.h"
#include "platform/codepage.h"
#include "qzlib/GameSlots.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

namespace wt = wl::testing;

std::string Utf8(uint32_t id) { return plat::Utf16ToUtf8(ResourceText(id).wide); }

// Each test adds its peers through AddPeer, which remembers them so that TearDown can set their
// link states back to 0. The modal hook is removed there as well, because it would otherwise stay
// for the next test.
class ChanDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    LoadLanguage(25);
  }
  void TearDown() override {
    wt::SetModalHook(nullptr);
    for (const NxPeer& p : peers_) NxSetPeerState(p.address, p.port, 0);
  }
  void AddPeer(const char* address, uint16_t port, uint32_t state) {
    // Address and port are both stored in network byte order, while the dialog is expected to show
    // the port as the plain number given here.
    NxPeer peer{inet_addr(address), htons(port)};
    ClientTable::Instance().AddConnected(peer);
    NxSetPeerState(peer.address, peer.port, state);
    peers_.push_back(peer);
  }
  // The list's rows, column by column, as the dialog shows them.
  std::vector<std::pair<std::string, std::string>> Shown(std::vector<std::string>* titles = nullptr) {
    std::vector<std::pair<std::string, std::string>> rows;
    // Has to be set before RunChanDlg: the hook reads the list while the dialog is open and then
    // sends Cancel, which lets the modal call return. The rows are captured by reference and are
    // complete by then.
    wt::SetModalHook([&](wl::TWindow& w) {
      auto* list = dynamic_cast<wl::TListView*>(wt::FindControl(w, 101));
      ASSERT_NE(list, nullptr);
      if (titles != nullptr)
        for (int c = 0; c < list->GetColumnCount(); ++c) titles->push_back(list->GetColumnHeader(c));
      for (int r = 0; r < list->GetItemCount(); ++r) rows.emplace_back(list->GetItemText(r, 0), list->GetItemText(r, 1));
      w.SendMessage(wl::WM_COMMAND, wl::IDCANCEL, 0);
    });
    RunChanDlg(nullptr);
    return rows;
  }
  GameSlots game_;
  std::vector<NxPeer> peers_;
};

TEST_F(ChanDlgTest, ChanDlgWithoutPeersShowsTheTwoTitlesOnly) {
  std::vector<std::string> titles;
  EXPECT_TRUE(Shown(&titles).empty());
  EXPECT_EQ(titles, (std::vector<std::string>{Utf8(kTextPeerLinkAddress), Utf8(kTextPeerLinkState)}));
}

TEST_F(ChanDlgTest, ChanDlgShowsEachPeersAddressAndLinkStateInWords) {
  // Covers both state bits, none and a single one. With both set the two texts are joined, the
  // model's first; the rows keep the order in which the peers were added.
  AddPeer("127.0.0.1", 15001, kNxPeerModel | kNxPeerHem);
  AddPeer("10.1.2.3", 4000, 0);
  AddPeer("192.168.0.9", 80, kNxPeerHem);
  const auto rows = Shown();
  // Stops the test on a wrong count, as the loop below indexes both arrays with the same number.
  ASSERT_EQ(rows.size(), 3u);
  const struct {
    std::string address, state;
  } expected[] = {
      {"15001:127.0.0.1", Utf8(kTextPeerLinkModel) + Utf8(kTextPeerLinkHem)},
      {"4000:10.1.2.3", Utf8(kTextPeerLinkNone)},
      {"80:192.168.0.9", Utf8(kTextPeerLinkHem)},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].first, expected[i].address) << i;
    EXPECT_EQ(rows[i].second, expected[i].state) << i;
  }
}

}  // namespace
