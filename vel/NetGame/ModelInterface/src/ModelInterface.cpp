// The model interface's server start, client binding and dispatch table.
#include "Net/ModelServer.h"

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "Se/SeGlobal.h"
#include "Simulate/ModelLock.h"
#include "Uart/IpAddress.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"
#include "wl/errorwindow.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/uicp.h"

namespace modelif {
namespace {

enum class Frame { LOCK, LOCK_C0, LOCK_C0_M0, SERVER_C0_M0, FREE };

// The shut-down's close of the interface, and the calls inside a routine's
// frame. They belong to the process's server (as the server itself below),
// not to a game: they must outlive the game's state, whose end they guard,
// and stay trivially destructible, since calls that come while the process
// ends still read them.
std::atomic<bool> g_closed{false};
std::atomic<int> g_inFrame{0};

struct InFrame {
  InFrame() { ++g_inFrame; }
  ~InFrame() { --g_inFrame; }
};

// The routines that answer at once in the exchange mode of this
// workstation, before they touch the model.
bool AnswersAtOnce(Frame frame) {
  const Exchange mode = ExchangeMode();
  switch (frame) {
    case Frame::LOCK_C0: return mode == Exchange::Pupil;
    case Frame::LOCK_C0_M0:
    case Frame::SERVER_C0_M0: return mode == Exchange::Pupil || mode == Exchange::Field;
    default: return false;
  }
}

// The server routine frame of one procedure around its local routine.
template <Frame F, auto Routine, class Ret, class... P>
bool Serve(qz::ByteReader& in, qz::ByteWriter& out) {
  rpc::ServerCall<Ret, P...> call;
  if (!call.Read(in)) return false;
  // Counted before the close is looked at: the close waits for every call
  // that saw the interface open. Once it is closed (the program shuts down)
  // a call is answered at once, as the routines that answer at once are,
  // without touching the model or the game's state, which go.
  const InFrame inFrame;
  if (!g_closed && !AnswersAtOnce(F)) {
    if constexpr (F == Frame::FREE) {
      call.Invoke(Routine);
    } else {
      // The model closed while the call waited for it: the same at-once answer.
      CNetFuncSync sync;
      if (sync.Open()) call.Invoke(Routine);
    }
  }
  call.Write(out);
  return true;
}

#define VEL_MODELIF_ENTRY(num, name, ret, frame, ...) &Serve<Frame::frame, static_cast<name##_t*>(&::name), ret __VA_OPT__(, ) __VA_ARGS__>,
const rpc::Entry kEntries[kProcedureCount] = {VEL_MODEL_PROCEDURES(VEL_MODELIF_ENTRY)};
#undef VEL_MODELIF_ENTRY

}  // namespace
}  // namespace modelif

namespace {

constexpr uint32_t kCaptionText = 12643;
constexpr uint32_t kBindFailedText = 13014;
constexpr uint32_t kServerFailedText = 13015;
constexpr int kServerTries = 5;
constexpr auto kServerRetryWait = std::chrono::milliseconds(100);

std::mutex g_serverLock;
// Created once and never destroyed: the server listens until the process
// ends.
rpc::Server* g_server = nullptr;
std::atomic<bool> g_serverStarted{false};

// The binding lock guards the one-time caching of the server's address.
std::mutex g_bindingLock;
std::atomic<uint32_t> g_serverAddress{0};
std::atomic<bool> g_clientBound{false};

std::mutex g_filterLock;
rpc::PeerFilter g_filter;

void FailureBox(uint32_t textId) {
  const std::string text = ResourceText(textId).narrow, caption = ResourceText(kCaptionText).narrow;
  wl::MessageBox(wl::kNoHandle, text.c_str(), caption.c_str(), wl::MB_OK | wl::MB_ICONINFORMATION | wl::MB_TOPMOST);
}

bool ClientAllowed(uint32_t address) {
  std::lock_guard<std::mutex> guard(g_filterLock);
  return !g_filter || g_filter(address);
}

std::string Dotted(uint32_t networkOrder) {
  const auto* b = reinterpret_cast<const uint8_t*>(&networkOrder);
  return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}

}  // namespace

const rpc::Interface& ModelInterface() {
  static const rpc::Interface iface{ModelInterfaceId(), modelif::kEntries, modelif::kProcedureCount};
  return iface;
}

int32_t RpcServerStart(size_t bufferLimit) { return RpcServerStartOn(INADDR_ANY, kModelEndpoint, bufferLimit); }

int32_t RpcServerStartOn(uint32_t address, uint16_t port, size_t bufferLimit) {
  std::lock_guard<std::mutex> guard(g_serverLock);
  if (g_serverStarted) return 0;
  try {
    if (!g_server) {
      g_server = new rpc::Server(ModelInterface());
      g_server->SetPeerFilter(&ClientAllowed);
      if (bufferLimit) g_server->SetBufferLimit(bufferLimit);
    }
    for (int attempt = 1; attempt <= kServerTries; ++attempt) {
      if (g_server->Listen(address, port, kModelMaxCalls)) {
        g_serverStarted = true;
        return 0;
      }
      if (attempt < kServerTries) std::this_thread::sleep_for(kServerRetryWait);
    }
  } catch (const std::exception&) {
    // The runtime could not start its threads.
    FailureBox(kServerFailedText);
    return kRpcAborted;
  }
  // The endpoint is another instance's. An unattended run has nobody to
  // read the window and must not end as if it had served.
  if (IsUnattendedRun())
    EndUnattendedStart("Программа уже запущена! (TCP-порт " + std::to_string(port) +
                       " сервера модели занят)");
  ShowErrorWindow(Cp1251ToUi("Программа уже запущена!").c_str());
  FlushTraces();
  std::exit(0);
}

bool RpcServerStarted() { return g_serverStarted; }

bool RpcServerClose(uint32_t waitMs) {
  modelif::g_closed = true;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (modelif::g_inFrame > 0) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

int32_t RpcClientBind(const char* address) {
  std::string host, port;
  IpAddress::Split(address ? address : "", host, port);
  try {
    {
      std::lock_guard<std::mutex> guard(g_bindingLock);
      if (g_serverAddress == 0) g_serverAddress = IpAddress(host).Address();
    }
    if (!host.empty() && ModelBinding().Bind(host, kModelEndpoint)) {
      ConnectionTrace().PrintFmt("Клиент: установил RPC-соединение ( Bind() ) с сервером %s",
                                 Dotted(g_serverAddress));
      g_clientBound = true;
      return 0;
    }
  } catch (const std::exception&) {
  }
  FailureBox(kBindFailedText);
  return kRpcAborted;
}

void RpcClientUnbind() {
  if (!g_clientBound.exchange(false)) return;
  ModelBinding().Unbind();
}

bool RpcClientBound() { return g_clientBound; }

uint32_t RpcServerAddress() { return g_serverAddress; }

void SetRpcServerAddress(uint32_t address) {
  std::lock_guard<std::mutex> guard(g_bindingLock);
  g_serverAddress = address;
}

void SetRpcClientFilter(rpc::PeerFilter filter) {
  std::lock_guard<std::mutex> guard(g_filterLock);
  g_filter = std::move(filter);
}
