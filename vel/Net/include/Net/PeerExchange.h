#pragma once
// The peer exchange between workstations as the shell reaches it: the state
// of a peer, its pending messages, the write interface, the train-graph
// partner operations, the client table, and the exchange steps and command
// sinks of the pupil and the server.
//
// The reading, writing and peer flags are the peer exchange layer's
// (Net/NxConn.h); the message handlers here stand in for the subsystems
// that take each kind until they are built.
//
// Peers are named by IPv4 address and port, both in network byte order.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Net/HemNetState.h"
#include "Net/NxConn.h"

struct NxPeer {
  uint32_t address = 0;
  uint16_t port = 0;
  bool operator==(const NxPeer&) const = default;
};

// Bits of a peer's state word.
enum : uint32_t {
  kNxPeerHem = 0x1,    // a train-graph exchange partner
  kNxPeerModel = 0x2,  // a model-exchange partner (station states, time)
};

// Message kinds of the peer exchange.
enum : int {
  kNxKindHem = 1,
  kNxKindModelBlock = 2,
  kNxKindTime = 4,
  kNxKindAsoup = 5,
};

// Remembers the flags of a peer as the layer does when its channel goes;
// 0 forgets it.
void NxSetPeerState(uint32_t address, uint16_t port, uint32_t state);

// True while a message of the peer is pending, with its kind.
bool NxConn_ReadAll(uint32_t address, uint16_t port, int& kind);
// Reads the pending message and drops it.
void NxDiscardMessage(uint32_t address, uint16_t port);
// Reads a model-exchange block: its first byte is the block kind, the rest
// goes to the network message blocks.
void NxReceiveModelBlock(uint32_t address, uint16_t port);
// Applies a time message of the peer (exactly 8 bytes: the game second and
// the clock speed 0..10); true when a time was applied.
bool TimeSyncReceive(uint32_t address, uint16_t port);
// Applies a game second and clock speed; the same pair twice in a row does
// nothing the second time. When the train graph showed its current-time
// cursor before, the cursor is drawn again after the jump, and the graph
// scrolls to the current moment when the cursor now lies outside it.
void TimeSyncApply(uint32_t second, uint32_t speed);
// The train graph's window, which lies above this library, as a jump of the
// game clock asks it: whether the window is open and shows its current-time
// cursor inside it, and, after the jump, to draw the cursor again and bring
// the current moment into view when it lies outside. The start-up of the
// program connects its graph window once (ConnectTrainGraphToTimeSync); a
// workstation without one connects nothing and no graph follows a jump.
struct TimeCursorView {
  bool (*cursorInView)() = nullptr;
  void (*followJump)() = nullptr;
};
void SetTimeCursorView(const TimeCursorView& view);
// Every game second: the simulated second to the peers of the model
// exchange, once per second that changed.
void PFunc_TimeSync();

// Queues a signal that carries nothing but its kind for a train-graph peer.
void HemNetSignalPeer(uint32_t address, uint16_t port, int signal);

// The train-graph peer link is active: own stations given, not the tracking
// server, no field channel running.
bool HemNetActive();

// "%d:%d.%d.%d.%d": the port, then the four bytes of the address.
std::string NxAddressToText(uint32_t address, uint16_t port);

// The client table: one 1089-byte record per workstation of the game, the
// list of the peers connected now, the rights matrix (one row of a byte per
// station for every record) and the station slice received and not yet
// applied. One table per game: it lives in the game in hand. Its calls are
// locked, since the remote procedures read it on their own threads.
class ClientTable {
 public:
  static constexpr size_t kRecordSize = 1089;
  static constexpr size_t kAddressAt = 1024;  // 4 bytes, network order
  static constexpr size_t kPortAt = 1028;     // 2 bytes, network order
  static constexpr size_t kUserAt = 1030;     // 50 bytes
  static constexpr size_t kRoleTypeAt = 1080;
  static constexpr size_t kParticipantAt = 1084;
  static constexpr size_t kConnectedAt = 1088;
  using Record = std::array<uint8_t, kRecordSize>;

  // The table of the game in hand.
  static ClientTable& Instance();

  size_t Count() const;
  std::vector<Record> Records() const;
  // A copy of the record, or an empty (all zero) one out of range.
  Record Get(size_t index) const;
  // Stores a record; the table grows to hold the index.
  void Set(size_t index, const Record& record);
  // Appends a record; its row.
  size_t Add(const Record& record);
  // Removes the row and its row of rights.
  void Erase(size_t index);

  // Adds a peer to the connected ones unless it is there already.
  void AddConnected(const NxPeer& peer);
  // Removes every entry equal to the peer; returns how many went.
  size_t RemoveConnected(const NxPeer& peer);
  std::vector<NxPeer> Connected() const;
  // Empties the rows with their rights and the connected peers.
  void Clear();
  // Empties the rows only (their rights stay).
  void ClearRecords();

  // The rights matrix: `width` bytes (the station count) per row.
  size_t RightsWidth() const;
  size_t RightsRows() const;
  uint8_t RightsAt(size_t row, size_t station) const;
  void SetRightsAt(size_t row, size_t station, uint8_t value);
  // Appends a row of `width` zero bytes; its index.
  size_t AddRightsRow(size_t width);
  // Makes the matrix `rows` rows of `width` zero bytes.
  void ResetRights(size_t rows, size_t width);

  // The slice received and not yet applied (moved out when taken).
  void StoreSlice(std::vector<uint8_t> slice);
  bool TakeSlice(std::vector<uint8_t>& slice);

 private:
  mutable std::mutex lock_;
  std::vector<Record> records_;
  std::vector<NxPeer> connected_;
  std::vector<uint8_t> rights_;
  size_t rightsWidth_ = 0;
  std::vector<uint8_t> slice_;
  bool hasSlice_ = false;
};

// Model freeze: set while a game-data transfer is in progress.
bool ModelFrozenByTransfer();
void SetModelFrozenByTransfer(bool frozen);

// Peer time: set while the game time comes from the peer's server.
bool PeerTimeActive();
void SetPeerTimeActive(bool on);

// The pupil's exchange step: applies the station slice received last (the
// game time of its head, the station's control mode, its bytes) to the
// model memory; always 1.
uint32_t PupilExchangeStep(uint8_t* modelMemory);
// The command sinks of the pupil (to the teacher's server) and the server
// (executed for the workstation that sent it). They return a result text or
// none.
const char* PupilCommandSink(uint8_t* modelMemory, uint32_t size, const char* text, int press, int gate,
                             int extra, int source);
const char* ServerCommandSink(uint8_t* modelMemory, uint32_t size, const char* text, int press, int gate,
                              int extra, int source);
