/*
 * Calls the handlers of the peer notifications directly, through the dispatcher and through a real
 * window message, and watches their effect on the client table, the list of connected peers and
 * the request to close the program. What a break does depends on two things set beforehand: the
 * exchange mode and the state stored for the peer. Table, peer states and mode are process-wide,
 * so the fixture puts them back after each test. The last test pins down the byte image of the
 * notification block.
 */
#include "shell/Notifications.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "Net/PeerExchange.h"
#include "shell/ExchangeMode.h"
#include "shell/MainTick.h"
#include "shell_support.h"
#include "wl/window.h"
#include "qzlib/Packed.h"

namespace {

int g_closeRequests = 0;

// Address and port are kept in network byte order, the form in which the table and the blocks are
// filled below.
NxPeer Peer(const char* ip, uint16_t port) { return {inet_addr(ip), htons(port)}; }

wl::LPARAM Block(const NxPeer& p) {
  // Every call makes a new block, so no two notifications share one, even for the same peer.
  return reinterpret_cast<wl::LPARAM>(new NxNotifyBlock{p.address, p.port, 0, 1});
}

// Writes a connected client as a raw table record: the peer's address and port are copied to their
// offsets, and the byte at kConnectedAt is the flag that a break may clear.
void StoreClient(size_t index, const NxPeer& p) {
  ClientTable::Record r{};
  r[0] = 'w';
  std::memcpy(r.data() + ClientTable::kAddressAt, &p.address, 4);
  std::memcpy(r.data() + ClientTable::kPortAt, &p.port, 2);
  r[ClientTable::kConnectedAt] = 1;
  ClientTable::Instance().Set(index, r);
}

class NotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClientTable::Instance().Clear();
    g_closeRequests = 0;
    // A counter stands in for closing the program, so a test can see how often it was asked for.
    SetAppCloseRequester([] { ++g_closeRequests; });
  }
  void TearDown() override {
    for (const NxPeer& p : {a, b}) NxSetPeerState(p.address, p.port, 0);
    ClientTable::Instance().Clear();
    SetAppCloseRequester(nullptr);
    SetExchangeMode(Exchange::Field);
  }
  shelltest::TempFolder folder;
  NxPeer a = Peer("10.1.1.1", 1254);
  NxPeer b = Peer("10.1.1.2", 1254);
};

TEST_F(NotificationsTest, UnreadableBlocksAreRefused) {
  EXPECT_EQ(EvNxConnect(0, 0), 1);
  EXPECT_EQ(EvNxBreak(0, 0), 1);
  EXPECT_EQ(EvNxReceiveData(0, 0), 1);
  EXPECT_EQ(EvNxSendData(0, 0), 1);
  // The target window hands them over by message number.
  wl::LRESULT result = 0;
  for (uint32_t msg : {WM_NX_CONNECT, WM_NX_BREAK, WM_NX_RECEIVE_DATA, WM_NX_SEND_DATA}) {
    // Zeroed for each message, so the 1 checked below cannot come from the one before.
    result = 0;
    EXPECT_TRUE(DispatchNotification(msg, 0, 0, result)) << msg;
    EXPECT_EQ(result, 1) << msg;
  }
  EXPECT_FALSE(DispatchNotification(wl::WM_TIMER, 0, 0, result));
}

TEST_F(NotificationsTest, PupilEndsOnlyWhenItsLastServerPeerBreaks) {
  SetExchangeMode(Exchange::Pupil);
  NxSetPeerState(a.address, a.port, kNxPeerModel);
  NxSetPeerState(b.address, b.port, kNxPeerModel);
  StoreClient(0, a);
  StoreClient(1, b);
  EXPECT_EQ(EvNxConnect(0, Block(a)), 0);
  EXPECT_EQ(EvNxConnect(0, Block(b)), 0);
  EXPECT_EQ(EvNxConnect(0, Block(a)), 0);  // known already
  ASSERT_EQ(ClientTable::Instance().Connected().size(), 2u);

  // The break clears the flag of slot 0 only. Peer b is still connected, so the pupil goes on;
  // after its break the list is empty and one close is requested.
  EXPECT_EQ(EvNxBreak(0, Block(a)), 1);
  EXPECT_EQ(g_closeRequests, 0);
  EXPECT_EQ(ClientTable::Instance().Get(0)[ClientTable::kConnectedAt], 0);
  EXPECT_EQ(ClientTable::Instance().Get(1)[ClientTable::kConnectedAt], 1);
  EXPECT_EQ(ClientTable::Instance().Connected(), (std::vector<NxPeer>{b}));

  EvNxBreak(0, Block(b));
  EXPECT_EQ(g_closeRequests, 1);
  EXPECT_TRUE(ClientTable::Instance().Connected().empty());
}

TEST_F(NotificationsTest, ServerOnlyUpdatesItsClientTable) {
  SetExchangeMode(Exchange::Server);
  NxSetPeerState(a.address, a.port, kNxPeerModel);
  StoreClient(0, a);
  EvNxConnect(0, Block(a));
  EvNxBreak(0, Block(a));
  // The only model peer is gone here too, but in Server mode that does not end the program.
  EXPECT_EQ(g_closeRequests, 0);
  EXPECT_EQ(ClientTable::Instance().Get(0)[ClientTable::kConnectedAt], 0);
}

TEST_F(NotificationsTest, TrainGraphPartnerBreakLeavesTheClientTableAlone) {
  SetExchangeMode(Exchange::Pupil);
  // The same mode and break as for the pupil above; the peer's state alone makes the difference.
  // Its flag stays 1, it stays in the connected list and no close is requested.
  NxSetPeerState(a.address, a.port, kNxPeerHem);
  StoreClient(0, a);
  EvNxConnect(0, Block(a));
  // The partner told which station it serves: its break forgets it.
  std::vector<uint8_t> list = HemSignalHeader(NX_ACCESSCODE_LIST, {a.address, a.port}, 1, 30);
  // The two 4-byte values at 22 and 26 fill the message exactly up to its length of 30.
  HemPutI32(list, 22, 12340);
  HemPutI32(list, 26, 0x0E);
  HemNetDispatch(list);
  EXPECT_EQ(EvNxBreak(0, Block(a)), 1);
  // The station told by the partner sits in a singleton that the fixture does not clear.
  HemNetState::Instance().Clear();
  EXPECT_EQ(ClientTable::Instance().Get(0)[ClientTable::kConnectedAt], 1);
  EXPECT_EQ(ClientTable::Instance().Connected().size(), 1u);
  EXPECT_EQ(g_closeRequests, 0);
}

TEST_F(NotificationsTest, PostedBlocksReachTheTickWindowAndNothingGoesWithoutIt) {
  SetNotificationTarget(wl::kNoHandle);
  EXPECT_FALSE(PostNxNotify(WM_NX_CONNECT, NxNotifyBlock{a.address, a.port, 0, 0}));

  wl::EnsureToolkit();
  TMainTickWindow window(nullptr, "tick");
  ASSERT_TRUE(window.Create());
  // Creating the window made it the target without a call from here; destroying it below takes the
  // target away again.
  EXPECT_EQ(NotificationTarget(), window.GetHandle());
  // From another thread, as the peer exchange posts.
  bool posted = false;
  // The join comes before "posted" is read, so the two threads never touch it at once. The message
  // itself waits until this thread runs its event loop.
  std::thread([&] { posted = PostNxNotify(WM_NX_CONNECT, NxNotifyBlock{a.address, a.port, 0, 0}); }).join();
  EXPECT_TRUE(posted);
  // The number of turns is limited, so a message that got lost fails the test instead of hanging
  // it.
  for (int i = 0; i < 1000 && ClientTable::Instance().Connected().empty(); ++i)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  EXPECT_EQ(ClientTable::Instance().Connected(), (std::vector<NxPeer>{a}));
  window.Destroy();
  EXPECT_EQ(NotificationTarget(), wl::kNoHandle);
}

TEST_F(NotificationsTest, StaleMessagesOfOutsideComponentsAreLoggedNotFatal) {
  // Its address is a pointer that is not null but belongs to no object the handlers know.
  int object = 0;
  EXPECT_EQ(EvForecastDone(0, reinterpret_cast<wl::LPARAM>(&object)), 1);
  EXPECT_EQ(EvLocoUtilClosed(0, 0), 1);
  EXPECT_EQ(EvLocoUtilClosed(17, 0), 1);
  EXPECT_EQ(EvSidingQuery(0, 0), 1);
  EXPECT_EQ(EvObjectTuCommand(0, reinterpret_cast<wl::LPARAM>(&object)), 0);
  std::ifstream log(folder.Path() + "serious.err", std::ios::binary);
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("для локомотива с номером 0"), std::string::npos);
  EXPECT_NE(text.str().find("прогноза"), std::string::npos);
}

TEST(NxNotifyBlockTest, LayoutOfTheBlock) {
  NxNotifyBlock b{0x04030201u, 0x0605u, 127u, 3u};
  uint8_t bytes[14];
  std::memcpy(bytes, &b, sizeof bytes);
  // The 14 bytes are 4 + 2 + 4 + 4 with no padding after the port, lowest byte first: 0x0605
  // becomes 5, 6 and 127 becomes 127, 0, 0, 0.
  const uint8_t want[14] = {1, 2, 3, 4, 5, 6, 127, 0, 0, 0, 3, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes, want, 14), 0);

  // Read back from its image; an image of any other length is refused.
  NxNotifyBlock back{};
  ASSERT_TRUE(ReadNxNotifyBlock(want, sizeof want, back));
  EXPECT_EQ(back.address, b.address);
  EXPECT_EQ(back.port, b.port);
  // The two values lie at offsets 6 and 10, off the 4-byte boundary. EXPECT_EQ takes its arguments
  // by reference, so they are passed through qz::Value rather than directly.
  EXPECT_EQ(qz::Value(back.valueA), qz::Value(b.valueA));
  EXPECT_EQ(qz::Value(back.valueB), qz::Value(b.valueB));
  for (size_t len = 0; len < sizeof want; ++len) {
    // A copy of exactly len bytes, so that a memory checker can notice a read beyond the length
    // given.
    const std::vector<uint8_t> cut(want, want + len);
    EXPECT_FALSE(ReadNxNotifyBlock(cut.data(), cut.size(), back)) << len;
  }
  const uint8_t longer[15] = {};
  EXPECT_FALSE(ReadNxNotifyBlock(longer, sizeof longer, back));
  EXPECT_FALSE(ReadNxNotifyBlock(nullptr, sizeof want, back));
}

}  // namespace
