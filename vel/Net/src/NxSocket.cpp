// The socket record of the peer exchange and the lookups over the channel
// table.
#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "NxInternal.h"
#include "platform/tick.h"
#include "qzlib/profile.h"

namespace {

tcp::endpoint Endpoint(const Nx_ChanId_t& id) {
  return tcp::endpoint(asio::ip::address_v4(ntohl(id.address)), ntohs(id.port));
}

Nx_ChanId_t FromEndpoint(const tcp::endpoint& e) {
  if (!e.address().is_v4()) return {};
  return {htonl(e.address().to_v4().to_uint()), htons(e.port())};
}

}  // namespace

uint32_t NxNow() { return plat::GetTickCount(); }

std::recursive_mutex& NxConnLock() {
  static std::recursive_mutex lock;
  return lock;
}

NxShared& Nx() {
  static NxShared shared;
  return shared;
}

std::string NxAddressText(uint32_t address, uint16_t port) {
  const uint8_t* a = reinterpret_cast<const uint8_t*>(&address);
  return (boost::format("%d:%d.%d.%d.%d") % ntohs(port) % int(a[0]) % int(a[1]) % int(a[2]) % int(a[3])).str();
}

// --- the trace ---

namespace {
std::atomic<int> g_traceSwitch{-1};
}

NxD_Xprintf::NxD_Xprintf() : Xprintf("<inipath>/NxOutput.dbg", 104857600) {}

std::string NxD_Xprintf::Format(const std::string& text) {
  if (!IsOn()) return {};
  const uint32_t tick = NxNow();
  sequence_ = tick == lastTick_ ? sequence_ + 1 : 1;
  lastTick_ = tick;
  return TickStamp(tick, sequence_) + text + "\n";
}

bool NxD_Xprintf::IsOn() { return g_traceSwitch.load() == 1; }

void NxD_Xprintf::ReadSwitch() {
  if (g_traceSwitch.load() != -1) return;
  const bool on = ProfileReadBool("СвязьГИД", "отладка", false);
  g_traceSwitch = on ? 1 : 0;
  NxTrace().SetFlushSize(20480);
}

NxD_Xprintf& NxTrace() {
  static NxD_Xprintf sink;
  return sink;
}

// --- NxSocket ---

NxSocket::NxSocket(asio::io_context& ioContext) : io(ioContext), sock(ioContext), acceptor(ioContext) {}

NxSocket::~NxSocket() {
  boost::system::error_code ec;
  if (retry) retry->cancel();
  sock.close(ec);
  acceptor.close(ec);
}

bool NxSocket::IsOpen() const { return listener ? acceptor.is_open() : sock.is_open(); }

int NxSocket::Send(const uint8_t* bytes, size_t n) {
  if (!sock.is_open()) return -1;
  const ssize_t r = ::send(sock.native_handle(), bytes, n, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (r >= 0) return static_cast<int>(r);
  return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
}

int NxSocket::Receive(uint8_t* buffer, size_t n) {
  if (!sock.is_open()) return -1;
  const ssize_t r = ::recv(sock.native_handle(), buffer, n, MSG_DONTWAIT);
  if (r >= 0) return static_cast<int>(r);
  return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
}

size_t NxSocket::Available() {
  if (!sock.is_open()) return 0;
  int n = 0;
  if (::ioctl(sock.native_handle(), FIONREAD, &n) != 0 || n < 0) return 0;
  return static_cast<size_t>(n);
}

Nx_ChanId_t NxSocket::LocalAddress() const {
  boost::system::error_code ec;
  tcp::endpoint e = listener ? acceptor.local_endpoint(ec) : sock.local_endpoint(ec);
  if (ec) return listener ? Address : Nx_ChanId_t{};
  return FromEndpoint(e);
}

std::string NxSocket::LocalText() const {
  const Nx_ChanId_t l = LocalAddress();
  return NxAddressText(l.address, l.port);
}

std::string NxSocket::PeerText() const { return NxAddressText(Address.address, Address.port); }

void NxSocket::Dump(const char* caption) const {
  NxLog("%s NxSocket::%p {%d} %s --> %s ", caption, static_cast<const void*>(this), Channel, LocalText(),
        PeerText());
}

void NxSocket::HardClose() {
  NxLog("NxSocket::HardClose - %p", static_cast<const void*>(this));
  EventMask &= ~0x3Fu;
  boost::system::error_code ec;
  if (retry) retry->cancel();
  if (listener) {
    acceptor.close(ec);
  } else if (sock.is_open()) {
    sock.shutdown(tcp::socket::shutdown_both, ec);
    // What the peer had still sent is read and thrown away, so that the
    // close does not reset the connection under data the peer waits on.
    // After the shut-down a read ends at once; the count only bounds it.
    uint8_t byte[512];
    for (int i = 0; i < 128; ++i)
      if (::recv(sock.native_handle(), byte, sizeof byte, MSG_DONTWAIT) <= 0) break;
    sock.close(ec);
  }
  ++generation;
  readArmed = writeArmed = connecting = false;
  State = cis_DEAD;
}

bool NxSocket::Listen(int backlog, boost::system::error_code& ec) {
  listener = true;
  acceptor.open(tcp::v4(), ec);
  if (ec) return false;
  acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  acceptor.bind(Endpoint(Address), ec);
  if (ec) return false;
  acceptor.listen(backlog, ec);
  if (ec) return false;
  acceptor.non_blocking(true, ec);
  return true;
}

void NxSocket::StartConnect(int delayMs) {
  boost::system::error_code ec;
  ++generation;
  readArmed = writeArmed = false;
  sock.close(ec);
  sock.open(tcp::v4(), ec);
  if (!ec && bindLocal.address) sock.bind(Endpoint({bindLocal.address, 0}), ec);
  sock.non_blocking(true, ec);
  EventMask &= ~0x3Fu;
  SelectEvents(FD_CONNECT | FD_CLOSE);
  connecting = true;
  ThreadNxConnection* thread = NxThread();
  const uint64_t id = serial;
  const uint64_t gen = generation;
  auto connect = [this, thread, id, gen] {
    sock.async_connect(Endpoint(Address), [thread, id, gen](const boost::system::error_code& e) {
      if (thread && e != asio::error::operation_aborted) thread->OnEvent(id, gen, FD_CONNECT, e);
    });
  };
  if (delayMs <= 0) {
    connect();
    return;
  }
  if (!retry) retry = std::make_unique<asio::steady_timer>(io);
  retry->expires_after(std::chrono::milliseconds(delayMs));
  retry->async_wait([this, connect, gen](const boost::system::error_code& e) {
    if (!e && gen == generation) connect();
  });
}

void NxSocket::ReMake(bool asListener) {
  if (asListener) {
    boost::system::error_code ec;
    Listen(kNxListenBacklog, ec);
    EventMask &= ~0x3Fu;
    SelectEvents(FD_ACCEPT | FD_CLOSE);
    Dump("ReMake(server)");
    return;
  }
  NxLog("ReMake CreateSocket %p", static_cast<const void*>(this));
  StartConnect(kReconnectDelayMs);
  NxLog("ReMake Connect %p ", static_cast<const void*>(this));
}

// --- the table ---

int NxConn_FindChannel(uint32_t address, uint16_t port, bool includeOwn) {
  NxGuard guard(NxConnLock());
  auto& table = Nx().channels;
  for (int i = static_cast<int>(table.size()) - 1; i >= 0; --i) {
    const CI_t& c = *table[i];
    if (c.IamOwner && !includeOwn) continue;
    if (c.State == cis_ABSORBED) continue;
    const Nx_ChanId_t key = c.Address();
    if (key.address == address && key.port == port) return i;
  }
  return -1;
}

uint16_t NxConn_TempPort() {
  NxGuard guard(NxConnLock());
  // A number comes free only when its channel left the table: an absorbed
  // record keeps its number until the thread removes it, so that a new
  // connection never meets the key of a channel that still lives.
  std::vector<bool> taken(kNxLastTempPort + 1, false);
  for (const auto& c : Nx().channels)
    if (c->RemotePort >= kNxFirstTempPort && c->RemotePort <= kNxLastTempPort) taken[c->RemotePort] = true;
  for (uint16_t p = kNxFirstTempPort; p <= kNxLastTempPort; ++p)
    if (!taken[p]) return p;
  return 0;
}

bool NxRoomFor(size_t bufferSize, size_t more) {
  const size_t cap = Nx().bufferCap.load();
  const size_t limit = bufferSize + more > kNxSmallBuffer ? cap - cap / 8 : cap;
  const size_t total = NxHeldBytes::Total();
  return total <= limit && more <= limit - total;
}

void NxConn_RememberPeer(uint32_t address, uint16_t port, uint32_t flags) {
  NxGuard guard(NxConnLock());
  for (NxKnownPeer& k : Nx().known)
    if (k.id.address == address && k.id.port == port) {
      k.flags = flags;
      return;
    }
  Nx().known.push_back({{address, port}, flags});
}

void NxConn_AskToSend(uint32_t address, uint16_t port) {
  NxGuard guard(NxConnLock());
  const int i = NxConn_FindChannel(address, port, false);
  if (i >= 0) Nx().channels[i]->NotifySendMore(1);
}

bool NxConn_PostNotice(uint32_t message, const Nx_ChanId_t& id, uint32_t kind, uint32_t value) {
  const NxConnUpcalls& up = Nx().upcalls;
  if (!up.postNotice) return false;
  return up.postNotice(message, NxConnNotice{id.address, id.port, kind, value});
}
