#include "engine/CommandRoad.h"

#include <algorithm>
#include <vector>

#include "Net/ModelInterface.h"
#include "Se/ModelMemory.h"
#include "Se/o_base.h"
#include "interlocking/ButtonHandlers.h"
#include "interlocking/ElementAccess.h"
#include "interlocking/RedCaps.h"
#include "interlocking/Routes.h"
#include "interlocking/SwitchThrows.h"
#include "qzlib/DryRun.h"
#include "rpc/Client.h"

namespace {

using Kind = OperatorCommand::Kind;

bool IsMenuCommand(Kind kind) { return kind != Kind::Button; }

TimedCommandKind ThrowKind(Kind kind) { return kind == Kind::CrankToPlus ? kThrowPlusByCrank : kThrowMinusByCrank; }

// The model of this workstation: the command's own routine, with its dry
// run.
bool RunOnLocalModel(const OperatorCommand& c, bool dryRun) {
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
    case Kind::Button: break;
  }
  return false;
}

// How many kinds of a switch's pending timed commands a pupil reads.
constexpr int32_t kPendingKindsRead = 10;

// Whether a throw or a mark keeps the switch busy on the server: one of
// its pending timed commands (as many as are read) throws it (34..39) or
// locks or unlocks it (45, 46). A switch the server does not answer for
// counts as busy.
bool BusyOnServer(uint32_t sw) {
  int32_t kinds[kPendingKindsRead] = {};
  int32_t count = kPendingKindsRead;
  if (model::rpcgetObjectIdList(static_cast<int32_t>(sw), &count, kinds) != 1) return true;
  for (int32_t i = 0; i < std::clamp(count, 0, kPendingKindsRead); ++i)
    if (KeepsSwitchBusy(static_cast<TimedCommandKind>(kinds[i]))) return true;
  return false;
}

// A pupil's workstation: the teacher's server runs the command. The
// interface has no dry run of its own, so the question goes to the
// server's state that the command's routine checks (red cap, flag word,
// the switch's pending throws and marks).
bool RunOnServer(const OperatorCommand& c, bool dryRun) {
  int32_t station = 0, code = 0, flag = 0, flags = 0;
  const std::string name = c.object != 0 ? o_base(c.object).FullName() : c.name;
  switch (c.kind) {
    case Kind::RedCapSet:
      return dryRun ? !IsRedCapSet(c.name) : SetRedCapOnSwitch(c.name);
    case Kind::RedCapRemove:
      return dryRun ? IsRedCapSet(c.name) : RemoveRedCapFromSwitch(c.name);
    case Kind::CrankToPlus:
    case Kind::CrankToMinus:
      if (dryRun)
        return model::rpcgetObjectFlags(name.c_str(), &flags) == 1 && (flags & 3) == 0 && !BusyOnServer(c.object);
      return model::rpcgetObjectState(static_cast<int32_t>(ThrowKind(c.kind)), static_cast<int32_t>(c.object), 0, &code, &flag) == 1;
    case Kind::SwitchMark:
    case Kind::SwitchUnmark: {
      const bool unmark = c.kind == Kind::SwitchUnmark;
      if (dryRun) {
        if (model::rpcgetObjectFlags(name.c_str(), &flags) != 1) return false;
        return unmark ? (flags & 1) != 0 : (flags & 3) == 0 && !BusyOnServer(c.object);
      }
      return model::rpcsetObjectFlags(name.c_str(), 1, unmark ? 1 : 0) == 1;
    }
    case Kind::Button: break;
  }
  (void)station;
  return false;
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

bool CommandRoad::Execute(const OperatorCommand& command) { return Run(command, false); }

bool CommandRoad::WouldAct(const OperatorCommand& command) { return Run(command, true); }

bool CommandRoad::Run(const OperatorCommand& c, bool dryRun) {
  if (mode_ == RoadMode::ViewOnly) return false;
  if (IsMenuCommand(c.kind)) {
    // The menu commands act on a model; field equipment takes buttons only.
    try {
      if (mode_ == RoadMode::LocalModel) return RunOnLocalModel(c, dryRun);
      if (mode_ == RoadMode::PupilOfServer) return RunOnServer(c, dryRun);
    } catch (const rpc::CallError&) {
      // A lost server refuses.
    }
    return false;
  }
  if (!sink_) return false;
  ModelMemory& memory = ModelMemory::Instance();
  if (mode_ != RoadMode::LocalModel) {
    // The command is handed on to the server or the field channels, which
    // answer nothing back: taken. Its dry run hands on nothing.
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
