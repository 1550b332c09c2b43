// Frame heads and interface identities, without sockets.
#include <gtest/gtest.h>

#include <cstring>

#include "rpc/Frame.h"

namespace {

TEST(RpcFrame, AUuidTextBecomesTheGuidRecord) {
  std::array<uint8_t, 16> uuid{};
  ASSERT_TRUE(rpc::ParseUuid("05e75f44-5d71-4c20-a3ac-3248f9c82010", uuid));
  const std::array<uint8_t, 16> record = {0x44, 0x5f, 0xe7, 0x05, 0x71, 0x5d, 0x20, 0x4c,
                                          0xa3, 0xac, 0x32, 0x48, 0xf9, 0xc8, 0x20, 0x10};
  EXPECT_EQ(uuid, record);
  // In order: empty, one digit short, a non-hex last digit, the right size without dashes, and a
  // wrong character where the last dash belongs.
  for (const char* bad : {"", "05e75f44-5d71-4c20-a3ac-3248f9c8201", "05e75f44-5d71-4c20-a3ac-3248f9c8201g",
                          "05e75f445d714c20a3ac3248f9c82010xxxx", "05e75f44-5d71-4c20-a3ac+3248f9c82010"})
    EXPECT_FALSE(rpc::ParseUuid(bad, uuid)) << bad;
}

TEST(RpcFrame, TheHeadIsCheckedBeforeThePayloadIsTaken) {
  rpc::InterfaceId id;
  id.uuid[0] = 7;
  id.major = 1;
  const std::string frame = rpc::WriteFrame(rpc::FrameKind::Reply, id, 12, 99, "abcd");
  rpc::FrameHeader h;
  ASSERT_TRUE(rpc::ReadFrameHead(reinterpret_cast<const uint8_t*>(frame.data()), frame.size(), h));
  EXPECT_EQ(h.kind, rpc::FrameKind::Reply);
  EXPECT_EQ(h.procedure, 12);
  EXPECT_EQ(h.callId, 99u);
  EXPECT_EQ(h.iface, id);
  EXPECT_EQ(h.PayloadSize(), 4u);

  // Overwrites the length in bytes 0 to 3 and the kind in byte 4 of a copy, so each case below
  // changes nothing else in a valid frame.
  auto withLength = [&](uint32_t length, uint8_t kind) {
    std::string f = frame;
    std::memcpy(f.data(), &length, 4);
    f[4] = static_cast<char>(kind);
    return rpc::ReadFrameHead(reinterpret_cast<const uint8_t*>(f.data()), f.size(), h);
  };
  EXPECT_TRUE(withLength(rpc::kHeaderSize, 0));
  // The frame still carries four payload bytes: the head is judged by its stated length, not by
  // the bytes that follow.
  EXPECT_TRUE(withLength(rpc::kHeaderSize + rpc::kMaxPayload, 0));
  EXPECT_FALSE(withLength(rpc::kHeaderSize - 1, 0));
  EXPECT_FALSE(withLength(rpc::kHeaderSize + rpc::kMaxPayload + 1, 0));
  EXPECT_FALSE(withLength(0xFFFFFFFFu, 0));
  // The length is valid here, so only the kind, one past the last known value, can cause the
  // refusal.
  EXPECT_FALSE(withLength(rpc::kHeaderSize, 3));
  // One byte short of a head, the reader runs out of data and the otherwise valid frame is
  // refused.
  EXPECT_FALSE(rpc::ReadFrameHead(reinterpret_cast<const uint8_t*>(frame.data()), rpc::kFrameHeadSize - 1, h));
}

}  // namespace
