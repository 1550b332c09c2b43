// A pupil's workstation for the tests between processes:
// `nx_pupil <sample folder> <server address>` loads the sample's model from a
// built copy of the sample whose settings make it a pupil ([настройка]
// "Имитация=клиент", its role in [сеть] "роль" and "тип_роли", its server
// among the known peers of [СвязьГИД]), selects the exchange mode from them,
// starts the peer exchange as a pupil's workstation does (connections from
// the server's address only) and hands what arrives to the program's own
// handlers of network messages and time messages. Until its rights come it
// sends its client information to the peers of the session every 2 s, as
// the waiting dialog does. Commands on stdin:
//   command <name> <station> <press>   a button command on the workstation's
//                                       command road (to the server)
//   state <name> <station>              STATE <name> <byte of the model memory>
//   clock                               CLOCK <second> <speed, 0 paused>
//   quit
// It reports STARTED <port>, STATION <number> <code> <first> <last>,
// CONNECT/BREAK <port>, MSG <sub-kind> <payload bytes>, SLICE <code>
// <offset> <length> <second> <speed> <control mode> <flags> <bytes of the
// number boards' data> before a slice is applied, BOARDS <bytes of the
// workstation's own number boards' data> after a slice with them, RIGHTS <byte per station> after client information, TIME <second>
// <speed> after each time message, BOX <caption>|<text> for each box it
// shows (answered at once, as an operator would), and ENDED.
#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Net/ClientRights.h"
#include "Net/NetLoading.h"
#include "Net/NetMessages.h"
#include "Net/NetModel.h"
#include "Net/NxConn.h"
#include "Net/PeerExchange.h"
#include "Net/StationSlices.h"
#include "Net/NetShell.h"
#include "frame/ModelHooks.h"
#include "interlocking/ElementAccess.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "sample_model.h"
#include "shell/ExchangeMode.h"
#include "shell/ShellSettings.h"
#include "tool_input.h"
#include "wl/lang.h"
#include "wl/testing.h"
#include "wl/window.h"

namespace {

nxtool::StdinLines g_input;
wl::THandle g_window = wl::kNoHandle;
uint32_t g_server = 0;

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

void SayClock() {
  GameClock& clock = GameClock::Instance();
  Say("CLOCK " + std::to_string(clock.Now()) + " " + std::to_string(clock.IsPaused() ? 0 : clock.Speed()));
}

void SayRights() {
  std::string line = "RIGHTS";
  for (int32_t s = 1; s <= TheNetModel().StationCount(); ++s) line += " " + std::to_string(RightsOfStation(s));
  Say(line);
}

// One model-exchange block of the peer: reported, then handed to the
// network messages' dispatch as the workstation's receive handler does.
void TakeModelBlock(uint32_t address, uint16_t port) {
  const std::vector<uint8_t> message = NxConn_Read_Single(address, port);
  if (message.empty()) return;
  const uint8_t subKind = message[0];
  const uint8_t* payload = message.data() + 1;
  const size_t size = message.size() - 1;
  Say("MSG " + std::to_string(subKind) + " " + std::to_string(size));
  SliceHeader h;
  const bool slice = subKind == kNwSubSlice && ReadSliceHeader(payload, size, h);
  if (slice)
    Say("SLICE " + std::to_string(h.code) + " " + std::to_string(h.offset) + " " + std::to_string(h.length) + " " +
        std::to_string(h.second) + " " + std::to_string(h.speed) + " " + std::to_string(h.controlMode) + " " +
        std::to_string(h.boards) + " " + std::to_string(size - kSliceHead - static_cast<size_t>(h.length)));
  DispatchNetMessage(subKind, payload, size, address, port);
  if (subKind == kNwSubClientInfo) SayRights();
  if (slice && h.boards != 0) Say("BOARDS " + std::to_string(TheNetModel().BoardsData().size()));
}

void Receive(uint32_t address, uint16_t port) {
  const uint32_t state = NxPeerState(address, port);
  int kind = 0;
  while (NxConn_ReadAll(address, port, kind)) {
    if (kind == kNxKindModelBlock && (state & kNxPeerModel)) {
      TakeModelBlock(address, port);
    } else if (kind == kNxKindTime && (state & kNxPeerModel)) {
      TimeSyncReceive(address, port);
      GameClock& clock = GameClock::Instance();
      Say("TIME " + std::to_string(clock.Now()) + " " + std::to_string(clock.IsPaused() ? 0 : clock.Speed()));
    } else {
      NxDiscardMessage(address, port);
    }
  }
}

class PupilWindow : public wl::TWindow {
 public:
  PupilWindow() : wl::TWindow(nullptr, "nx_pupil") {}
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override {
    if (msg < kNxNoticeConnect || msg > kNxNoticeSendMore) return wl::TWindow::WindowProc(msg, wParam, lParam);
    auto* notice = reinterpret_cast<NxConnNotice*>(lParam);
    const NxConnNotice n = *notice;
    delete notice;
    const std::string port = std::to_string(ntohs(n.port));
    if (msg == kNxNoticeConnect) {
      ClientTable::Instance().AddConnected({n.address, n.port});
      Say("CONNECT " + port);
    } else if (msg == kNxNoticeBreak) {
      ClientTable::Instance().RemoveConnected({n.address, n.port});
      Say("BREAK " + port);
    } else if (msg == kNxNoticeReceive) {
      Receive(n.address, n.port);
    } else {
      NxConnInterface nothing;
      NxConn_Write(nothing, n.address, n.port, true);
    }
    return 0;
  }
};

bool Post(uint32_t message, const NxConnNotice& notice) { return nxtool::PostNotice(g_window, message, notice); }

std::string SettingText(const char* section, const char* key) {
  char value[1024] = {};
  ProfileReadString(section, key, "", value, sizeof value);
  return value;
}

// The client information of this workstation to every peer of the session.
void SendOwnClientInfo() {
  const ClientInfo own = OwnClientInfo(SettingText("сеть", "роль"), SettingText("сеть", "пользователь"), 0,
                                       RoleTypeOf("сеть"));
  const std::vector<uint8_t> block = PackClientInfo(own);
  for (const NxPeer& peer : ClientTable::Instance().Connected())
    SendPieces(kNwSubClientInfo, peer, {{block.data(), block.size()}});
}

std::string StationName(const char* name, unsigned station) { return std::string(name) + static_cast<char>(station); }

void Command(const std::string& line) {
  char verb[32] = {}, name[64] = {};
  unsigned station = 0;
  int press = 1;
  const int n = std::sscanf(line.c_str(), "%31s %63s %u %d", verb, name, &station, &press);
  if (n < 1) return;
  const std::string v = verb;
  if (v == "clock") {
    SayClock();
  } else if (v == "command" && n >= 3) {
    OperatorCommand command;
    command.name = StationName(name, station);
    command.press = press;
    command.source = OwnWorkstationNumber();
    Say(std::string("COMMAND ") + (ShellCommandRoad().Execute(command) ? "taken" : "refused"));
  } else if (v == "state" && n >= 3) {
    Say(std::string("STATE ") + name + " " + std::to_string(ObjectStateByName(StationName(name, station))));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  InstallCrashHandlers();
  wl::EnsureToolkit();
  wl::TApplication app("nx_pupil");
  SetLanguagePackFolder(plat::ProgramFolder().string());
  SetLanguageByName("русский");
  wl::testing::SetModalHook([](wl::TWindow& w) {
    wl::TWindow* text = wl::testing::FindControl(w, 102);
    Say("BOX " + w.GetCaption() + "|" + (text ? plat::FromUtf8(wl::testing::TextOf(*text)) : ""));
    wl::testing::Click(w, wl::IDOK);
  });
  PupilWindow window;
  if (!window.Create()) return 4;
  g_window = window.GetHandle();

  InstallModelHooks();
  if (!LoadSampleModel(argv[1])) return 3;
  ReadShellSettings();
  SelectExchangeMode();
  if (ExchangeMode() != Exchange::Pupil) return 5;
  for (int32_t s = 1; s <= TheNetModel().StationCount(); ++s) {
    const NetStation st = TheNetModel().Station(s);
    Say("STATION " + std::to_string(s) + " " + std::to_string(st.code) + " " + std::to_string(st.first) + " " +
        std::to_string(st.last));
  }

  g_server = inet_addr(argv[2]);
  NxConnUpcalls up;
  up.postNotice = &Post;
  up.exchangeMode = &ExchangeMode;
  up.serverAddress = [] { return g_server; };
  NxConn_SetUpcalls(up);
  const bool started = NxConn_Init();
  NwStartupDialogs();
  Say(std::string("STARTED ") + (started ? std::to_string(NxConn_OwnPort()) : "no"));
  g_input.Start();

  using Clock = std::chrono::steady_clock;
  Clock::time_point nextInfo = Clock::now();
  for (;;) {
    wl::testing::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The waiting dialog's turn: until the server's rights came.
    if (Clock::now() >= nextInfo && IsEmptyRecord(ClientTable::Instance().Get(0))) {
      SendOwnClientInfo();
      nextInfo = Clock::now() + std::chrono::seconds(2);
    }
    bool quit = false;
    for (const std::string& line : g_input.Take(quit)) {
      if (line == "quit") quit = true;
      else Command(line);
    }
    if (quit) break;
  }
  NxConn_Shutdown();
  window.Destroy();
  Say("ENDED");
  return 0;
}
