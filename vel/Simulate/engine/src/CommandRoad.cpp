#include "engine/CommandRoad.h"

#include "Net/ModelInterface.h"
#include "Se/ModelMemory.h"
#include "Se/o_base.h"
#include "interlocking/ButtonHandlers.h"
#include "interlocking/ElementAccess.h"
#include "interlocking/RedCaps.h"
#include "interlocking/SwitchThrows.h"
#include "rpc/Client.h"

namespace {

using Kind = OperatorCommand::Kind;

bool IsMenuCommand(Kind kind) { return kind != Kind::Button; }

int32_t ThrowKind(Kind kind) { return kind == Kind::CrankToPlus ? kThrowPlusByCrank : kThrowMinusByCrank; }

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

// A pupil's workstation: the teacher's server runs the command. The
// interface has no dry run of its own, so the question goes to the
// server's state that the command's routine checks (red cap, flag word).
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
      if (dryRun) return model::rpcgetObjectFlags(name.c_str(), &flags) == 1 && (flags & 3) == 0;
      return model::rpcgetObjectState(ThrowKind(c.kind), static_cast<int32_t>(c.object), 0, &code, &flag) == 1;
    case Kind::SwitchMark:
    case Kind::SwitchUnmark: {
      const bool unmark = c.kind == Kind::SwitchUnmark;
      if (dryRun) {
        if (model::rpcgetObjectFlags(name.c_str(), &flags) != 1) return false;
        return unmark ? (flags & 1) != 0 : (flags & 3) == 0;
      }
      return model::rpcsetObjectFlags(name.c_str(), 1, unmark ? 1 : 0) == 1;
    }
    case Kind::Button: break;
  }
  (void)station;
  return false;
}

}  // namespace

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
  // A button's dry run is not built yet: the road takes every button.
  if (dryRun) return true;
  ModelMemory& memory = ModelMemory::Instance();
  sink_(memory.Live().data(), memory.Count(), c.name.c_str(), c.press, 1, c.extra, c.source);
  return true;
}
