/*
 * Keeps a pupil's workstation in touch with the teacher's server over UDP. Start binds both
 * sockets and launches one thread, which hands recognised server datagrams to the keyword callback
 * and uses its idle passes to link the database and announce the workstation. Stop raises a flag
 * that the thread reads between passes, and closes the sockets after the thread has ended. The
 * sending socket and the id text are shared with other threads under one lock.
 */
#include "Net/Pupil/ClientNotification.h"

#include <arpa/inet.h>
#include <poll.h>

#include <chrono>
#include <vector>

#include "Net/ModelServer.h"
#include "Net/Transfer/TrnTransfer.h"
#include "com/Tallyhold.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"

namespace asio = boost::asio;
using udp = asio::ip::udp;

namespace {

uint64_t TickMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Longest sleep in poll, and so about the longest time an idle thread takes to notice terminate_.
constexpr int kWaitMs = 1000;

}  // namespace

CTrnClientNotification::CTrnClientNotification(ClientNotificationSetup setup, Keywords keywords)
    : setup_(std::move(setup)), keywords_(std::move(keywords)), send_(io_), receive_(io_) {}

CTrnClientNotification::~CTrnClientNotification() {
  // After 5 seconds the wait becomes unlimited, because destroying a std::thread that is still
  // joinable ends the program.
  if (!Stop(5000) && thread_.joinable()) thread_.join();
}

bool CTrnClientNotification::Start() {
  boost::system::error_code ec;
  for (auto [socket, port, name] : {std::tuple{&send_, setup_.sendPort, "send"},
                                    std::tuple{&receive_, setup_.receivePort, "receive"}}) {
    socket->open(udp::v4(), ec);
    if (!ec) socket->set_option(asio::socket_base::broadcast(true), ec);
    if (!ec) socket->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) socket->bind(udp::endpoint(asio::ip::address_v4::any(), port), ec);
    if (ec) {
      LogError("CTrnClientNotification::CreateAndBindSocket (%s, порт %u): %s", name, static_cast<unsigned>(port),
               ec.message().c_str());
      // Closing reuses ec, so the error must be logged first. Both sockets are closed, whichever
      // of them failed.
      send_.close(ec);
      receive_.close(ec);
      return false;
    }
  }
  thread_ = std::thread([this] {
    Run();
    // std::thread has no timed join; Stop watches this flag instead.
    ended_ = true;
  });
  return true;
}

bool CTrnClientNotification::Stop(uint32_t waitMs) {
  terminate_ = true;
  if (!thread_.joinable()) return true;
  const uint64_t until = TickMs() + waitMs;
  while (!ended_ && TickMs() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The sockets stay open here because the thread may still be using them; Stop can be called
  // again.
  if (!ended_) return false;
  thread_.join();
  boost::system::error_code ec;
  send_.close(ec);
  receive_.close(ec);
  return true;
}

void CTrnClientNotification::SendData(const std::string& text) {
  // The closing zero is part of the datagram: "PLAYER_EXIT7" goes out as 13 bytes.
  const std::string bytes = text + '\0';
  const uint32_t to = setup_.server ? setup_.server : 0xFFFFFFFFu;
  boost::system::error_code ec;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!send_.is_open()) return;
    send_.send_to(asio::buffer(bytes), udp::endpoint(asio::ip::address_v4(to), setup_.sendPort), 0, ec);
  }
  ConnectionTrace().Print("Клиент: послал UDP-сообщение \"" + text + "\" " +
                          (setup_.server ? "на адрес " + ParticipantAddressText(setup_.server) : "широковещательно"));
  if (ec && ec != asio::error::would_block) LogError("Send Failed: %s", ec.message().c_str());
}

void CTrnClientNotification::TrnPlayerExit(int32_t id) { SendData("PLAYER_EXIT" + std::to_string(id)); }

void CTrnClientNotification::TrnSetIdText(const std::string& id) {
  std::lock_guard<std::mutex> guard(lock_);
  idText_ = id;
}

void CTrnClientNotification::Run() {
  SetThreadName("==>CTrnClientNotification::Run");
  // Lives as long as the loop, since TimeOut makes its COM calls on this thread.
  const ComApartment apartment;
  while (!terminate_) {
    pollfd fd{receive_.native_handle(), POLLIN, 0};
    // The announcements and the database link go on while nothing arrives.
    const uint64_t now = TickMs();
    // The first pass is due at once. Later, with the last announcement at 10000, a period of 3000
    // and the time 11500, the next is due at 13000; the wait of 1500 is cut to 1000.
    const uint64_t due = announced_ ? lastAnnounceMs_ + setup_.announcePeriodMs : now;
    const int wait = due <= now ? 0 : static_cast<int>(std::min<uint64_t>(due - now, kWaitMs));
    const int got = ::poll(&fd, 1, wait);
    if (got > 0 && (fd.revents & POLLIN)) ReadDatagram();
    else TimeOut();
  }
}

void CTrnClientNotification::ReadDatagram() {
  boost::system::error_code ec;
  const size_t waiting = receive_.available(ec);
  std::vector<char> bytes(std::max<size_t>(waiting, kMaxDatagram) + 1);
  udp::endpoint from;
  const size_t got = receive_.receive_from(asio::buffer(bytes.data(), bytes.size() - 1), from, 0, ec);
  if (ec) {
    LogError("FD_READ Error: %s", ec.message().c_str());
    return;
  }
  const uint32_t sender = from.address().is_v4() ? from.address().to_v4().to_uint() : 0;
  // Once the server is known (from the command line or the first binding)
  // nobody else is heard.
  const uint32_t server = ntohl(RpcServerAddress());
  if (sender == 0 || (server != 0 && sender != server)) return;
  const std::string_view datagram(bytes.data(), got);
  // This shortened text is for the traces; the parser gets the whole datagram.
  const std::string text(datagram.substr(0, std::min(datagram.find('\0'), size_t{64})));
  TrnTrace("Был принят блок данных \"" + text + "\"");
  const std::optional<ServerDatagram> d = ReadServerDatagram(datagram);
  if (!d) return;
  ConnectionTrace().Print("Клиент: получил UDP-сообщение \"" + text + "\" от сервера " +
                          ParticipantAddressText(sender));
  // Set before the callback, so this datagram is still delivered and the loop ends after it.
  if (d->kind == ServerDatagram::Kind::TransferStart) terminate_ = true;
  // Runs on the receiving thread. A Stop called from inside the callback waits out its time and
  // answers false, because ended_ is set after Run returns.
  keywords_(*d, sender);
}

void CTrnClientNotification::TimeOut() {
  if (!linked_ && setup_.reports && databaseAddress_ != 0) {
    com::ComPtr<IDBCommon> common;
    if (SUCCEEDED(setup_.reports->QueryInterface(IDBCommon::iid, common.PutVoid()))) {
      I4 address = static_cast<I4>(htonl(databaseAddress_.load()));
      std::vector<UI1> pass(setup_.databasePassword.begin(), setup_.databasePassword.end());
      pass.push_back(0);
      // The result is not looked at: IsLinked decides, and until it confirms the link, later idle
      // passes try again.
      common->Link(&address, pass.data(), static_cast<I4>(pass.size()));
      std::fill(pass.begin(), pass.end(), 0);
      I4 linked = 0;
      linked_ = SUCCEEDED(common->IsLinked(&linked)) && linked != 0;
    }
  }
  const uint64_t now = TickMs();
  if (announced_ && now - lastAnnounceMs_ < setup_.announcePeriodMs) return;
  announced_ = true;
  lastAnnounceMs_ = now;
  std::string id;
  {
    // The id is copied and the lock released before SendData, which takes the same non-recursive
    // mutex.
    std::lock_guard<std::mutex> guard(lock_);
    id = idText_;
  }
  SendData("CLIENT" + id);
  // The exchange reads and clears the request in one step, so one raised meanwhile is kept for the
  // next announcement.
  if (refresh_.exchange(false)) SendData(kTrnRefreshText);
}
