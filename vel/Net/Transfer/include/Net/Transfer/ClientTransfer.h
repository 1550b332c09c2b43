#pragma once
// The pupil's side of the start-up transfer: the thread that, on a
// connection to the teacher's transfer listener, sends the path of the
// pupil's game folder and writes the files it receives into that folder.
#include <cstdint>
#include <functional>
#include <string>

#include "Net/Transfer/TrnTransfer.h"

// Whether the pupil takes files of a data kind: the kinds the teacher's
// stream yields for a pupil (the settings, the composition, the topology,
// the norms, the window folding, the shipyard, the cargo types and the
// names list).
bool PupilReceivesKind(int32_t kind);

// What the thread tells the connection dialog; both are called on the
// transfer thread (a window posts them on).
struct ClientTransferSink {
  std::function<void(const std::string& text)> status;  // 1251 text
  std::function<void(bool success)> ended;
};

class CTrnClientTransferThread : public CTrnTransfer {
 public:
  CTrnClientTransferThread(tcp::socket socket, ClientTransferSink sink, TransferTimings timings = {});

  // How many transfer runs this process started.
  static uint32_t RunCount();

 protected:
  // 1 after the transfer ended (the sink's `ended` told success or
  // failure); 0 when the game folder could not be made.
  int Run() override;

 private:
  // 1 when the file of the kind that follows ended with its last marker.
  int TrnReceiveFile();
  void Status(const std::string& text);

  ClientTransferSink sink_;
};
