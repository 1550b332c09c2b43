// The pupil's notification thread on real loopback sockets: what it
// announces, and that once its server is known nobody else is heard.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>

#include <boost/asio.hpp>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "Net/ModelServer.h"
#include "Net/Pupil/ClientConnecting.h"
#include "Net/Pupil/ClientNotification.h"

namespace {

namespace asio = boost::asio;
using udp = asio::ip::udp;

constexpr uint32_t kServer = 0x7F000001, kStranger = 0x7F000002;

uint16_t FreeUdpPort() {
  asio::io_context io;
  udp::socket s(io, udp::endpoint(asio::ip::address_v4::loopback(), 0));
  return s.local_endpoint().port();
}

class ClientNotification : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRpcServerAddress(htonl(kServer));
    server_.open(udp::v4());
    // The pupil's send socket takes the server's port too (as on a machine
    // of its own); the more specific address gets the datagrams.
    server_.set_option(asio::socket_base::reuse_address(true));
    server_.bind(udp::endpoint(asio::ip::address_v4(kServer), 0));
    stranger_.open(udp::v4());
    stranger_.bind(udp::endpoint(asio::ip::address_v4(kStranger), 0));
    setup_.server = kServer;
    setup_.sendPort = server_.local_endpoint().port();
    setup_.receivePort = FreeUdpPort();
    setup_.announcePeriodMs = 200;
  }
  void TearDown() override { SetRpcServerAddress(0); }

  void Start() {
    thread_ = std::make_unique<CTrnClientNotification>(setup_, [this](const ServerDatagram& d, uint32_t sender) {
      std::lock_guard<std::mutex> guard(lock_);
      heard_.emplace_back(d.kind, sender);
    });
    ASSERT_TRUE(thread_->Start());
  }
  void Send(udp::socket& from, const std::string& text) {
    from.send_to(asio::buffer(text), udp::endpoint(asio::ip::address_v4::loopback(), setup_.receivePort));
  }
  // The next announcement the server's socket gets (bounded wait).
  std::string Announcement() {
    pollfd fd{server_.native_handle(), POLLIN, 0};
    if (::poll(&fd, 1, 3000) <= 0) return "(none)";
    char bytes[600];
    udp::endpoint from;
    return std::string(bytes, server_.receive_from(asio::buffer(bytes), from));
  }
  std::vector<std::pair<ServerDatagram::Kind, uint32_t>> Heard(size_t atLeast) {
    for (int i = 0; i < 300; ++i) {
      {
        std::lock_guard<std::mutex> guard(lock_);
        if (heard_.size() >= atLeast) return heard_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard<std::mutex> guard(lock_);
    return heard_;
  }

  asio::io_context io_;
  udp::socket server_{io_}, stranger_{io_};
  ClientNotificationSetup setup_;
  std::mutex lock_;
  std::vector<std::pair<ServerDatagram::Kind, uint32_t>> heard_;
  std::unique_ptr<CTrnClientNotification> thread_;
};

TEST_F(ClientNotification, AnnouncesItselfWithItsIdOnceItHasOne) {
  Start();
  EXPECT_EQ(Announcement(), std::string("CLIENT\0", 7));
  thread_->TrnSetIdText("42");
  std::string next = Announcement();
  if (next == std::string("CLIENT\0", 7)) next = Announcement();
  EXPECT_EQ(next, std::string("CLIENT42\0", 9));
  thread_->RequestRefresh();
  bool refreshed = false;
  for (int i = 0; i < 4 && !refreshed; ++i) refreshed = Announcement() == std::string("TRN_REFRESH\0", 12);
  EXPECT_TRUE(refreshed);
  thread_->TrnPlayerExit(42);
  bool exited = false;
  for (int i = 0; i < 4 && !exited; ++i) exited = Announcement() == std::string("PLAYER_EXIT42\0", 14);
  EXPECT_TRUE(exited);
}

TEST_F(ClientNotification, OnlyTheServersKeywordsAreHeardAndTheTransferStartEndsTheThread) {
  Start();
  // A forged log-on request and transfer start from another host, and a
  // keyword that is only a prefix, are not handed on.
  Send(stranger_, "TRN_AUTENTIFICATION_START1127.0.0.2");
  Send(stranger_, "TRANSFER_START");
  Send(server_, "TRAN");
  Send(server_, "VERSION5.2.1214");
  Send(server_, "TRANSFER_START");
  const auto heard = Heard(2);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0], std::make_pair(ServerDatagram::Kind::Version, kServer));
  EXPECT_EQ(heard[1], std::make_pair(ServerDatagram::Kind::TransferStart, kServer));
  // The thread ends after the transfer start: later keywords go unheard.
  Send(server_, "TRN_ASSIGNMENT_START");
  EXPECT_EQ(Heard(3).size(), 2u);
  EXPECT_TRUE(thread_->Stop(2000));
}

TEST(AnnouncementPort, TheModelsPortOrNoneMeansTheServersUdpPort) {
  EXPECT_EQ(AnnouncementPortOf(0), 9999);
  EXPECT_EQ(AnnouncementPortOf(1254), 9999);
  EXPECT_EQ(AnnouncementPortOf(5000), 5000);
}

}  // namespace
