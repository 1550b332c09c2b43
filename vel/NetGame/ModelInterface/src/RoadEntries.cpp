/*
 * Works out who makes the running call and which station it concerns, given an object's record
 * address, its name or a name's last byte. The station look-ups share 0 as their answer for
 * "none", and the look-up by name ends in the one by address.
 */
#include "RoadEntries.h"

#include <arpa/inet.h>

#include <cstring>
#include <string>

#include "Se/SeGlobal.h"
#include "Se/SimulationServices.h"
#include "Se/o_base.h"
#include "rpc/Server.h"

namespace modelif {

RoadCaller CallerOfCurrentCall() {
  const rpc::CallPeer peer = rpc::CurrentCallPeer();
  if (!peer.remote) return RoadCaller::Here();
  const in_addr from{htonl(peer.address)};
  char dotted[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &from, dotted, sizeof dotted);
  // A remote call's port is its connection's: the rights go by address.
  return RoadCaller::PeerAt(dotted, 0);
}

int32_t StationOfObjectAddress(int32_t address) {
  if (address == 0) return 0;
  const o_base object(static_cast<recstore::DbAddr>(address));
  return object.Address() != 0 ? object.StationNumber() : 0;
}

int32_t StationOfObjectName(const char* name) {
  if (name == nullptr || *name == 0) return 0;
  return StationOfObjectAddress(static_cast<int32_t>(FindObjectRecordByName(name)));
}

int32_t StationOfNameByte(const char* name) {
  const size_t n = name != nullptr ? std::strlen(name) : 0;
  if (n == 0) return 0;
  // The cast keeps bytes from 0x80 up positive: 0xC8 gives 200, where a signed char would give -56
  // and pass the comparison below.
  const int32_t station = static_cast<unsigned char>(name[n - 1]);
  return station <= SeGlobal().StationCount() ? station : 0;
}

}  // namespace modelif
