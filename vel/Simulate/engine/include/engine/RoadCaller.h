#pragma once
// Who asks the command road: this workstation, or a peer of the teacher's
// server (a pupil's command message, a remote procedure) by its address
// and port.
#include <cstdint>
#include <string>
#include <utility>

struct RoadCaller {
  bool here = true;
  std::string address;  // a peer's dotted address
  uint16_t port = 0;

  static RoadCaller Here() { return {}; }
  static RoadCaller PeerAt(std::string address, uint16_t port) { return {false, std::move(address), port}; }
  bool IsHere() const { return here; }
};
