// A workstation's peer exchange alone, for the tests between processes:
// `nx_peer <settings file> [server address]` starts the layer as the loading
// pass does (with a server address, as a pupil's workstation), takes
// its notices on a window of the GUI thread and answers commands on stdin:
//   send <port> <kind> <length> [count]  messages to 127.0.0.1:<port>; the
//                                          first 4 data bytes count from 1
//   channels                              CHANNELS <peers> <peers with both sockets>
//   counters                              COUNTERS bad ahead kwit retry under damaged
//                                           held peak cap overcap refused silent
//   state <port>                          STATE <port> <flags>
//   timesync                              steps the time synchronisation from now on
//   clock                                 CLOCK <second> <speed> <datagrams refused>
//   quit
// and reports CONNECT/BREAK <port>, RECV <port> <kind> <length> <first 4
// bytes>.
#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <thread>

#include "../src/NxInternal.h"
#include "Net/NxConn.h"
#include "Net/TimeSync.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "tool_input.h"
#include "wl/testing.h"
#include "wl/window.h"

namespace {

nxtool::StdinLines g_input;
std::map<uint16_t, uint32_t> g_sent;  // per peer port: messages sent
wl::THandle g_window = wl::kNoHandle;

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

uint32_t Loopback() { return htonl(INADDR_LOOPBACK); }

class PeerWindow : public wl::TWindow {
 public:
  PeerWindow() : wl::TWindow(nullptr, "nx_peer") {}
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override {
    if (msg < kNxNoticeConnect || msg > kNxNoticeSendMore) return wl::TWindow::WindowProc(msg, wParam, lParam);
    auto* notice = reinterpret_cast<NxConnNotice*>(lParam);
    const NxConnNotice n = *notice;
    delete notice;
    const uint16_t port = ntohs(n.port);
    if (msg == kNxNoticeConnect) Say("CONNECT " + std::to_string(port));
    if (msg == kNxNoticeBreak) Say("BREAK " + std::to_string(port));
    if (msg == kNxNoticeReceive) {
      uint32_t kind = 0;
      while (NxConn_Peek(n.address, n.port, kind)) {
        const std::vector<uint8_t> data = NxConn_Read_Single(n.address, n.port, &kind);
        uint32_t first = 0;
        if (data.size() >= 4) std::memcpy(&first, data.data(), 4);
        Say("RECV " + std::to_string(port) + " " + std::to_string(kind) + " " + std::to_string(data.size()) + " " +
            std::to_string(first));
      }
    }
    if (msg == kNxNoticeSendMore) {
      NxConnInterface nothing;
      NxConn_Write(nothing, n.address, n.port, true);
    }
    return 0;
  }
};

bool Post(uint32_t message, const NxConnNotice& notice) { return nxtool::PostNotice(g_window, message, notice); }

void Command(const std::string& line) {
  char verb[32] = {};
  unsigned a = 0, b = 0, c = 0, d = 1;
  const int n = std::sscanf(line.c_str(), "%31s %u %u %u %u", verb, &a, &b, &c, &d);
  if (n < 1) return;
  const std::string v = verb;
  if (v == "send" && n >= 4) {
    const uint16_t port = htons(static_cast<uint16_t>(a));
    std::vector<uint8_t> data(std::max(4u, c), 0);
    NxConnInterface out;
    for (unsigned i = 0; i < d; ++i) {
      const uint32_t serial = ++g_sent[static_cast<uint16_t>(a)];
      std::memcpy(data.data(), &serial, 4);
      for (size_t k = 4; k < data.size(); ++k) data[k] = static_cast<uint8_t>(serial + k);
      out.Add(Loopback(), port, data.data(), static_cast<uint32_t>(c), b);
    }
    Say(std::string("SENT ") + (NxConn_Write(out, Loopback(), port, false) ? "ok" : "no"));
  } else if (v == "channels") {
    NxGuard guard(NxConnLock());
    int peers = 0, both = 0;
    for (const auto& ch : Nx().channels) {
      if (ch->IamOwner || ch->State == cis_ABSORBED) continue;
      ++peers;
      if (ch->AccSock && ch->ConnSock) ++both;
    }
    Say("CHANNELS " + std::to_string(peers) + " " + std::to_string(both));
  } else if (v == "counters") {
    const NxConnCounters k = NxConn_Counters();
    Say("COUNTERS " + std::to_string(k.badMessages) + " " + std::to_string(k.aheadMessages) + " " +
        std::to_string(k.unknownAcks) + " " + std::to_string(k.retries) + " " + std::to_string(k.underruns) + " " +
        std::to_string(k.damagedBytes) + " " + std::to_string(k.heldBytes) + " " + std::to_string(k.heldPeak) +
        " " + std::to_string(k.heldCap) + " " + std::to_string(k.closedOverCap) + " " +
        std::to_string(k.refusedConnections) + " " + std::to_string(k.closedSilent));
  } else if (v == "state" && n >= 2) {
    Say("STATE " + std::to_string(a) + " " + std::to_string(NxPeerState(Loopback(), htons(uint16_t(a)))));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  InstallCrashHandlers();
  const std::string ini = argv[1];
  SetErrorFolder(ini.substr(0, ini.find_last_of('/')));
  if (!ProfileSetFile(ini.c_str())) return 3;
  wl::EnsureToolkit();
  PeerWindow window;
  if (!window.Create()) return 4;
  g_window = window.GetHandle();

  bool timesync = false;
  NxConnUpcalls up;
  up.postNotice = &Post;
  static uint32_t server = 0;
  if (argc > 2) server = inet_addr(argv[2]);
  up.serverAddress = [] { return server; };
  NxConn_SetUpcalls(up);
  const bool started = NxConn_Init();
  Say(std::string("STARTED ") + (started ? std::to_string(NxConn_OwnPort()) : "no"));

  g_input.Start();

  for (;;) {
    wl::testing::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    bool ended = false;
    const std::deque<std::string> lines = g_input.Take(ended);
    bool quit = ended;
    for (const std::string& line : lines) {
      if (line == "quit") quit = true;
      else if (line == "timesync") timesync = true;
      else if (line == "clock") {
        GameClock& clock = GameClock::Instance();
        Say("CLOCK " + std::to_string(clock.Now()) + " " + std::to_string(clock.IsPaused() ? 0 : clock.Speed()) +
            " " + std::to_string(timesync ? TimeSyncSocket::Instance().Refused() : 0));
      }
      else Command(line);
    }
    if (timesync) TimeSyncPulse();
    if (quit) break;
  }
  NxConn_Shutdown();
  TimeSyncSocket::Destroy();
  window.Destroy();
  Say("ENDED");
  return 0;
}
