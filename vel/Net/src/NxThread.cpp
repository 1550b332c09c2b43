// The network thread of the peer exchange: it owns every socket, waits for
// their events and for the earliest channel time-out, attaches sockets to
// channels, rebuilds failed connections and merges channels of one peer.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "NxInternal.h"
#include "qzlib/error.h"

namespace {
std::atomic<ThreadNxConnection*> g_thread{nullptr};

bool DottedAddress(const std::string& text, uint32_t& out) {
  in_addr a{};
  if (inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
  out = a.s_addr;
  return true;
}

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// "port:address" -> id; the port taken as 16 bits must be 1024 or more.
int ParsePortAddress(const std::string& text, Nx_ChanId_t& out) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return 0;
  const uint16_t port = static_cast<uint16_t>(std::strtoul(Trim(text.substr(0, colon)).c_str(), nullptr, 10));
  if (port <= 1023) return 0;
  uint32_t address = 0;
  if (!DottedAddress(Trim(text.substr(colon + 1)), address)) return -1;
  out = {address, htons(port)};
  return 1;
}
}  // namespace

ThreadNxConnection* NxThread() { return g_thread.load(); }
void NxSetThread(ThreadNxConnection* thread) { g_thread.store(thread); }

bool NxParseKnownAddress(const std::string& value, NxKnownAddress& out, bool& badAddress) {
  badAddress = false;
  out = {};
  out.text = value;
  std::string address = value;
  const size_t arrow = value.find('>');
  if (arrow != std::string::npos) {
    uint32_t kinds = 0;
    size_t at = 0;
    const std::string tokens = value.substr(0, arrow);
    while (at <= tokens.size()) {
      size_t end = tokens.find(',', at);
      if (end == std::string::npos) end = tokens.size();
      const std::string t = Trim(tokens.substr(at, end - at));
      if (t == "HEM") kinds |= 0x1;
      if (t == "TRN") kinds |= 0x2;
      at = end + 1;
    }
    if (kinds) out.kinds = kinds;
    address = value.substr(arrow + 1);
  }
  const int r = ParsePortAddress(address, out.id);
  badAddress = r < 0;
  return r > 0;
}

bool NxParseLocalAddress(const std::string& value, Nx_ChanId_t& out) {
  return ParsePortAddress(value, out) > 0;
}

ThreadNxConnection::ThreadNxConnection(uint16_t port, NxThreadSettings settings)
    : UartClue("==>ThreadNxConnection::Run"), settings_(std::move(settings)) {
  Nx().ownPort = port;
  Nx().bufferCap = settings_.bufferCap;
}

ThreadNxConnection::~ThreadNxConnection() {
  RequestStop();
  Join();
}

void ThreadNxConnection::RequestStop() {
  stop_ = true;
  asio::post(io_, [] {});
}

void ThreadNxConnection::HandOverConnection(int nativeHandle) {
  {
    std::lock_guard<std::mutex> guard(handOverLock_);
    handedOver_.push_back(nativeHandle);
  }
  asio::post(io_, [] {});
}

void ThreadNxConnection::RequestWriteTurn(NxSocket* socket) {
  const uint64_t serial = socket->serial;
  asio::post(io_, [this, serial] {
    NxGuard guard(NxConnLock());
    if (NxSocket* s = FindSocket(serial)) Arm(s);
  });
}

std::unique_ptr<NxSocket> ThreadNxConnection::NewSocket() {
  auto s = std::make_unique<NxSocket>(io_);
  s->serial = nextSerial_++;
  s->bindLocal = settings_.localBind;
  return s;
}

void ThreadNxConnection::AddSocket(std::unique_ptr<NxSocket> socket) { sockets_.push_back(std::move(socket)); }

void ThreadNxConnection::QueueForRemoval(NxSocket* socket) {
  NxLog("NxSocket=2remove %p (%s : %d)", static_cast<const void*>(socket), __FILE__, __LINE__);
  removal_.push_back(socket);
}

NxSocket* ThreadNxConnection::FindSocket(uint64_t serial) const {
  for (const auto& s : sockets_)
    if (s->serial == serial) return s.get();
  return nullptr;
}

void ThreadNxConnection::Arm(NxSocket* s) {
  if (!s->IsOpen()) return;
  const uint64_t serial = s->serial;
  const uint64_t gen = s->generation;
  auto handler = [this, serial, gen](uint32_t event) {
    return [this, serial, gen, event](const boost::system::error_code& ec) { OnEvent(serial, gen, event, ec); };
  };
  // The reactor reports only a change of readiness: what a bounded turn
  // left behind would otherwise wait for the peer's next bytes.
  auto armRead = [&](auto& handle, auto wait, uint32_t event) {
    s->readArmed = true;
    if (s->leftReadable) asio::post(io_, std::bind(handler(event), boost::system::error_code()));
    else handle.async_wait(wait, handler(event));
    s->leftReadable = false;
  };
  if (s->listener) {
    if ((s->EventMask & FD_ACCEPT) && !s->readArmed) armRead(s->acceptor, tcp::acceptor::wait_read, FD_ACCEPT);
    return;
  }
  if (s->connecting) return;
  if ((s->EventMask & FD_READ) && !s->readArmed) armRead(s->sock, tcp::socket::wait_read, FD_READ);
  const bool pending = s->Channel >= 0 && size_t(s->Channel) < Nx().channels.size() &&
                       !Nx().channels[s->Channel]->SendRing.empty();
  if ((s->EventMask & FD_WRITE) && !s->writeArmed && pending) {
    s->writeArmed = true;
    s->sock.async_wait(tcp::socket::wait_write, handler(FD_WRITE));
  }
}

void ThreadNxConnection::OnEvent(uint64_t serial, uint64_t generation, uint32_t event, boost::system::error_code ec) {
  if (ec == asio::error::operation_aborted) return;
  NxGuard guard(NxConnLock());
  NxSocket* s = FindSocket(serial);
  if (!s || s->generation != generation) return;
  if (event == FD_READ || event == FD_ACCEPT) s->readArmed = false;
  if (event == FD_WRITE) s->writeArmed = false;
  if (event == FD_CONNECT) s->connecting = false;
  HandleEvent(s, event, ec);
  if (NxSocket* again = FindSocket(serial)) Arm(again);
}

void ThreadNxConnection::HandleEvent(NxSocket* s, uint32_t event, const boost::system::error_code& ec) {
  switch (event) {
    case FD_ACCEPT:
      OnAccept(s);
      return;
    case FD_CONNECT:
      NxLog("NX_Conn > FD_CONNECT by % p Error = % d", static_cast<const void*>(s), ec.value());
      if (ec) {
        Destruct_And_TryConstruct(s);
        return;
      }
      s->EventMask &= ~0x3Fu;
      s->SelectEvents(FD_READ | FD_WRITE | FD_CLOSE);
      s->lastHeard = NxNow();
      if (s->Channel >= 0 && Nx().channels[s->Channel]->WorkSocket() == s) {
        // The identify queued when the socket was attached could not be
        // written then; it goes out now as frame 1. A second identify
        // would arrive out of order, and the first would come only with the
        // time-out resend, possibly on the other connection of a merged
        // channel, so that the peer's channel of this connection would
        // never be identified.
        Nx().channels[s->Channel]->ResendWindow();
      } else {
        ConnToChannel(s, 0, false, false);
      }
      if (s->Channel >= 0) Nx().channels[s->Channel]->UpdateStatus();
      return;
    case FD_READ: {
      if (s->Channel < 0) {
        // A socket whose channel went meanwhile: nothing reads it any more.
        s->HardClose();
        QueueForRemoval(s);
        return;
      }
      if (ec) {
        // A read event with an error is the end of that connection.
        Destruct_And_TryConstruct(s);
        return;
      }
      const size_t n = s->Available();
      NxLog("NX_Conn > FD_READ -- - % 6d bytes wait for read -- -", n);
      if (n == 0) {
        uint8_t byte;
        const ssize_t r = ::recv(s->sock.native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
          NxLog("NX_Conn > FD_CLOSE");
          Destruct_And_TryConstruct(s);
        }
        return;
      }
      CI_t* channel = Nx().channels[s->Channel].get();
      bool overCap = false;
      if (!channel->Data_Was_Received(s, &overCap) && s->Channel >= 0) {
        if (overCap) {
          ++Nx().closedOverCap;
          LogClosed("буферы обмена всех соединений достигли предела", s->Address);
        }
        Destruct_And_TryConstruct(s);
      }
      return;
    }
    case FD_WRITE:
      NxLog("NX_Conn > FD_WRITE by % p ", static_cast<const void*>(s));
      if (s->Channel >= 0) Nx().channels[s->Channel]->PutToSendBuff_round(nullptr, 0);
      return;
    default:
      NxLog("NX_Conn > FD_ ? ? ? by % p ( FD_value = % d ) ", static_cast<const void*>(s), event);
  }
}

void ThreadNxConnection::OnAccept(NxSocket* listener) {
  listener->leftReadable = true;  // unless the queue is found empty below
  for (int i = 0; i < 16; ++i) {
    tcp::socket peer(io_);
    boost::system::error_code ec;
    listener->acceptor.accept(peer, ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again) {
      listener->leftReadable = false;
      return;
    }
    if (ec) {
      // Out of handles, for example: the queue is tried again a little
      // later rather than at once.
      NxLog("NX_Conn > FD_ACCEPT NxSocket = invalid");
      listener->leftReadable = false;
      if (!listener->retry) listener->retry = std::make_unique<asio::steady_timer>(io_);
      listener->retry->expires_after(std::chrono::milliseconds(100));
      listener->retry->async_wait([this, serial = listener->serial, gen = listener->generation](
                                      const boost::system::error_code& e) {
        if (!e) OnEvent(serial, gen, FD_ACCEPT, {});
      });
      listener->readArmed = true;
      return;
    }
    tcp::endpoint remote = peer.remote_endpoint(ec);
    if (ec || !remote.address().is_v4()) continue;
    const Nx_ChanId_t from{htonl(remote.address().to_v4().to_uint()), htons(remote.port())};
    const NxConnUpcalls& up = Nx().upcalls;
    const uint32_t server = up.serverAddress ? up.serverAddress() : 0;
    if (server && from.address != server) {
      // A pupil's workstation talks to its server alone.
      NxLog("NX_Conn > FD_ACCEPT refused %s", NxAddressText(from.address, from.port));
      peer.close(ec);
      continue;
    }
    if (!AcceptFrom(from.address)) {
      ++Nx().refusedConnections;
      LogClosed("слишком много соединений с одного адреса", from);
      peer.close(ec);
      continue;
    }
    auto s = NewSocket();
    s->sock = std::move(peer);
    s->sock.non_blocking(true, ec);
    s->Address = from;
    s->lastHeard = NxNow();
    NxLog("NX_Conn > FD_ACCEPT NxSocket = new % p ( % s : % d ) ", static_cast<const void*>(s.get()), __FILE__,
          __LINE__);
    s->SelectEvents(FD_READ | FD_WRITE | FD_CLOSE);
    NxSocket* raw = s.get();
    AddSocket(std::move(s));
    raw->Dump("Accept! ");
    ConnToChannel(raw, 0xFFFFFFFFu, true, false);
    if (raw->Channel >= 0) Nx().channels[raw->Channel]->UpdateStatus();
    Arm(raw);
  }
}

bool ThreadNxConnection::ConnToChannel(NxSocket* s, uint32_t flags, bool accepted, bool own) {
  NxGuard guard(NxConnLock());
  DebugPrint("CONN_BEFORE");
  auto& table = Nx().channels;
  int index = s->Channel;
  if (index < 0) {
    auto record = std::make_unique<CI_t>();
    record->IamOwner = own ? 1 : 0;
    (accepted ? record->AccSock : record->ConnSock) = s;
    record->Flags = flags;
    record->UpdateStatus();
    record->RemotePort = own ? 1 : NxConn_TempPort();
    if (!own && record->RemotePort == 0 && EvictOldestUnidentified()) record->RemotePort = NxConn_TempPort();
    const Nx_ChanId_t key = record->Address();
    // A new connection gets a channel of its own: one that lives already
    // holds another connection's numbers and buffers. With every temporary
    // number taken, or the key of a live channel met, the connection goes.
    const int found = NxConn_FindChannel(key.address, key.port, true);
    if (!own && (record->RemotePort == 0 || found >= 0)) {
      (accepted ? record->AccSock : record->ConnSock) = nullptr;
      ++Nx().refusedConnections;
      LogClosed("нет свободного временного номера канала", s->Address);
      s->HardClose();
      QueueForRemoval(s);
      return false;
    }
    if (found >= 0) {
      index = found;
    } else {
      table.push_back(std::move(record));
      index = static_cast<int>(table.size()) - 1;
      NxLog("ThreadNxConnection::ConnToChannel - append [%d] by %p ", index, static_cast<const void*>(s));
    }
  }
  CI_t& c = *table[index];
  NxSocket*& slot = accepted ? c.AccSock : c.ConnSock;
  if (slot && slot != s) {
    NxLog("ThreadNxConnection::ConnToChannel - change in [%d] %p to %p ", index, static_cast<const void*>(slot),
          static_cast<const void*>(s));
    slot->HardClose();
    slot->Channel = -1;
    QueueForRemoval(slot);
  }
  slot = s;
  s->Channel = index;
  if (own) c.UpdateStatus();
  else c.GenerateIdentify(s);
  DebugPrint("CONN_AFTER");
  return true;
}

void ThreadNxConnection::DisconFromChannel(NxSocket* s, bool queueForDelete) {
  if (NxD_Xprintf::IsOn()) {
    NxLog("ThreadNxConnection::DisconFromChannel start");
    s->Dump("ThreadNxConnection::DisconFromChannel");
    DebugPrint("DISCON_BEFORE");
  }
  NxGuard guard(NxConnLock());
  s->HardClose();
  auto& table = Nx().channels;
  for (size_t i = 0; i < table.size(); ++i) {
    CI_t& c = *table[i];
    if (c.AccSock != s && c.ConnSock != s) continue;
    const Nx_ChanId_t id = c.Address();
    (c.AccSock == s ? c.AccSock : c.ConnSock) = nullptr;
    s->Channel = -1;
    if (queueForDelete) QueueForRemoval(s);
    NxSocket* other = c.AccSock ? c.AccSock : c.ConnSock;
    if (other && other->IsOpen()) {
      c.UpdateStatus();
      break;
    }
    const bool wasActive = c.State == cis_ACTIVE;
    for (NxSocket** left : {&c.AccSock, &c.ConnSock}) {
      if (!*left) continue;
      NxLog("NxSocket=2remove(def) %p (%s : %d)", static_cast<const void*>(*left), __FILE__, __LINE__);
      (*left)->HardClose();
      (*left)->Channel = -1;
      removal_.push_back(*left);
      *left = nullptr;
    }
    NxLog("ThreadNxConnection::DisconFromChannel destroy channel [%d]", i);
    c.State = cis_DEAD;
    if (!c.IamOwner) NxConn_RememberPeer(id.address, id.port, c.Flags);
    graveyard_.push_back(std::move(table[i]));
    table.erase(table.begin() + i);
    for (size_t j = i; j < table.size(); ++j)
      for (NxSocket* t : {table[j]->AccSock, table[j]->ConnSock})
        if (t) t->Channel = static_cast<int>(j);
    if (wasActive) NxConn_PostNotice(kNxNoticeBreak, id, NWMSG_FOR_ALL, 1);
    break;
  }
  DebugPrint("DISCON_AFTER");
}

void ThreadNxConnection::Destruct_And_TryConstruct(NxSocket* s) {
  NxLog("ThreadNxConnection::Destruct_And_TryConstruct start");
  NxGuard guard(NxConnLock());
  if (s->Channel < 0) {
    s->HardClose();
    QueueForRemoval(s);
    return;
  }
  CI_t& c = *Nx().channels[s->Channel];
  if (c.IamOwner) {
    NxLog("ThreadNxConnection::Destruct_And_TryConstruct IamOwner()->ReMake");
    s->HardClose();
    s->ReMake(true);
  } else if (c.AccSock == s) {
    NxLog("ThreadNxConnection::Destruct_And_TryConstruct AccSock()->DisconFromChannel %p", static_cast<const void*>(s));
    DisconFromChannel(s, true);
  } else if (selfPeers_.count({s->Address.address, s->Address.port})) {
    DisconFromChannel(s, true);
  } else {
    NxLog("ThreadNxConnection::Destruct_And_TryConstruct ConnSock()->ReMake %p", static_cast<const void*>(s));
    const uint32_t flags = c.Flags;
    DisconFromChannel(s, false);
    if (ConnToChannel(s, flags, false, false)) s->ReMake(false);
  }
  NxLog("ThreadNxConnection::Destruct_And_TryConstruct finish");
}

bool ThreadNxConnection::EvictOldestUnidentified() {
  // Only accepted connections: the peer of a connection this workstation
  // opened is one of the settings', and it would only connect again.
  auto& table = Nx().channels;
  NxSocket* oldest = nullptr;
  const uint32_t now = NxNow();
  for (const auto& c : table) {
    if (c->IamOwner || c->State == cis_ACTIVE || c->ConnSock || !c->AccSock) continue;
    if (c->RemotePort < kNxFirstTempPort || c->RemotePort > kNxLastTempPort) continue;
    if (!oldest || NxTicksUntil(now, c->AccSock->lastHeard) > NxTicksUntil(now, oldest->lastHeard))
      oldest = c->AccSock;
  }
  if (!oldest) return false;
  ++Nx().refusedConnections;
  LogClosed("не назвался, а номера каналов кончились", oldest->Address);
  DisconFromChannel(oldest, true);
  return true;
}

bool ThreadNxConnection::AcceptFrom(uint32_t address) {
  size_t from = 0;
  for (const auto& s : sockets_)
    if (!s->listener && s->IsOpen() && s->Address.address == address) ++from;
  return from < kNxMaxConnectionsPerAddress;
}

void ThreadNxConnection::LogClosed(const char* why, const Nx_ChanId_t& from) {
  const std::string peer = NxAddressText(from.address, from.port);
  NxLog("ThreadNxConnection - соединение %s закрыто: %s", peer, why);
  // The error log gets at most one line a second, so that a peer that
  // connects without pause cannot fill it.
  const uint32_t now = NxNow();
  if (lastClosedLog_ != 0 && NxTicksUntil(now, lastClosedLog_) < 1000) {
    ++closedUnlogged_;
    return;
  }
  LogError("Обмен: соединение %s закрыто: %s (ещё закрыто без записи: %u)", peer.c_str(), why, closedUnlogged_);
  lastClosedLog_ = now == 0 ? 1 : now;
  closedUnlogged_ = 0;
}

void ThreadNxConnection::CloseSilent() {
  const uint32_t now = NxNow();
  if (nextSilenceCheck_ != 0 && NxTicksUntil(nextSilenceCheck_, now) > 0) return;
  nextSilenceCheck_ = now + 1000;
  if (nextSilenceCheck_ == 0) nextSilenceCheck_ = 1;
  NxGuard guard(NxConnLock());
  std::vector<NxSocket*> silent;
  for (const auto& s : sockets_) {
    if (s->listener || s->connecting || !s->IsOpen() || s->Channel < 0) continue;
    if (size_t(s->Channel) >= Nx().channels.size()) continue;
    const CI_t& c = *Nx().channels[s->Channel];
    // The second connection of a merged channel carries nothing by design.
    if (c.IamOwner || (c.State == cis_ACTIVE && c.WorkSocket() != s.get())) continue;
    if (NxTicksUntil(now, s->lastHeard) >= int32_t(settings_.silenceMs)) silent.push_back(s.get());
  }
  for (NxSocket* s : silent) {
    ++Nx().closedSilent;
    LogClosed("от него ничего не приходит", s->Address);
    Destruct_And_TryConstruct(s);
  }
}

void ThreadNxConnection::DropSelfConnection(NxSocket* s) {
  NxGuard guard(NxConnLock());
  selfPeers_.insert({s->Address.address, htons(Nx().ownPort.load())});
  DisconFromChannel(s, true);
}

bool ThreadNxConnection::ChRemPort(CI_t* channel) {
  NxLog("ThNxC::ChRemPort start (%s %d)", __FILE__, __LINE__);
  NxGuard guard(NxConnLock());
  auto& table = Nx().channels;
  int a = -1;
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].get() == channel) a = static_cast<int>(i);
  if (a < 0) SystemFailureAt("\"nx_conn_thread\"", __FILE__, __LINE__);
  const Nx_ChanId_t key = channel->Address();
  const uint16_t port = channel->RemotePort;
  channel->RemotePort = NxConn_TempPort();
  const int found = NxConn_FindChannel(key.address, key.port, true);
  channel->RemotePort = port;
  if (found < 0 || found == a || table[found]->IamOwner) {
    channel->UpdateStatus();
    return true;
  }
  NxLog("ThNxC::ChRemPort union %d + %d", a, found);
  DebugPrint("ThNxC::ChRemPort union BEFORE");
  channel->Absorb(*table[found]);
  channel->UpdateStatus();
  table[found]->State = cis_ABSORBED;
  Nx().merged = true;
  NxLog("ThNxC::ChRemPort union %d + %d", a, found);
  DebugPrint("ThNxC::ChRemPort union AFTER");
  return true;
}

void ThreadNxConnection::ProceedRemoveSocket() {
  NxGuard guard(NxConnLock());
  while (!removal_.empty()) {
    NxSocket* s = removal_.front();
    removal_.erase(removal_.begin());
    auto it = std::find_if(sockets_.begin(), sockets_.end(), [s](const auto& p) { return p.get() == s; });
    if (it == sockets_.end()) continue;
    NxLog("ThreadNxConnection::ProceedRemoveSocket - NxSocket=delete %p (%s : %d)", static_cast<const void*>(s),
          __FILE__, __LINE__);
    sockets_.erase(it);
  }
}

void ThreadNxConnection::DebugPrint(const char* tag) {
  if (!NxD_Xprintf::IsOn()) return;
  NxGuard guard(NxConnLock());
  std::string block = "ThreadNxConnection::DebugPrint - begin\n";
  auto line = [&](const std::string& text) {
    if (block.size() + text.size() + 1 < 10000) block += text + "\n";
  };
  line((boost::format("ThreadDbg%s port %d") % tag % Nx().ownPort.load()).str());
  for (const auto& s : sockets_)
    line((boost::format("ThreadDbg%s socket %p {%d} %s") % tag % static_cast<const void*>(s.get()) % s->Channel %
          s->PeerText()).str());
  const auto& table = Nx().channels;
  for (size_t i = 0; i < table.size(); ++i) {
    const CI_t& c = *table[i];
    auto mark = [&](NxSocket* s) { return s && s->Channel != int(i) ? "*!" : ""; };
    line((boost::format("ThreadDbg%s [%d] %p%s %p%s Own = %s VS( %s %s ) Nrs %d / %d TO wk = %d") % tag % i %
          static_cast<const void*>(c.AccSock) % mark(c.AccSock) % static_cast<const void*>(c.ConnSock) %
          mark(c.ConnSock) % (c.IamOwner ? "TRUE" : "false") % ((c.Flags & 2) ? "trn" : " ") %
          ((c.Flags & 1) ? "hem" : " ") % c.SendNumber % c.ReceiveNumber % NxTicksUntil(c.TimeOutAt, NxNow()))
             .str());
  }
  block += "ThreadNxConnection::DebugPrint - end";
  NxTrace().Print(block);
}

void ThreadNxConnection::CreateListenSockets() {
  std::vector<uint32_t> addresses;
  char host[256] = {};
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (gethostname(host, sizeof host - 1) == 0 && getaddrinfo(host, nullptr, &hints, &list) == 0) {
    for (addrinfo* a = list; a; a = a->ai_next) {
      const uint32_t address = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
      if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) addresses.push_back(address);
    }
    freeaddrinfo(list);
  }
  // And the address of every working interface: the host name alone often
  // names only a loopback address (a Debian machine's own name is 127.0.1.1
  // by default), and the teacher's workstation connects to the address its
  // pupil announced itself from.
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) == 0) {
    for (const ifaddrs* i = interfaces; i; i = i->ifa_next) {
      if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
      const uint32_t address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
      if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) addresses.push_back(address);
    }
    freeifaddrs(interfaces);
  }
  // The loopback address as well, where the host name does not give it: a
  // second program on this workstation (a replay, a test) reaches the layer
  // there on any machine.
  if (std::find(addresses.begin(), addresses.end(), htonl(INADDR_LOOPBACK)) == addresses.end())
    addresses.push_back(htonl(INADDR_LOOPBACK));
  for (uint32_t address : addresses) {
    auto s = NewSocket();
    s->Address = {address, htons(Nx().ownPort.load())};
    boost::system::error_code ec;
    if (!s->Listen(kNxListenBacklog, ec)) {
      // The operator learns of it from the error log: this thread shows no
      // window.
      LogError("Порт обмена %s не открыт для приёма соединений: ошибка %d (%s)",
               s->PeerText().c_str(), ec.value(), ec.message().c_str());
    }
    s->SelectEvents(FD_ACCEPT | FD_CLOSE);
    NxSocket* raw = s.get();
    AddSocket(std::move(s));
    NxLog("ThreadNxConnection::CreateListenSockets - Listen % p", static_cast<const void*>(raw));
    ConnToChannel(raw, 0, false, true);
    Arm(raw);
  }
}

void ThreadNxConnection::CalcSelfAddress() {
  if (settings_.localBad)
    NxLog("ThreadNxConnection::CalcSelfAddress - Usage local address \"%s\" failed", settings_.localText);
}

void ThreadNxConnection::ConnectAlreadyKnownServers() {
  for (const std::string& bad : settings_.badAddresses)
    NxLog("ThreadNxConnection::ConnectAlreadyKnownServers - Connect to \"%s\" don't created - bad address", bad);
  for (const NxKnownAddress& k : settings_.known) {
    auto s = NewSocket();
    NxLog("ThreadNxConnection::ConnectAlreadyKnownServers - NxSocket=new %p (%s : %d)",
          static_cast<const void*>(s.get()), __FILE__, __LINE__);
    s->Address = k.id;
    NxSocket* raw = s.get();
    AddSocket(std::move(s));
    raw->StartConnect(0);
    NxLog("ThreadNxConnection::ConnectAlreadyKnownServers - Connect to \"%s\"", k.text);
    ConnToChannel(raw, k.kinds, false, false);
  }
}

void ThreadNxConnection::ConnectPeer(uint32_t address, uint16_t port) {
  {
    std::lock_guard<std::mutex> guard(handOverLock_);
    toConnect_.emplace_back(address, port);
  }
  asio::post(io_, [] {});
}

void ThreadNxConnection::TakeHandedOver() {
  std::vector<int> handles;
  std::vector<std::pair<uint32_t, uint16_t>> peers;
  {
    std::lock_guard<std::mutex> guard(handOverLock_);
    handles.swap(handedOver_);
    peers.swap(toConnect_);
  }
  for (const auto& [address, port] : peers) {
    auto s = NewSocket();
    s->Address = {address, port};
    NxSocket* raw = s.get();
    NxGuard guard(NxConnLock());
    AddSocket(std::move(s));
    raw->StartConnect(0);
    NxLog("ThreadNxConnection::ConnectPeer - Connect to %s", NxAddressText(address, port).c_str());
    ConnToChannel(raw, 0x3, false, false);
  }
  for (int fd : handles) {
    auto s = NewSocket();
    boost::system::error_code ec;
    s->sock.assign(tcp::v4(), fd, ec);
    if (ec) {
      ::close(fd);
      continue;
    }
    s->sock.non_blocking(true, ec);
    tcp::endpoint remote = s->sock.remote_endpoint(ec);
    if (ec || !remote.address().is_v4()) continue;
    s->Address = {htonl(remote.address().to_v4().to_uint()), htons(remote.port())};
    s->SelectEvents(FD_READ | FD_WRITE | FD_CLOSE);
    s->lastHeard = NxNow();
    NxSocket* raw = s.get();
    NxGuard guard(NxConnLock());
    AddSocket(std::move(s));
    ConnToChannel(raw, 0xFFFFFFFFu, false, false);
    if (raw->Channel >= 0) Nx().channels[raw->Channel]->UpdateStatus();
    Arm(raw);
  }
}

int ThreadNxConnection::Run() {
  NxLog("ThreadNxConnection::Run - start");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto work = asio::make_work_guard(io_);
  {
    NxGuard guard(NxConnLock());
    CreateListenSockets();
    CalcSelfAddress();
    ConnectAlreadyKnownServers();
  }
  while (!stop_) {
    TakeHandedOver();
    CloseSilent();
    if (!removal_.empty()) ProceedRemoveSocket();
    CI_t* chosen = nullptr;
    // Also the pace of the silence check.
    int32_t wait = 500;
    {
      NxGuard guard(NxConnLock());
      graveyard_.clear();
      auto& table = Nx().channels;
      if (Nx().merged) {
        for (int i = static_cast<int>(table.size()) - 1; i >= 0; --i)
          if (table[i]->State == cis_ABSORBED) {
            graveyard_.push_back(std::move(table[i]));
            table.erase(table.begin() + i);
          }
        for (size_t j = 0; j < table.size(); ++j)
          for (NxSocket* t : {table[j]->AccSock, table[j]->ConnSock})
            if (t) t->Channel = static_cast<int>(j);
        Nx().merged = false;
      }
      const uint32_t now = NxNow();
      for (const auto& c : table) {
        const int32_t left = NxTicksUntil(c->TimeOutAt, now);
        if (left < wait) {
          wait = left;
          chosen = c.get();
        }
      }
    }
    if (wait < 0) wait = 0;
    io_.run_one_for(std::chrono::milliseconds(wait));
    if (!chosen) continue;
    NxGuard guard(NxConnLock());
    const auto& table = Nx().channels;
    const bool present = std::any_of(table.begin(), table.end(), [chosen](const auto& c) { return c.get() == chosen; });
    if (present && NxTicksUntil(chosen->TimeOutAt, NxNow()) <= 0) {
      NxLog("ThreadNxConnection::Run - Process timeout on channel %p", static_cast<const void*>(chosen));
      chosen->ProcessTO();
    }
  }
  NxLog("ThreadNxConnection::Run - NxSocket=shutdown start(%s : %d)", __FILE__, __LINE__);
  {
    NxGuard guard(NxConnLock());
    for (const auto& s : sockets_) {
      s->HardClose();
      DisconFromChannel(s.get(), true);
    }
    removal_.clear();
    sockets_.clear();
    graveyard_.clear();
    Nx().channels.clear();
    Nx().known.clear();
  }
  work.reset();
  io_.restart();
  io_.poll();
  NxLog("ThreadNxConnection::Run - NxSocket=shutdown finish(%s : %d)", __FILE__, __LINE__);
  return 0;
}
