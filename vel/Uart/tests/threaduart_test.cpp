#include "Uart/ThreadUart.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// The board's ports as a log of what went out and a value to read.
class Ports : public DspPortAccess {
 public:
  void Out16(uint16_t port, uint16_t value) override { out.emplace_back(port, value); }
  uint16_t In16(uint16_t port) override {
    out.emplace_back(port, 0xFFFF);
    return 0x1234;
  }
  std::vector<std::pair<uint16_t, uint16_t>> out;
};

TEST(UartClue, TheDspRegistersAreReachedThroughTheirSelectSequence) {
  Ports ports;
  DspPort port(ports, 0x300, 0x0100, 0x0200, 0x0400);
  port.WriteControl(0x0003);
  EXPECT_EQ(port.Control(), 0x0003);
  EXPECT_EQ(port.Read(0x0010, 0), 0x1234);
  port.Write(0x0011, 0xBEEF, 1);
  using P = std::pair<uint16_t, uint16_t>;
  EXPECT_EQ(ports.out, (std::vector<P>{{0x300, 0x0003},
                                       // bank 0: A and C, not B
                                       {0x300, 0x0503}, {0x302, 0x0010}, {0x304, 0xFFFF}, {0x300, 0x0003},
                                       // bank 1: B and C, not A
                                       {0x300, 0x0603}, {0x302, 0x0011}, {0x304, 0xBEEF}, {0x300, 0x0003}}));
}

TEST(UartClue, PortThreadsWithoutTheirPortWorkEndAtOnce) {
  plat::CriticalSection shared;
  ThTcpServer server(nullptr, &shared);
  TThreadMpsDsp dsp(nullptr, &shared, true);
  EXPECT_EQ(server.SharedLock(), &shared);
  EXPECT_EQ(dsp.GateOff(), 1);
  for (UartClue* t : {static_cast<UartClue*>(&server), static_cast<UartClue*>(&dsp)}) {
    ASSERT_NE(t->Start(), 0u);
    EXPECT_TRUE(t->Join());
    EXPECT_EQ(t->GetState(), UartClue::State::Finished);
    EXPECT_EQ(t->ExitCode(), 0) << "the port was not opened";
  }
}

}  // namespace
