/*
 * Tests a bounded pool of frame buffers and the functions that wrap frames into containers and
 * take them out again. Each pool test allocates, queues and frees through an IO_manager of its
 * own, so no count carries over to the next. The container tests build a buffer byte by byte or
 * with UartWrapFrame, then call UartNextContainedFrame repeatedly. A successful call copies one
 * frame out and rewrites the container in place to hold the rest, so the order of calls matters; 0
 * means nothing can be taken.
 */
#include "Uart/IoManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Uart/TraktFrame.h"
#include "qzlib/crc.h"

namespace {

std::vector<uint8_t> Bytes(const IO_tstamp_buffer& b) { return {b.data, b.data + b.length}; }

// Stamps the buffer with time 77; tests that check the stamp set their own afterwards. A failed
// ASSERT leaves this helper but not the calling test, which goes on with the buffer as it is.
void Put(IO_tstamp_buffer& b, uint8_t kind, std::vector<uint8_t> bytes) {
  ASSERT_EQ(b.fill(kind, bytes.data(), static_cast<int>(bytes.size()), 77), 1);
}

// Gives back every buffer the pool's own lists do not hold.
struct Taken {
  // Held by reference, so a Taken must be declared after its pool: it is then destroyed first and
  // can still call Free.
  IO_manager& pool;
  std::vector<IO_tstamp_buffer*> buffers;
  ~Taken() {
    for (auto* b : buffers) pool.Free(b);
  }
};

TEST(IoManager, OneChannelAllowsItsBuffersAndNoMore) {
  IO_manager pool;
  pool.AddChannels(1);
  // The base is 333, as the tests with AddChannels(0) show, and the one channel adds 333 more. A
  // client adds another 333, hence 999 below.
  EXPECT_EQ(pool.Limit(), 666);
  Taken taken{pool, {}};
  for (int i = 0; i < 666; ++i) {
    IO_tstamp_buffer* b = pool.Alloc(4);
    ASSERT_NE(b, nullptr) << i;
    EXPECT_EQ(b->channel, -1);
    EXPECT_EQ(b->length, 0);
    EXPECT_EQ(b->kind, 4);
    taken.buffers.push_back(b);
  }
  EXPECT_EQ(pool.Alloc(4), nullptr);
  EXPECT_EQ(pool.Allocated(), 666);
  // A buffer given back is reused, not made anew.
  pool.Free(taken.buffers.back());
  // The freed buffer must leave the list, or ~Taken would free it a second time.
  taken.buffers.pop_back();
  IO_tstamp_buffer* again = pool.Alloc(9);
  ASSERT_NE(again, nullptr);
  taken.buffers.push_back(again);
  EXPECT_EQ(pool.Allocated(), 666);
  // A server's client adds its share for as long as it is connected.
  pool.AddClient();
  EXPECT_EQ(pool.Limit(), 999);
  pool.RemoveClient();
  EXPECT_EQ(pool.Limit(), 666);
}

TEST(IoManager, ReceivedFramesAreTakenInArrivalOrder) {
  IO_manager pool;
  pool.AddChannels(0);
  IO_tstamp_buffer* a = pool.Alloc(1);
  IO_tstamp_buffer* b = pool.Alloc(1);
  IO_tstamp_buffer* c = pool.Alloc(1);
  pool.PushReceived(a);
  pool.PushReceived(b);
  pool.PushReceived(c);
  EXPECT_EQ(pool.TakeReceived(), a);
  EXPECT_EQ(pool.TakeReceived(), b);
  EXPECT_EQ(pool.TakeReceived(), c);
  EXPECT_EQ(pool.TakeReceived(), nullptr);
  for (auto* x : {a, b, c}) pool.Free(x);
  EXPECT_EQ(pool.FreeList().Count(), 3);
  // The free list hands them out again from its head, oldest first.
  EXPECT_EQ(pool.Alloc(0), a);
  pool.Free(a);
}

TEST(IoManager, ThreadsAllocatingAtOnceNeverPassTheLimit) {
  IO_manager pool;
  pool.AddChannels(0);  // 333
  std::atomic<int> got{0};
  std::atomic<bool> go{false};
  std::vector<std::vector<IO_tstamp_buffer*>> held(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      // A thread stops at its first nullptr. Nothing is freed meanwhile, so the total must come to
      // exactly 333 however the threads interleave.
      while (IO_tstamp_buffer* b = pool.Alloc(1)) {
        held[t].push_back(b);
        ++got;
      }
    });
  // Opened once all eight threads are started, so that they compete for buffers instead of running
  // one after another.
  go = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(got.load(), 333);
  EXPECT_EQ(pool.Allocated(), 333);
  for (auto& list : held)
    for (auto* b : list) pool.Free(b);
}

TEST(IoManager, DestroyReportsTheBuffersStillOutAndLeavesThem) {
  IO_manager pool;
  pool.AddChannels(0);
  IO_tstamp_buffer* out = pool.Alloc(1);
  // A second buffer is made and freed at once, so destroy meets one buffer given back and one
  // still out; the count falls to the latter.
  pool.Free(pool.Alloc(1));
  pool.destroy();
  EXPECT_EQ(pool.Allocated(), 1);
  std::memset(out->data, 0x55, sizeof out->data);  // still the holder's, still usable
  pool.Free(out);
  pool.destroy();
  EXPECT_EQ(pool.Allocated(), 0);
}

TEST(IoManager, FillRefusesSizesOutsideTheBuffer) {
  IO_tstamp_buffer b;
  const uint8_t bytes[4] = {1, 2, 3, 4};
  // The source array has four bytes, so the oversized case relies on fill refusing before it
  // copies anything.
  for (int size : {0, -1, kIoBufferSize + 1}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(b.fill(4, bytes, size, 1), 0);
    EXPECT_EQ(b.length, 0);
  }
  EXPECT_EQ(b.fill(5, bytes, 4, 12), 1);
  EXPECT_EQ(b.kind, 5);
  EXPECT_EQ(b.timeStamp, 12u);
  EXPECT_EQ(b.FreeSpace(), kIoBufferSize - 4);
  IO_tstamp_buffer copy;
  copy.Reset(&b);
  EXPECT_EQ(Bytes(copy), Bytes(b));
  copy.Reset();
  EXPECT_EQ(copy.length, 0);
  EXPECT_EQ(copy.data[0], 0);
}

TEST(UartContainer, ANevaWordWrappedForTkAndTakenOutAgain) {
  IO_tstamp_buffer word;
  Put(word, 4, {1, 2, 3, 4});
  word.timeStamp = 3600;
  IO_tstamp_buffer container;
  ASSERT_EQ(UartWrapFrame(1, container, word), 1);
  EXPECT_EQ(container.kind, 1);
  // The low five bits of the third byte hold the whole length: 0xEB is 0xE0 | 11, for three header
  // bytes, an entry of kind, size and four data bytes, a zero and the checksum. The checksum
  // brings the sum of the bytes to 0 modulo 256: the first ten add up to 0x208, so the last is
  // 0xF8.
  EXPECT_EQ(Bytes(container), (std::vector<uint8_t>{0x0C, 0xFF, 0xEB, 4, 4, 1, 2, 3, 4, 0, 0xF8}));
  EXPECT_EQ(container.timeStamp, 3600u);

  IO_tstamp_buffer out;
  ASSERT_EQ(UartNextContainedFrame(out, container), 1);
  EXPECT_EQ(out.kind, 4);
  EXPECT_EQ(Bytes(out), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(out.timeStamp, 3600u);
  // The emptied container shrinks to 5 bytes, hence 0xE0 | 5, and its checksum is renewed: 0x0C +
  // 0xFF + 0xE5 is 0x1F0, which leaves 0x10.
  EXPECT_EQ(Bytes(container), (std::vector<uint8_t>{0x0C, 0xFF, 0xE5, 0, 0x10}));
  EXPECT_EQ(UartNextContainedFrame(out, container), 0);
}

TEST(UartContainer, TwoWordsComeOutInOrder) {
  IO_tstamp_buffer c;
  // Two entries of six bytes and five bytes around them make 17. The byte before the checksum is 3
  // here, not 0, and the entries are still taken.
  std::vector<uint8_t> f = {12, 255, 0xE0 | 17, 4, 4, 1, 2, 3, 4, 5, 4, 9, 8, 7, 6, 3, 0};
  f.back() = UartTkChecksum(f.data(), 17);
  Put(c, 1, f);
  IO_tstamp_buffer out;
  ASSERT_EQ(UartNextContainedFrame(out, c), 1);
  EXPECT_EQ(out.kind, 4);
  EXPECT_EQ(Bytes(out), (std::vector<uint8_t>{1, 2, 3, 4}));
  ASSERT_EQ(UartNextContainedFrame(out, c), 1);
  EXPECT_EQ(out.kind, 5);
  EXPECT_EQ(Bytes(out), (std::vector<uint8_t>{9, 8, 7, 6}));
  EXPECT_EQ(UartNextContainedFrame(out, c), 0);
}

// With 3 and not 255 as its second byte, the buffer is treated as a frame in its own right. Its
// first four bytes add up to 0x5D, so the checksum is 0xA3. Handing it out turns the buffer into
// an empty container, which is why the second call yields nothing.
TEST(UartContainer, APlainTkFrameIsHandedOutOnceUnchanged) {
  std::vector<uint8_t> frame = {12, 3, 0x45, 9, 0};
  frame[4] = UartTkChecksum(frame.data(), 5);
  EXPECT_EQ(frame[4], 0xA3);
  IO_tstamp_buffer c;
  Put(c, 1, frame);
  IO_tstamp_buffer out;
  ASSERT_EQ(UartNextContainedFrame(out, c), 1);
  EXPECT_EQ(out.kind, 1);
  EXPECT_EQ(Bytes(out), frame);
  EXPECT_EQ(Bytes(c), (std::vector<uint8_t>{0x0C, 0xFF, 0xE5, 0, 0x10}));
  EXPECT_EQ(UartNextContainedFrame(out, c), 0);
  EXPECT_FALSE(UartIsTkFragment(out));
  IO_tstamp_buffer piece;
  Put(piece, 1, {12, 254, 0xC5, 1, 0});
  EXPECT_TRUE(UartIsTkFragment(piece));
}

TEST(UartContainer, ContainersWhoseLengthsOrChecksumsLieYieldNothing) {
  // Gives a case a right checksum, so that it is refused for the fault it names and not for its
  // sum.
  auto sealed = [](std::vector<uint8_t> f) {
    f.back() = UartTkChecksum(f.data(), static_cast<int>(f.size()));
    return f;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int held;  // bytes the buffer claims; -1: all
  } cases[] = {
      {"length beyond the bytes held", sealed({12, 255, 0xEB, 4, 4, 1, 2, 3, 4, 0, 0}), 9},
      {"wrong checksum", {12, 255, 0xEB, 4, 4, 1, 2, 3, 4, 0, 0x11}, -1},
      {"entry of another kind", sealed({12, 255, 0xEB, 7, 4, 1, 2, 3, 4, 0, 0}), -1},
      {"entry of another size", sealed({12, 255, 0xEB, 4, 5, 1, 2, 3, 4, 0, 0}), -1},
      {"length not whole entries", sealed({12, 255, 0xED, 4, 4, 1, 2, 3, 4, 5, 6, 0, 0}), -1},
      {"plain frame, wrong checksum", {12, 3, 0x45, 9, 0}, -1},
      {"plain fixed frame cut short", sealed({1, 2, 3, 4, 5, 6}), -1},
  };
  // In the uneven case 0xED claims 13 bytes; without the five around the entries 8 are left, which
  // six-byte entries cannot fill.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IO_tstamp_buffer b;
    Put(b, 1, c.bytes);
    if (c.held >= 0) b.length = c.held;
    IO_tstamp_buffer out;
    EXPECT_EQ(UartNextContainedFrame(out, b), 0);
    EXPECT_EQ(UartNextContainedFrame(out, b), 0);
  }
}

// Builds a 14-byte header, the data and a 2-byte CRC, with length and type low byte first. Four
// data bytes give length 20, stored as 0x14 0x00; type 1300 is 0x0514, stored as 0x14 0x05. The
// CRC is set last, once the bytes before it are final.
std::vector<uint8_t> TraktFrame(uint16_t type, std::vector<uint8_t> data) {
  std::vector<uint8_t> f(14 + data.size() + 2, 0);
  const size_t n = f.size();
  f[0] = static_cast<uint8_t>(n);
  f[1] = static_cast<uint8_t>(n >> 8);
  f[2] = static_cast<uint8_t>(type);
  f[3] = static_cast<uint8_t>(type >> 8);
  f[4] = 7;
  std::copy(data.begin(), data.end(), f.begin() + 14);
  TraktFrameSetCrc(f.data());
  return f;
}

TEST(UartContainer, ATraktContainerYieldsItsFramesInOrder) {
  // The well-known check value of CRC-16 with polynomial 0x1021 and initial value 0xFFFF; it pins
  // down the variant.
  EXPECT_EQ(Crc16Ccitt("123456789", 9), 0x29B1);
  const auto first = TraktFrame(1300, {4, 0, '1', 5});
  const auto second = TraktFrame(1285, {0, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0});
  std::vector<uint8_t> inside = first;
  inside.insert(inside.end(), second.begin(), second.end());
  IO_tstamp_buffer c;
  Put(c, 9, TraktFrame(kTraktContainerType, inside));
  c.timeStamp = 99;

  IO_tstamp_buffer out;
  ASSERT_EQ(UartNextContainedFrame(out, c), 1);
  EXPECT_EQ(out.kind, 9);
  EXPECT_EQ(Bytes(out), first);
  EXPECT_EQ(out.timeStamp, 99u);
  // What is left is again a sound container of the rest.
  EXPECT_EQ(c.length, 16 + static_cast<int>(second.size()));
  EXPECT_EQ(TraktFrameLength(c.data), c.length);
  EXPECT_TRUE(TraktFrameCrcOk(c.data, c.length));
  ASSERT_EQ(UartNextContainedFrame(out, c), 1);
  EXPECT_EQ(Bytes(out), second);
  EXPECT_EQ(UartNextContainedFrame(out, c), 0);
}

TEST(UartContainer, TraktContainersThatLieYieldNothing) {
  const auto inner = TraktFrame(1300, {4, 0, '1', 5});
  // Overwrites the length field of the 20-byte inner frame and wraps the result in a container
  // with a matching CRC. A length of 200 reaches past the container's data; 8 is less than the 16
  // bytes of a frame without data.
  auto withInnerLength = [&](uint16_t length) {
    auto f = inner;
    f[0] = static_cast<uint8_t>(length);
    f[1] = static_cast<uint8_t>(length >> 8);
    return TraktFrame(kTraktContainerType, f);
  };
  auto flipped = TraktFrame(kTraktContainerType, inner);
  flipped[15] ^= 1;
  auto innerCrc = inner;
  // Changed before wrapping, so the container's own CRC still matches.
  innerCrc.back() ^= 1;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"outer CRC", flipped},
      {"inner CRC", TraktFrame(kTraktContainerType, innerCrc)},
      {"inner longer than the container", withInnerLength(200)},
      {"inner shorter than a header", withInnerLength(8)},
      {"container too short for a frame", TraktFrame(kTraktContainerType, {1, 2})},
      {"not a container", TraktFrame(1300, inner)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IO_tstamp_buffer b;
    Put(b, 9, c.bytes);
    IO_tstamp_buffer out;
    EXPECT_EQ(UartNextContainedFrame(out, b), 0);
  }
  // A length field past the bytes the buffer holds.
  IO_tstamp_buffer b;
  Put(b, 9, TraktFrame(kTraktContainerType, inner));
  // The length field still says 36 while the buffer now holds 35 bytes.
  b.length -= 1;
  IO_tstamp_buffer out;
  EXPECT_EQ(UartNextContainedFrame(out, b), 0);
}

TEST(UartContainer, WrappingByKind) {
  IO_tstamp_buffer tk;
  std::vector<uint8_t> frame = {12, 3, 0x45, 9, 0xA3};
  Put(tk, 1, frame);
  IO_tstamp_buffer out;
  ASSERT_EQ(UartWrapFrame(1, out, tk), 1);
  EXPECT_EQ(Bytes(out), frame);
  ASSERT_EQ(UartWrapFrame(6, out, tk), 1);
  EXPECT_EQ(out.kind, 6);
  EXPECT_EQ(Bytes(out), frame);
  EXPECT_EQ(UartWrapFrame(9, out, tk), 0);
  IO_tstamp_buffer trakt;
  Put(trakt, 9, TraktFrame(1300, {4, 0, '1', 5}));
  EXPECT_EQ(UartWrapFrame(1, out, trakt), 0);
}

TEST(UartContainer, APanelMessageBecomesAFrameOfItsLength) {
  IO_tstamp_buffer b;
  const uint8_t message[] = {0xE5, 3, 1};
  EXPECT_EQ(UartFillPanelFrame(b, message, sizeof message), 1);
  EXPECT_EQ(b.kind, 14);
  EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0xE5, 3, 1, 0, 0}));  // padded, not read past
  const uint8_t one[] = {0x81};
  EXPECT_EQ(UartFillPanelFrame(b, one, 1), 1);
  EXPECT_EQ(b.length, 2);
  const uint8_t refused[] = {0x81, 0xFE, 1};
  EXPECT_EQ(UartFillPanelFrame(b, refused, sizeof refused), 0);
  // The call before left a length of 2, so 0 here shows that a refusal empties the buffer instead
  // of keeping the old frame.
  EXPECT_EQ(b.length, 0);
  EXPECT_EQ(UartFillPanelFrame(b, nullptr, 0), 0);
  std::string text;
  b.length = 2;
  b.data[0] = 0xAB;
  b.data[1] = 0x01;
  const int length = UartTimeStampText(b, text, "ЛК_1", false);
  EXPECT_EQ(length, static_cast<int>(text.size()));
  EXPECT_EQ(text.substr(text.size() - 6), " AB 01");
}

}  // namespace
