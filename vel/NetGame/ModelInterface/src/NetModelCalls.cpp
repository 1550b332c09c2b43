/*
 * Adapts the running simulation to the NetModel interface, so that network code reaches stations,
 * model memory, clocks, boards and operator commands through one installed object. The adapter has
 * no data members: calls are forwarded to the simulation's global services, and what it adds is
 * range checks, null handling and conversion between representations. Commands from a peer are
 * turned into a caller identity and go to the command road, while ExecuteCommand passes straight
 * to the simulation. InstallNetModel has to run before network code can reach this object.
 */
#include "Net/NetModelCalls.h"

#include <arpa/inet.h>

#include <algorithm>
#include <string>
#include <utility>

#include "engine/CommandRoad.h"
#include "interlocking/BellLists.h"
#include "interlocking/ControlModes.h"
#include "Net/NetModel.h"
#include "Se/Boards.h"
#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Se/SimulationServices.h"
#include "Se/o_base.h"
#include "Se/StationIdentity.h"
#include "Net/ModelInterface.h"
#include "Operator/ExternalArmLauncher.h"
#include "Operator/SystemClock.h"
#include "Simulate/AmmeterSeries.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/SimulationStep.h"
#include "Tu/DepotDialog.h"
#include "TrnYards/SidingMessages.h"
#include "Se/composition/Composition.h"

namespace {

class ModelForNet final : public NetModel {
 public:
  int32_t StationCount() override { return SeGlobal().StationCount(); }
  NetStation Station(int32_t number) override {
    // Numbers start at 1. A number below that, or one without a record, gives an empty NetStation
    // whose code is 0, which StationCodesOfObject relies on to skip objects without a station.
    const StationRecord* s = number >= 1 ? StationRecordByIndex(number) : nullptr;
    if (!s) return {};
    return {s->EsrCode, s->RoleFlags, s->FirstIndex, s->LastIndex, s->ControlMode};
  }
  // One value carries either a station number or a station code, split at 256. With 40 stations,
  // 12 returns 12, 41 returns 0, and 256 or more is looked up as a code.
  int32_t StationNumber(int32_t value) override {
    if (value <= 0) return 0;
    if (value < 256) return value <= StationCount() ? value : 0;
    return StationIndexByCode(value);
  }
  int32_t StationOfIdentity(int32_t code, int32_t flags) override {
    if (code <= 0) return 0;
    for (int32_t n = 1; n <= StationCount(); ++n) {
      const StationRecord* s = StationRecordByIndex(n);
      // Zero flags on either side match anything; otherwise one common bit is enough. Asked for 6,
      // a record with 4 matches and one with 1 does not. The lowest matching station number wins.
      if (s && s->EsrCode == code && (flags == 0 || s->RoleFlags == 0 || (s->RoleFlags & flags) != 0)) return n;
    }
    return 0;
  }
  void SetControlMode(int32_t number, int32_t mode) override {
    if (number >= 1 && number <= StationCount()) SetStationControlMode(number, mode);
  }
  uint8_t* Memory(uint32_t& size) override {
    ModelMemory& m = ModelMemory::Instance();
    std::vector<uint8_t>& live = m.LiveView();
    // The size is the smaller of the buffer's length and the model's count, so a caller that
    // respects it stays inside both. The returned pointer refers to the view itself, so writes
    // through it change the model.
    size = static_cast<uint32_t>(std::min<size_t>(live.size(), m.Count()));
    return live.data();
  }
  const uint8_t* DrawnMemory(uint32_t& size) override {
    ModelMemory& m = ModelMemory::Instance();
    std::vector<uint8_t>& drawn = m.StateView();
    size = static_cast<uint32_t>(std::min<size_t>(drawn.size(), m.Count()));
    return drawn.data();
  }
  int32_t SimulatedSecond() override { return SimSecond(); }
  void SetLastSimulatedSecond(int32_t second) override { LastSimulatedSecond() = second; }
  void FollowClock(int32_t second) override {
    // An outside workstation program reads the machine's clock: it follows
    // the server's game time.
    if (ExternalArmLauncher::Instance().Started()) TheSystemClock().SetSystemClockFromGame(second);
    // In simulator mode only the last simulated second is set; otherwise the current simulated
    // second itself is overwritten.
    if (IsSimulatorMode())
      LastSimulatedSecond() = second;
    else
      SimSecond() = second;
  }
  uint32_t RepeaterMaster(uint32_t index) override {
    const std::vector<uint32_t>& repeaters = std::as_const(ModelMemory::Instance()).Repeaters();
    return index < repeaters.size() ? repeaters[index] : 0;
  }
  int32_t StationOfObject(uint32_t object) override {
    return object != 0 ? o_base(static_cast<recstore::DbAddr>(object)).StationNumber() : 0;
  }
  std::vector<int32_t> StationCodesOfObject(uint32_t object) override {
    std::vector<int32_t> codes;
    if (object == 0) return codes;
    for (uint32_t sharer : ObjectsSharingStateByte(object))
      if (const int32_t code = Station(StationOfObject(sharer)).code; code > 0) codes.push_back(code);
    return codes;
  }
  std::string ObjectNameAt(uint32_t index) override {
    // The upper bound must be tested before the cast to 16 bits: 65537 would otherwise wrap to 1
    // and name a different object.
    if (index == 0 || index > 0xFFFF) return {};
    const uint32_t object = ObjectDbaByIndex(static_cast<uint16_t>(index));
    return object != 0 ? o_base(static_cast<recstore::DbAddr>(object)).BaseName() : std::string();
  }
  std::string BoardsData() override {
    qz::ByteWriter out;
    BoardTextTable::Instance().Write(out);
    return out.Take();
  }
  bool ApplyBoardsData(const uint8_t* data, size_t size) override {
    // The entries are copied before the read replaces them, because the trace compares old with
    // new. When the read fails, nothing is traced.
    const std::vector<BoardTextEntry> before = BoardTextTable::Instance().Entries();
    if (!BoardTextRead(data, size)) return false;
    TraceCounterChanges(before);
    return true;
  }
  void ReceiveBellNotice(int32_t station, uint8_t flag, int32_t kind) override {
    // The notice is packed as station, flag, kind and handed to the holder's own reader, so these
    // writes must keep the order and widths that reader expects.
    qz::ByteWriter event;
    event.I32(station);
    event.U8(flag);
    event.I32(kind);
    BellEventHolder holder;
    if (holder.Read(event.Take())) holder.Deliver();
  }
  void FetchAmmeterSamples() override {
    // Every station of the polygon once, with room for 120 samples each.
    std::vector<int32_t> codes;
    StationCodes(codes);
    // Sorting comes first because unique drops only adjacent repeats: 7, 3, 7 becomes 3, 7, 7 and
    // then 3, 7.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    if (codes.empty()) return;
    std::string buffer(codes.size() * kAmmeterFetchBytesPerStation, '\0');
    // Passed by address, this holds the buffer's capacity before the call and is taken as the
    // length of the reply after it.
    int32_t size = static_cast<int32_t>(buffer.size());
    try {
      model::rpcgetAmpermetrSamples(static_cast<int32_t>(codes.size()), codes.data(), &size, buffer.data());
    } catch (const rpc::CallError&) {
      return;  // the server is gone: the old series play on
    }
    // A reply that is empty, negative or longer than the buffer is dropped, so the receiver never
    // reads past the buffer's end.
    if (size > 0 && static_cast<size_t>(size) <= buffer.size())
      AmpermetrReceive(size, buffer.data());
  }
  void ReceiveDepotNotice(const DepotNotice& notice) override { RefreshDepotDialogs(notice.name, notice.stationCode); }
  void ReceiveSidingMessage(const uint8_t* bytes, size_t size, uint32_t address, uint16_t port) override {
    ::ReceiveSidingMessage(bytes, size, address, port);
  }
  bool IsControlModeCommand(const char* text) override { return text && IsControlModeButtonName(text); }
  // Asks the command road for a verdict only; nothing is executed here.
  bool AdmitsPeerCommand(uint32_t address, uint16_t port, int32_t number, const char* text) override {
    RoadCall call;
    call.procedure = kPupilCommandCall;
    call.stations = {number};
    call.controlModeCommand = IsControlModeCommand(text);
    return CommandRoad::Admits(PeerOf(address, port), call);
  }
  bool RoadCommand(const char* text, int press, int extra, uint32_t address, uint16_t port) override {
    OperatorCommand command;
    command.name = text ? text : "";
    command.press = press;
    command.extra = extra;
    command.caller = PeerOf(address, port);
    return GameCommandRoad().Execute(command);
  }
  bool RunningCommandPeer(uint32_t& address, uint16_t& port) override {
    const RoadCaller& caller = CommandRoad::RunningCaller();
    in_addr parsed{};
    // On false both out parameters keep their old values. On success they are in network order,
    // the form PeerOf takes.
    if (!caller.IsPeer() || inet_pton(AF_INET, caller.address.c_str(), &parsed) != 1) return false;
    address = parsed.s_addr;
    port = htons(caller.port);
    return true;
  }
  // The simulation's sink under the workstation number: the road that
  // brought the command has checked it, and runs it once.
  const char* ExecuteCommand(uint8_t* memory, uint32_t size, const char* text, int press, int gate, int extra,
                             int workstation) override {
    return SimExecuteCommand(memory, size, text, press, gate, extra, workstation);
  }

 private:
  // A peer by the address and port of an exchange block (network order).
  static RoadCaller PeerOf(uint32_t address, uint16_t port) {
    const auto* b = reinterpret_cast<const uint8_t*>(&address);
    return RoadCaller::PeerAt(std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
                                  std::to_string(b[3]),
                              ntohs(port));
  }
};

}  // namespace

void InstallNetModel() {
  // Being static, the object outlives this call, so the installed pointer stays valid; calling
  // again installs the same object.
  static ModelForNet model;
  SetNetModel(&model);
}
