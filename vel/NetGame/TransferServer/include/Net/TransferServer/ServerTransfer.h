#pragma once
// The teacher's side of the start-up transfer: the listener on port 10001
// with one transfer thread per pupil, which streams the game's files from
// the controller's data stream, and the teacher's own streaming into its
// game folder.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "Net/Transfer/TrnTransfer.h"

// A pupil's path comes from a peer and goes into settings values: it is
// taken only as a zero-terminated text of code page 1251 of at most 260
// bytes without CR, LF, "[" or "]". The text without its zero, or nullopt.
std::optional<std::string> AcceptablePupilPath(std::string_view packet);

// One pupil's transfer: reads its path, streams its files, ends with
// TrnMarkTransferEnd. When no file can be streamed at all (no data maker, a
// stream that cannot begin) it closes the connection, so that the pupil sees
// the failure.
class CTrnServerTransferThread : public CTrnTransfer {
 public:
  using CTrnTransfer::CTrnTransfer;

 protected:
  int Run() override;

 private:
  int SendBlock(const uint8_t* data, int32_t size, int32_t kind);
};

// The listener thread: accepts the pupils' connections and starts a
// transfer thread for each; ended transfers are reaped as new ones come.
class CTrnServerTransferSystem {
 public:
  explicit CTrnServerTransferSystem(uint16_t port = kTrnTransferPort, TransferTimings timings = {});
  ~CTrnServerTransferSystem();
  CTrnServerTransferSystem(const CTrnServerTransferSystem&) = delete;
  CTrnServerTransferSystem& operator=(const CTrnServerTransferSystem&) = delete;

  // Binds and listens at once (false, with a log line, when it cannot), then
  // runs the thread.
  bool Start();
  // Asks the listener and every transfer to stop; waits up to `waitMs` for
  // the listener. True when it ended.
  bool Stop(uint32_t waitMs);
  // The transfers that run now (the ended ones are reaped first).
  size_t RunningTransfers();
  uint16_t Port() const { return port_; }

 private:
  int Run();

  uint16_t port_;
  TransferTimings timings_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  TrnTransferList transfers_;
  std::atomic<bool> terminate_{false};
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

// The teacher's (and the local trainer's) own streaming: clears the game
// folder and writes every kind the controller's stream yields for the own
// workstation (127.0.0.1) into it. The number of files written; −1 when the
// folder cannot be made, the data maker cannot be attached or the stream
// cannot begin.
int StreamGameDataLocally();
