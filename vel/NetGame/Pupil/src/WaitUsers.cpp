/*
 * Keeps a modal list on screen while a server waits for its workstations or a pupil waits for its
 * server. RunWaitUsersDialog decides whether a wait is needed and turns the dialog's result into a
 * bool. A timer drives the wait: each turn of Tick appends the channels and rows that have
 * appeared since the last one, then checks whether the wait is over. The channelsListed_ and
 * recordsListed_ counters remember how far the list has got between turns. Tick ends the dialog
 * with IDOK on success, while CmAbort or the loss of the main window ends it with IDCANCEL.
 */
#include "Net/Pupil/WaitUsers.h"

#include <arpa/inet.h>

#include <cstring>

#include "Net/ClientRights.h"
#include "Net/ModelInterface.h"
#include "Net/NetMessages.h"
#include "Net/NxConn.h"
#include "Net/PeerExchange.h"
#include "Net/TeamFeature.h"
#include "Net/Transfer/TrnKeywords.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/preload.h"
#include "wl/uicp.h"

namespace {

constexpr int kList = 102, kAbortButton = 105, kAllHere = 103;
constexpr uint32_t kOwnWaitText = kTextWaitForServer, kServerCountText = kTextWaitCount,
                   kServerWaitText = kTextWaitForWorkstations, kCancelText = kTextWaitCancel,
                   kCancelCaption = kCloseConfirmCaption, kChannelText = kTextWaitChannel,
                   kServerFoundText = kTextServerFound, kHeadingText = kTextWaitHeading;

// The buffer has one byte more than limit for the terminator, so a limit of 19 reads into 20
// bytes. The string is then cut at its first zero, otherwise the unused zeros would stay part of
// the value.
std::string Setting(const char* section, const char* key, const char* fallback, size_t limit) {
  std::string value(limit + 1, '\0');
  ProfileReadString(section, key, fallback, value.data(), static_cast<int>(value.size()));
  value.resize(std::strlen(value.c_str()));
  return value;
}

// A resource without narrow text gives an empty string, since building a std::string from a null
// pointer is undefined.
std::string Text(uint32_t id) {
  const char* t = ResourceText(id).narrow;
  return t ? t : "";
}

// Takes both values in network byte order and turns them for printing: the port bytes 04 E6 come
// out as 1254.
std::string PeerText(uint32_t address, uint16_t port) {
  return ParticipantAddressText(ntohl(address)) + ":" + std::to_string(ntohs(port));
}

ClientInfo OwnInfo(int32_t participantId) {
  return OwnClientInfo(Setting("сеть", "роль", "без имени", 1023), Setting("сеть", "пользователь", "без имени", 1023),
                       participantId, RoleTypeOf("сеть"));
}

}  // namespace

DEFINE_RESPONSE_TABLE1(CNwWaitUsers, TRpcDialog, wl::EvCommand(kAbortButton, &CNwWaitUsers::CmAbort),
                       wl::EvCommand(wl::IDCANCEL, &CNwWaitUsers::CmAbort))

CNwWaitUsers::CNwWaitUsers(int32_t participantId)
    : TRpcDialog(nullptr, wl::TResId(kTemplate)), participantId_(participantId), list_(new wl::TListBox(this, kList)) {}

// Brings back the preload window that SetupWindow hid, whichever way the wait ended. It is looked
// up again because it may have gone in the meantime.
CNwWaitUsers::~CNwWaitUsers() {
  if (CPreLoadWindow::Instance && CPreLoadWindow::Instance->IsWindow()) CPreLoadWindow::Instance->Show(wl::SW_SHOW);
}

void CNwWaitUsers::Add(const std::string& line) { list_->AddString(Cp1251ToUi(line).c_str()); }

void CNwWaitUsers::SetupWindow() {
  TRpcDialog::SetupWindow();
  // The first turn comes at once (a server whose rows are all there goes on
  // without a wait), the others every 2 s.
  SetTimer(kTimer, 1);
  if (CPreLoadWindow::Instance && CPreLoadWindow::Instance->IsWindow()) CPreLoadWindow::Instance->Show(wl::SW_HIDE);
  const bool server = ExchangeMode() == Exchange::Server;
  if (wl::TWindow* all = GetDlgItem(kAllHere)) all->Show(wl::SW_HIDE);
  if (!server)
    if (wl::TWindow* abort = GetDlgItem(kAbortButton)) abort->Show(wl::SW_HIDE);
  Add(Text(kHeadingText));
  // Each character of LRUList completes one key name: "ab" reads ИзвестныйАдрес_a, then
  // ИзвестныйАдрес_b. A value without a colon, such as the empty fallback of an absent key, gets
  // no line.
  const std::string letters = Setting("СвязьГИД", "LRUList", "", 19);
  for (size_t i = 0; i < letters.size() && i < 20; ++i) {
    const std::string known = Setting("СвязьГИД", ("ИзвестныйАдрес_" + std::string(1, letters[i])).c_str(), "", 99);
    if (known.find(':') != std::string::npos) Add(known);
  }
  if (server) {
    const size_t count = ClientTable::Instance().Count();
    // The server's own row is not counted: 3 rows announce 2 workstations. The test for zero keeps
    // the unsigned subtraction from wrapping on an empty table.
    Add(Text(kServerCountText) + std::to_string(count > 0 ? count - 1 : 0));
    Add(Text(kServerWaitText));
  } else {
    Add(OwnInfo(participantId_).roleName);
    Add(Text(kOwnWaitText));
  }
}

void CNwWaitUsers::EvTimer(unsigned timerId) {
  if (timerId != kTimer) return TRpcDialog::EvTimer(timerId);
  // Switching to the long period comes before Tick, because Tick may kill the timer and a later
  // SetTimer would start it again.
  if (!periodic_) {
    periodic_ = true;
    SetTimer(kTimer, kPeriodMs);
  }
  Tick();
}

void CNwWaitUsers::Tick() {
  // The program closes (its main window went): the wait ends with it.
  wl::TApplication* app = wl::GetApplicationObject();
  wl::TWindow* main = app ? app->GetMainWindow() : nullptr;
  if (!main || !main->IsWindow()) {
    KillTimer(kTimer);
    Destroy(wl::IDCANCEL);
    return;
  }
  ClientTable& table = ClientTable::Instance();
  const std::vector<NxPeer> channels = table.Connected();
  // Continues where the last turn stopped: with 2 channels listed and 3 connected, only index 2 is
  // added.
  for (; channelsListed_ < channels.size(); ++channelsListed_)
    Add(Text(kChannelText) + std::to_string(ntohs(channels[channelsListed_].port)) + ":" +
        ParticipantAddressText(ntohl(channels[channelsListed_].address)));
  if (ExchangeMode() == Exchange::Server) {
    const std::vector<ClientTable::Record> records = table.Records();
    for (; recordsListed_ < records.size(); ++recordsListed_) {
      const ClientRecordView r = ReadClientRecord(records[recordsListed_]);
      // A row with neither address nor port gets no line; the server's own row is such a one.
      if (IsEmptyRecord(records[recordsListed_]) || (r.address == 0 && r.port == 0)) continue;
      Add(std::to_string(recordsListed_) + ". " + PeerText(r.address, r.port) + "  " + r.roleName);
    }
    // One unconnected row is enough to go on waiting until the next turn. Only when the loop finds
    // none does the dialog close with IDOK.
    for (const ClientTable::Record& record : records)
      if (!ReadClientRecord(record).connected) return;
    if (wl::TWindow* all = GetDlgItem(kAllHere)) all->Show(wl::SW_SHOW);
    KillTimer(kTimer);
    Destroy(wl::IDOK);
    return;
  }
  // On a pupil's side row 0 stands for the server, and its being filled ends the wait.
  const ClientTable::Record server = table.Get(0);
  if (!IsEmptyRecord(server)) {
    Add(Text(kServerFoundText) + ReadClientRecord(server).roleName);
    KillTimer(kTimer);
    Destroy(wl::IDOK);
    return;
  }
  // Until row 0 is filled the pupil sends its own details again each turn, and only to peers whose
  // state has the kNxPeerModel bit.
  const std::vector<uint8_t> block = PackClientInfo(OwnInfo(participantId_));
  for (const NxPeer& peer : channels)
    if (NxPeerState(peer.address, peer.port) & kNxPeerModel)
      SendPieces(kNwSubClientInfo, peer, {{block.data(), block.size()}});
}

void CNwWaitUsers::CmAbort() {
  const std::string text = Text(kCancelText), caption = Text(kCancelCaption);
  if (wl::MessageBox(GetHandle(), Cp1251ToUi(text).c_str(), Cp1251ToUi(caption).c_str(),
                     wl::MB_YESNO | wl::MB_ICONQUESTION | wl::MB_TOPMOST) != wl::IDYES)
    return;
  // A pupil reports its leaving before the dialog closes. A std::exception from these calls is
  // swallowed, so the dialog still closes when the report fails.
  if (ExchangeMode() != Exchange::Server) {
    try {
      model::rpcaddPupilEvent(participantId_);
      model::rpclogoffPupil(participantId_, 0, "");
    } catch (const std::exception&) {
      // The server is gone: nobody to tell.
    }
  }
  KillTimer(kTimer);
  Destroy(wl::IDCANCEL);
}

// True means the caller may go on, either because the wait succeeded or because there was nothing
// to wait for; false means it was cancelled or cut short.
bool RunWaitUsersDialog(int32_t participantId) {
  const Exchange mode = ExchangeMode();
  if (mode != Exchange::Server && mode != Exchange::Pupil) return true;
  // Without the exchange no partner can come: there is nothing to wait for.
  if (NxConn_OwnPort() == 0) {
    LogError("Межмашинный обмен не запущен: рабочие места не ожидаются");
    return true;
  }
  CNwWaitUsers dialog(participantId);
  // The dialog also ends (with 0) when the program closes under it.
  return dialog.Execute() == wl::IDOK;
}
