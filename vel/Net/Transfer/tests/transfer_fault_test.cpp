// A proxy of the test between the two ends loses receipts, doubles and
// damages parcels and cuts them into single bytes: every file still
// arrives identical and once, and a sender that never gets its receipt
// gives up after its attempts.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "testsupport/transfer_ends.h"

using namespace transfer_test;

namespace {

enum class Act { Forward, Duplicate, DamageHeader, SplitBytes, Drop };

// Forwards parcels from the sender's side and receipts from the receiver's
// side, one unit at a time, doing to each what its rule says (units are
// counted from 0 in the order they arrive, resends included).
class FaultProxy {
 public:
  using ParcelRule = std::function<Act(size_t index)>;
  using ReceiptRule = std::function<bool(size_t index)>;  // true: drop

  FaultProxy(int fromSender, int toReceiver, ParcelRule parcels, ReceiptRule receipts)
      : sender_(fromSender), receiver_(toReceiver), parcelRule_(std::move(parcels)),
        receiptRule_(std::move(receipts)), thread_([this] { Loop(); }) {}
  ~FaultProxy() {
    stop_ = true;
    thread_.join();
  }
  size_t Parcels() const { return parcels_.load(); }

 private:
  void Loop() {
    std::string fromSender, fromReceiver;
    while (!stop_) {
      pollfd fds[2] = {{sender_, POLLIN, 0}, {receiver_, POLLIN, 0}};
      if (::poll(fds, 2, 20) <= 0) continue;
      for (int side = 0; side < 2; ++side) {
        if (!(fds[side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char bytes[8192];
        const ssize_t got = ::read(fds[side].fd, bytes, sizeof bytes);
        if (got <= 0) {
          // One end closed: the other sees it closed too.
          ::shutdown(sender_, SHUT_RDWR);
          ::shutdown(receiver_, SHUT_RDWR);
          return;
        }
        (side == 0 ? fromSender : fromReceiver).append(bytes, static_cast<size_t>(got));
      }
      ForwardParcels(fromSender);
      ForwardReceipts(fromReceiver);
    }
  }

  void ForwardParcels(std::string& in) {
    while (in.size() >= kParcelHead) {
      uint32_t n;
      std::memcpy(&n, in.data() + 5, 4);
      if (in.size() < kParcelOverhead + n) return;
      std::string parcel = in.substr(0, kParcelOverhead + n);
      in.erase(0, parcel.size());
      switch (parcelRule_(parcels_++)) {
        case Act::Forward:
          Write(receiver_, parcel);
          break;
        case Act::Duplicate:
          Write(receiver_, parcel + parcel);
          break;
        case Act::DamageHeader:
          parcel[9] = static_cast<char>(parcel[9] ^ 0x55);
          Write(receiver_, parcel);
          break;
        case Act::SplitBytes:
          for (char c : parcel) Write(receiver_, std::string(1, c));
          break;
        case Act::Drop:
          break;
      }
    }
  }

  void ForwardReceipts(std::string& in) {
    while (in.size() >= kReceiptSize) {
      const std::string receipt = in.substr(0, kReceiptSize);
      in.erase(0, kReceiptSize);
      if (!receiptRule_(receipts_++)) Write(sender_, receipt);
    }
  }

  static void Write(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

  int sender_, receiver_;
  ParcelRule parcelRule_;
  ReceiptRule receiptRule_;
  std::atomic<size_t> parcels_{0};
  size_t receipts_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Line {
  asio::io_context io;
  std::pair<tcp::socket, tcp::socket> senderSide = SocketPair(io), receiverSide = SocketPair(io);
};

TEST(TransferFaults, EveryFileArrivesIdenticalAndOnceThroughLossDuplicationDamageAndCuts) {
  const std::vector<std::pair<int32_t, std::string>> files = {
      {1, ""}, {2, Pattern(4096, 2)}, {3, Pattern(5000, 3)}, {27, Pattern(9000, 4)}};
  // The packets of a clean run: the receiver must read exactly these.
  std::vector<Packet> clean;
  {
    Line line;
    Sender sender(std::move(line.senderSide.first), files);
    Receiver receiver(std::move(line.senderSide.second), kQuick);
    receiver.Start();
    sender.Start();
    sender.Join();
    receiver.Join();
    ASSERT_TRUE(receiver.ended);
    clean = receiver.packets;
  }
  struct Case {
    const char* what;
    FaultProxy::ParcelRule parcels;
    FaultProxy::ReceiptRule receipts;
  } cases[] = {
      {"lost receipts", [](size_t) { return Act::Forward; }, [](size_t i) { return i == 0 || i == 3 || i == 9; }},
      {"doubled parcels", [](size_t i) { return i % 3 == 1 ? Act::Duplicate : Act::Forward; },
       [](size_t) { return false; }},
      {"damaged header sums", [](size_t i) { return i == 0 || i == 6 || i == 12 ? Act::DamageHeader : Act::Forward; },
       [](size_t) { return false; }},
      {"parcels cut at every byte", [](size_t) { return Act::SplitBytes; }, [](size_t) { return false; }},
      {"all at once",
       [](size_t i) {
         const Act acts[] = {Act::SplitBytes, Act::Duplicate, Act::Forward, Act::DamageHeader, Act::Forward};
         return acts[i % 5];
       },
       [](size_t i) { return i % 4 == 2; }},
  };
  for (const Case& c : cases) {
    Line line;
    FaultProxy proxy(line.senderSide.second.native_handle(), line.receiverSide.first.native_handle(), c.parcels,
                     c.receipts);
    Sender sender(std::move(line.senderSide.first), files);
    Receiver receiver(std::move(line.receiverSide.second), kQuick);
    receiver.Start();
    sender.Start();
    sender.Join();
    receiver.Join();
    EXPECT_EQ(sender.Result(), 1) << c.what;
    EXPECT_TRUE(receiver.ended) << c.what;
    EXPECT_EQ(receiver.packets, clean) << c.what;
    for (const auto& [kind, bytes] : files) {
      EXPECT_EQ(receiver.fileCount[kind], 1) << c.what << " kind " << kind;
      EXPECT_TRUE(receiver.files[kind] == bytes) << c.what << " kind " << kind;
    }
  }
}

// A file's bytes can hold what looks like a whole parcel: the sample's
// composition file has runs of a 1 and sixteen zeros, an intact empty
// parcel 0. When the chunk around such bytes arrives damaged, the scan
// for the next start byte meets them; they must neither be delivered as
// the chunk nor acknowledged, or the file loses the chunk and every later
// packet is taken one step out of turn.
TEST(TransferFaults, ParcelLookAlikesInADamagedChunkAreNotTakenForTheChunk) {
  const std::string emptyParcel0 = ConvertPacketToParcel("", 0), valueParcel = ValueParcel(TrnMarkLastChunk, 900);
  std::string bytes = Pattern(3 * 4096 - 100, 5);
  for (size_t at : {40u, 1500u, 4096u + 60u, 8192u + 300u}) bytes.replace(at, emptyParcel0.size(), emptyParcel0);
  bytes.replace(2000, valueParcel.size(), valueParcel);
  bytes.replace(4096 + 2000, valueParcel.size(), valueParcel);
  // Parcels as the sender sends them: 21, the kind, then chunk 0 (index 2,
  // damaged; its resend is 3), 22, chunk 1 (5, damaged; again 6), 22,
  // chunk 2, 23, and 24.
  Line line;
  FaultProxy proxy(line.senderSide.second.native_handle(), line.receiverSide.first.native_handle(),
                   [](size_t i) { return i == 2 || i == 5 ? Act::DamageHeader : Act::Forward; },
                   [](size_t) { return false; });
  Sender sender(std::move(line.senderSide.first), {{2, bytes}});
  Receiver receiver(std::move(line.receiverSide.second), kQuick);
  receiver.Start();
  sender.Start();
  sender.Join();
  receiver.Join();
  EXPECT_EQ(sender.Result(), 1);
  EXPECT_TRUE(receiver.ended);
  EXPECT_EQ(receiver.fileCount[2], 1);
  EXPECT_TRUE(receiver.files[2] == bytes) << receiver.files[2].size() << " bytes received of " << bytes.size();
  // Each packet once, in turn; each damaged chunk cost one resend.
  const std::vector<Packet> clean = {{4, TrnMarkFileStart}, {4, 2},    {4096, -1}, {4, TrnMarkNextChunk},
                                     {4096, -1}, {4, TrnMarkNextChunk}, {3996, -1}, {4, TrnMarkLastChunk},
                                     {4, TrnMarkTransferEnd}};
  EXPECT_EQ(receiver.packets, clean);
  EXPECT_EQ(proxy.Parcels(), clean.size() + 2);
}

TEST(TransferFaults, ASenderWithoutReceiptsGivesUpAfterFiveAttemptsAndTheExchangeEnds) {
  Line line;
  // The file start and the kind pass; every later parcel is lost.
  FaultProxy proxy(line.senderSide.second.native_handle(), line.receiverSide.first.native_handle(),
                   [](size_t i) { return i < 2 ? Act::Forward : Act::Drop; }, [](size_t) { return false; });
  Sender sender(std::move(line.senderSide.first), {{2, Pattern(100, 1)}});
  Receiver receiver(std::move(line.receiverSide.second), kQuick);
  receiver.Start();
  sender.Start();
  sender.Join();
  EXPECT_EQ(sender.Result(), 0);
  EXPECT_EQ(proxy.Parcels(), 2u + 5u);
  EXPECT_EQ(sender.ParcelCounter(), 2u);
  // The sender's end closes: the receiver sees the close and ends too.
  sender.Close();
  receiver.Join();
  EXPECT_EQ(receiver.Result(), 0);
  EXPECT_FALSE(receiver.ended);
  EXPECT_EQ(receiver.packets.size(), 2u);
}

// The answer to every parcel holds a start byte and four zeros without a
// valid sum: no receipt, which acknowledges nothing, not even parcel 0.
TEST(TransferFaults, AnAnswerWithoutAValidReceiptAcknowledgesNoParcel) {
  asio::io_context io;
  auto [a, b] = SocketPair(io);
  class One : public CTrnTransfer {
   public:
    using CTrnTransfer::CTrnTransfer;

   protected:
    int Run() override { return SendPacket(TrnMarkFileStart); }
  } sender(std::move(a), kQuick);
  std::atomic<int> answered{0};
  std::thread peer([&] {
    const std::string noReceipt("\x01\0\0\0\0\xFF\0\0\0", 9);
    std::string got;
    while (answered < 5) {
      char bytes[64];
      const ssize_t n = ::read(b.native_handle(), bytes, sizeof bytes);
      if (n <= 0) return;
      got.append(bytes, static_cast<size_t>(n));
      while (got.size() >= 21) {
        got.erase(0, 21);
        (void)::write(b.native_handle(), noReceipt.data(), noReceipt.size());
        ++answered;
      }
    }
  });
  sender.Start();
  sender.Join();
  EXPECT_EQ(sender.Result(), 0);
  EXPECT_EQ(sender.ParcelCounter(), 0u);
  EXPECT_EQ(answered.load(), 5);
  sender.Close();
  peer.join();
}

}  // namespace
