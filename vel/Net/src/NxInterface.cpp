// The face of the peer exchange towards the rest of the program: start and
// stop, writing a group to a peer, reading what a peer sent, peer flags.
#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "NxInternal.h"
#include "Uart/ChannelFlags.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"

void NxSetThread(ThreadNxConnection* thread);

namespace {

// NxConn_ConnectPeer holds it too, so the thread object cannot be destroyed between looking it up
// and calling it.
std::mutex g_lifeLock;  // start and stop
std::unique_ptr<ThreadNxConnection> g_owned;

// The reader of one peer's taken group; GUI thread only.
struct Reader {
  // Whose group `block` holds; it means something only while `active` is true.
  Nx_ChanId_t current;
  bool active = false;
  std::vector<uint8_t> block;
  size_t offset = 0;
  // SIZE_MAX stands for "none looked at", as no real offset can equal it.
  size_t looked = SIZE_MAX;  // the offset of the message the caller last looked at
} g_reader;

// The caller makes sure that a whole header lies at `offset`; nothing is checked here.
NxFrameHeader FrameAt(size_t offset) { return NxReadHeader(g_reader.block.data() + offset); }

std::string ProfileText(const char* section, const char* key) {
  char text[20] = {};
  ProfileReadString(section, key, "", text, sizeof text);
  return text;
}

void ResetReader() {
  g_reader = Reader{};
}

// [настройка] "отладка", read when the layer starts: the status line of the
// layer's counters in the message bar.
std::atomic<int> g_statusLine{0};
// Has no lock of its own: StatusOfLastChannel, which leads here, holds NxConnLock.
uint32_t g_lastStatus = 0;

void NxConnStatusLine(int32_t received, int32_t sent) {
  if (!g_statusLine.load()) {
    Mprintf("%s", "");
    return;
  }
  const uint32_t now = NxNow();
  // Unsigned subtraction keeps the interval right when the tick count wraps: from 0xFFFFFF00 to
  // 0x00000300 gives 0x400, 1024 ms, so the line is shown.
  if (now - g_lastStatus <= 800) return;
  g_lastStatus = now;
  const NxShared& x = Nx();
  // "QueueSend" is the train-graph link's send total, which it keeps itself.
  Mprintf("NxConn(RW) I/O=%d/%d QueueSend=%d    UnderQ=%d OverQ=%d  BAD: Kwit=%d #msg=%d #kwit=%d Retry=%d %s",
          received, sent, 0, int(x.underruns.load()), int(x.aheadMessages.load()), 0, int(x.badMessages.load()),
          int(x.unknownAcks.load()), int(x.retries.load()), "");
}

// The numbers of the last channel of the table; none while it is empty.
void StatusOfLastChannel() {
  // The lock is recursive, so NxConn_Write can call this while it already holds it.
  NxGuard guard(NxConnLock());
  const auto& table = Nx().channels;
  if (table.empty()) NxConnStatusLine(0, 0);
  else NxConnStatusLine(table.back()->ReceiveNumber, table.back()->SendNumber);
}

}  // namespace

// Belongs before NxConn_Init, which asks exchangeMode while it reads the known addresses; an unset
// one counts there as Exchange::Field.
void NxConn_SetUpcalls(const NxConnUpcalls& upcalls) { Nx().upcalls = upcalls; }

bool NxConn_PostBreak(uint32_t address, uint16_t port) {
  return NxConn_PostNotice(kNxNoticeBreak, Nx_ChanId_t{address, port}, 127, 1);
}

uint32_t NxConn_ServerAddress() {
  const NxConnUpcalls& up = Nx().upcalls;
  return up.serverAddress ? up.serverAddress() : 0;
}

// Null or text without a leading number gives 0, on which NxConn_Init refuses to start. Ports 1 to
// 1023 are replaced, so "80" gives 9876. Only the low 16 bits count: "70000" gives 4464.
uint16_t NxConn_PortFromText(const char* text) {
  const unsigned long value = std::strtoul(text ? text : "0", nullptr, 10);
  const uint16_t port = static_cast<uint16_t>(value & 0xFFFF);
  if (port == 0) return 0;
  return port < 1024 ? 9876 : port;
}

size_t NxBufferCapFromText(const std::string& text) {
  const unsigned long mib = std::strtoul(text.c_str(), nullptr, 10);
  if (mib == 0) return kNxDefaultBufferCap;
  // The limit is applied before the multiplication, so the product is at most 65536 * 2^20 = 2^36
  // bytes.
  return size_t(std::min(mib, 65536ul)) * 1024 * 1024;
}

uint32_t NxSilenceFromText(const std::string& text) {
  const unsigned long seconds = std::strtoul(text.c_str(), nullptr, 10);
  if (seconds == 0) return kNxDefaultSilenceMs;
  // "5" gives 5000 ms and is raised to the floor of 10000; the upper limit is one day in
  // milliseconds, which fits 32 bits.
  return uint32_t(std::clamp<unsigned long>(seconds * 1000, kNxMinSilenceMs, 86400000ul));
}

bool NxConn_Init() {
  std::lock_guard<std::mutex> life(g_lifeLock);
  NxD_Xprintf::ReadSwitch();
  g_statusLine = ProfileReadBool("настройка", "отладка", false) ? 1 : 0;
  NxLog("GLOBAL: NxConn_Init");
  // A second start leaves the running thread and its settings as they are.
  if (g_owned) {
    NxLog("GLOBAL: NxConn already run");
    return false;
  }
  char text[20] = {};
  ProfileReadString("СвязьГИД", "Порт_Обмена", "0", text, sizeof text);
  const uint16_t port = NxConn_PortFromText(text);
  if (port == 0) {
    NxLog("GLOBAL: NxConn - Port ZERO");
    return false;
  }

  NxThreadSettings settings;
  char local[50] = {};
  ProfileReadString("СвязьГИД", "ЛокальныйАдрес", "", local, sizeof local);
  settings.localText = local;
  // An unusable local address does not stop the start: the bind address is cleared to (0, 0).
  // localBad is set only when the part after the colon is not dotted IPv4, so an entry rejected
  // for another reason leaves it false.
  if (local[0] && !NxParseLocalAddress(local, settings.localBind)) {
    settings.localBind = {};
    uint32_t ignored;
    settings.localBad = std::strchr(local, ':') && inet_pton(AF_INET, std::strchr(local, ':') + 1, &ignored) != 1;
  }
  settings.bufferCap = NxBufferCapFromText(ProfileText("СвязьГИД", "Предел_Буферов_МБ"));
  settings.silenceMs = NxSilenceFromText(ProfileText("СвязьГИД", "Предел_Молчания_с"));
  char lru[20] = {};
  ProfileReadString("СвязьГИД", "LRUList", "", lru, sizeof lru);
  const NxConnUpcalls& up = Nx().upcalls;
  const Exchange mode = up.exchangeMode ? up.exchangeMode() : Exchange::Field;
  // Each character of the list names one key: "ab" reads ИзвестныйАдрес_a and then
  // ИзвестныйАдрес_b, and the peers keep that order.
  for (const char* c = lru; *c; ++c) {
    const std::string key = std::string("ИзвестныйАдрес_") + *c;
    char value[100] = {};
    ProfileReadString("СвязьГИД", key.c_str(), "", value, sizeof value);
    NxKnownAddress known;
    bool bad = false;
    if (!NxParseKnownAddress(value, known, bad)) {
      if (bad) settings.badAddresses.push_back(value);
      continue;
    }
    // A workstation that runs no model and repeats the field channels takes
    // neither the model exchange nor, when repeating, the train graph.
    if (mode != Exchange::Field || !UartChannelsRunning()) {
      // Bit 0x2 is the model exchange and bit 0x1 the train graph. knownServerTrn is written only
      // for entries that parse, so without one it keeps its earlier value, -1 at first.
      known.kinds |= 0x2;
      Nx().knownServerTrn = 1;
    } else {
      known.kinds &= ~0x2u;
      if (UartRepeatFlag()) known.kinds &= ~0x1u;
      Nx().knownServerTrn = 0;
    }
    settings.known.push_back(known);
  }

  // A program that ends without the shut-down step still stops the thread
  // before the layer's state goes: the handler is registered after that
  // state exists, so it runs before it is destroyed.
  static const bool atExit = [] {
    (void)Nx();
    (void)NxConnLock();
    (void)NxTrace();
    // The static registers the handler once, however often the layer is started and stopped. After
    // a regular shutdown the handler finds g_owned empty and does nothing more than log.
    return std::atexit([] { NxConn_Shutdown(); }) == 0;
  }();
  (void)atExit;
  NxLog("GLOBAL: new ThreadNxConnection(%d)", port);
  g_owned = std::make_unique<ThreadNxConnection>(port, std::move(settings));
  // Published before Start, so that NxThread() has its answer by the time the loop makes its first
  // pass.
  NxSetThread(g_owned.get());
  g_owned->Start();
  return true;
}

bool NxConn_Shutdown() {
  std::lock_guard<std::mutex> life(g_lifeLock);
  NxLog("GLOBAL: NxConn_Shutdown");
  if (!g_owned) return false;
  g_owned->RequestStop();
  // The loop tests its stop flag once per pass, and a pass waits at most
  // 500 ms: the join is bounded by that.
  const bool ended = g_owned->Join();
  // The order matters: the loop has been joined, then the shared pointer is cleared, and only then
  // is the object destroyed, so NxThread() does not hand out a destroyed thread.
  NxSetThread(nullptr);
  g_owned.reset();
  Nx().ownPort = 0;
  // Drops what is left of a group already taken from its channel. The reader belongs to the GUI
  // thread, so a shutdown during operation belongs there too.
  ResetReader();
  NxTrace().Flush();
  return ended;
}

// A momentary answer taken without g_lifeLock; a caller that goes on to use the thread needs the
// lock, as NxConn_ConnectPeer does.
bool NxConn_IsRunning() { return NxThread() != nullptr; }
bool NxConn_ConnectPeer(uint32_t address, uint16_t port) {
  std::lock_guard<std::mutex> life(g_lifeLock);
  ThreadNxConnection* thread = NxThread();
  if (!thread || port == 0) return false;
  // Only the port is converted: ConnectPeer expects network order, and the address is passed on as
  // it came.
  thread->ConnectPeer(address, htons(port));
  return true;
}
uint16_t NxConn_OwnPort() { return Nx().ownPort.load(); }
int NxKnownServerTrn() { return Nx().knownServerTrn; }

NxConnInterface::NxConnInterface() { buffer_.reserve(128); }

// One object collects frames for one peer: the first call fixes the target, and a different one
// later is a system failure, as are empty or oversized data. After NxConn_Write the object takes
// nothing more and this returns false.
bool NxConnInterface::Add(uint32_t address, uint16_t port, const void* data, uint32_t length, uint32_t kind) {
  if (written_) return false;
  const Nx_ChanId_t id{address, port};
  if (buffer_.empty()) {
    if (id == Nx_ChanId_t{}) SystemFailureAt("\"nx_conn_interface\"", __FILE__, __LINE__);
    target_ = id;
  } else if (!(target_ == id)) {
    SystemFailureAt("\"nx_conn_interface\"", __FILE__, __LINE__);
  }
  if (!data || length == 0 || length > kNxMaxDataLength) SystemFailureAt("\"nx_conn_interface\"", __FILE__, __LINE__);
  // Number and header CRC are written when the channel numbers the frame.
  const std::string frame = NxBuildFrame(kind, 0, data, length);
  buffer_.insert(buffer_.end(), frame.begin(), frame.end());
  ++frames_;
  return true;
}

// Works once per object, even when the group is refused. An empty group counts as success; false
// means already written, no channel for the peer, or a full send queue.
bool NxConn_Write(NxConnInterface& out, uint32_t address, uint16_t port, bool finish) {
  if (out.written_) return false;
  out.written_ = true;
  NxGuard guard(NxConnLock());
  auto& table = Nx().channels;
  if (out.buffer_.empty()) {
    if (finish) {
      const int i = NxConn_FindChannel(address, port, false);
      // `finish` settles one outstanding send-more notice even though nothing is sent; the test
      // keeps the count from going below zero.
      if (i >= 0 && table[i]->SendMoreNotices > 0) --table[i]->SendMoreNotices;
      StatusOfLastChannel();
    }
    return true;
  }
  const std::string to = NxAddressText(out.target_.address, out.target_.port);
  NxLog("EXTERNAL: NxConn_GroupWrite_Finish(%d) to %s (start)", int(finish), to);
  const int i = NxConn_FindChannel(out.target_.address, out.target_.port, false);
  bool sent = false;
  if (i < 0) {
    NxLog("EXTERNAL: NxConn_Write to %s - channel not found", to);
  } else {
    CI_t& c = *table[i];
    if (finish && c.SendMoreNotices > 0) --c.SendMoreNotices;
    // The group is taken whole or not at all. With 67108000 bytes queued, a group of 864 just
    // reaches the 64 MiB limit of 67108864 and passes; one of 865 is refused.
    if (c.SendQueueBytes + out.buffer_.size() > kMaxSendQueueBytes) {
      // A peer that takes nothing: its queue stays bounded, the group goes.
      ++Nx().refusedFrames;
      NxLog("EXTERNAL: NxConn_Write to %s - очередь передачи полна", to);
    } else {
      const int frames = c.Message_Group_Send(out.buffer_.data(), out.buffer_.size());
      NxLog("EXTERNAL: NxConn_Write to %s - сообщений %d общая длина %d", to, frames, out.buffer_.size());
      sent = true;
    }
  }
  // Emptied on refusal as well, so a caller that wants to try again has to build the group anew in
  // another object.
  out.buffer_.clear();
  StatusOfLastChannel();
  NxLog("EXTERNAL: NxConn_GroupWrite_Finish(%d) to %s (stop)", int(finish), to);
  return sent;
}

// Takes the peer's received group out of its channel under the lock, then walks it message by
// message without the lock. The caller alternates this with NxConn_Read_Single until it returns
// false, which ends the group and frees the reader.
bool NxConn_Peek(uint32_t address, uint16_t port, uint32_t& kind) {
  const Nx_ChanId_t id{address, port};
  if (!g_reader.active) {
    if (!g_reader.block.empty()) SystemFailureAt("\"nx_conn_interface\"", __FILE__, __LINE__);
    NxGuard guard(NxConnLock());
    const int i = NxConn_FindChannel(address, port, false);
    if (i < 0) return false;
    g_reader.block = Nx().channels[i]->Message_Group_Take();
    g_reader.offset = 0;
    g_reader.looked = SIZE_MAX;
    if (g_reader.block.empty()) return false;
    g_reader.current = id;
    g_reader.active = true;
  }
  // One group is read at a time: asking for another peer before this one has been read to its end
  // is a system failure.
  if (!(g_reader.current == id)) SystemFailureAt("\"nx_conn_interface\"", __FILE__, __LINE__);
  // Equal offsets mean no read came between two peeks. A frame with 10 data bytes at offset 0
  // takes 17 + 4 + 10 = 31 bytes, so the second peek moves on to offset 31.
  if (g_reader.looked == g_reader.offset && g_reader.offset < g_reader.block.size()) {
    // Nobody took the message shown last time: it goes, or the caller's
    // loop would see it for ever.
    NxLog("EXTERNAL: NxConn_Peek from %s - unread %s dropped", NxAddressText(address, port),
          NxMessageTypeName(FrameAt(g_reader.offset).kind));
    g_reader.offset += NxFrameLength(FrameAt(g_reader.offset).length);
  }
  // Fewer bytes than a header means the group is used up; the reset lets the next call take a new
  // group, from whichever peer.
  if (g_reader.offset + kNxHeaderSize > g_reader.block.size()) {
    ResetReader();
    return false;
  }
  kind = FrameAt(g_reader.offset).kind;
  g_reader.looked = g_reader.offset;
  return true;
}

// Needs a successful NxConn_Peek for the same peer first; without an active group, or past its
// end, it is a system failure. A message without data gives an empty vector.
std::vector<uint8_t> NxConn_Read_Single(uint32_t address, uint16_t port, uint32_t* kind) {
  const Nx_ChanId_t id{address, port};
  if (!g_reader.active || !(g_reader.current == id) || g_reader.offset + kNxHeaderSize > g_reader.block.size())
    SystemFailureAt("\"nx_conn_interface\"", __FILE__, __LINE__);
  const NxFrameHeader h = FrameAt(g_reader.offset);
  if (kind) *kind = h.kind;
  std::vector<uint8_t> data;
  if (h.length > 0) {
    // The data starts behind the header and its CRC. It is copied out, so the result outlives the
    // block, which a later peek may discard.
    const uint8_t* at = g_reader.block.data() + g_reader.offset + kNxHeaderSize + kNxDataCrcSize;
    data.assign(at, at + h.length);
  }
  NxLog("EXTERNAL: NxConn_Read_Single      from %s TYPE=%s len=%d - ok (get r#%d )", NxAddressText(address, port),
        NxMessageTypeName(h.kind), uint32_t(h.length), int32_t(h.number));
  // This step tells the next NxConn_Peek that the message was taken, so it shows the following one
  // instead of dropping this one.
  g_reader.offset += NxFrameLength(h.length);
  g_reader.looked = SIZE_MAX;
  return data;
}

// A channel in the table takes precedence over the remembered peers; 0 means that the peer is in
// neither.
uint32_t NxPeerState(uint32_t address, uint16_t port) {
  NxGuard guard(NxConnLock());
  const int i = NxConn_FindChannel(address, port, false);
  if (i >= 0) return Nx().channels[i]->Flags;
  for (const NxKnownPeer& k : Nx().known)
    if (k.id.address == address && k.id.port == port) return k.flags;
  return 0;
}

NxConnCounters NxConn_Counters() {
  // Read without NxConnLock, each counter by itself, so the figures need not belong to the same
  // moment.
  const NxShared& s = Nx();
  return {s.badMessages,   s.aheadMessages,        s.unknownAcks,       s.retries,
          s.underruns,     s.damagedBytes,         s.refusedFrames,     NxHeldBytes::Total(),
          NxHeldBytes::Peak(), s.bufferCap.load(), s.closedOverCap,     s.refusedConnections,
          s.closedSilent};
}

// Returns copies of the addresses, so the caller can walk them after the lock is released.
// Channels marked as this workstation's own, or not yet active, are left out.
std::vector<Nx_ChanId_t> NxConn_ActivePeers() {
  NxGuard guard(NxConnLock());
  std::vector<Nx_ChanId_t> out;
  for (const auto& c : Nx().channels)
    if (!c->IamOwner && c->State == cis_ACTIVE) out.push_back(c->Address());
  return out;
}

// --- what the shell reaches through its older names ---

bool NxConn_ReadAll(uint32_t address, uint16_t port, int& kind) {
  // Starts at 0 so that `kind` is defined, as NWMSG_NONE, when there is no message.
  uint32_t k = 0;
  const bool more = NxConn_Peek(address, port, k);
  kind = static_cast<int>(k);
  return more;
}

std::vector<uint8_t> NxConn_Read_Single(uint32_t address, uint16_t port) {
  return NxConn_Read_Single(address, port, nullptr);
}

// Has the same precondition as the read: NxConn_Peek must have just shown a message of this peer.
void NxDiscardMessage(uint32_t address, uint16_t port) { NxConn_Read_Single(address, port, nullptr); }

void NxSetPeerState(uint32_t address, uint16_t port, uint32_t state) {
  NxGuard guard(NxConnLock());
  auto& known = Nx().known;
  // A nonzero state remembers the peer, zero forgets it. Forgetting leaves a live channel alone,
  // so NxPeerState goes on reporting that channel's flags.
  if (state != 0) {
    NxConn_RememberPeer(address, port, state);
    return;
  }
  for (size_t i = 0; i < known.size(); ++i)
    if (known[i].id.address == address && known[i].id.port == port) {
      // Erasing shifts the later entries down, so the loop ends here, with the first match
      // removed.
      known.erase(known.begin() + i);
      return;
    }
}
