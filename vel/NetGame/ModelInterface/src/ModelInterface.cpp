// The model interface's server start, client binding and dispatch table.
#include "Net/ModelServer.h"

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>

#include "Net/PeerAdmission.h"
#include "Lgk/FaultStations.h"
#include "Net/ModelChangingProcedures.h"
#include "RoadEntries.h"
#include "Se/SeGlobal.h"
#include "engine/CommandRoad.h"
#include "movement/UnitStations.h"
#include "Simulate/ModelLock.h"
#include "TrnYards/PnpRecords.h"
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

// A model-changing procedure's routine as the command road's entry of its
// row: the caller's rights on what the call acts on are checked first, and
// a refused call runs nothing and answers the row's failure result. The
// row's argument positions must name parameters of the types its target
// reads, or this does not compile.
template <size_t RowIndex, auto Routine, class Fn>
struct RoadEntry;

template <size_t RowIndex, auto Routine, class R, class... A>
struct RoadEntry<RowIndex, Routine, R(A...)> {
  static constexpr ModelChangingProcedure kRow = kModelChangingProcedures[RowIndex];
  using Args = std::tuple<A...>;
  template <int8_t I>
  using Arg = std::tuple_element_t<static_cast<size_t>(I), Args>;

  template <int8_t I>
  static int32_t UnitAt(const Args& args) {
    if constexpr (std::is_same_v<Arg<I>, int32_t*>) {
      return std::get<I>(args) != nullptr ? StationOfUnitNumber(*std::get<I>(args)) : 0;
    } else {
      static_assert(std::is_same_v<Arg<I>, int32_t>, "a unit is named by a long");
      return StationOfUnitNumber(std::get<I>(args));
    }
  }

  static std::vector<int32_t> Stations(const Args& args) {
    constexpr int8_t I = kRow.argument;
    if constexpr (kRow.target == RoadTarget::None) {
      return {};
    } else if constexpr (kRow.target == RoadTarget::Unit || kRow.target == RoadTarget::UnitRef) {
      return {UnitAt<I>(args)};
    } else if constexpr (kRow.target == RoadTarget::UnitPair) {
      return {UnitAt<I>(args), UnitAt<kRow.second>(args)};
    } else if constexpr (kRow.target == RoadTarget::ApproachRows) {
      static_assert(std::is_same_v<Arg<I>, const char*>, "approach rows are chars");
      static_assert(std::is_same_v<Arg<kRow.second>, int32_t>, "the rows' size is a long");
      return StationsOfApproachRows(std::get<kRow.second>(args), std::get<I>(args));
    } else if constexpr (kRow.target == RoadTarget::YardWagonMark) {
      static_assert(std::is_same_v<Arg<I>, int32_t> && std::is_same_v<Arg<I + 1>, int32_t> &&
                        std::is_same_v<Arg<I + 2>, const char*>,
                    "a record's address, its size and its image");
      return {StationOfYardWagonMarkWrite(std::get<I>(args), std::get<I + 1>(args), std::get<I + 2>(args))};
    } else if constexpr (kRow.target == RoadTarget::ObjectName || kRow.target == RoadTarget::NameStation) {
      static_assert(std::is_same_v<Arg<I>, const char*>, "an object's name is a string");
      const char* name = std::get<I>(args);
      return {kRow.target == RoadTarget::ObjectName ? StationOfObjectName(name) : StationOfNameByte(name)};
    } else {
      static_assert(std::is_same_v<Arg<I>, int32_t>, "a record, object, fault or event is named by a long");
      const int32_t value = std::get<I>(args);
      switch (kRow.target) {
        case RoadTarget::UnitRecord: return {StationOfUnitRecord(value)};
        case RoadTarget::Object: return {StationOfObjectAddress(value)};
        case RoadTarget::Fault: return {StationOfFaultKey(value)};
        default: return {StationOfFaultEvent(value)};
      }
    }
  }

  // Whether this call is the teacher's session's.
  static bool TeacherOnly(const Args& args) {
    constexpr int8_t I = kRow.rightsArgument;
    if constexpr (kRow.rights == RoadRights::TeacherSession) {
      static_assert(kRow.target == RoadTarget::None, "the teacher's session needs no station");
      return true;
    } else if constexpr (kRow.rights == RoadRights::StationControlForAReport) {
      static_assert(std::is_same_v<Arg<I>, int32_t>, "a fault's status is a long");
      return !IsFaultReportStatus(std::get<I>(args));
    } else if constexpr (kRow.rights == RoadRights::StationControlForAHealthyTemplate) {
      static_assert(std::is_same_v<Arg<I>, const char*>, "a template's name is a string");
      return !IsHealthyFaultTemplate(std::get<I>(args));
    } else {
      return false;
    }
  }

  static R Run(A... a) {
    const Args args{a...};
    RoadCall call;
    call.procedure = kRow.number;
    call.dryRun = kRow.dryRun;
    call.participant = kRow.rights == RoadRights::Participant;
    call.teacherSession = TeacherOnly(args);
    if (!call.teacherSession && !call.participant) call.stations = Stations(args);
    if (CommandRoad::Admits(CallerOfCurrentCall(), call)) return Routine(a...);
    if constexpr (kRow.failureOut >= 0) {
      static_assert(std::is_same_v<Arg<kRow.failureOut>, int32_t*>, "a refusal's out value is a long");
      if (int32_t* out = std::get<kRow.failureOut>(args)) *out = kRow.failureOutValue;
    }
    if constexpr (!std::is_void_v<R>) return static_cast<R>(kRow.failure);
  }
};

// The routine the frame runs for procedure N: a model-changing one as its
// road entry.
template <int N, auto Routine>
constexpr auto EntryOf() {
  constexpr size_t row = ModelChangingRowOf(N);
  if constexpr (row < kModelChangingProcedureCount)
    return &RoadEntry<row, Routine, std::remove_pointer_t<decltype(Routine)>>::Run;
  else
    return Routine;
}

// Each row names a procedure of the table, once, by its routine.
#define VEL_MODELIF_ROW_CHECK(num, name, ...)                                                     \
  static_assert(ModelChangingRowOf(num) == kModelChangingProcedureCount ||                        \
                    kModelChangingProcedures[ModelChangingRowOf(num)].routine == #name,           \
                "the row of procedure " #num " names another routine");
VEL_MODEL_PROCEDURES(VEL_MODELIF_ROW_CHECK)
#undef VEL_MODELIF_ROW_CHECK

consteval bool RowsAreProceduresOnce() {
  for (size_t i = 0; i < kModelChangingProcedureCount; ++i) {
    const int32_t n = kModelChangingProcedures[i].number;
    if (n < 0 || n >= static_cast<int32_t>(kProcedureCount) || ModelChangingRowOf(n) != i) return false;
  }
  return true;
}
static_assert(RowsAreProceduresOnce(), "a row of no procedure, or two rows of one");

// The server routine frame of one procedure around its local routine.
template <int N, Frame F, auto Routine, class Ret, class... P>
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
      call.Invoke(EntryOf<N, Routine>());
    } else {
      // The model closed while the call waited for it: the same at-once answer.
      CNetFuncSync sync;
      if (sync.Open()) call.Invoke(EntryOf<N, Routine>());
    }
  }
  call.Write(out);
  return true;
}

#define VEL_MODELIF_ENTRY(num, name, ret, frame, ...) &Serve<num, Frame::frame, static_cast<name##_t*>(&::name), ret __VA_OPT__(, ) __VA_ARGS__>,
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
std::shared_ptr<const rpc::PeerFilter> g_filter;

void FailureBox(uint32_t textId) {
  const std::string text = ResourceText(textId).narrow, caption = ResourceText(kCaptionText).narrow;
  wl::MessageBox(wl::kNoHandle, text.c_str(), caption.c_str(), wl::MB_OK | wl::MB_ICONINFORMATION | wl::MB_TOPMOST);
}

// Asked by the server for every call before its routine, outside the
// server's locks and the model's. Counted as a call in a frame: the close
// at the shut-down waits for it, since the filter reads the game's client
// table, which goes with the game's state after the close. Once closed,
// every call is answered at once without its routine: nothing to refuse.
bool ClientAllowed(uint32_t address, uint16_t procedure) {
  const modelif::InFrame inFrame;
  if (modelif::g_closed) return true;
  std::shared_ptr<const rpc::PeerFilter> filter;
  {
    std::lock_guard<std::mutex> guard(g_filterLock);
    filter = g_filter;
  }
  return !filter || !*filter || (*filter)(address, procedure);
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

int32_t RpcServerStart(size_t bufferLimit, uint32_t idleSeconds) {
  return RpcServerStartOn(INADDR_ANY, kModelEndpoint, bufferLimit, idleSeconds);
}

int32_t RpcServerStartOn(uint32_t address, uint16_t port, size_t bufferLimit, uint32_t idleSeconds) {
  std::lock_guard<std::mutex> guard(g_serverLock);
  if (g_serverStarted) return 0;
  // Before the first call can come.
  SetRpcClientFilter(&AdmitModelPeer);
  try {
    if (!g_server) {
      g_server = new rpc::Server(ModelInterface());
      g_server->SetPeerFilter(&ClientAllowed);
    }
    if (bufferLimit) g_server->SetBufferLimit(bufferLimit);
    g_server->SetIdleTimeout(std::chrono::seconds(idleSeconds != 0 ? idleSeconds : kRpcIdleSecondsDefault));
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
  auto shared = filter ? std::make_shared<const rpc::PeerFilter>(std::move(filter)) : nullptr;
  std::lock_guard<std::mutex> guard(g_filterLock);
  g_filter = std::move(shared);
}
