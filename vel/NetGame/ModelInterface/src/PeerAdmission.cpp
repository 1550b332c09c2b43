/*
 * Decides per call whether a caller's IPv4 address may run a given procedure. AdmitModelPeer lets
 * the open procedures and loopback callers through at once; for the rest it tries the client
 * table, the participant list and the machine's own interfaces, stopping at the first hit.
 * Addresses come in host byte order, and the client table and interface look-ups convert to or
 * from network order themselves.
 */
#include "Net/PeerAdmission.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include "Net/ClientRights.h"
#include "Net/ParticipantManager.h"
#include "com/runtime.h"

namespace {

constexpr uint16_t kFirstOpenProcedure = 91, kLastOpenProcedure = 99;

bool OnAnInterface(uint32_t address) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (const ifaddrs* i = list; i && !found; i = i->ifa_next) {
    // An interface can be listed without an address, so the null test must come before the family
    // is read.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    found = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr) == address;
  }
  freeifaddrs(list);
  return found;
}

bool InClientTable(uint32_t address) {
  // The records hold their addresses in network order.
  const uint32_t wire = htonl(address);
  const ClientTable& table = ClientTable::Instance();
  for (size_t row = 0, n = table.Count(); row < n; ++row) {
    const ClientTable::Record record = table.Get(row);
    if (!IsEmptyRecord(record) && ReadClientRecord(record).address == wire) return true;
  }
  return false;
}

bool InParticipantList(uint32_t address) {
  if (!ParticipantController()) return false;
  const ComApartment apartment;
  CParticipantManager manager;
  if (FAILED(manager.Attach())) return false;
  tagPartData part{};
  int32_t index = -1;
  // Only S_OK counts as found: a SUCCEEDED test would also accept S_FALSE.
  return manager.pIPM->GetPupilByIP(Ip4(address).bytes, &part, &index) == S_OK;
}

}  // namespace

bool ProcedureOpenToEveryPeer(uint16_t procedure) {
  return procedure >= kFirstOpenProcedure && procedure <= kLastOpenProcedure;
}

bool IsThisMachinesAddress(uint32_t address) { return (address >> 24) == 127 || OnAnInterface(address); }

bool PeerKnownToTheGame(uint32_t address) {
  return address != 0 && (InClientTable(address) || InParticipantList(address));
}

bool AdmitModelPeer(uint32_t address, uint16_t procedure) {
  if (ProcedureOpenToEveryPeer(procedure) || (address >> 24) == 127) return true;
  // The pupils are the common callers: the game's tables before the
  // machine's interfaces.
  return PeerKnownToTheGame(address) || OnAnInterface(address);
}
