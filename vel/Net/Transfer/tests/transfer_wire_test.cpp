// The transfer's bytes on the wire, and the receive side's buffer and
// receipt scan on bytes cut, joined and damaged in the ways a stream gives.
#include <gtest/gtest.h>

#include <cstring>

#include "testsupport/transfer_ends.h"

using namespace transfer_test;

namespace {

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string Bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

TEST(TransferWire, ParcelsAndReceiptsAreLaidOutByteForByte) {
  struct Case {
    std::string bytes, hex;
  } cases[] = {
      {ValueParcel(TrnMarkFileStart, 0), "01" "00000000" "04000000" "04000000" "15000000" "15000000"},
      {MakeReceipt(0), "01" "00000000" "00000000"},
      // The sums are of unsigned bytes: 0xFF counts 255.
      {ValueParcel(0xFFFFFFFF, 0x01020304), "01" "04030201" "04000000" "0E000000" "FFFFFFFF" "FC030000"},
      {MakeReceipt(0x000001FF), "01" "FF010000" "00010000"},
      {ConvertPacketToParcel("", 7), "01" "07000000" "00000000" "07000000" "00000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(c.bytes), c.hex);
}

TEST(TransferWire, FilesTravelAsChunksAndMarkersAndTheStreamEndsWith24) {
  const Packet start{4, TrnMarkFileStart}, kind{4, 5}, next{4, TrnMarkNextChunk}, last{4, TrnMarkLastChunk};
  struct Case {
    size_t size;
    std::vector<Packet> packets;
  } cases[] = {
      {0, {start, kind, {0, -1}, last}},
      {4096, {start, kind, {4096, -1}, last, {0, -1}, last}},
      {5000, {start, kind, {4096, -1}, next, {904, -1}, last}},
  };
  for (const Case& c : cases) {
    asio::io_context io;
    auto [a, b] = SocketPair(io);
    const std::string file = Pattern(c.size, 1);
    Sender sender(std::move(a), {{5, file}});
    Receiver receiver(std::move(b), kQuick);
    receiver.Start();
    sender.Start();
    sender.Join();
    receiver.Join();
    std::vector<Packet> want = c.packets;
    want.push_back({4, TrnMarkTransferEnd});
    EXPECT_EQ(receiver.packets, want) << c.size;
    EXPECT_EQ(sender.Result(), 1);
    EXPECT_TRUE(receiver.ended);
    EXPECT_EQ(receiver.files[5], file) << c.size;
    // Every parcel was acknowledged: the sender counted each one.
    EXPECT_EQ(sender.ParcelCounter(), want.size());
  }
}

ParcelBuffer::Parcel Take(ParcelBuffer& b, size_t max = kMaxDataParcel) {
  auto p = b.Take(max);
  return p ? *p : ParcelBuffer::Parcel{0xDEAD, "none"};
}

TEST(ParcelBufferTest, FindsParcelsInBytesCutJoinedAndDamaged) {
  const std::string one = ConvertPacketToParcel("first", 0), two = ConvertPacketToParcel("second", 1);
  {
    // Cut at every byte: nothing until the last byte, then the parcel.
    ParcelBuffer b;
    for (size_t i = 0; i + 1 < one.size(); ++i) {
      ASSERT_TRUE(b.Append(one.substr(i, 1)));
      ASSERT_FALSE(b.Take(kMaxDataParcel)) << i;
    }
    ASSERT_TRUE(b.Append(one.substr(one.size() - 1)));
    EXPECT_EQ(Take(b).data, "first");
    EXPECT_EQ(b.Size(), 0u);
  }
  {
    // Two together: the first at once, the second on the next call.
    ParcelBuffer b;
    ASSERT_TRUE(b.Append(one + two));
    EXPECT_EQ(Take(b).data, "first");
    const auto p = Take(b);
    EXPECT_EQ(p.data, "second");
    EXPECT_EQ(p.number, 1u);
  }
  {
    // Garbage with start bytes before a parcel goes with it.
    ParcelBuffer b;
    ASSERT_TRUE(b.Append(Bytes({0x01, 0x00, 0x7F, 0x01, 0x01}) + one));
    EXPECT_EQ(Take(b).data, "first");
    EXPECT_EQ(b.Size(), 0u);
  }
  struct Damage {
    const char* what;
    size_t at;
  } damages[] = {{"number", 2}, {"length", 6}, {"header sum", 10}, {"data", 14}, {"data sum", 19}};
  for (const Damage& d : damages) {
    // A damaged parcel is skipped by scanning on; the intact one behind it
    // is found.
    std::string bad = one;
    bad[d.at] = static_cast<char>(bad[d.at] ^ 0x40);
    ParcelBuffer b;
    ASSERT_TRUE(b.Append(bad + two));
    EXPECT_EQ(Take(b).data, "second") << d.what;
  }
}

TEST(ParcelBufferTest, KeepsItsBoundsAndDropsWhatCanBeginNoParcel) {
  {
    // n above the cap is damage: the scan goes on to the next parcel.
    const std::string path(1025, 'p');
    ParcelBuffer b;
    ASSERT_TRUE(b.Append(ConvertPacketToParcel(path, 0) + ConvertPacketToParcel("ok", 1)));
    EXPECT_EQ(Take(b, kMaxPathParcel).data, "ok");
    ASSERT_TRUE(b.Append(ConvertPacketToParcel(std::string(1024, 'p'), 2)));
    EXPECT_EQ(Take(b, kMaxPathParcel).data.size(), 1024u);
    // A header announcing more than any parcel holds never waits for its data.
    std::string huge = ConvertPacketToParcel("x", 3);
    const uint32_t n = 0x7FFFFFFF;
    std::memcpy(&huge[5], &n, 4);
    uint32_t sum = 0;
    for (int i = 1; i <= 8; ++i) sum += static_cast<uint8_t>(huge[i]);
    std::memcpy(&huge[9], &sum, 4);
    ASSERT_TRUE(b.Append(huge.substr(0, 13)));
    EXPECT_FALSE(b.Take(kMaxDataParcel));
    EXPECT_EQ(b.Size(), 0u);
  }
  {
    // Damaged parcels do not pile up: a scan without a parcel keeps only
    // the candidate that may still complete.
    ParcelBuffer b;
    const std::string full = ConvertPacketToParcel(std::string(4096, 'd'), 0);
    std::string bad = full;
    bad[10] ^= 1;
    for (int i = 0; i < 10; ++i) {
      ASSERT_TRUE(b.Append(bad)) << i;
      EXPECT_FALSE(b.Take(kMaxDataParcel));
    }
    ASSERT_TRUE(b.Append(full.substr(0, 100)));
    EXPECT_FALSE(b.Take(kMaxDataParcel));
    EXPECT_EQ(b.Size(), 100u);
    ASSERT_TRUE(b.Append(full.substr(100)));
    EXPECT_EQ(Take(b).data.size(), 4096u);
  }
  {
    // Bytes that do not fit are refused whole; the buffer is untouched.
    ParcelBuffer b;
    const std::string part = ConvertPacketToParcel(std::string(4096, 'd'), 0).substr(0, 4000);
    ASSERT_TRUE(b.Append(part));
    EXPECT_FALSE(b.Append(std::string(kReceiveBufferSize - 3999, '\x01')));
    EXPECT_EQ(b.Size(), 4000u);
    EXPECT_TRUE(b.Append(std::string(kReceiveBufferSize - 4000, '\0')));
    EXPECT_EQ(b.Room(), 0u);
  }
}

TEST(ReceiptScannerTest, NoReceiptIsApartFromParcelZero) {
  ReceiptScanner s;
  EXPECT_TRUE(s.Scan(Bytes({0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00})).empty());
  EXPECT_TRUE(s.Scan("garbage").empty());
  const std::string r0 = MakeReceipt(0), r7 = MakeReceipt(7);
  EXPECT_EQ(s.Scan(r0), std::vector<uint32_t>{0});
  // Cut between reads: found once the rest arrives.
  EXPECT_TRUE(s.Scan(r7.substr(0, 4)).empty());
  EXPECT_EQ(s.Scan(r7.substr(4) + r0), (std::vector<uint32_t>{7, 0}));
  // A damaged one among good ones is skipped.
  std::string bad = r7;
  bad[8] = 1;
  EXPECT_EQ(s.Scan(bad + MakeReceipt(9)), std::vector<uint32_t>{9});
}

}  // namespace
