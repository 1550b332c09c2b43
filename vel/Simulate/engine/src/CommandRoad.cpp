#include "engine/CommandRoad.h"
#include "engine/GraphSignalRows.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <vector>

#include "Net/ClientRights.h"
#include "Net/HemNetState.h"
#include "Net/ControlRights.h"
#include "Net/TeamFeature.h"
#include "qzlib/error.h"

#include "Net/ModelInterface.h"
#include "Se/ModelMemory.h"
#include "Se/o_base.h"
#include "interlocking/ButtonHandlers.h"
#include "interlocking/ControlModes.h"
#include "interlocking/ElementAccess.h"
#include "interlocking/RedCaps.h"
#include "interlocking/Routes.h"
#include "interlocking/SwitchThrows.h"
#include "movement/CPe.h"
#include "movement/LayoutSync.h"
#include "engine/RoadCommandMessage.h"
#include "Dspr/WarningApply.h"
#include "Dspr/WarningServices.h"
#include "movement/UnitStations.h"
#include "Net/NetModel.h"
#include "qzlib/ByteImage.h"
#include "qzlib/DryRun.h"
#include "qzlib/GameSlots.h"
#include "rpc/Client.h"

namespace {

using Kind = OperatorCommand::Kind;

bool IsMenuCommand(Kind kind) { return kind != Kind::Button; }

bool IsWarningCommand(Kind kind) {
  return kind == Kind::WarningEnter || kind == Kind::WarningChange || kind == Kind::WarningCancel;
}

// A warning's entry, change or cancellation: this workstation's rights on
// the warning decide; the dry run stops there, changing nothing.
bool RunWarningCommand(const OperatorCommand& c, bool dryRun, RoadAnswer& answer) {
  WarningRecord record = c.warning;
  if (c.kind == Kind::WarningCancel) CancelWarning(record);
  if (!WarningWithinRights(record)) return false;
  if (dryRun) return true;
  const bool applied = ApplyWarning(record, c.kind == Kind::WarningEnter ? kWarningNew : kWarningChangeOrCancel);
  answer.result = WarningLastError();
  answer.warning = record;
  return applied;
}

// The stations whose control a peer's warning needs: the station or the
// span's two, a train warning's the station of its unit.
std::vector<int32_t> WarningStations(const WarningRecord& r) {
  if (r.EsrOne == 0) return {StationOfUnitRecord(r.DistanceFrom)};
  // A station's code becomes the number the exchange gives it (0, which
  // nobody controls, for a code it does not know).
  const auto number = [](int32_t v) { return v > 0 && v < 255 ? v : TheNetModel().StationOfIdentity(v, 0); };
  std::vector<int32_t> stations{number(r.EsrOne)};
  if (r.EsrTwo != 0) stations.push_back(number(r.EsrTwo));
  return stations;
}

// A pupil's warning on the teacher's server, its rights checked already:
// its text gets a block of this workstation's store (a change without a text
// keeps the table's), released again when the warning is not taken.
bool RunPeerWarningCommand(const OperatorCommand& c, bool dryRun, RoadAnswer& answer) {
  if (dryRun) return true;
  WarningRecord record = c.warning;
  SetWarningCommentBlock(record, 0);
  if (c.kind == Kind::WarningCancel) CancelWarning(record);
  uint32_t own = 0;
  if (c.kind != Kind::WarningCancel && !c.warningText.empty()) {
    SetWarningComment(record, c.warningText);
    own = WarningCommentBlock(record);
  } else if (c.kind != Kind::WarningEnter) {
    WarningRecord stored{};
    if (FindWarningById(stored, record.Id) >= 0) SetWarningCommentBlock(record, WarningCommentBlock(stored));
  }
  const bool applied = ApplyWarning(record, c.kind == Kind::WarningEnter ? kWarningNew : kWarningChangeOrCancel);
  if (!applied && own != 0) {
    // A refused new record's block is released by the door; a refused
    // change's block is the pupil's alone unless the table took it.
    WarningRecord stored{};
    if (FindWarningById(stored, c.warning.Id) < 0 || WarningCommentBlock(stored) != own) ReleaseWarningComment(own);
  }
  answer.result = WarningLastError();
  answer.warning = record;
  return applied;
}

TimedCommandKind ThrowKind(Kind kind) { return kind == Kind::CrankToPlus ? kThrowPlusByCrank : kThrowMinusByCrank; }

// The model of this workstation: the command's own routine, with its dry
// run.
bool RunOnLocalModel(const OperatorCommand& c, bool dryRun, RoadAnswer& answer) {
  const auto sw = static_cast<recstore::DbAddr>(c.object);
  int32_t station = 0, code = 0, flag = 0;
  switch (c.kind) {
    case Kind::RedCapSet:
      return dryRun ? RedCapChange(c.name.c_str(), 0, &station, true) == 1 : SetRedCapOnSwitch(c.name);
    case Kind::RedCapRemove:
      return dryRun ? RedCapChange(c.name.c_str(), 1, &station, true) == 1 : RemoveRedCapFromSwitch(c.name);
    case Kind::CrankToPlus:
    case Kind::CrankToMinus: {
      ModelAccessScope access;
      return CrankThrowCommand(sw, ThrowKind(c.kind), &code, &flag, dryRun) == 1;
    }
    case Kind::SwitchMark:
    case Kind::SwitchUnmark: return SwitchMarkChange(sw, c.kind == Kind::SwitchUnmark, dryRun) == 1;
    case Kind::UnitRemove: {
      ModelAccessScope access;
      return TakeUnitOffModel(static_cast<recstore::DbAddr>(c.object), dryRun);
    }
    case Kind::UnitPlace: {
      CPe unit(static_cast<recstore::DbAddr>(c.object));
      if (!unit.Bound()) return false;
      if (dryRun) return true;
      ModelAccessScope access;
      unit.PlaceOnReportedSections(std::vector<recstore::DbAddr>(c.sections.begin(), c.sections.end()));
      return true;
    }
    case Kind::RouteCheck: {
      // The interlocking's own route setting, stopped at its first write:
      // a setting that would write (bring the switches of an open signal
      // back) acts. There is no route check for real.
      if (!dryRun) return false;
      recstore::DbAddr blocking = 0;
      int result = 8;
      const bool acts = DryRun::Run([&] { result = SetRouteDirect(sw, c.extra, c.press == 0, &blocking); });
      answer.result = result;
      answer.object = blocking;
      return acts;
    }
    case Kind::WarningEnter:
    case Kind::WarningChange:
    case Kind::WarningCancel: return RunWarningCommand(c, dryRun, answer);
    case Kind::Button: break;
  }
  return false;
}

// A pupil's workstation: the teacher's server runs the same command on its
// own road, for real or as its dry run (procedure 143), and answers whether
// it acts (with the pupil's rights on the station). A command the server cannot be told (a station it does not
// know) is refused here.
bool RunOnServer(const OperatorCommand& command, bool dryRun, RoadAnswer& answer) {
  OperatorCommand c = command;
  if (c.kind != Kind::Button && c.kind != Kind::RouteCheck && c.kind != Kind::RedCapSet &&
      c.kind != Kind::RedCapRemove && c.name.empty() && c.object != 0)
    c.name = o_base(c.object).FullName();
  const std::vector<uint8_t> payload = PackRoadCommand(c);
  if (payload.empty()) return false;
  int32_t result = 0, object = 0;
  const int32_t acts = rpcclient::rpcroadCommand(dryRun ? 1 : 0, static_cast<int32_t>(c.kind),
                                                 static_cast<int32_t>(payload.size()),
                                                 reinterpret_cast<const char*>(payload.data()), &result, &object);
  answer.result = result;
  answer.object = static_cast<uint32_t>(object);
  return acts == 1;
}

// The arrays of the model memory that a command may write directly, without
// a write point of its own: kept before a button's command and compared (and,
// after a dry run, put back) after it.
class MemoryImage {
 public:
  explicit MemoryImage(ModelMemory& memory) : memory_(memory) {
    for (size_t i = 0; i < kArrays; ++i) saved_[i] = *Array(i);
    blink_ = memory.BlinkList();
  }
  bool Changed() const {
    for (size_t i = 0; i < kArrays; ++i)
      if (*Array(i) != saved_[i]) return true;
    return memory_.BlinkList() != blink_;
  }
  // Back to the kept bytes, each array in its own storage (the views and the
  // callers' pointers stay valid).
  void Restore() {
    for (size_t i = 0; i < kArrays; ++i)
      if (*Array(i) != saved_[i]) *Array(i) = saved_[i];
    if (memory_.BlinkList() == blink_) return;
    const std::vector<uint16_t> now = memory_.BlinkList();
    for (const uint16_t index : now) memory_.SetBlink(index, false);
    for (const uint16_t index : blink_) memory_.SetBlink(index, true);
  }

 private:
  static constexpr size_t kArrays = 7;
  std::vector<uint8_t>* Array(size_t i) const {
    switch (i) {
      case 0: return &memory_.Live();
      case 1: return &memory_.Processed();
      case 2: return &memory_.Painted();
      case 3: return &memory_.Display();
      case 4: return &memory_.BitCounts();
      case 5: return &memory_.Tracking();
      default: return &memory_.ExportFlags();
    }
  }
  ModelMemory& memory_;
  std::vector<uint8_t> saved_[kArrays];
  std::vector<uint16_t> blink_;
};

// The client-table row of a peer: for a command message the row of its
// address and exchange port, for a remote call (port 0: its connection's
// port is no row's) the first row from 1 up of its address. -1: none.
int32_t RowOfPeer(const RoadCaller& caller) {
  in_addr parsed{};
  if (inet_pton(AF_INET, caller.address.c_str(), &parsed) != 1) return -1;
  const uint32_t address = parsed.s_addr;  // the table keeps network order
  if (caller.port != 0) return ClientRowOfPeer(address, htons(caller.port));
  const std::vector<ClientTable::Record> records = ClientTable::Instance().Records();
  for (size_t i = 1; i < records.size(); ++i)
    if (!IsEmptyRecord(records[i]) && ReadClientRecord(records[i]).address == address) return static_cast<int32_t>(i);
  return -1;
}

bool PeerMay(const RoadCaller& caller, const RoadCall& call) {
  if (call.teacherSession) return false;
  const int32_t row = RowOfPeer(caller);
  if (row < 1) return false;
  if (call.participant) return true;
  if (call.stations.empty()) return false;
  const ClientTable& table = ClientTable::Instance();
  const size_t width = table.RightsWidth();
  for (const int32_t station : call.stations) {
    if (station < 1 || static_cast<size_t>(station) > width) return false;
    const uint8_t rights =
        EffectiveRights(table.RightsAt(static_cast<size_t>(row), static_cast<size_t>(station - 1)));
    const bool controls = (rights & (kRightDirect | kRightDispatcher)) != 0;
    const bool asks = call.controlModeCommand && (rights & kRightControlRole) != 0;
    if (!controls && !asks) return false;
  }
  return true;
}

// This workstation's own call needs its control of every station it names
// where it runs the model: by the post against the control mode, on the
// server not while a pupil controls the station. A control-mode button
// asks for the control, and a call of the teacher's session or of a
// participant names no station. A pupil's command is the server's to
// check against the pupil's row (and to log when refused); the field
// channels' workstation leaves its commands to the field equipment.
bool HereMay(const RoadCall& call) {
  if (call.teacherSession || call.participant || call.controlModeCommand) return true;
  const Exchange mode = ExchangeMode();
  if (mode != Exchange::Local && mode != Exchange::Server) return true;
  // A station the call could not name (0) is left to the command itself:
  // its own code answers an unknown object.
  return std::all_of(call.stations.begin(), call.stations.end(),
                     [](int32_t s) { return s < 1 || HasControlRights(s); });
}

// The stations the outside workstation's link serves, the game's.
constinit const GameSlot<std::vector<int32_t>> kOutsideLinkStationsSlot("outside link stations");

// An outside workstation's link: a station it serves, each one the call
// names, and this workstation's own right on it, since the link commands
// through this workstation. A call of no station is none of its.
bool OutsideLinkMay(const RoadCall& call) {
  if (call.teacherSession || call.participant || call.stations.empty()) return false;
  const std::vector<int32_t>& served = *kOutsideLinkStationsSlot;
  for (const int32_t s : call.stations)
    if (s < 1 || std::find(served.begin(), served.end(), s) == served.end()) return false;
  return HereMay(call);
}

// When each address's last refusal was written: the game's, as the error
// log's memory of texts is, so a new game starts with none.
struct RefusalTimes {
  std::mutex lock;
  std::map<std::string, std::chrono::steady_clock::time_point> last;
};
constinit const GameSlot<RefusalTimes> kRefusalTimesSlot("road refusal times");

// At most one refusal line a second per address: a peer that keeps calling
// does not fill the error log.
enum class RefusedCaller { Peer, GraphPeer, OutsideLink };

void LogRefusal(int32_t procedure, const std::string& address, RefusedCaller kind = RefusedCaller::Peer) {
  RefusalTimes& times = *kRefusalTimesSlot;
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard<std::mutex> guard(times.lock);
    const auto it = times.last.find(address);
    if (it != times.last.end() && now - it->second < std::chrono::seconds(1)) return;
    times.last[address] = now;
  }
  if (kind == RefusedCaller::GraphPeer)
    LogError("Сигнал ГИД вида %d от %s отвергнут: нет прав", static_cast<int>(procedure), address.c_str());
  else if (kind == RefusedCaller::OutsideLink)
    LogError("Команда внешнего АРМ %s отвергнута: нет прав", address.c_str());
  else
    LogError("Вызов %d от %s отвергнут: нет прав", static_cast<int>(procedure), address.c_str());
}

// A train-graph signal's sender: a peer's channel (never this workstation)
// that is a peer of the link, with the row's role on a station the signal
// names when the row asks for one. The link's tables are the truth here,
// not the address the signal carries (the dispatch wrote the channel's).
bool GraphPeerMay(const RoadCaller& caller, const RoadCall& call) {
  if (!caller.IsPeer()) return false;
  const Nx_ChanId_t peer = GraphPeerChannel(caller);
  if (peer.address == 0 && peer.port == 0) return false;
  if (static_cast<GraphSignalRights>(call.graphRights) == GraphSignalRights::AnyChannel) return true;
  const HemNetState& st = HemNetState::Instance();
  if (!st.FindPeer(peer)) return false;
  if (static_cast<GraphSignalRights>(call.graphRights) == GraphSignalRights::LinkedPeer) return true;
  bool named = false;
  for (const int32_t code : call.stations) {
    if (code == 0) continue;
    named = true;
    for (const HemNetPeerStation& e : st.PeerStations)
      if (e.code == code && e.peer == peer && (e.flags & call.roleBits) != 0) return true;
  }
  return !named && call.noStationNeedsLinkOnly;
}

std::string CallerText(const RoadCaller& caller) {
  return caller.IsHere() ? std::string("here") : caller.address + ":" + std::to_string(caller.port);
}

// The station whose number a button's or a switch's name ends in.
int32_t StationByte(const std::string& name) { return name.empty() ? 0 : static_cast<unsigned char>(name.back()); }

// What a command asks of a peer's rights: control of the station of its
// button, red cap or switch.
RoadCall CallOf(const OperatorCommand& c, bool dryRun) {
  RoadCall call;
  call.procedure = kPupilCommandCall;
  call.dryRun = dryRun;
  switch (c.kind) {
    case Kind::Button:
      call.stations = {StationByte(c.name)};
      call.controlModeCommand = !c.name.empty() && IsControlModeButtonName(c.name.substr(0, c.name.size() - 1));
      break;
    case Kind::RedCapSet:
    case Kind::RedCapRemove: call.stations = {StationByte(c.name)}; break;
    case Kind::RouteCheck: call.stations = {c.extra}; break;
    case Kind::WarningEnter:
    case Kind::WarningChange:
    case Kind::WarningCancel: call.stations = WarningStations(c.warning); break;
    case Kind::UnitPlace:
      // Taken off the track a unit names no station: the layout's
      // workstation places it.
      for (const uint32_t section : c.sections) {
        const o_base element(static_cast<recstore::DbAddr>(section));
        call.stations.push_back(element.Address() != 0 ? element.StationNumber() : 0);
      }
      call.participant = c.sections.empty();
      break;
    default: {
      const o_base sw(static_cast<recstore::DbAddr>(c.object));
      call.stations = {c.object != 0 && sw.Address() != 0 ? sw.StationNumber() : 0};
    }
  }
  return call;
}

}  // namespace

RoadMode RoadModeFor(Exchange exchange, bool fieldTakesCommands) {
  switch (exchange) {
    case Exchange::Local:
    case Exchange::Server: return RoadMode::LocalModel;
    case Exchange::Pupil: return RoadMode::PupilOfServer;
    case Exchange::Field: return fieldTakesCommands ? RoadMode::FieldEquipment : RoadMode::ViewOnly;
  }
  return RoadMode::ViewOnly;  // no mode of ours: commands go nowhere
}

namespace {
constinit const GameSlot<CommandRoad> kCommandRoadSlot("command road");

thread_local const RoadCaller* t_runningCaller = nullptr;

// The command's caller while its sink runs (the server's sink runs a peer's
// command under the peer's workstation number).
class RunningCallerScope {
 public:
  explicit RunningCallerScope(const RoadCaller& caller) : saved_(t_runningCaller) { t_runningCaller = &caller; }
  ~RunningCallerScope() { t_runningCaller = saved_; }
  RunningCallerScope(const RunningCallerScope&) = delete;
  RunningCallerScope& operator=(const RunningCallerScope&) = delete;

 private:
  const RoadCaller* saved_;
};
}  // namespace

const RoadCaller& CommandRoad::RunningCaller() {
  static const RoadCaller here = RoadCaller::Here();
  return t_runningCaller != nullptr ? *t_runningCaller : here;
}

CommandRoad& GameCommandRoad() { return *kCommandRoadSlot; }

void SetOutsideLinkStations(std::vector<int32_t> stations) { *kOutsideLinkStationsSlot = std::move(stations); }

bool CommandRoad::Admits(const RoadCaller& caller, const RoadCall& call) {
  if (call.graphSignal) {
    if (GraphPeerMay(caller, call)) return true;
    if (!call.dryRun) LogRefusal(call.procedure, CallerText(caller), RefusedCaller::GraphPeer);
    return false;
  }
  if (caller.IsHere()) return HereMay(call);
  if (caller.IsOutsideLink()) {
    if (OutsideLinkMay(call)) return true;
    if (!call.dryRun) LogRefusal(call.procedure, caller.address, RefusedCaller::OutsideLink);
    return false;
  }
  if (ExchangeMode() != Exchange::Server) return true;
  if (PeerMay(caller, call)) return true;
  if (!call.dryRun) LogRefusal(call.procedure, caller.address);
  return false;
}

bool CommandRoad::Execute(const OperatorCommand& command) {
  RoadAnswer answer;
  return Run(command, false, answer);
}

bool CommandRoad::Execute(const OperatorCommand& command, RoadAnswer& answer) {
  answer = RoadAnswer{};
  return Run(command, false, answer);
}

bool CommandRoad::WouldAct(const OperatorCommand& command) {
  RoadAnswer answer;
  return Run(command, true, answer);
}

bool CommandRoad::WouldAct(const OperatorCommand& command, RoadAnswer& answer) {
  answer = RoadAnswer{};
  return Run(command, true, answer);
}

bool CommandRoad::RunGraphSignal(const OperatorCommand& c, bool dryRun) {
  if (c.signal.size() < 4) return false;
  qz::ByteReader head(c.signal.data(), c.signal.size());
  const int32_t kind = head.I32();
  const GraphSignalRow* row = GraphSignalRowOf(kind);
  if (!row || !row->act) return false;
  RoadCall call;
  call.procedure = kind;
  call.dryRun = dryRun;
  call.graphSignal = true;
  call.graphRights = static_cast<uint8_t>(row->rights);
  call.roleBits = row->roleBits;
  call.noStationNeedsLinkOnly = row->noStationNeedsLinkOnly;
  if (row->rights == GraphSignalRights::GovernsStation && row->stations) call.stations = row->stations(c.signal);
  if (!Admits(c.caller, call)) return false;
  if (dryRun) return row->wouldAct ? row->wouldAct(c.signal) : true;
  std::vector<uint8_t> signal = c.signal;
  row->act(signal);
  return true;
}

bool CommandRoad::Run(const OperatorCommand& c, bool dryRun, RoadAnswer& answer) {
  // A peer's train-graph signal acts on the train graph whatever the road
  // does with the station model's commands.
  if (c.kind == Kind::GraphSignal) return RunGraphSignal(c, dryRun);
  // A route check asks the model this workstation shows, also where the
  // field equipment drives it; a pupil's asks the server (below).
  if (c.kind == Kind::RouteCheck && mode_ != RoadMode::PupilOfServer) return RunOnLocalModel(c, dryRun, answer);
  if (mode_ == RoadMode::ViewOnly) return false;
  // The spotting's placement belongs to the workstation that drives the
  // layout and runs the model: no peer's, no pupil's.
  if (c.kind == Kind::UnitPlace)
    return c.caller.IsHere() && mode_ == RoadMode::LocalModel && Admits(c.caller, CallOf(c, dryRun)) &&
           RunOnLocalModel(c, dryRun, answer);
  if (IsWarningCommand(c.kind)) {
    if (c.caller.IsHere()) {
      // A pupil's warnings are the server's: its trains take their limits.
      if (mode_ != RoadMode::PupilOfServer) return RunWarningCommand(c, dryRun, answer);
      try {
        return RunOnServer(c, dryRun, answer);
      } catch (const rpc::CallError&) {
        // A lost server refuses.
      }
      return false;
    }
    // A peer's warning runs only on the teacher's server, with the peer's
    // control of the warning's stations.
    if (mode_ != RoadMode::LocalModel || ExchangeMode() != Exchange::Server) return false;
    return Admits(c.caller, CallOf(c, dryRun)) && RunPeerWarningCommand(c, dryRun, answer);
  }
  // A command runs only with its caller's rights (this workstation's own
  // too); a refused one runs nothing, not even its dry run.
  if (!Admits(c.caller, CallOf(c, dryRun))) return false;
  if (mode_ == RoadMode::PupilOfServer) {
    // A button's press goes to the server as the pupil's command message,
    // which the server runs under the pupil's rights and workstation
    // number: handed on, taken. Its dry run, and every menu command, is the
    // server's road's answer.
    if (c.kind == Kind::Button && !dryRun) {
      if (!sink_) return false;
      ModelMemory& memory = ModelMemory::Instance();
      sink_(memory.Live().data(), memory.Count(), c.name.c_str(), c.press, 1, c.extra, c.source);
      return true;
    }
    try {
      return RunOnServer(c, dryRun, answer);
    } catch (const rpc::CallError&) {
      // A lost server refuses.
    }
    return false;
  }
  // The menu commands act on a model; field equipment takes buttons only.
  if (IsMenuCommand(c.kind)) return mode_ == RoadMode::LocalModel && RunOnLocalModel(c, dryRun, answer);
  if (!sink_) return false;
  const RunningCallerScope running(c.caller);
  ModelMemory& memory = ModelMemory::Instance();
  if (mode_ != RoadMode::LocalModel) {
    // The command is handed on to the field channels, which answer nothing
    // back: taken. Its dry run hands on nothing.
    if (!dryRun) sink_(memory.Live().data(), memory.Count(), c.name.c_str(), c.press, 1, c.extra, c.source);
    return true;
  }
  // The model is here: the button's command runs through the model's own
  // code, in a dry run stopped at its first write. It acted when it wrote
  // through a write point of the game or changed the model memory or the
  // route lists.
  MemoryImage before(memory);
  const KeptRouteLists routes;
  auto run = [&] { sink_(memory.Live().data(), memory.Count(), c.name.c_str(), c.press, 1, c.extra, c.source); };
  if (dryRun) {
    const bool wouldAct = DryRun::Run(run) || before.Changed() || routes.Changed();
    before.Restore();
    routes.Restore();
    return wouldAct;
  }
  const uint64_t changes = GameChangeCount();
  run();
  return GameChangeCount() != changes || before.Changed() || routes.Changed();
}

// --- the graph-signal rows ---

namespace {
std::vector<GraphSignalRow>& GraphRows() {
  // Code, not a game's state: the graph's start-up sets it once.
  static std::vector<GraphSignalRow> rows;
  return rows;
}
}  // namespace

void SetGraphSignalRows(std::span<const GraphSignalRow> rows) { GraphRows().assign(rows.begin(), rows.end()); }

const GraphSignalRow* GraphSignalRowOf(int32_t kind) {
  for (const GraphSignalRow& r : GraphRows())
    if (r.kind == kind) return &r;
  return nullptr;
}

RoadCaller GraphPeerCaller(const Nx_ChanId_t& channel) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = channel.address;
  inet_ntop(AF_INET, &a, text, sizeof text);
  return RoadCaller::PeerAt(text, ntohs(channel.port));
}

Nx_ChanId_t GraphPeerChannel(const RoadCaller& caller) {
  if (caller.IsHere()) return {};
  in_addr a{};
  if (inet_pton(AF_INET, caller.address.c_str(), &a) != 1) return {};
  return {a.s_addr, htons(caller.port)};
}
