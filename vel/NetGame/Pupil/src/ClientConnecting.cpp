/*
 * Carries a pupil workstation from waiting for the teacher's server to holding the game files. A
 * listening thread hands server datagrams to the main dialog, which posts them to itself and takes
 * its steps in TakeKeyword: version check, log-on, choice of roles, transfer. The same datagram
 * may arrive again, so flags such as authenticationSeen_, assignmentSeen_ and transferStarted_
 * keep a step from starting twice. The transfer runs on a thread of its own and posts its status
 * and result back the same way. Success ends the dialog with IDOK, while GiveUp ends it with
 * IDCANCEL.
 */
#include "Net/Pupil/ClientConnecting.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <boost/asio.hpp>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "Net/ModelInterface.h"
#include "Net/ModelServer.h"
#include "Net/Pupil/ClientNotification.h"
#include "Net/Pupil/Authentication.h"
#include "Net/Pupil/RoleSelection.h"
#include "Net/Transfer/ClientTransfer.h"
#include "Net/Transfer/GameFolder.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/uicp.h"
#include "wl/window.h"

namespace {

constexpr int kAnimation = 130, kMainText = 131, kStatusText = 103, kExitButton = 1212;
constexpr unsigned kGiveUpTimer = 1;
constexpr uint32_t kIdentityText = kTextIdentityQuestion, kIdentityCaption = kTextIdentityCaption,
                   kIdentifiedText = kTextIdentified;
constexpr uint16_t kModelRpcPort = 1254;

void EmptyGameFolder() {
  if (const std::optional<std::filesystem::path> game = TrnMakeGameDir()) ClearFolder(*game);
}

int Box(wl::TWindow* owner, const char* text, const char* caption, unsigned type) {
  return wl::MessageBox(owner ? owner->GetHandle() : wl::kNoHandle, Cp1251ToUi(text).c_str(),
                        Cp1251ToUi(caption).c_str(), type);
}

// A non-blocking connect of at most `waitMs`; the connected descriptor, or
// -1 (errno tells why).
int ConnectWithin(uint32_t server, uint16_t port, int waitMs) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int flags = ::fcntl(fd, F_GETFL, 0);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  // server and port come in host order and are turned to network order here: 0xC0A80005 stands for
  // 192.168.0.5.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(server);
  int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  if (rc != 0 && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    rc = ::poll(&p, 1, waitMs) == 1 ? 0 : -1;
    int error = 0;
    socklen_t size = sizeof error;
    // poll also reports a socket writable when the connect was refused, so a result of 1 proves
    // nothing yet: SO_ERROR holds the real outcome, and it is copied to errno for the caller's
    // trace.
    if (rc == 0 && (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)) rc = -1;
    if (rc != 0 && error != 0) errno = error;
  }
  if (rc != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  ::fcntl(fd, F_SETFL, flags);
  return fd;
}

}  // namespace

// Both 0 and the RPC port 1254 give kServerNotificationPort; another value is kept, so 1300 stays
// 1300.
uint16_t AnnouncementPortOf(uint16_t srvPort) {
  return srvPort == 0 || srvPort == kModelRpcPort ? kServerNotificationPort : srvPort;
}

// ---- CTrnClientTransferSystem ----

CTrnClientTransferSystem::CTrnClientTransferSystem(uint32_t server, uint16_t port,
                                                   std::function<void(const std::string&)> status,
                                                   std::function<void(bool)> ended)
    : server_(server), port_(port), status_(std::move(status)), ended_(std::move(ended)) {}

CTrnClientTransferSystem::~CTrnClientTransferSystem() { Stop(); }

// A second call while the thread is joinable does nothing. stop_ is not cleared here, so a Start
// after Stop would run a loop that ends at once.
void CTrnClientTransferSystem::Start() {
  if (!thread_.joinable()) thread_ = std::thread(&CTrnClientTransferSystem::Run, this);
}

// The flag goes up before the join, otherwise join would wait for a Run that has no reason to end.
// The wait can include a connect attempt in progress, up to about 3 seconds, as Run looks at stop_
// only between attempts.
void CTrnClientTransferSystem::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

// Tries to connect until it succeeds or stop_ is set, then lets a CTrnClientTransferThread do the
// transfer while this thread watches over it. ended_ is called once on the paths past a successful
// connect; a stop before that returns without calling it.
void CTrnClientTransferSystem::Run() {
  SetThreadName("==>CTrnClientTransferSystem::Run");
  TrnTrace("CTrnClientTransferSystem::Run & попытка соединиться с адресом " + ParticipantAddressText(server_) + ":" +
           std::to_string(port_));
  int fd = -1;
  while (!stop_ && fd < 0) {
    fd = ConnectWithin(server_, port_, 3000);
    if (fd >= 0) break;
    TrnTrace("CTrnClientTransferSystem::Connect - error #" + std::to_string(errno));
    TrnTrace("CTrnClientTransferSystem::Run: reconnect");
    // A refused connect returns at once: the next try waits a little, so
    // that the wait for the server's listener does not spin.
    for (int i = 0; i < 10 && !stop_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (fd < 0) return;
  TrnTrace("CTrnClientTransferSystem::Connect - success");
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  boost::system::error_code ec;
  socket.assign(boost::asio::ip::tcp::v4(), fd, ec);
  if (ec) {
    ::close(fd);
    ended_(false);
    return;
  }
  bool result = false, told = false;
  ClientTransferSink sink;
  sink.status = status_;
  // result and told are locals captured by reference, so the transfer must be joined before they
  // are read and before Run returns.
  sink.ended = [&](bool success) {
    result = success;
    told = true;
  };
  CTrnClientTransferThread transfer(std::move(socket), std::move(sink));
  transfer.Start();
  // The stop request of the dialog reaches the transfer too.
  while (!transfer.Ended()) {
    if (stop_) transfer.Terminate();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  transfer.Join();
  // A transfer that could not even make the game folder ends as failed.
  ended_(told && result);
}

// ---- CTrnClientConnecting ----

DEFINE_RESPONSE_TABLE1(CTrnClientConnecting, TRpcDialog, wl::EvCommand(kExitButton, &CTrnClientConnecting::CmExit),
                       wl::EvCommand(wl::IDCANCEL, &CTrnClientConnecting::CmNothing))

CTrnClientConnecting::CTrnClientConnecting(PupilConnectSetup setup)
    : TRpcDialog(nullptr, wl::TResId(kTemplate)),
      setup_(std::move(setup)),
      alive_(std::make_shared<CTrnClientConnecting*>(this)) {}

// Clearing the shared pointer first turns the calls still queued by Post into calls that do
// nothing, whatever the threads posted before they ended.
CTrnClientConnecting::~CTrnClientConnecting() {
  *alive_ = nullptr;
  StopHearProcess();
  // Both threads post through this object: they end before its members go.
  notification_.reset();
  transfer_.reset();
}

// Used by the listening and transfer threads, and by LoginStep to delay a call until its dialog
// runs. The queued call holds just a weak pointer to alive_, so it does not touch the dialog once
// the destructor has set the pointer to null.
void CTrnClientConnecting::Post(std::function<void()> call) {
  std::weak_ptr<CTrnClientConnecting*> alive = alive_;
  wl::PostCall([alive, call = std::move(call)] {
    if (const auto dialog = alive.lock(); dialog && *dialog) call();
  });
}

bool CTrnClientConnecting::CanClose() { return false; }

void CTrnClientConnecting::SetupWindow() {
  TRpcDialog::SetupWindow();
  if (wl::TWindow* status = GetDlgItem(kStatusText)) status->Show(wl::SW_HIDE);
  std::string text = "Для регистрации ожидается запуск сервера";
  if (setup_.server) text += "  " + ParticipantAddressText(setup_.server);
  SetMainText(text);
  StartHearProcess();
  // 30 seconds become a timer of 30000 ms; with zero or a negative value the dialog waits without
  // limit.
  if (setup_.giveUpSeconds > 0) SetTimer(kGiveUpTimer, static_cast<unsigned>(setup_.giveUpSeconds) * 1000);
}

bool CTrnClientConnecting::StartHearProcess() {
  ClientNotificationSetup n;
  n.server = setup_.server;
  n.sendPort = setup_.notificationPort;
  n.receivePort = setup_.receivePort;
  n.reports = setup_.reports;
  n.databasePassword = setup_.databasePassword;
  notification_ = std::make_unique<CTrnClientNotification>(
      n, [this](const ServerDatagram& d, uint32_t sender) { Post([this, d, sender] { TakeKeyword(d, sender); }); });
  notification_->TrnSetIdText("");
  if (notification_->Start()) return true;
  // The ports of the conversation are another program's: this workstation
  // cannot take part.
  notification_.reset();
  if (setup_.unattended) EndUnattendedStart("Порты UDP подключения к серверу преподавателя заняты");
  FlushTraces();
  std::exit(0);
}

// notification_ goes only when Stop returns true for its 100 ms wait. Otherwise the object stays
// until the destructor resets it, which is why callers test the pointer rather than assume either
// state.
void CTrnClientConnecting::StopHearProcess() {
  if (notification_ && notification_->Stop(100)) notification_.reset();
}

void CTrnClientConnecting::SetMainText(const std::string& text) {
  mainText_ = text.substr(0, 255);
  if (auto* t = dynamic_cast<wl::TStatic*>(GetDlgItem(kMainText))) t->SetText(Cp1251ToUi(mainText_).c_str());
  else if (wl::TWindow* w = GetDlgItem(kMainText)) w->SetCaption(Cp1251ToUi(mainText_).c_str());
}

void CTrnClientConnecting::SetStatusText(const std::string& text) {
  if (wl::TWindow* w = GetDlgItem(kStatusText)) w->SetCaption(Cp1251ToUi(text.substr(0, 255)).c_str());
}

bool CTrnClientConnecting::Bind(uint32_t sender) {
  if (RpcClientBound()) return true;
  return RpcClientBind(ParticipantAddressText(sender).c_str()) == 0;
}

// Runs through Post, also while LoginStep or RoleStep sits inside Execute; that is how login_ and
// roles_ receive their refreshes. inStep_ keeps a datagram that comes in then from opening a
// second step on top of the first.
void CTrnClientConnecting::TakeKeyword(const ServerDatagram& d, uint32_t sender) {
  using K = ServerDatagram::Kind;
  switch (d.kind) {
    case K::TransferStart:
      // The rest of the start-up calls the server (its game, the leave):
      // a pupil that was asked for nothing before its game binds here.
      if (!transferStarted_) {
        Bind(sender);
        StartTransferProcess(sender);
      }
      break;
    case K::Refresh:
      if (login_) login_->Reload();
      break;
    case K::RolesRefresh:
      if (roles_) roles_->PostRefresh();
      break;
    case K::Version:
      VersionCheck(d.version, sender);
      break;
    case K::Authentication:
      Authentication(d, sender);
      break;
    case K::AssignmentStart:
      if (!assignmentSeen_ && !inStep_) {
        // assignmentSeen_ is set only after the binding succeeded, as RoleStep calls the server at
        // once; after a failed Bind the next AssignmentStart tries again.
        if (!Bind(sender)) break;
        assignmentSeen_ = true;
        RoleStep();
      }
      break;
    case K::ServerClosed:
      if (assignmentSeen_ && roles_) {
        roles_->PostServerLost();
        roles_ = nullptr;
      }
      break;
    case K::YouAreClient:
      Identity(d, sender);
      break;
  }
}

void CTrnClientConnecting::VersionCheck(const std::string& version, uint32_t sender) {
  if (version != lastVersion_) {
    // Noted before the question opens, so the same version arriving again does not ask twice.
    lastVersion_ = version;
    const std::string own = ProgramDottedVersion();
    if (version != own) {
      char text[512];
      std::snprintf(text, sizeof text,
                    "Обнаружены несовпадающие версии программ:\n%s - версия программы преподавателя,\n%s - версия "
                    "программы клиента.\nВозможны ошибки при работе. Продолжить?",
                    version.c_str(), own.c_str());
      if (Box(this, text, "Внимание!", wl::MB_YESNO | wl::MB_ICONEXCLAMATION) != wl::IDYES) {
        if (notification_) notification_->TrnPlayerExit(participantId_);
        GiveUp();
        return;
      }
    }
  }
  Bind(sender);
}

void CTrnClientConnecting::Authentication(const ServerDatagram& d, uint32_t sender) {
  // The database is the server's own when it names the loopback: the
  // password is never drawn to another host than the teacher's.
  constexpr uint32_t kLoopback = 0x7F000001;
  const uint32_t host = d.databaseHost == kLoopback ? sender : d.databaseHost;
  if (notification_) notification_->SetDatabaseAddress(host);
  // The link is made on the notification thread in TimeOut, after the address has been set. Until
  // it stands, the datagram does nothing more, and a later Authentication datagram can pass this
  // test.
  if (!notification_ || !notification_->DatabaseLinked()) return;
  if (login_) {
    login_->EnableRegistration(d.registration != 0);
    // A participant registered here: the server tells the other pupils.
    if (login_->TakeParticipantAdded()) notification_->RequestRefresh();
  }
  if (!authenticationSeen_ && !inStep_) {
    authenticationSeen_ = true;
    Bind(sender);
    EmptyGameFolder();
    registrationAllowed_ = d.registration != 0;
    LoginStep();
  }
}

void CTrnClientConnecting::Identity(const ServerDatagram& d, uint32_t sender) {
  // 0 means not answered yet. The answer is kept, so a later datagram follows it without asking:
  // after a refusal each one clears the game folder and sends the exit again.
  if (identityAnswer_ == 0) {
    if (setup_.unattended) {
      // Nobody can answer: the server knows this workstation, and the
      // unattended run goes on as the one it names.
      LogError("%s: %s", ResourceText(kIdentityCaption).narrow, ResourceText(kIdentityText).narrow);
      identityAnswer_ = wl::IDYES;
    } else {
      identityAnswer_ = Box(this, ResourceText(kIdentityText).narrow, ResourceText(kIdentityCaption).narrow,
                            wl::MB_YESNO | wl::MB_ICONQUESTION | wl::MB_TOPMOST);
    }
  }
  if (identityAnswer_ == wl::IDYES) {
    if (notification_) notification_->TrnSetIdText(d.idText);
    participantId_ = d.id;
    Bind(sender);
    SetMainText(ResourceText(kIdentifiedText).narrow);
  } else {
    EmptyGameFolder();
    if (notification_) notification_->SendData("PLAYER_EXIT" + d.idText);
  }
}

// Runs the log-on as a modal dialog with the main one hidden. The id it reports goes two ways:
// into participantId_ for RoleStep and LogOff, and into the text of the following announcements,
// so that CLIENT becomes CLIENT17.
void CTrnClientConnecting::LoginStep() {
  inStep_ = true;
  Show(wl::SW_HIDE);
  int result = 0;
  {
    AuthenticationDialog dialog(AuthenticationDialog::kPupil, this, setup_.reports);
    dialog.OnLoggedOn([this](int32_t id) {
      participantId_ = id;
      if (notification_) notification_->TrnSetIdText(std::to_string(id));
    });
    dialog.OnClosed([this] { login_ = nullptr; });
    login_ = &dialog;
    // Once it is shown, the dialog's register button follows the server's
    // permission that opened it.
    Post([this] {
      if (login_) login_->EnableRegistration(registrationAllowed_);
    });
    result = dialog.Execute();
    login_ = nullptr;
  }
  inStep_ = false;
  if (result == AuthenticationDialog::kImpossible) {
    // The results database failed under the log-on: the workstation cannot
    // take part.
    GiveUp();
    return;
  }
  if (result == wl::IDCANCEL) {
    if (notification_) notification_->TrnPlayerExit(participantId_);
    GiveUp();
    return;
  }
  Show(wl::SW_SHOW);
  std::string text = "Регистрация на сервере ";
  if (const uint32_t server = ntohl(RpcServerAddress())) text += ParticipantAddressText(server);
  SetMainText(text + "\nвыполнена успешно.\nОжидается назначение роли ...");
}

void CTrnClientConnecting::RoleStep() {
  inStep_ = true;
  Show(wl::SW_HIDE);
  int result = 0;
  {
    CTrnClientSelectRoleDlg dialog(this, participantId_);
    roles_ = &dialog;
    result = dialog.Execute();
    roles_ = nullptr;
  }
  inStep_ = false;
  switch (result) {
    case CTrnClientSelectRoleDlg::kCancelled:
    case CTrnClientSelectRoleDlg::kAborted:
      StopHearProcess();
      if (result == CTrnClientSelectRoleDlg::kCancelled) LogOff();
      GiveUp();
      return;
    case CTrnClientSelectRoleDlg::kNoFreeRole:
      StopHearProcess();
      LogOff();
      if (wl::TWindow* a = GetDlgItem(kAnimation)) a->Show(wl::SW_HIDE);
      if (wl::TWindow* b = GetDlgItem(kExitButton)) b->SetCaption(Cp1251ToUi("ОК").c_str());
      SetMainText("\n\nОтсутствуют свободные роли. Подключение невозможно. Работа программы будет завершена");
      break;
    case CTrnClientSelectRoleDlg::kServerLost:
      Box(this, "Ошибка связи с компьютером преподавателя! Распределение ролей невозможно", "Ошибка", wl::MB_OK);
      // With the binding left in place, Bind would return at once and make no new connection;
      // clearing assignmentSeen_ lets the next AssignmentStart open the selection again.
      RpcClientUnbind();
      assignmentSeen_ = false;
      break;
    default:
      try {
        model::rpcrequestRolesRefresh();
      } catch (const std::exception&) {
      }
      SetMainText("Производится соединение с сервером");
      break;
  }
  Show(wl::SW_SHOW);
}

// Both callbacks come from the transfer's threads, hence the Post. transferStarted_ is set first,
// so a repeated TransferStart cannot replace a running transfer.
void CTrnClientConnecting::StartTransferProcess(uint32_t server) {
  transferStarted_ = true;
  SetMainText("Передача информации,\n необходимой для игры");
  if (wl::TWindow* status = GetDlgItem(kStatusText)) status->Show(wl::SW_SHOW);
  transfer_ = std::make_unique<CTrnClientTransferSystem>(
      server, setup_.transferPort, [this](const std::string& text) { Post([this, text] { SetStatusText(text); }); },
      [this](bool success) { Post([this, success] { EndTransferProcess(success); }); });
  transfer_->Start();
}

// A failure leaves the dialog open with the message, and the exit button or the give-up timer ends
// it. On success the timer is killed before Destroy so that it cannot fire and turn the result
// into a cancel.
void CTrnClientConnecting::EndTransferProcess(bool success) {
  if (!success) {
    SetMainText("Передача информации, необходимой для игры,\nзавершена с ошибкой");
    return;
  }
  SetMainText("Передача информации, необходимой для игры,\nзавершена успешно");
  KillTimer(kGiveUpTimer);
  StopHearProcess();
  Destroy(wl::IDOK);
}

void CTrnClientConnecting::LogOff() {
  if (!RpcClientBound()) return;
  try {
    model::rpclogoffPupil(participantId_, 0, "");
  } catch (const std::exception&) {
    // The server is gone: nothing to tell it.
  }
}

// Sends nothing to the server: a caller that wants to report the leave must do so beforehand, as
// notification_ may be gone afterwards.
void CTrnClientConnecting::GiveUp() {
  StopHearProcess();
  KillTimer(kGiveUpTimer);
  Destroy(wl::IDCANCEL);
}

// A bound client logs off by RPC; an unbound one can only send the exit datagram.
void CTrnClientConnecting::CmExit() {
  if (RpcClientBound()) {
    LogOff();
  } else if (notification_) {
    notification_->TrnPlayerExit(participantId_);
  }
  GiveUp();
}

void CTrnClientConnecting::EvTimer(unsigned timerId) {
  if (timerId != kGiveUpTimer) return TRpcDialog::EvTimer(timerId);
  KillTimer(kGiveUpTimer);
  LogError("Файлы игры от сервера преподавателя не получены за %d с", setup_.giveUpSeconds);
  // LoginStep is still inside Execute. Its dialog is ended with IDCANCEL, and LoginStep then sends
  // the exit message and calls GiveUp itself.
  if (login_) {
    // Nobody logged on: the log-on gives up, and the pupil with it.
    login_->Destroy(wl::IDCANCEL);
    return;
  }
  CmExit();
}
