/*
 * Runs the teacher's side of the start-up conversation on background threads that meet in the
 * participant list of the controller. The notification thread takes one datagram at most per turn,
 * updates the list from it, and then its passes send each group of participants the text for its
 * stage: version, authentication, role assignment, transfer. Because the passes work from the
 * manager's lists, a participant moves on when its record changes, not when a text is sent. A
 * second thread polls a flag and has the registration window run on the GUI thread, and a third
 * marks presence in the reports database. Each thread enters its own COM apartment before it
 * attaches to the manager.
 */
#include "Net/TransferServer/ServerNotification.h"

#include <arpa/inet.h>
#include <poll.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

#include "Net/ModelInterface.h"
#include "Net/NxConn.h"
#include "Net/ParticipantManager.h"
#include "Net/Pupil/Authentication.h"
#include "Net/Transfer/TrnTransfer.h"
#include "com/Orchestrix.h"
#include "com/Tallyhold.h"
#include "com/bstr.h"
#include "qzlib/error.h"
#include "qzlib/Packed.h"
#include "qzlib/trace.h"
#include "wl/window.h"

namespace asio = boost::asio;
using udp = asio::ip::udp;

namespace {

// The four bytes are taken as they lie, without a swap. The result is used as a host-order number,
// the same form to_uint() gives for a datagram's sender, so the two can be compared directly.
uint32_t AddressOf(const ParticipantAddress& a) {
  uint32_t v;
  std::memcpy(&v, a, 4);
  return v;
}

// One of the participant manager's address lists, freed at its end.
struct AddressList {
  // The manager's call allocates this array and the struct owns it from then on. Use one struct
  // per call: filling it a second time would lose the first array.
  ParticipantAddress* ips = nullptr;
  int32_t count = 0;
  ~AddressList() { CoTaskMemFree(ips); }
  std::vector<uint32_t> Addresses() const {
    std::vector<uint32_t> out;
    for (int32_t i = 0; ips && i < count; ++i) out.push_back(AddressOf(ips[i]));
    return out;
  }
};

// Wall-clock seconds, the unit of the heard stamps and of the gap between transfer announcements.
// The periodic pass and the marking use SteadyMs instead.
int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

void ConnLog(const std::string& line) { ConnectionTrace().Print(line); }

// The participant list as one line: each entry's address, id, activity and
// role count, for the transfer trace.
std::string ParticipantListText(IParticipantManager* parts) {
  AddressList all;
  parts->GetAllPupils(&all.ips, &all.count);
  std::string text;
  for (int32_t i = 0; i < all.count; ++i) {
    tagPartData p{};
    // The list can change between the count and this read, so the text ends at the first entry
    // that cannot be read.
    if (parts->GetPart(i, &p) != S_OK) break;
    text += " [" + std::to_string(i) + "] " + ParticipantAddressText(qz::Value(p.ip)) + " id=" +
            std::to_string(qz::Value(p.DB_id)) + " активен=" + std::to_string(qz::Value(p.activity)) +
            " ролей=" + std::to_string(qz::Value(p.roles_count));
  }
  return text;
}

// Any failure on the way counts as "not working": no peer connection is then opened for a new
// pupil and no role assignment is announced.
bool WorkingFlag() {
  com::ComPtr<IUnknown> controller = ParticipantController();
  com::ComPtr<IGeneralInformator> info;
  if (!controller || FAILED(controller.As(info))) return false;
  int32_t flag = 0;
  return SUCCEEDED(info->GetWorkingFlag(&flag)) && flag != 0;
}

}  // namespace

void ConnectPeerExchange(uint32_t address) {
  if (!NxConn_IsRunning()) return;
  // Addresses are in host order throughout this code, and the exchange is given network order. The
  // pupil is expected at the same port number as the own exchange.
  if (NxConn_ConnectPeer(htonl(address), NxConn_OwnPort()))
    TrnTrace("CTrnServerNotification::ConnectPeerExchange: соединение с " + ParticipantAddressText(address));
}

void ConnectParticipantsPeerExchange() {
  CParticipantManager pm;
  if (FAILED(pm.Attach())) return;
  AddressList all;
  if (FAILED(pm.pIPM->GetAllPupils(&all.ips, &all.count))) return;
  for (int32_t i = 0; i < all.count; ++i) {
    tagPartData p{};
    // An address of 0 belongs to a participant without a workstation, such as one kept from a
    // saved game, so there is nothing to connect to.
    if (SUCCEEDED(pm.pIPM->GetPart(i, &p)) && qz::Value(p.ip) != 0) ConnectPeerExchange(qz::Value(p.ip));
  }
}

// ---- CTrnServerNotification ----

CTrnServerNotification::CTrnServerNotification(NotificationSetup setup)
    : setup_(std::move(setup)) {}

CTrnServerNotification::~CTrnServerNotification() { sockets_.Finish(); }

bool CTrnServerNotification::Start() {
  // The ports bound are kept: a port of 0 in the setup takes a free one.
  const NotificationSockets::Options options{setup_.sendPort, setup_.receivePort, false,
                                             "CTrnServerNotification::BindSocket"};
  if (!sockets_.Start(options, [this] { Run(); })) return false;
  setup_.sendPort = sockets_.SendPort();
  setup_.receivePort = sockets_.ReceivePort();
  return true;
}

bool CTrnServerNotification::Stop(uint32_t waitMs) { return sockets_.Stop(waitMs); }

int CTrnServerNotification::SendText(uint32_t address, const std::string& text) {
  boost::system::error_code ec;
  {
    // The passes send from the notification thread, while NotifyServerClosed sends from its
    // caller's thread. The lock keeps them from using the one sending socket at the same time.
    std::lock_guard<std::mutex> guard(sendLock_);
    sockets_.Sender().send_to(asio::buffer(text), udp::endpoint(asio::ip::address_v4(address), setup_.pupilPort), 0, ec);
  }
  // Written before the result is looked at, so this line records the attempt, also when the send
  // failed.
  ConnLog("Сервер: послал UDP-сообщение \"" + text + "\" на адрес " + ParticipantAddressText(address));
  // A full send buffer is neither logged as an error nor returned: the caller gets 0, as for a
  // datagram that went out.
  if (ec && ec != asio::error::would_block) {
    LogError("Send Failed: %s", ec.message().c_str());
    return ec.value();
  }
  return 0;
}

void CTrnServerNotification::NotifyServerClosed() {
  CParticipantManager pm;
  if (FAILED(pm.Attach())) return;
  AddressList all;
  pm.pIPM->GetAllPupils(&all.ips, &all.count);
  for (int32_t i = 0; i < all.count; ++i) {
    tagPartData p{};
    if (SUCCEEDED(pm.pIPM->GetPart(i, &p))) SendText(qz::Value(p.ip), kServerClosedText);
  }
}

// One turn reads first and runs the passes afterwards, so that they already see what the datagram
// changed. A pupil that has just announced itself is stamped before CleanupPass looks at its age.
void CTrnServerNotification::Run() {
  const ComApartment apartment;
  while (!sockets_.EndRequested()) {
    pollfd fd{sockets_.Receiver().native_handle(), POLLIN, 0};
    // The 100 ms limit bounds how long a stop request goes unnoticed and paces the passes when
    // nobody sends. With traffic the turns come faster, so whatever must not be repeated each turn
    // needs its own time check.
    const int got = ::poll(&fd, 1, 100);
    if (got > 0 && (fd.revents & POLLIN)) ReadData();
    const uint64_t now = SteadyMs();
    // The first turn runs the pass at once. With a period of 3000 and a pass at 10000, the next
    // one runs in the first turn at 13000 or later.
    if (!periodicDone_ || now - lastPeriodicMs_ >= setup_.periodMs) {
      periodicDone_ = true;
      lastPeriodicMs_ = now;
      PeriodicPass();
    }
    CleanupPass();
    AnnouncementPass();
    TraceParticipants();
  }
}

// Every change of the participant list, whoever made it, reaches the
// transfer trace within one turn of this thread.
void CTrnServerNotification::TraceParticipants() {
  CParticipantManager pm;
  if (FAILED(pm.Attach())) return;
  std::string text = ParticipantListText(pm.pIPM);
  // The remembered text starts empty, so an empty list at the start leaves no trace line, but a
  // list that becomes empty later does.
  if (text == tracedParticipants_) return;
  tracedParticipants_ = std::move(text);
  TrnTrace("Участники:" + tracedParticipants_);
}

void CTrnServerNotification::ReadData() {
  boost::system::error_code ec;
  udp::socket& receive = sockets_.Receiver();
  const size_t waiting = receive.available(ec);
  // The buffer takes the larger of what the socket reports and the usual maximum, so it is big
  // enough even when available() fails and gives 0. The extra byte is not offered to the receive
  // call and stays zero.
  std::vector<char> bytes(std::max<size_t>(waiting, kMaxDatagram) + 1);
  udp::endpoint from;
  const size_t got = receive.receive_from(asio::buffer(bytes.data(), bytes.size() - 1), from, 0, ec);
  if (ec) {
    LogError("CTrnServerNotification::FD_READ Error: %s", ec.message().c_str());
    return;
  }
  const std::string_view datagram(bytes.data(), got);
  // A sender that is not IPv4 becomes 0; its datagram is still logged and then dropped.
  const uint32_t sender = from.address().is_v4() ? from.address().to_v4().to_uint() : 0;
  // At most 64 bytes are logged, which bounds the line whatever a peer sends.
  ConnLog("Сервер: получил UDP-сообщение \"" + std::string(datagram.substr(0, std::min<size_t>(got, 64))) +
          "\" от клиента " + ParticipantAddressText(sender));
  const std::optional<PupilDatagram> d = ReadPupilDatagram(datagram);
  if (!d || sender == 0) return;
  switch (d->kind) {
    case PupilDatagram::Kind::Client:
      HandleClient(sender, *d);
      break;
    case PupilDatagram::Kind::Refresh: {
      CParticipantManager pm;
      if (FAILED(pm.Attach())) return;
      int32_t on = 1;
      // The flag is taken up by AnnouncementPass in the same turn, which passes the refresh on to
      // the unauthorised participants unless transfers are already being announced.
      pm.pIPM->SetRefreshFlag(&on);
      if (setup_.refreshRegistry) setup_.refreshRegistry();
      break;
    }
    case PupilDatagram::Kind::PlayerExit:
      HandlePlayerExit(sender, d->id);
      break;
  }
}

// A bare announcement asks "who am I", and one with a number states an id. An unlisted sender is
// added first. A bare one is then answered with the id its record has, if any; a numbered one gets
// its record's name and id from the reports database when the id is accepted. The sender, not the
// datagram's text, decides which record is touched.
void CTrnServerNotification::HandleClient(uint32_t sender, const PupilDatagram& d) {
  CParticipantManager pm;
  if (FAILED(pm.Attach())) return;
  IParticipantManager* parts = pm.pIPM;
  const Ip4 ip(sender);
  int32_t index = -1;
  {
    AddressList all;
    parts->GetAllPupils(&all.ips, &all.count);
    // The index found here is the position that GetPart and StampParticipantHeard take; the first
    // record with the sender's address wins.
    for (int32_t i = 0; i < all.count && index < 0; ++i) {
      tagPartData p{};
      if (SUCCEEDED(parts->GetPart(i, &p)) && qz::Value(p.ip) == sender) index = i;
    }
  }
  int32_t answer = 0;
  bool added = false;
  if (index < 0) {
    tagPartData known{};
    int32_t at = -1;
    // Asked before the address is added, because afterwards the same lookup finds the new entry,
    // as it does a few lines below.
    if (d.bare && parts->GetPupilByIP(ip.bytes, &known, &at) == S_OK) answer = qz::Value(known.DB_id);
    std::string name = NotAuthorizedParticipantName();
    parts->AddActiveParticipant(ip.bytes, reinterpret_cast<uint8_t*>(name.data()), static_cast<int32_t>(name.size()));
    tagPartData p{};
    // The position of the new entry is looked up again. If that fails, index stays -1 and the part
    // below is skipped.
    if (parts->GetPupilByIP(ip.bytes, &p, &at) == S_OK) {
      parts->StampParticipantHeard(at, Now());
      index = at;
    }
    added = true;
    // Only a working game connects at once; pupils that joined earlier are covered by
    // ConnectParticipantsPeerExchange.
    if (WorkingFlag()) ConnectPeerExchange(sender);
  }
  // A new bare sender is finished: it was stamped above and its answer is settled. A new sender
  // with an id still goes on to the name lookup.
  if (!(d.bare && added) && index >= 0) {
    tagPartData p{};
    // The fresh stamp is what keeps CleanupPass from deactivating the participant.
    if (SUCCEEDED(parts->GetPart(index, &p))) parts->StampParticipantHeard(index, Now());
    if (d.bare && qz::Value(p.DB_id) != 0) {
      answer = qz::Value(p.DB_id);
    } else if (!d.bare) {
      bool named = false;
      com::ComPtr<IDBPupilManager> users;
      if (d.id != 0 && setup_.reports && SUCCEEDED(setup_.reports->QueryInterface(IDBPupilManager::iid, users.PutVoid()))) {
        // An id that another connected address holds is not moved to this
        // one: a pupil cannot take over another's record by naming its id.
        tagPartData holder{};
        int32_t at = -1;
        // All three conditions must hold to refuse. If id 7 is active at workstation A, then "7"
        // from B is refused; a holder that is inactive or has no address, as after a saved game,
        // does not block B.
        const bool heldElsewhere = parts->GetPupilByDB_ID(d.id, &holder, &at) == S_OK && qz::Value(holder.ip) != 0 &&
                                   qz::Value(holder.ip) != sender && qz::Value(holder.activity) == 1;
        tagNetUserStruct user{};
        if (!heldElsewhere && users->GetUserByID(d.id, &user) == S_OK) {
          std::string surname = com::BstrToUtf8(user.m_Surname);
          parts->UpdateParticipantName(ip.bytes, reinterpret_cast<uint8_t*>(surname.data()),
                                       static_cast<int32_t>(surname.size() + 1), d.id);
          named = true;
        } else if (heldElsewhere) {
          TrnTrace(ParticipantAddressText(sender) + " - CLIENT" + std::to_string(d.id) + ": id held by " +
                   ParticipantAddressText(qz::Value(holder.ip)));
        }
        // Runs whether or not the user was found: the struct was zeroed and SysFreeString ignores
        // null.
        for (BSTR b : {user.m_Surname, user.m_Name, user.m_Patronymic, user.m_Group, user.m_Education}) SysFreeString(b);
      }
      // Without an accepted id the record is written back with the name and id it already has, so
      // the number the pupil stated is not stored.
      if (!named) {
        tagPartData current{};
        int32_t at = -1;
        if (parts->GetPupilByIP(ip.bytes, &current, &at) == S_OK) {
          // The fixed array need not end in a zero, and strlen below relies on one.
          current.name[sizeof current.name - 1] = '\0';
          parts->UpdateParticipantName(ip.bytes, reinterpret_cast<uint8_t*>(current.name),
                                       static_cast<int32_t>(std::strlen(current.name) + 1), qz::Value(current.DB_id));
        }
      }
    }
  }
  TrnTrace(ParticipantAddressText(sender) + " - CLIENT" + (d.bare ? std::string() : std::to_string(d.id)) +
           ": запись " + std::to_string(index) + (added ? ", новая" : "") +
           (answer != 0 ? ", ответ " + std::to_string(answer) : std::string()));
  // Only a bare announcement can have set the answer, so a pupil that states an id is not told
  // one.
  if (answer != 0) SendText(sender, YouAreClientDatagram(answer));
  // The pupil counts as heard once it knows who it is: it named its id, it
  // was just told it, or it is new and knows none. It is asked to take the
  // game only while that id is its record's: a kept participant whose
  // record has no id yet, or one heard as new before the saved game's
  // participants came, is told its id on a later announcement; asked to
  // take the game before, it would never learn it.
  if (!d.bare) heard_[sender] = d.id;
  else if (answer != 0) heard_[sender] = answer;
  else if (added) heard_[sender] = 0;
}

void CTrnServerNotification::HandlePlayerExit(uint32_t sender, int32_t id) {
  {
    // Only the pupil itself may leave: the id must be that of the sender's
    // own participant record.
    CParticipantManager pm;
    if (FAILED(pm.Attach())) return;
    tagPartData p{};
    int32_t at = -1;
    // An unknown sender and a wrong id are treated alike: traced, with nobody logged off.
    if (pm.pIPM->GetPupilByIP(Ip4(sender).bytes, &p, &at) != S_OK || qz::Value(p.DB_id) != id) {
      TrnTrace(ParticipantAddressText(sender) + " - PLAYER_EXIT" + std::to_string(id) + " refused");
      return;
    }
  }
  // The sender's socket address as the address record of procedure 95.
  char record[16] = {};
  // The record follows the IPv4 socket address layout: family in host order, then port and address
  // in network order. These take 2 + 2 + 4 bytes, and the other 8 of the 16 stay zero.
  const uint16_t family = AF_INET, port = htons(setup_.pupilPort);
  const uint32_t address = htonl(sender);
  std::memcpy(record, &family, 2);
  std::memcpy(record + 2, &port, 2);
  std::memcpy(record + 4, &address, 4);
  rpcaddPupilEvent(id);
  rpclogoffPupil(id, 16, record);
}

// Handles three stages in turn, each with its own list from the manager. The version goes out once
// per record, because the record is marked right after; the authentication and assignment texts
// are repeated every period for as long as the participant stays on the list.
void CTrnServerNotification::PeriodicPass() {
  CParticipantManager pm;
  if (FAILED(pm.Attach())) return;
  IParticipantManager* parts = pm.pIPM;
  {
    AddressList list;
    parts->GetUnversrionedPupils(&list.ips, &list.count);
    for (uint32_t a : list.Addresses()) {
      // A participant kept from a saved game has no workstation until it
      // announces itself again: it is versioned then, at its own address.
      if (a == 0) continue;
      SendText(a, VersionDatagram());
      tagPartData p{};
      int32_t at = -1;
      if (parts->GetPupilByIP(Ip4(a).bytes, &p, &at) == S_OK) parts->MarkParticipantVersioned(at);
    }
  }
  {
    AddressList list;
    parts->GetUnauthorizedPupils(&list.ips, &list.count);
    for (uint32_t a : list.Addresses()) {
      int32_t flag = 0;
      parts->GetRegistrationEnable(&flag);
      SendText(a, AuthenticationStartDatagram(flag ? 1 : 0, setup_.databaseHost));
    }
  }
  if (WorkingFlag()) {
    AddressList list;
    parts->GetAuthUnassignedPupils(&list.ips, &list.count);
    const std::vector<uint32_t> unassigned = list.Addresses();
    // The order of the operands matters: the request is consumed only when somebody can receive
    // it, otherwise it waits for a later pass. exchange reads and clears in one step, so a request
    // made during the sending below is kept for the next pass.
    const bool refresh = !unassigned.empty() && rolesRefresh_.exchange(false);
    for (uint32_t a : unassigned) {
      SendText(a, kAssignmentStartText);
      if (refresh) SendText(a, kRolesRefreshText);
    }
  }
}

void CTrnServerNotification::CleanupPass() {
  CParticipantManager pm;
  if (FAILED(pm.Attach())) return;
  AddressList all;
  pm.pIPM->GetAllPupils(&all.ips, &all.count);
  const int64_t now = Now();
  for (int32_t i = 0; i < all.count; ++i) {
    tagPartData p{};
    if (FAILED(pm.pIPM->GetPart(i, &p))) continue;
    // Pupils stay active by announcing themselves. With a last stamp of 100, second 109 still
    // passes (109 < 109 is false) and second 110 deactivates.
    if (qz::Value(p.activity) == 1 && qz::Value(p.last_update) + 9 < now) pm.pIPM->DeactivateParticipant(Ip4(qz::Value(p.ip)).bytes);
  }
}

// Works in one of two modes. Once transfers are enabled it only announces them and returns early,
// leaving the refresh flag as it is; before that it forwards a refresh request and clears the
// flag.
void CTrnServerNotification::AnnouncementPass() {
  CParticipantManager pm;
  if (FAILED(pm.Attach())) return;
  int32_t refresh = 0;
  pm.pIPM->GetRefreshFlag(&refresh);
  if (transferStart_) {
    const int64_t now = Now();
    // Counted in whole seconds: after an announcement at 100, turns up to 103 return here and 104
    // announces again.
    if (transferAnnounced_ && now - lastTransferAnnounce_ <= 3) return;
    transferAnnounced_ = true;
    lastTransferAnnounce_ = now;
    AddressList list;
    pm.pIPM->GetPupilsToTransfer(&list.ips, &list.count);
    // Only a pupil heard in this run: a participant kept from a saved game
    // learns its identity from the answer to its first announcement before
    // it takes the game.
    std::vector<uint32_t> ready;
    for (uint32_t a : list.Addresses()) {
      const auto heard = heard_.find(a);
      tagPartData p{};
      int32_t at = -1;
      // The id the pupil knows must equal the one in its record. A pupil heard as new is kept with
      // 0; if its record then gets id 7, it is left out until a further announcement brings heard_
      // to 7.
      if (heard != heard_.end() && pm.pIPM->GetPupilByIP(Ip4(a).bytes, &p, &at) == S_OK &&
          qz::Value(p.DB_id) == heard->second)
        ready.push_back(a);
    }
    TrnTrace("CTrnServerNotification::Run: Известить " + std::to_string(ready.size()) + " клиентов о начале раздач");
    for (uint32_t a : ready) SendText(a, kTransferStartText);
    return;
  }
  if (refresh) {
    AddressList list;
    pm.pIPM->GetUnauthorizedPupils(&list.ips, &list.count);
    for (uint32_t a : list.Addresses()) SendText(a, kTrnRefreshText);
  }
  int32_t off = 0;
  // Cleared after the sending and also when it was not set, so one request gives one round of
  // refresh texts.
  pm.pIPM->SetRefreshFlag(&off);
}

// ---- TAuthenThread ----

TAuthenThread::TAuthenThread(IUnknown* reports)
    : reports_(reports), window_(std::make_shared<AuthenticationDialog*>(nullptr)) {
  // Started in the constructor's body, when the members that Run uses are already initialised.
  thread_ = std::thread(&TAuthenThread::Run, this);
}

TAuthenThread::~TAuthenThread() { Stop(); }

void TAuthenThread::Stop() {
  terminate_ = true;
  // After a join the thread is no longer joinable, so the destructor may call Stop again after an
  // explicit call.
  if (thread_.joinable()) thread_.join();
}

void TAuthenThread::Run() {
  const ComApartment apartment;
  CParticipantManager pm;
  // Without the manager there is no flag to poll, so the thread ends and no window is opened by
  // it.
  if (FAILED(pm.Attach())) return;
  while (!terminate_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int32_t flag = 0;
    if (FAILED(pm.pIPM->GetFlagOnCreateRegWnd(&flag)) || !flag) continue;
    if (!shown_) ShowWindow();
    // Cleared only after the window has closed, so requests made while it was open are dropped
    // with it.
    int32_t off = 0;
    pm.pIPM->SetFlagOnCreateRegWnd(&off);
  }
}

void TAuthenThread::ShowWindow() {
  // The windows live on the GUI thread: the window runs there, and this
  // thread waits until it is closed.
  struct Run {
    std::atomic<bool> done{false}, cancelled{false};
  };
  // Shared with the posted call, because this function can return on termination before that call
  // has run. The call captures no pointer to the thread object for the same reason.
  auto run = std::make_shared<Run>();
  shown_ = true;
  std::shared_ptr<AuthenticationDialog*> window = window_;
  com::ComPtr<IUnknown> reports = reports_;
  const bool posted = wl::PostCall([window, reports, run] {
    // When the stop came before the GUI thread reached this call, the window is not opened at all.
    if (!run->cancelled) {
      AuthenticationDialog dialog(AuthenticationDialog::kRegistry, nullptr, reports.Get());
      *window = &dialog;
      // Blocks the GUI call until the window is closed. The shared pointer is set just before and
      // emptied just after, so later posted calls never find a destroyed dialog.
      dialog.Execute();
      *window = nullptr;
    }
    run->done = true;
  });
  while (posted && !run->done && !terminate_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (posted && !run->done) {
    // The program ends under the open window: it closes with it.
    run->cancelled = true;
    // The window pointer is touched only on the GUI thread, so closing goes through a posted call
    // too. It does nothing if the window has closed meanwhile.
    wl::PostCall([window] {
      if (*window && (*window)->IsWindow()) (*window)->Destroy(wl::IDCANCEL);
    });
  }
  shown_ = false;
}

std::function<void()> TAuthenThread::WindowRefresher() const {
  // Safe to call after this thread object is gone: it holds only the
  // window's place.
  std::shared_ptr<AuthenticationDialog*> window = window_;
  return [window] {
    // The check and the reload run together on the GUI thread, where the pointer is set and
    // emptied, so the dialog cannot go away between them. With no window open, nothing happens.
    wl::PostCall([window] {
      if (*window) (*window)->Reload();
    });
  };
}

// ---- TMarkClientsThread ----

TMarkClientsThread::TMarkClientsThread(IUnknown* reports, int32_t localPupilId) {
  // The ComPtr is made on the caller's thread, so the reports object is already held when the
  // constructor returns, not only once the new thread starts.
  thread_ = std::thread(&TMarkClientsThread::Run, this, com::ComPtr<IUnknown>(reports), localPupilId);
}

TMarkClientsThread::~TMarkClientsThread() { Stop(); }

void TMarkClientsThread::Stop() {
  terminate_ = true;
  if (thread_.joinable()) thread_.join();
}

void TMarkClientsThread::Run(com::ComPtr<IUnknown> reports, int32_t localPupilId) {
  const ComApartment apartment;
  CParticipantManager pm;
  const bool attached = SUCCEEDED(pm.Attach());
  com::ComPtr<IDBPupilManager> users;
  if (reports) reports.As(users);
  uint64_t lastMark = 0;
  bool marked = false;
  while (!terminate_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Without the manager or the reports object the thread only idles until it is stopped.
    if (!attached || !users) continue;
    // Marks half an interval apart: every present participant is marked
    // at least once per interval, however the passes fall.
    int32_t interval = 0;
    // A failed query or an interval that is not positive falls back to 100 ms. The interval is
    // asked for in each turn, so a change takes effect without a restart.
    if (FAILED(users->GetMarkingInterval(&interval)) || interval <= 0) interval = 100;
    const uint64_t now = SteadyMs();
    // With an interval of 1000 the passes are at least 500 ms apart, and the 100 ms sleep adds
    // little to that, which leaves room within the interval. The first pass does not wait.
    if (marked && now - lastMark < static_cast<uint64_t>(interval) / 2) continue;
    marked = true;
    lastMark = now;
    // Counts passes, not marks: it rises before any participant is marked and even when there is
    // none.
    ++passes_;
    if (localPupilId != 0) {
      users->MarkPupil(localPupilId);
      continue;
    }
    AddressList all;
    pm.pIPM->GetAllPupils(&all.ips, &all.count);
    for (int32_t i = 0; i < all.count; ++i) {
      tagPartData p{};
      // Skips records without a positive database id, which have nobody to mark, and those without
      // an address, which have no workstation.
      if (SUCCEEDED(pm.pIPM->GetPart(i, &p)) && qz::Value(p.DB_id) > 0 && qz::Value(p.ip) != 0)
        users->MarkPupil(qz::Value(p.DB_id));
    }
  }
}
