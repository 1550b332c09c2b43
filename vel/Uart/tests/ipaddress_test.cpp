#include "Uart/IpAddress.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace {

TEST(IpAddressTest, HostTextsWithAndWithoutPort) {
  struct Case {
    const char* text;
    const char* address;  // null: unresolvable (0)
    uint16_t port;
  } cases[] = {
      {"10.0.0.5:1254", "10.0.0.5", 1254},
      {"10.0.0.5", "10.0.0.5", 0},
      {"127.0.0.1/3180", "127.0.0.1", 3180},
      {" 10.0.0.5 : 80 ", "10.0.0.5", 80},
      {"localhost:1254", "127.0.0.1", 1254},
      {"10.0.0.5:port", nullptr, 0},
      {"10.0.0.5:99999", nullptr, 0},
      {":1254", nullptr, 0},
      {"", nullptr, 0},
      {"no.such.host.invalid", nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    IpAddress ip(c.text);
    EXPECT_EQ(ip.Address(), c.address ? inet_addr(c.address) : 0u);
    EXPECT_EQ(ip.Port(), htons(c.port));
  }
}

TEST(IpAddressTest, HyphensAndDotsBelongToTheHostName) {
  std::string host, port;
  IpAddress::Split("srv-1.example:1254", host, port);
  EXPECT_EQ(host, "srv-1.example");
  EXPECT_EQ(port, "1254");
  IpAddress::Split("srv-1", host, port);
  EXPECT_EQ(host, "srv-1");
  EXPECT_EQ(port, "");
}

}  // namespace
