#pragma once
// Who asks the command road: this workstation, a peer of the teacher's
// server (a pupil's command message, a remote procedure) by its address
// and port, or an outside workstation's link (a telecontrol command a
// client of the Yug link sent) by the client's address.
#include <cstdint>
#include <string>
#include <utility>

struct RoadCaller {
  bool here = true;
  std::string address;  // a peer's dotted address
  uint16_t port = 0;
  // An outside workstation's link: no peer of the server, never a client
  // row's; it may command only the stations the link serves.
  bool outsideLink = false;

  static RoadCaller Here() { return {}; }
  static RoadCaller PeerAt(std::string address, uint16_t port) { return {false, std::move(address), port}; }
  static RoadCaller OutsideLinkAt(std::string address) { return {false, std::move(address), 0, true}; }
  bool IsHere() const { return here; }
  bool IsOutsideLink() const { return !here && outsideLink; }
  // A peer of the server exchange (a pupil's workstation).
  bool IsPeer() const { return !here && !outsideLink; }
};
