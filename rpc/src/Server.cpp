#include "rpc/Server.h"

// Boost 1.74 Asio uses std::exchange without including <utility>.
#include <utility>

#include <arpa/inet.h>

#include <atomic>
#include <boost/asio.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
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
    std::lock_guard<std::mutex> guard(logLock);
    // At most one line a second: a caller that connects without pause
    // cannot fill the error log.
    const auto now = std::chrono::steady_clock::now();
    if (lastLog && now - *lastLog < std::chrono::seconds(1)) {
      ++unlogged;
      return;
    }
    lastLog = now;
    in_addr a{htonl(address)};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    LogError("RPC: соединение с %s закрыто: %zu байт не помещаются в предел буферов всех соединений %zu байт "
             "(ещё закрыто без записи: %u)",
             text, wanted, limit.load(), unlogged);
    unlogged = 0;
  }

  struct Session : std::enable_shared_from_this<Session> {
    Session(Impl& owner, tcp::socket s) : impl(owner), socket(std::move(s)) {
      boost::system::error_code ec;
      const tcp::endpoint remote = socket.remote_endpoint(ec);
      if (!ec && remote.address().is_v4()) peer = remote.address().to_v4().to_uint();
    }
    ~Session() { impl.Release(heldBody + heldOut); }

    void Close() {
      boost::system::error_code ignored;
      socket.shutdown(tcp::socket::shutdown_both, ignored);
      socket.close(ignored);
    }

    void ReadHead() {
      auto self = shared_from_this();
      asio::async_read(socket, asio::buffer(head), [self](const boost::system::error_code& ec, size_t) {
        if (!ec) self->OnHead();
      });
    }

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
      if (impl.Refused(peer)) {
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
        asio::post(self->socket.get_executor(), [self, a = std::move(answer)]() mutable { self->Send(std::move(a)); });
      });
    }

    void Send(Answer answer) {
      // A caller that does not read its answers holds them here: they count
      // against the same cap.
      if (!impl.Hold(answer.frame.size())) {
        impl.LogOverLimit(peer, answer.frame.size());
        return Close();
      }
      heldOut = answer.frame.size();
      out = std::move(answer.frame);
      const bool close = answer.close;
      auto self = shared_from_this();
      asio::async_write(socket, asio::buffer(out), [self, close](const boost::system::error_code& ec, size_t) {
        std::string().swap(self->out);
        self->impl.Release(self->heldOut);
        self->heldOut = 0;
        if (ec || close) return self->Close();
        self->ReadHead();
      });
    }

    Impl& impl;
    tcp::socket socket;
    uint32_t peer = 0;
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
        std::make_shared<Session>(*this, std::move(socket))->ReadHead();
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

  bool Refused(uint32_t address) {
    std::lock_guard<std::mutex> guard(m);
    return filter && !filter(address);
  }

  const Interface iface;
  // Before the context: its handlers hold sessions, which give their bytes
  // back when the context destroys them.
  std::atomic<size_t> limit{kDefaultBufferLimit};
  std::atomic<size_t> held{0}, peak{0};
  std::atomic<uint32_t> closedOverLimit{0};
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::thread ioThread;
  std::vector<std::thread> workers;
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::function<void()>> jobs;
  bool stopping = false;
  PeerFilter filter;
  uint16_t port = 0;
  unsigned maxCalls = 1;
  std::atomic<unsigned> running{0};
  std::mutex slotLock;
  std::condition_variable slotFreed;
  std::mutex logLock;
  std::optional<std::chrono::steady_clock::time_point> lastLog;
  uint32_t unlogged = 0;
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

void Server::SetPeerFilter(PeerFilter filter) {
  std::lock_guard<std::mutex> guard(impl_->m);
  impl_->filter = std::move(filter);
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
