// The views of fault protocols hear of a changed protocol: all of them in
// the order they were made, on the GUI thread only, from the server's
// message 'j' when its payload is one key.
#include "Net/FaultListRenewal.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "Net/NetMessages.h"
#include "wl/testing.h"
#include "wl/window.h"

namespace {

struct Heard {
  int view;
  int32_t key;
  bool onGui;
};

class RecordingView : public TRenewListMess {
 public:
  RecordingView(int id, int32_t key, std::vector<Heard>& heard) : TRenewListMess(key), id_(id), heard_(heard) {}
  void Renewal(int32_t key) override {
    heard_.push_back({id_, key, std::this_thread::get_id() == gui_});
    if (onRenewal) onRenewal();
  }
  std::function<void()> onRenewal;

 private:
  int id_;
  std::vector<Heard>& heard_;
  std::thread::id gui_ = std::this_thread::get_id();
};

std::vector<int> Views(const std::vector<Heard>& heard) {
  std::vector<int> out;
  for (const Heard& h : heard) out.push_back(h.view);
  return out;
}

TEST(FaultListRenewal, EveryOpenViewHearsInTheOrderItWasMade) {
  std::vector<Heard> heard;
  auto second = std::make_unique<RecordingView>(2, 0, heard);
  RecordingView first(1, 16, heard);
  RecordingView third(3, 17, heard);
  RenewFaultLists(16);
  EXPECT_EQ(Views(heard), (std::vector<int>{2, 1, 3}));
  for (const Heard& h : heard) EXPECT_EQ(h.key, 16);

  // A renewal that closes another view's dialog: the closed view is not
  // called, the rest are.
  heard.clear();
  first.onRenewal = [&] { second.reset(); };
  RenewFaultLists(17);
  EXPECT_EQ(Views(heard), (std::vector<int>{2, 1, 3}));
  heard.clear();
  RenewFaultLists(18);
  EXPECT_EQ(Views(heard), (std::vector<int>{1, 3})) << "a destroyed view leaves the list";

  // The renewal that closes a view not yet called.
  heard.clear();
  auto last = std::make_unique<RecordingView>(4, 0, heard);
  first.onRenewal = [&] { last.reset(); };
  RenewFaultLists(19);
  EXPECT_EQ(Views(heard), (std::vector<int>{1, 3}));
}

// A remote procedure's thread does not touch the views: the renewal waits
// for the GUI thread's queue.
TEST(FaultListRenewal, ARenewalFromAnotherThreadRunsOnTheGuiThread) {
  wl::EnsureToolkit();
  std::vector<Heard> heard;
  RecordingView view(1, 16, heard);
  std::thread rpc([] { RenewFaultLists(16); });
  rpc.join();
  EXPECT_TRUE(heard.empty());
  for (int i = 0; i < 20 && heard.empty(); ++i) wl::testing::Pump();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].key, 16);
  EXPECT_TRUE(heard[0].onGui);
}

// Message 'j' is one i32 key; anything else is refused and renews nothing.
TEST(FaultListRenewal, MessageJCarriesExactlyOneKey) {
  std::vector<Heard> heard;
  RecordingView view(1, 0, heard);
  const uint8_t key[5] = {0x10, 0x01, 0, 0, 0x7F};
  for (const size_t size : {size_t{0}, size_t{3}, size_t{5}}) {
    EXPECT_FALSE(ReadFaultListsNotice(key, size).has_value()) << size;
    DispatchNetMessage(kNwSubFaultLists, key, size, 0x0100007F, 5000);
  }
  EXPECT_TRUE(heard.empty());
  EXPECT_FALSE(ReadFaultListsNotice(nullptr, 4).has_value());
  DispatchNetMessage(kNwSubFaultLists, key, 4, 0x0100007F, 5000);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].key, 0x110);
}

}  // namespace
