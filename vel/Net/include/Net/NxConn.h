#pragma once
// The peer exchange layer as the rest of the program uses it: start and
// stop, a group of messages written to one peer, the messages a peer sent,
// and what a peer exchanges. One network thread owns every socket; what it
// receives reaches the GUI thread as the notices 1304 to 1307, and the GUI
// thread reads and writes through the calls below.
//
// Peers are named by IPv4 address and listening port, both in network byte
// order. The wire format is in vel/Net/README.md.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qzlib/Exchange.h"

struct Nx_ChanId_t {
  uint32_t address = 0;  // network order
  uint16_t port = 0;     // network order
  bool operator==(const Nx_ChanId_t&) const = default;
};

// The record a notice carries: the channel key, a kind and a value.
#pragma pack(push, 1)
struct NxConnNotice {
  uint32_t address;
  uint16_t port;
  uint32_t kind;
  uint32_t value;
};
#pragma pack(pop)
static_assert(sizeof(NxConnNotice) == 14);

enum : uint32_t {
  kNxNoticeConnect = 1304,
  kNxNoticeBreak = 1305,
  kNxNoticeReceive = 1306,
  kNxNoticeSendMore = 1307,
};

// What the layer asks of the program above it; the start-up sets them once
// before NxConn_Init. `postNotice` posts a notice to the GUI thread and
// answers whether it was posted (the layer keeps nothing it could not post).
struct NxConnUpcalls {
  bool (*postNotice)(uint32_t message, const NxConnNotice& notice) = nullptr;
  Exchange (*exchangeMode)() = nullptr;
  // The teacher's server on a pupil's workstation (network order), else 0.
  uint32_t (*serverAddress)() = nullptr;
};
void NxConn_SetUpcalls(const NxConnUpcalls& upcalls);
// Posts the notice that the channel of a peer broke (1305, kind 127, value
// 1) to the GUI thread, as the network thread does when a connection ends;
// false when no notice could be posted.
bool NxConn_PostBreak(uint32_t address, uint16_t port);
// The server's address that the start-up gave (network order), else 0.
uint32_t NxConn_ServerAddress();

// [СвязьГИД] "Порт_Обмена" as the layer takes it: 0 off, below 1024 9876,
// else the number's low 16 bits.
uint16_t NxConn_PortFromText(const char* text);

// Starts the layer when the settings give an exchange port; false when it
// runs already or no port is set.
bool NxConn_Init();
// Stops the layer; true when its thread ended within the waits.
bool NxConn_Shutdown();
bool NxConn_IsRunning();
// Connects to a peer (address in network order, port in host order) from
// the layer's thread; false while the layer does not run.
bool NxConn_ConnectPeer(uint32_t address, uint16_t port);
// The layer's own listening port (host order; 0 while it does not run).
uint16_t NxConn_OwnPort();
// 1 when the last known peer of the settings was granted the model
// exchange, 0 when it was refused it, -1 when no known peer was read.
int NxKnownServerTrn();

// One group of messages for one peer, written once by NxConn_Write.
class NxConnInterface {
 public:
  NxConnInterface();
  // Appends one message; false when the group was written already.
  bool Add(uint32_t address, uint16_t port, const void* data, uint32_t length, uint32_t kind);
  bool Empty() const { return buffer_.empty(); }
  size_t Frames() const { return frames_; }

 private:
  friend bool NxConn_Write(NxConnInterface&, uint32_t, uint16_t, bool);
  Nx_ChanId_t target_;
  bool written_ = false;
  std::vector<uint8_t> buffer_;
  size_t frames_ = 0;
};
// Sends the group to its peer; `finish` answers one send-more notice of
// that peer, also when nothing was added. False when the group went
// nowhere (no channel, or the send queue of the peer is full).
bool NxConn_Write(NxConnInterface& out, uint32_t address, uint16_t port, bool finish);

// True, with the kind, while a message of the peer waits to be read. A
// message that the caller looked at and left unread is dropped at the next
// look, so a reader that skips a kind cannot spin on it.
bool NxConn_Peek(uint32_t address, uint16_t port, uint32_t& kind);
// The next message of the peer (its data; empty when none is left).
std::vector<uint8_t> NxConn_Read_Single(uint32_t address, uint16_t port, uint32_t* kind);
std::vector<uint8_t> NxConn_Read_Single(uint32_t address, uint16_t port);

// The flags of a peer: those of its channel, else those remembered since
// its channel went, else 0.
uint32_t NxPeerState(uint32_t address, uint16_t port);

// The layer's counters since the start of the program.
struct NxConnCounters {
  uint32_t badMessages = 0;      // frames out of order ("#msg")
  uint32_t aheadMessages = 0;    // frames ahead of the expected one ("OverQ")
  uint32_t unknownAcks = 0;      // acknowledgements of nothing queued ("#kwit")
  uint32_t retries = 0;          // time-out resends ("Retry")
  uint32_t underruns = 0;        // acknowledgements that left the window short ("UnderQ")
  uint32_t damagedBytes = 0;     // bytes dropped as damage
  uint32_t refusedFrames = 0;    // frames not taken because a buffer was full
  size_t heldBytes = 0;          // bytes held for all peers now (received, not taken; waiting for a socket)
  size_t heldPeak = 0;           // the most held at once
  size_t heldCap = 0;            // the cap of what is held
  uint32_t closedOverCap = 0;    // connections closed because they would pass the cap
  uint32_t refusedConnections = 0;  // too many from one address, or no temporary channel number left
  uint32_t closedSilent = 0;     // connections that sent nothing for the silence limit
};
NxConnCounters NxConn_Counters();
// The channels that are established now (own ones excluded).
std::vector<Nx_ChanId_t> NxConn_ActivePeers();

// "%d:%d.%d.%d.%d": the port, then the four bytes of the address.
std::string NxAddressText(uint32_t address, uint16_t port);
