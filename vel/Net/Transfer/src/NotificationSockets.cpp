/*
 * Opens and binds two UDP broadcast sockets, then runs the caller's loop on a thread of its own.
 * Start binds both before the thread begins, so the loop does not meet a half-open pair. Stop sets
 * terminate_ and waits for ended_, which the thread sets once the loop has returned; it closes the
 * sockets after the join.
 */
#include "Net/Transfer/NotificationSockets.h"

#include <chrono>
#include <tuple>

#include "qzlib/error.h"

namespace asio = boost::asio;
using udp = asio::ip::udp;

uint64_t SteadyMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

NotificationSockets::NotificationSockets() : send_(io_), receive_(io_) {}

NotificationSockets::~NotificationSockets() { Finish(); }

bool NotificationSockets::Start(const Options& options, std::function<void()> loop) {
  boost::system::error_code ec;
  for (auto [socket, port, bound, name] :
       {std::tuple{&send_, options.sendPort, &sendPort_, "send"},
        std::tuple{&receive_, options.receivePort, &receivePort_, "receive"}}) {
    socket->open(udp::v4(), ec);
    if (!ec) socket->set_option(asio::socket_base::broadcast(true), ec);
    if (!ec && options.reuseAddress) socket->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) socket->bind(udp::endpoint(asio::ip::address_v4::any(), port), ec);
    // Reads the port back, so a request for port 0 yields the one the system picked.
    if (!ec) *bound = socket->local_endpoint(ec).port();
    if (ec) {
      LogError("%s (%s, порт %u): %s", options.failure.c_str(), name, static_cast<unsigned>(port),
               ec.message().c_str());
      Close();
      return false;
    }
  }
  thread_ = std::thread([this, loop = std::move(loop)] {
    loop();
    ended_ = true;
  });
  return true;
}

bool NotificationSockets::Stop(uint32_t waitMs) {
  terminate_ = true;
  if (!thread_.joinable()) return true;
  const uint64_t until = SteadyMs() + waitMs;
  while (!ended_ && SteadyMs() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // False leaves the thread running and the sockets open; a later call can finish the job.
  if (!ended_) return false;
  thread_.join();
  Close();
  return true;
}

void NotificationSockets::Finish() {
  // Joins without a time limit, because the thread uses this object.
  if (!Stop(5000) && thread_.joinable()) thread_.join();
}

void NotificationSockets::Close() {
  boost::system::error_code ec;
  send_.shutdown(udp::socket::shutdown_both, ec);
  receive_.shutdown(udp::socket::shutdown_both, ec);
  send_.close(ec);
  receive_.close(ec);
}
