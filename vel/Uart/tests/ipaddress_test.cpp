/*
 * Tests how a text of host and port becomes a socket address, and the helpers that split, compare
 * and convert such texts. The constructor and Parse both take the whole text; address and port are
 * kept in network byte order, so the expected values go through inet_addr and htons. Names go to
 * the resolver, so the tests need "localhost" to give 127.0.0.1.
 */
#include "Uart/IpAddress.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace {

TEST(IpAddressTest, HostTextsWithAndWithoutPort) {
  // A colon or a slash separates the port, and blanks around the parts are dropped. A bad port
  // spoils the whole text: 99999 exceeds 65535, so the address becomes 0 as well.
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
  // port still holds "1254" from the call above, so the empty result shows that Split overwrites
  // it when the text has none.
  IpAddress::Split("srv-1", host, port);
  EXPECT_EQ(host, "srv-1");
  EXPECT_EQ(port, "");
}

}  // namespace

namespace {

TEST(IpAddressTest, TheSixteenBytesAreThePlatformsSocketAddress) {
  IpAddress ip("10.1.2.3:4001");
  const auto* in = reinterpret_cast<const sockaddr_in*>(ip.SocketAddress());
  EXPECT_EQ(in->sin_family, AF_INET);
  EXPECT_EQ(in->sin_port, htons(4001));
  EXPECT_EQ(in->sin_addr.s_addr, inet_addr("10.1.2.3"));
  for (unsigned char b : in->sin_zero) EXPECT_EQ(b, 0);

  IpAddress same;
  // Init takes the port before the address, both already in network byte order.
  same.Init(htons(4001), inet_addr("10.1.2.3"));
  EXPECT_TRUE(SocketAddressEqual(ip, same));
  same.SetPort(htons(4002));
  EXPECT_FALSE(SocketAddressEqual(ip, same));

  // A failed parse leaves a cleared address of family 2, not the old one.
  ip.Parse("10.0.0.5:99999");
  EXPECT_EQ(ip.Family(), AF_INET);
  EXPECT_EQ(ip.Address(), 0u);
  EXPECT_EQ(ip.Port(), 0u);
}

TEST(IpAddressTest, PartsOfATextAndTheirResolution) {
  struct Case {
    const char* text;
    const char* address;  // null: 0
    uint16_t port;
  } cases[] = {
      {"10.1.2.3:4001", "10.1.2.3", 4001},
      {"10.1.2.3", "10.1.2.3", 0},
      {"localhost:502", "127.0.0.1", 502},
      {"localhost", "127.0.0.1", 0},
      {"10.0.0.5:99999", nullptr, 0},
      {"10.0.0.5:00080", "10.0.0.5", 80},
      {"no-such-host.invalid:502", nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    IpAddress ip;
    ip.Parse(c.text);
    EXPECT_EQ(ip.Family(), AF_INET);
    EXPECT_EQ(ip.Address(), c.address ? inet_addr(c.address) : 0u);
    EXPECT_EQ(ip.Port(), htons(c.port));
  }
}

TEST(IpAddressTest, AHyphenatedNameIsLookedUpWhole) {
  // Cut at the hyphen, "localhost-no-such-name" would resolve as
  // "localhost"; looked up whole it names nothing.
  IpAddress ip("localhost-no-such-name");
  EXPECT_EQ(ip.Address(), 0u);
  EXPECT_EQ(ip.Port(), 0u);
  std::string host, port;
  IpAddress::Split("srv-1:502", host, port);
  EXPECT_EQ(host, "srv-1");
  EXPECT_EQ(port, "502");
}

TEST(IpAddressTest, ATextIsReadUpToItsLimit) {
  // The port stands beyond the 499 characters read, so none is seen.
  IpAddress ip("127.0.0.1" + std::string(600, ' ') + ":80");
  EXPECT_EQ(ip.Address(), inet_addr("127.0.0.1"));
  EXPECT_EQ(ip.Port(), 0u);
  // With no blank or separator in the part that is read, the cut text is one long host name, which
  // does not resolve.
  ip.Parse(std::string(5000, 'a') + ":80");
  EXPECT_EQ(ip.Address(), 0u);
}

TEST(IpAddressTest, DottedTexts) {
  EXPECT_EQ(IpAddressFromText("10.1.2.3"), inet_addr("10.1.2.3"));
  EXPECT_EQ(IpAddressFromText("1.2.3"), 0xFFFFFFFFu);
  EXPECT_EQ(IpAddressFromText("1.2.3.256"), 0xFFFFFFFFu);
  EXPECT_EQ(IpAddressFromText("host"), 0xFFFFFFFFu);
  EXPECT_TRUE(IpAddressIsDotted("192.168.0.1"));
  EXPECT_FALSE(IpAddressIsDotted("1.2.3"));
  EXPECT_FALSE(IpAddressIsDotted("localhost"));
  EXPECT_EQ(IpAddressToText(inet_addr("192.168.10.254")), "192.168.10.254");
}

}  // namespace
