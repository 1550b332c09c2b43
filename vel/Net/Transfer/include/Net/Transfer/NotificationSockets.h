#pragma once
// The two UDP sockets of a notification thread of the start-up conversation
// (one sent from, one heard on) and the thread that serves them. The pupil's
// and the teacher's notification threads open, bind, run and close them the
// same way; each brings its own loop.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

// Milliseconds of a steady clock, for the threads' own timing.
uint64_t SteadyMs();

class NotificationSockets {
 public:
  struct Options {
    uint16_t sendPort = 0;     // the send socket is bound here (0: any free port)
    uint16_t receivePort = 0;  // the receive socket is bound here (0: any free port)
    bool reuseAddress = false;
    // The start of the log line when a socket cannot be made or bound.
    std::string failure;
  };

  NotificationSockets();
  // Waits for the thread (see Finish).
  ~NotificationSockets();
  NotificationSockets(const NotificationSockets&) = delete;
  NotificationSockets& operator=(const NotificationSockets&) = delete;

  // Opens both sockets with broadcasting on, binds them and runs `loop` on
  // the thread; false, with "<failure> (send|receive, порт N): <error>"
  // logged and both sockets closed, when one cannot be made or bound.
  bool Start(const Options& options, std::function<void()> loop);
  // Asks the loop to end and waits up to `waitMs`; true when it ended (the
  // sockets are closed then) or never ran.
  bool Stop(uint32_t waitMs);
  // Stop with five seconds, then waits on: a thread left running would end
  // the process with its owner.
  void Finish();

  // The loop runs while no end is asked.
  void RequestEnd() { terminate_ = true; }
  bool EndRequested() const { return terminate_; }

  boost::asio::ip::udp::socket& Sender() { return send_; }
  boost::asio::ip::udp::socket& Receiver() { return receive_; }
  // The ports the sockets are bound to (after a successful Start).
  uint16_t SendPort() const { return sendPort_; }
  uint16_t ReceivePort() const { return receivePort_; }

 private:
  void Close();

  boost::asio::io_context io_;
  boost::asio::ip::udp::socket send_, receive_;
  uint16_t sendPort_ = 0, receivePort_ = 0;
  std::atomic<bool> terminate_{false};
  std::atomic<bool> ended_{false};
  std::thread thread_;
};
