/*
 * Keeps up the pupil's UDP conversation with the teacher's server on a background thread. Run
 * either reads a datagram and passes the decoded keyword to the callback, or calls TimeOut, which
 * links the results database and sends the periodic announcement. The callback therefore runs on
 * this thread. The owner may call SendData and TrnSetIdText from another thread, so lock_ covers
 * the sending socket and idText_.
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

// Upper limit of one poll, so that Run sees an end request within about a second.
constexpr int kWaitMs = 1000;

}  // namespace

CTrnClientNotification::CTrnClientNotification(ClientNotificationSetup setup, Keywords keywords)
    : setup_(std::move(setup)), keywords_(std::move(keywords)) {}

CTrnClientNotification::~CTrnClientNotification() { sockets_.Finish(); }

bool CTrnClientNotification::Start() {
  return sockets_.Start({setup_.sendPort, setup_.receivePort, true, "CTrnClientNotification::CreateAndBindSocket"},
                        [this] { Run(); });
}

bool CTrnClientNotification::Stop(uint32_t waitMs) { return sockets_.Stop(waitMs); }

void CTrnClientNotification::SendData(const std::string& text) {
  // The closing zero byte is sent too: CLIENT17 leaves as 9 bytes. With no server set the datagram
  // goes to 255.255.255.255.
  const std::string bytes = text + '\0';
  const uint32_t to = setup_.server ? setup_.server : 0xFFFFFFFFu;
  boost::system::error_code ec;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!sockets_.Sender().is_open()) return;
    sockets_.Sender().send_to(asio::buffer(bytes), udp::endpoint(asio::ip::address_v4(to), setup_.sendPort), 0, ec);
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
  const ComApartment apartment;
  while (!sockets_.EndRequested()) {
    pollfd fd{sockets_.Receiver().native_handle(), POLLIN, 0};
    // The announcements and the database link go on while nothing arrives.
    const uint64_t now = SteadyMs();
    // The first turn does not wait. After that, with an announcement at 10000 ms and a period of
    // 3000, a turn at 10500 waits 1000 instead of 2500, and one at 12500 waits 500.
    const uint64_t due = announced_ ? lastAnnounceMs_ + setup_.announcePeriodMs : now;
    const int wait = due <= now ? 0 : static_cast<int>(std::min<uint64_t>(due - now, kWaitMs));
    const int got = ::poll(&fd, 1, wait);
    if (got > 0 && (fd.revents & POLLIN)) ReadDatagram();
    else TimeOut();
  }
}

void CTrnClientNotification::ReadDatagram() {
  boost::system::error_code ec;
  udp::socket& receive = sockets_.Receiver();
  const size_t waiting = receive.available(ec);
  std::vector<char> bytes(std::max<size_t>(waiting, kMaxDatagram) + 1);
  udp::endpoint from;
  const size_t got = receive.receive_from(asio::buffer(bytes.data(), bytes.size() - 1), from, 0, ec);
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
  const std::string text(datagram.substr(0, std::min(datagram.find('\0'), size_t{64})));
  TrnTrace("Был принят блок данных \"" + text + "\"");
  const std::optional<ServerDatagram> d = ReadServerDatagram(datagram);
  if (!d) return;
  ConnectionTrace().Print("Клиент: получил UDP-сообщение \"" + text + "\" от сервера " +
                          ParticipantAddressText(sender));
  // Nothing is read or announced by Run after the transfer start: it leaves its loop once the
  // callback returns.
  if (d->kind == ServerDatagram::Kind::TransferStart) sockets_.RequestEnd();
  keywords_(*d, sender);
}

void CTrnClientNotification::TimeOut() {
  // Tried again at each call until IsLinked confirms the link; afterwards this block is skipped.
  // The address is held in host order and Link is given network order.
  if (!linked_ && setup_.reports && databaseAddress_ != 0) {
    com::ComPtr<IDBCommon> common;
    if (SUCCEEDED(setup_.reports->QueryInterface(IDBCommon::iid, common.PutVoid()))) {
      I4 address = static_cast<I4>(htonl(databaseAddress_.load()));
      std::vector<UI1> pass(setup_.databasePassword.begin(), setup_.databasePassword.end());
      pass.push_back(0);
      common->Link(&address, pass.data(), static_cast<I4>(pass.size()));
      std::fill(pass.begin(), pass.end(), 0);
      I4 linked = 0;
      linked_ = SUCCEEDED(common->IsLinked(&linked)) && linked != 0;
    }
  }
  const uint64_t now = SteadyMs();
  if (announced_ && now - lastAnnounceMs_ < setup_.announcePeriodMs) return;
  announced_ = true;
  lastAnnounceMs_ = now;
  std::string id;
  {
    std::lock_guard<std::mutex> guard(lock_);
    id = idText_;
  }
  // SendData takes lock_ itself, and std::mutex is not recursive: the id is copied and the guard
  // released first, or this call would deadlock.
  SendData("CLIENT" + id);
  // exchange reads and clears in one step, so several requests before an announcement give one
  // message, and a request made just after is kept for the next.
  if (refresh_.exchange(false)) SendData(kTrnRefreshText);
}
