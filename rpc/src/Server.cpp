#include "rpc/Server.h"

// Boost 1.74 Asio uses std::exchange without including <utility>.
#include <utility>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "qzlib/error.h"

namespace rpc {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

bool VersionServed(const InterfaceId& served, const InterfaceId& asked) {
  return served.uuid == asked.uuid && served.major == asked.major && asked.minor <= served.minor;
}

Answer Fault(const FrameHeader& h, uint32_t code) { return {WriteFault(h.iface, h.procedure, h.callId, code), true}; }

thread_local uint32_t currentCaller = 0;

// The caller of the call the thread runs, for the span of the call.
struct CallerScope {
  explicit CallerScope(uint32_t peer) : previous(currentCaller) { currentCaller = peer; }
  ~CallerScope() { currentCaller = previous; }
  CallerScope(const CallerScope&) = delete;
  CallerScope& operator=(const CallerScope&) = delete;
  uint32_t previous;
};

}  // namespace

uint32_t CallerAddress() { return currentCaller; }

Answer AnswerBadHead(const FrameHeader& header) {
  const bool tooBig = header.length > kHeaderSize + kMaxPayload;
  return Fault(header, tooBig ? kFaultTooBig : kFaultBadFrame);
}

namespace {
thread_local CallPeer t_callPeer;

// The peer of the call that runs on this thread, for the routine to ask.
class CallPeerScope {
 public:
  explicit CallPeerScope(uint32_t address) : saved_(t_callPeer) { t_callPeer = CallPeer{true, address}; }
  ~CallPeerScope() { t_callPeer = saved_; }
  CallPeerScope(const CallPeerScope&) = delete;
  CallPeerScope& operator=(const CallPeerScope&) = delete;

 private:
  CallPeer saved_;
};
}  // namespace

CallPeer CurrentCallPeer() { return t_callPeer; }

Answer AnswerCall(const Interface& iface, const FrameHeader& h, std::string_view payload) {
  if (h.kind != FrameKind::Call) return Fault(h, kFaultBadFrame);
  if (!VersionServed(iface.id, h.iface)) return Fault(h, kFaultUnknownInterface);
  if (h.procedure >= iface.count || !iface.entries[h.procedure]) return Fault(h, kFaultProcedureRange);
  qz::ByteReader in(payload.data(), payload.size());
  qz::ByteWriter out;
  try {
    if (!iface.entries[h.procedure](in, out)) return Fault(h, kFaultBadStubData);
  } catch (...) {
    return Fault(h, kFaultServer);
  }
  return {WriteFrame(FrameKind::Reply, iface.id, h.procedure, h.callId, out.Out()), false};
}

Answer AnswerFrameBytes(const Interface& iface, std::string_view bytes) {
  if (bytes.size() < kFrameHeadSize) return {};
  FrameHeader h;
  if (!ReadFrameHead(reinterpret_cast<const uint8_t*>(bytes.data()), kFrameHeadSize, h)) return AnswerBadHead(h);
  if (bytes.size() - kFrameHeadSize < h.PayloadSize()) return {};
  return AnswerCall(iface, h, bytes.substr(kFrameHeadSize, h.PayloadSize()));
}

namespace {

// Lets one line through a second and counts the ones held back, so that a
// caller that connects without pause cannot fill the error log.
class OnceASecond {
 public:
  // True when a line may be written now; `heldBack` then holds the lines
  // not written since the last one.
  bool Take(uint32_t& heldBack) {
    std::lock_guard<std::mutex> guard(lock_);
    const auto now = std::chrono::steady_clock::now();
    if (last_ && now - *last_ < std::chrono::seconds(1)) {
      ++unlogged_;
      return false;
    }
    last_ = now;
    heldBack = unlogged_;
    unlogged_ = 0;
    return true;
  }

 private:
  std::mutex lock_;
  std::optional<std::chrono::steady_clock::time_point> last_;
  uint32_t unlogged_ = 0;
};

std::string DottedAddress(uint32_t address) {
  in_addr a{htonl(address)};
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

}  // namespace

struct Server::Impl {
  explicit Impl(const Interface& i) : iface(i) {}

  // The bytes held for all connections together: the payloads read and not
  // yet answered, and the answers not yet written.
  // A payload above 64 KiB may only use the cap less an eighth, which
  // keeps room for the small calls of the other connections.
  bool Hold(size_t n) {
    const size_t cap = n > (64u << 10) ? limit.load() - limit.load() / 8 : limit.load();
    size_t now = held.load();
    do {
      if (n > cap || now > cap - n) return false;
    } while (!held.compare_exchange_weak(now, now + n));
    for (size_t p = peak.load(); now + n > p && !peak.compare_exchange_weak(p, now + n);) {
    }
    return true;
  }
  void Release(size_t n) { held -= n; }
  void LogOverLimit(uint32_t address, size_t wanted) {
    ++closedOverLimit;
    uint32_t heldBack = 0;
    if (!overLimitLog.Take(heldBack)) return;
    LogError("RPC: соединение с %s закрыто: %zu байт не помещаются в предел буферов всех соединений %zu байт "
             "(ещё закрыто без записи: %u)",
             DottedAddress(address).c_str(), wanted, limit.load(), heldBack);
  }

  // A connection of `address` is taken when the address holds fewer than
  // the cap; it then counts until its session ends (Leave).
  bool Enter(uint32_t address) {
    ++accepted;
    std::lock_guard<std::mutex> guard(connectionLock);
    unsigned& n = perAddress[address];
    const unsigned cap = maxPerAddress.load();
    if (cap != 0 && n >= cap) {
      ++closedAtAccept;
      return false;
    }
    ++n;
    ++openCount;
    return true;
  }
  void Leave(uint32_t address) {
    std::lock_guard<std::mutex> guard(connectionLock);
    const auto it = perAddress.find(address);
    if (it == perAddress.end()) return;
    if (--it->second == 0) perAddress.erase(it);
    --openCount;
  }
  void LogOverCap(uint32_t address) {
    uint32_t heldBack = 0;
    if (!overCapLog.Take(heldBack)) return;
    LogError("RPC: соединение с %s закрыто при приёме: с этого адреса уже открыто %u соединений "
             "(ещё закрыто без записи: %u)",
             DottedAddress(address).c_str(), maxPerAddress.load(), heldBack);
  }

  struct Session : std::enable_shared_from_this<Session> {
    Session(Impl& owner, tcp::socket s) : impl(owner), socket(std::move(s)), idle(socket.get_executor()) {
      boost::system::error_code ec;
      const tcp::endpoint remote = socket.remote_endpoint(ec);
      if (!ec && remote.address().is_v4()) peer = remote.address().to_v4().to_uint();
    }
    ~Session() {
      impl.Release(heldBody + heldOut);
      if (counted) impl.Leave(peer);
    }

    void Close() {
      ++idleArm;
      boost::system::error_code ignored;
      idle.cancel(ignored);
      socket.shutdown(tcp::socket::shutdown_both, ignored);
      socket.close(ignored);
    }

    // The server waits for the peer from now on: the idle time runs. The
    // timer holds the session weakly, so that a connection the peer closed
    // goes at once and frees its place under the address's cap.
    void AwaitPeer() {
      const int64_t ms = impl.idleMs.load();
      if (ms <= 0) return;
      const uint64_t arm = ++idleArm;
      idle.expires_after(std::chrono::milliseconds(ms));
      std::weak_ptr<Session> weak = weak_from_this();
      idle.async_wait([weak, arm](const boost::system::error_code& ec) {
        const std::shared_ptr<Session> self = weak.lock();
        // A wait overtaken by the peer's bytes (or a later wait) is void,
        // also when its handler was already due.
        if (ec || !self || self->idleArm != arm) return;
        ++self->impl.closedIdle;
        self->Close();
      });
    }
    // The peer did what the server waited for.
    void PeerDone() {
      ++idleArm;
      boost::system::error_code ignored;
      idle.cancel(ignored);
    }

    void ReadHead() {
      AwaitPeer();
      auto self = shared_from_this();
      asio::async_read(socket, asio::buffer(head), [self](const boost::system::error_code& ec, size_t) {
        if (!ec) self->OnHead();
      });
    }

    // The idle time set at ReadHead runs on while the rest of the call
    // comes: a peer that stops in the middle of a call is silent too.
    void OnHead() {
      if (!ReadFrameHead(head, sizeof head, header)) return Send(AnswerBadHead(header));
      if (!impl.Hold(header.PayloadSize())) {
        impl.LogOverLimit(peer, header.PayloadSize());
        return Close();
      }
      heldBody = header.PayloadSize();
      body.assign(header.PayloadSize(), '\0');
      auto self = shared_from_this();
      asio::async_read(socket, asio::buffer(body), [self](const boost::system::error_code& ec, size_t) {
        if (!ec) self->OnBody();
      });
    }

    Answer Run() {
      const CallerScope caller(peer);
      Answer answer;
      if (impl.Refused(peer, header.procedure)) {
        answer = Fault(header, kFaultAccessDenied);
      } else {
        CallPeerScope scope(peer);
        answer = AnswerCall(impl.iface, header, body);
      }
      std::string().swap(body);
      impl.Release(heldBody);
      heldBody = 0;
      return answer;
    }

    void OnBody() {
      // The routine's time is not the peer's silence.
      PeerDone();
      if (impl.Quick(header) && impl.TakeCallSlot()) {
        Answer answer = Run();
        impl.GiveCallSlot();
        return Send(std::move(answer));
      }
      auto self = shared_from_this();
      impl.Submit([self] {
        self->impl.TakeCallSlotWaiting();
        Answer answer = self->Run();
        self->impl.GiveCallSlot();
        // The call thread writes what the socket takes at once itself and
        // starts the write of a rest or the read of the next call, so that
        // the hand-off costs the one wake-up of this thread: the answer
        // waits for no second thread. While the call runs nothing of the
        // session is pending on the reading thread (no read, no write, no
        // idle wait: PeerDone came before the call), so this thread is the
        // only one that works on the socket and the timer until the read or
        // write it starts completes there; Stop ends the call threads
        // before the reading thread.
        const bool held = self->impl.Hold(answer.frame.size());
        const size_t sent = held ? self->SendNow(answer.frame) : 0;
        self->Send(std::move(answer), held, sent);
      });
    }

    // Writes the start of a frame without waiting: the bytes the socket
    // took (none when it takes none now or fails; the write of the rest
    // finds the error).
    size_t SendNow(const std::string& frame) {
      const ssize_t n = ::send(socket.native_handle(), frame.data(), frame.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      return n > 0 ? static_cast<size_t>(n) : 0;
    }

    void Send(Answer answer) {
      const bool held = impl.Hold(answer.frame.size());
      Send(std::move(answer), held, 0);
    }

    // `held`: the answer's bytes count against the cap; `sent`: how many of
    // them are written already.
    void Send(Answer answer, bool held, size_t sent) {
      // A caller that does not read its answers holds them here: they count
      // against the same cap.
      if (!held) {
        impl.LogOverLimit(peer, answer.frame.size());
        return Close();
      }
      heldOut = answer.frame.size();
      out = std::move(answer.frame);
      const bool close = answer.close;
      if (sent == out.size()) return Sent(false, close);
      // A peer that does not take its answer is silent as well.
      AwaitPeer();
      auto self = shared_from_this();
      asio::async_write(socket, asio::buffer(out.data() + sent, out.size() - sent),
                        [self, close](const boost::system::error_code& ec, size_t) {
                          self->PeerDone();
                          self->Sent(static_cast<bool>(ec), close);
                        });
    }

    // The answer is written (or its write failed): its bytes are given back
    // and the next call is read, unless the connection closes.
    void Sent(bool failed, bool close) {
      std::string().swap(out);
      impl.Release(heldOut);
      heldOut = 0;
      if (failed || close) return Close();
      ReadHead();
    }

    Impl& impl;
    tcp::socket socket;
    asio::steady_timer idle;
    // The wait of the idle timer that counts; a call thread arms the next
    // wait while a void one's handler may still look on the reading thread.
    std::atomic<uint64_t> idleArm{0};
    uint32_t peer = 0;
    bool counted = false;  // under its address's cap
    uint8_t head[kFrameHeadSize] = {};
    FrameHeader header;
    std::string body;
    std::string out;
    size_t heldBody = 0, heldOut = 0;  // what of them counts against the cap
  };

  void Accept() {
    acceptor.async_accept([this](const boost::system::error_code& ec, tcp::socket socket) {
      if (ec) {
        if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
      } else {
        boost::system::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        auto session = std::make_shared<Session>(*this, std::move(socket));
        if (Enter(session->peer)) {
          session->counted = true;
          session->ReadHead();
        } else {
          LogOverCap(session->peer);
          session->Close();
        }
      }
      Accept();
    });
  }

  void Submit(std::function<void()> job) {
    {
      std::lock_guard<std::mutex> guard(m);
      jobs.push_back(std::move(job));
    }
    cv.notify_one();
  }

  void Work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> guard(m);
        cv.wait(guard, [&] { return stopping || !jobs.empty(); });
        if (jobs.empty()) return;
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      job();
    }
  }

  // A call of a quick procedure of this interface (a head for another
  // interface or procedure gets its fault at once as well).
  bool Quick(const FrameHeader& h) const {
    return iface.quick && h.kind == FrameKind::Call && h.procedure < iface.count && iface.quick[h.procedure];
  }
  // The calls running at once, on call threads and on the reading thread
  // together, stay within the limit: a quick call runs inline only while a
  // slot is free, and a call thread waits for one.
  bool TakeCallSlot() {
    unsigned now = running.load();
    do {
      if (now >= maxCalls) return false;
    } while (!running.compare_exchange_weak(now, now + 1));
    return true;
  }
  void TakeCallSlotWaiting() {
    while (!TakeCallSlot()) {
      std::unique_lock<std::mutex> guard(slotLock);
      slotFreed.wait_for(guard, std::chrono::milliseconds(5));
    }
  }
  void GiveCallSlot() {
    running.fetch_sub(1);
    slotFreed.notify_one();
  }

  // The filter is taken under its lock and asked outside it (and outside
  // every other lock of the server): it may wait for locks of the program.
  // A filter that throws refuses.
  bool Refused(uint32_t address, uint16_t procedure) {
    std::shared_ptr<const PeerFilter> f;
    {
      std::lock_guard<std::mutex> guard(filterLock);
      f = filter;
    }
    if (!f || !*f) return false;
    try {
      return !(*f)(address, procedure);
    } catch (...) {
      return true;
    }
  }

  const Interface iface;
  // Before the context: its handlers hold sessions, which give their bytes
  // and their place under their address's cap back when the context
  // destroys them.
  std::atomic<size_t> limit{kDefaultBufferLimit};
  std::atomic<size_t> held{0}, peak{0};
  std::atomic<uint32_t> closedOverLimit{0};
  OnceASecond overLimitLog, overCapLog;
  std::atomic<unsigned> maxPerAddress{kRpcMaxConnectionsPerAddress};
  std::atomic<int64_t> idleMs{0};
  std::mutex connectionLock;
  std::unordered_map<uint32_t, unsigned> perAddress;
  uint32_t openCount = 0;  // under connectionLock
  std::atomic<uint32_t> accepted{0}, closedAtAccept{0}, closedIdle{0};
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::thread ioThread;
  std::vector<std::thread> workers;
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::function<void()>> jobs;
  bool stopping = false;
  std::mutex filterLock;
  std::shared_ptr<const PeerFilter> filter;
  uint16_t port = 0;
  unsigned maxCalls = 1;
  std::atomic<unsigned> running{0};
  std::mutex slotLock;
  std::condition_variable slotFreed;
};

Server::Server(const Interface& iface) : impl_(std::make_unique<Impl>(iface)) {}

Server::~Server() { Stop(); }

bool Server::Listen(uint16_t port, unsigned maxCalls) { return Listen(INADDR_ANY, port, maxCalls); }

bool Server::Listen(uint32_t address, uint16_t port, unsigned maxCalls) {
  Impl& s = *impl_;
  if (s.acceptor.is_open() || maxCalls == 0) return false;
  boost::system::error_code ec;
  s.acceptor.open(tcp::v4(), ec);
  // Lets a restarted server take its port while connections of the last run
  // linger; a port on which another process listens stays refused.
  if (!ec) s.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) s.acceptor.bind(tcp::endpoint(asio::ip::address_v4(address), port), ec);
  if (!ec) s.acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    boost::system::error_code ignored;
    s.acceptor.close(ignored);
    return false;
  }
  s.port = s.acceptor.local_endpoint(ec).port();
  s.maxCalls = maxCalls;
  s.Accept();
  for (unsigned i = 0; i < maxCalls; ++i) s.workers.emplace_back([&s] { s.Work(); });
  s.ioThread = std::thread([&s] {
    auto guard = asio::make_work_guard(s.io);
    s.io.run();
  });
  return true;
}

uint16_t Server::Port() const { return impl_->port; }

void Server::SetBufferLimit(size_t bytes) { impl_->limit = bytes; }

ServerBuffers Server::Buffers() const {
  return {impl_->held.load(), impl_->peak.load(), impl_->limit.load(), impl_->closedOverLimit.load()};
}

void Server::SetMaxConnectionsPerAddress(unsigned connections) { impl_->maxPerAddress = connections; }

void Server::SetIdleTimeout(std::chrono::milliseconds idle) { impl_->idleMs = std::max<int64_t>(idle.count(), 0); }

ServerConnections Server::Connections() const {
  ServerConnections c;
  {
    std::lock_guard<std::mutex> guard(impl_->connectionLock);
    c.open = impl_->openCount;
  }
  c.accepted = impl_->accepted.load();
  c.closedAtAccept = impl_->closedAtAccept.load();
  c.closedIdle = impl_->closedIdle.load();
  return c;
}

void Server::SetPeerFilter(PeerFilter filter) {
  auto shared = filter ? std::make_shared<const PeerFilter>(std::move(filter)) : nullptr;
  std::lock_guard<std::mutex> guard(impl_->filterLock);
  impl_->filter = std::move(shared);
}

void Server::Stop() {
  Impl& s = *impl_;
  {
    std::lock_guard<std::mutex> guard(s.m);
    s.stopping = true;
  }
  s.cv.notify_all();
  for (std::thread& t : s.workers)
    if (t.joinable()) t.join();
  s.workers.clear();
  s.io.stop();
  if (s.ioThread.joinable()) s.ioThread.join();
  boost::system::error_code ignored;
  s.acceptor.close(ignored);
}

}  // namespace rpc
