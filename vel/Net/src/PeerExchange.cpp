#include "Net/PeerExchange.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include <boost/format.hpp>

#include "qzlib/trace.h"

namespace {

std::mutex g_tableLock;
std::vector<ClientTable::Record> g_records;
std::vector<NxPeer> g_connected;

std::atomic<bool> g_frozen{false};
std::atomic<bool> g_peerTime{false};

}  // namespace

// The network message blocks and the time messages come with their own
// parts of the networking; until then each message is read and dropped, so
// that the reader moves on.
void NxReceiveModelBlock(uint32_t address, uint16_t port) { NxDiscardMessage(address, port); }
void TimeSyncReceive(uint32_t address, uint16_t port) { NxDiscardMessage(address, port); }

void HemNetReceive(uint32_t address, uint16_t port) { NxDiscardMessage(address, port); }
void HemNetSendPending(uint32_t, uint16_t, NxConnInterface&) {}
bool HemNetPeerBroken(uint32_t, uint16_t) { return true; }
void HemNetAnnounceState(uint32_t, uint16_t, int) {}
void HemNetSignalPeer(uint32_t, uint16_t, int) {}

HemNetState& HemNetState::Instance() {
  // The exchange roles of [СвязьГИД] are read with the train-graph link;
  // until then this workstation has none.
  static HemNetState state;
  return state;
}

bool HemNetActive() {
  const HemNetState& s = HemNetState::Instance();
  return s.HasRole() && !s.IsTrackingServer();
}

std::string NxAddressToText(uint32_t address, uint16_t port) { return NxAddressText(address, port); }

ClientTable& ClientTable::Instance() {
  static ClientTable table;
  return table;
}

size_t ClientTable::Count() const {
  std::lock_guard<std::mutex> guard(g_tableLock);
  return g_records.size();
}

ClientTable::Record ClientTable::Get(size_t index) const {
  std::lock_guard<std::mutex> guard(g_tableLock);
  if (index >= g_records.size()) return Record{};
  return g_records[index];
}

void ClientTable::Set(size_t index, const Record& record) {
  std::lock_guard<std::mutex> guard(g_tableLock);
  if (index >= g_records.size()) g_records.resize(index + 1, Record{});
  g_records[index] = record;
}

void ClientTable::AddConnected(const NxPeer& peer) {
  std::lock_guard<std::mutex> guard(g_tableLock);
  if (std::find(g_connected.begin(), g_connected.end(), peer) == g_connected.end()) g_connected.push_back(peer);
}

size_t ClientTable::RemoveConnected(const NxPeer& peer) {
  std::lock_guard<std::mutex> guard(g_tableLock);
  size_t before = g_connected.size();
  g_connected.erase(std::remove(g_connected.begin(), g_connected.end(), peer), g_connected.end());
  return before - g_connected.size();
}

std::vector<NxPeer> ClientTable::Connected() const {
  std::lock_guard<std::mutex> guard(g_tableLock);
  return g_connected;
}

void ClientTable::Clear() {
  std::lock_guard<std::mutex> guard(g_tableLock);
  g_records.clear();
  g_connected.clear();
}

bool ModelFrozenByTransfer() { return g_frozen.load(); }
void SetModelFrozenByTransfer(bool frozen) { g_frozen.store(frozen); }
bool PeerTimeActive() { return g_peerTime.load(); }
void SetPeerTimeActive(bool on) { g_peerTime.store(on); }

uint32_t PupilExchangeStep(uint8_t*) { return 1; }

const char* PupilCommandSink(uint8_t*, uint32_t, const char*, int, int, int, int) {
  Mprintf("Передача команд на сервер ещё не доступна");
  return nullptr;
}

const char* ServerCommandSink(uint8_t*, uint32_t, const char*, int, int, int, int) {
  Mprintf("Выполнение команд сервером ещё не доступно");
  return nullptr;
}
