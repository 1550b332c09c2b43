// Named datagrams between two endpoints on the loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "Uart/NamedDatagrams.h"
#include "testsupport/ports.h"

namespace {

using Clock = std::chrono::steady_clock;

// Names on ports of this test process's own block.
DatagramNameMap Names() {
  // Each endpoint gets a map of its own from here, so the block must be the same at every call:
  // the stranger test looks up in a fresh map the address at which two_ receives.
  const uint16_t base = testsupport::ReservedPortBlock();
  DatagramNameMap m;
  EXPECT_TRUE(m.Add("ДЦ-1", "127.0.0.1:" + std::to_string(base + 40)));
  EXPECT_TRUE(m.Add("ДЦ-2", "localhost:" + std::to_string(base + 41)));
  EXPECT_TRUE(m.Add("ЧУЖОЙ", "127.0.0.1:" + std::to_string(base + 42)));
  return m;
}

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// The wait is bounded, so an event that is not set fails the check instead of hanging the run.
bool Signalled(plat::Event& e) { return e.Wait(30000) == plat::WaitResult::Signalled; }

// One process-wide pair: the wait between constructions is measured once
// and the pair serves the exchange tests.
class NamedDatagramTest : public ::testing::Test {
 protected:
  // one_ has to be built first and outside the measured span: secondTook_ runs from t1 to t2 and
  // covers the map and the endpoint of ДЦ-2, built while one_ is already alive.
  static void SetUpTestSuite() {
    const auto t0 = Clock::now();
    one_ = new NamedDatagramEndpoint("ДЦ-1", Names());
    const auto t1 = Clock::now();
    two_ = new NamedDatagramEndpoint("ДЦ-2", Names());
    const auto t2 = Clock::now();
    secondTook_ = t2 - t1;
    (void)t0;
  }
  static void TearDownTestSuite() {
    delete two_;
    delete one_;
  }
  static NamedDatagramEndpoint* one_;
  static NamedDatagramEndpoint* two_;
  static Clock::duration secondTook_;
};
NamedDatagramEndpoint* NamedDatagramTest::one_ = nullptr;
NamedDatagramEndpoint* NamedDatagramTest::two_ = nullptr;
Clock::duration NamedDatagramTest::secondTook_{};

TEST_F(NamedDatagramTest, NamedDatagramSecondEndpointWaitsASecondAndBothRegister) {
  // A lower bound alone, so a loaded machine may take longer without failing the test.
  EXPECT_GE(secondTook_, std::chrono::milliseconds(1000));
  EXPECT_EQ(one_->Status(), kNrcDone);
  EXPECT_EQ(two_->Status(), kNrcDone);
  uint8_t address[6] = {};
  ASSERT_TRUE(one_->AdapterAddress(address, sizeof address));
  EXPECT_EQ(address[0], 127);
  EXPECT_FALSE(one_->AdapterAddress(address, 5));
}

TEST_F(NamedDatagramTest, NamedDatagramSentIsReceivedWithItsSender) {
  plat::Event received(true), sent(true);
  // Posted before the send so that the pending state can be seen: Receive returns at once, and
  // ReturnCode repeats its code until a datagram completes it.
  ASSERT_EQ(two_->Receive(received), kNrcPending);
  EXPECT_EQ(two_->ReturnCode(), kNrcPending);
  const std::string data = "\x01\x02 телеуправление";
  ASSERT_TRUE(one_->SetData(data));
  EXPECT_EQ(one_->Send("ДЦ-2", sent), kNrcDone);
  EXPECT_TRUE(Signalled(sent));
  ASSERT_TRUE(Signalled(received)) << "the datagram arrives";
  EXPECT_EQ(two_->ReturnCode(), kNrcDone);
  // Compared by pointer and length, because the data is bytes and not text: it starts with 0x01
  // and 0x02.
  EXPECT_EQ(std::string(two_->Data(), two_->Length()), data);
  EXPECT_EQ(two_->Sender(), "ДЦ-1");

  // A whole buffer goes; one byte more is refused before anything is sent.
  EXPECT_TRUE(one_->SetData(std::string(kDatagramDataSize, 'x')));
  EXPECT_FALSE(one_->SetData(std::string(kDatagramDataSize + 1, 'y')));
  // The refused call leaves the earlier length in place, so the send below still carries a whole
  // buffer.
  EXPECT_EQ(one_->Length(), kDatagramDataSize);
  ASSERT_EQ(two_->Receive(received), kNrcPending);
  EXPECT_EQ(one_->Send("ДЦ-2", sent), kNrcDone);
  ASSERT_TRUE(Signalled(received));
  EXPECT_EQ(two_->ReturnCode(), kNrcDone);
  EXPECT_EQ(two_->Length(), kDatagramDataSize);
}

TEST_F(NamedDatagramTest, NamedDatagramUnknownNameOrStrangerFails) {
  plat::Event done(true);
  ASSERT_TRUE(one_->SetData("abc"));
  EXPECT_EQ(one_->Send("НИКТО", done), kNrcFailed) << "a name the map does not hold";
  // A send that fails still sets its event, so a caller waiting on it is not left hanging.
  EXPECT_TRUE(Signalled(done));

  // Datagrams that must not be taken, sent from a plain socket.
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  DatagramNameMap names = Names();
  const sockaddr_in to = *names.Find("ДЦ-2");
  struct Case {
    std::string payload;
    const char* why;
  };
  // The first payload is well formed but leaves from a port the system picks, not from the one the
  // map gives ДЦ-1. The last is the names with empty data plus kDatagramDataSize + 1 bytes, one
  // more than the buffer takes.
  const Case cases[] = {
      {WriteNamedDatagram("ДЦ-1", "ДЦ-2", "x"), "a known name from another address"},
      {WriteNamedDatagram("НИКТО", "ДЦ-2", "x"), "an unknown sender"},
      {std::string(10, 'a'), "shorter than the names"},
      {WriteNamedDatagram("ДЦ-1", "ДЦ-2", "") + std::string(kDatagramDataSize + 1, 'z'), "more than the buffer"},
  };
  for (const Case& c : cases) {
    plat::Event received(true);
    // A refused datagram ends the receive with kNrcFailed instead of leaving it pending, so each
    // case posts a new one.
    ASSERT_EQ(two_->Receive(received), kNrcPending);
    ASSERT_EQ(sendto(fd, c.payload.data(), c.payload.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
              ssize_t(c.payload.size()));
    ASSERT_TRUE(Signalled(received)) << c.why;
    EXPECT_EQ(two_->ReturnCode(), kNrcFailed) << c.why;
    EXPECT_EQ(two_->Length(), 0u) << c.why << ": nothing of it is kept";
  }
  close(fd);
}

TEST_F(NamedDatagramTest, NamedDatagramCancelEndsAPendingReceive) {
  plat::Event received(true);
  ASSERT_EQ(two_->Receive(received), kNrcPending);
  EXPECT_EQ(two_->Cancel(), kNrcDone);
  EXPECT_TRUE(Signalled(received));
  EXPECT_EQ(two_->ReturnCode(), kNrcCancelled);
  EXPECT_EQ(two_->Cancel(), 0x24) << "nothing pending";
}

TEST_F(NamedDatagramTest, NamedDatagramGroupNameHeldElsewhereIsAcceptedAndDestroyCancels) {
  // Another endpoint of the same name: the name is a group name held by
  // the first, registered with 0x0D.
  plat::Event received(true);
  {
    // ReturnCode keeps the answer of the registration while Status reports kNrcDone, and a receive
    // can still be posted. The inner block ends the endpoint's life with that receive pending; the
    // event is declared outside because it must outlive the endpoint.
    NamedDatagramEndpoint again("ДЦ-1", Names());
    EXPECT_EQ(again.ReturnCode(), kNrcDuplicateName);
    EXPECT_EQ(again.Status(), kNrcDone);
    ASSERT_EQ(again.Receive(received), kNrcPending);
  }
  // Gone with its receive pending: the receive was cancelled and its event
  // set before the name went.
  EXPECT_EQ(received.Wait(0), plat::WaitResult::Signalled);

  // A name deleted frees its address: registered again as a unique name;
  // registered twice, the second answer is 0x0D.
  NamedDatagramEndpoint unique("ЧУЖОЙ", Names());
  EXPECT_EQ(unique.DeleteName(), kNrcDone);
  EXPECT_EQ(unique.AddName(), kNrcDone);
  EXPECT_EQ(unique.AddName(), kNrcDuplicateName);
  EXPECT_EQ(unique.DeleteName(), kNrcDone);
  // The repeated AddName did not count as a second hold: one DeleteName was enough to take the
  // name away.
  EXPECT_EQ(unique.DeleteName(), kNrcFailed) << "no name left";
}

TEST(NamedDatagramMapTest, NamedDatagramAddressesThatDoNotParseAreRefused) {
  DatagramNameMap m;
  // Refused in turn: an empty text, no port, an empty port, port 0, a port past 65535, a host
  // neither dotted nor localhost, a letter after the port, and an address of three parts.
  for (const char* bad : {"", "127.0.0.1", "127.0.0.1:", "127.0.0.1:0", "127.0.0.1:65536", "host:12",
                          "127.0.0.1:12x", "1.2.3:5"})
    EXPECT_FALSE(m.Add("A", bad)) << bad;
  EXPECT_FALSE(m.Add("", "127.0.0.1:5000"));
  EXPECT_FALSE(m.Add("ИМЯ-ДЛИННЕЕ-16-БУКВ", "127.0.0.1:5000"));
  EXPECT_TRUE(m.Add("A", "127.0.0.1:5000"));
  ASSERT_NE(m.Find("A"), nullptr);
  EXPECT_EQ(m.NameOf(Loopback(5000)), "A");
  // The reverse lookup compares the port as well as the address, and a miss gives an empty name.
  EXPECT_EQ(m.NameOf(Loopback(5000 + 1)), "") << "another port";
}

}  // namespace
