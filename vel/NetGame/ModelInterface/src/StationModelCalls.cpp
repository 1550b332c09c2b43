#include "Net/StationModelCalls.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Net/ModelInterface.h"
#include "Net/PeerExchange.h"
#include "Lgk/FaultManager.h"
#include "interlocking/Routes.h"
#include "interlocking/SectionOccupancy.h"
#include "movement/UnitSnapshot.h"
#include "qzlib/DbSlots.h"
#include "recstore/engine.h"
#include "rpc/Client.h"
#include "wl/lang.h"
#include "wl/msgbox.h"

namespace {

void TrainNumberBox(wl::THandle owner, uint32_t text) {
  const std::string caption = ResourceText(kTextTrainNumberCaption).narrow;
  const std::string message = ResourceText(text).narrow;
  wl::MessageBox(owner, message.c_str(), caption.c_str(), wl::MB_ICONINFORMATION | wl::MB_TOPMOST);
}

// Copies at most `chars` characters of a text (none allowed) into a field
// that keeps a NUL behind them.
void PutText(char* field, size_t chars, const char* text) {
  if (text) std::memcpy(field, text, strnlen(text, chars));
}

}  // namespace

const char* ModelCallerName() {
  // Valid until the next call on the same thread: a call on the model
  // marshals it at once, and calls of other threads use their own.
  thread_local char name[ClientTable::kAddressAt + 1];
  const ClientTable::Record first = ClientTable::Instance().Get(0);
  const size_t length = strnlen(reinterpret_cast<const char*>(first.data()), ClientTable::kAddressAt);
  std::memcpy(name, first.data(), length);
  name[length] = 0;
  return name;
}

int32_t FetchStationSnapshots(int32_t station, std::vector<UnitSnapshot>& out) {
  constexpr int32_t kFirstRoom = 20;
  const auto ask = [&](int32_t room) {
    out.resize(static_cast<size_t>(room));
    for (UnitSnapshot& s : out) s.Clear();
    return model::rpcgetStationPeSnapshot(station, room * static_cast<int32_t>(sizeof(UnitSnapshot)),
                                          reinterpret_cast<char*>(out.data()), 0, ModelCallerName());
  };
  int32_t count = ask(kFirstRoom);
  // A size beyond the 32-bit range would not reach the model whole.
  constexpr int32_t kMostRoom = INT32_MAX / static_cast<int32_t>(sizeof(UnitSnapshot));
  if (count > kFirstRoom) count = ask(std::min(count, kMostRoom));
  // The units may have changed between the two calls: keep what arrived.
  out.resize(static_cast<size_t>(std::clamp<int32_t>(count, 0, static_cast<int32_t>(out.size()))));
  return static_cast<int32_t>(out.size());
}

std::unique_ptr<UnitSnapshot> FetchUnitSnapshot(int32_t address, std::unique_ptr<UnitSnapshot> into) {
  if (!into) {
    into = std::make_unique<UnitSnapshot>();
    into->Clear();
  }
  try {
    if (model::rpcgetPeSnapshot(address, static_cast<int32_t>(sizeof(UnitSnapshot)), reinterpret_cast<char*>(into.get()),
                                ModelCallerName()) == 0)
      return nullptr;
  } catch (const rpc::CallError&) {
    return nullptr;
  }
  return into;
}

int32_t GetPeRecordAnywhere(int32_t unitId, int32_t* size, char* buffer) {
  return model::rpcgetPeRecord(unitId, size, buffer, ModelCallerName());
}

int32_t GetPeFaultAnywhere(int32_t unitId, const char* text, int32_t* faultId, int32_t size, char* buffer) {
  return model::rpcfaultGetPeFault(unitId, text, faultId, size, buffer, ModelCallerName());
}

uint32_t TrainNumberRefusal(const recstore::PeRec& unit) {
  if (unit.T_BEG != 0 && (unit.V_BEG != 0 || unit.SPEEDING_UP_ACC != 0)) return kTextTrainMoving;
  if (unit.FEATURES & kPeFeatureFaulty) return kTextTrainFaulty;
  return 0;
}

bool AssignTrainNumber(wl::THandle owner, int32_t& unitId, int32_t number, const char* index, uint8_t letterFlag,
                       const char* letter) {
  recstore::PeRec unit{};
  int32_t size = sizeof unit;
  if (GetPeRecordAnywhere(unitId, &size, reinterpret_cast<char*>(&unit)) == 0 || size != sizeof unit) return false;
  return AssignTrainNumber(owner, unit, unitId, number, index, letterFlag, letter);
}

bool AssignTrainNumber(wl::THandle owner, const recstore::PeRec& unit, int32_t& unitId, int32_t number,
                       const char* index, uint8_t letterFlag, const char* letter) {
  if (const uint32_t refusal = TrainNumberRefusal(unit)) {
    TrainNumberBox(owner, refusal);
    return false;
  }
  recstore::PeRec change{};
  change.NOMER_PE = number;
  PutText(change.INDEX_PE, sizeof change.INDEX_PE - 1, index);
  change.LITER_PE[0] = static_cast<char>(letterFlag);
  PutText(change.LITER_PE + 1, sizeof change.LITER_PE - 2, letter);
  int32_t size = sizeof change;
  // The routine answers whether it ran; its out value is the outcome.
  int32_t outcome = 0;
  model::rpcsetTrainNumber(unitId, &size, reinterpret_cast<char*>(&change), &outcome);
  switch (outcome) {
    case 1:
      unitId = number;
      return true;
    case 0:
      TrainNumberBox(owner, kTextTrainNumberTaken);
      return false;
    case 2:
      TrainNumberBox(owner, kTextTrainNumberRefused);
      return false;
    default:
      return false;
  }
}

ObjectUpdateGuard::~ObjectUpdateGuard() {
  if (hasUnit_) object_ = unit_.G_PE;
  if (object_ != 0) {
    int type = 0;
    {
      // A stale address is no stop here: it simply has no object to update.
      DbSlotHold tolerate(recstore::kBadAddress, recstore::kBadField);
      if (recstore::SetCurrentRecord(object_) != recstore::kOk || recstore::CurrentRecordType(&type) != recstore::kOk)
        type = 0;
    }
    if (type == recstore::OBJ_REC) {
      RouteLogicUpdateObject(object_);
      TrainNumberLeftSection(0, object_);  // rebuilds the object's number display
    }
  }
  if (FaultManagerFacade* faults = GetFaultManager(); hasUnit_ && faults != nullptr)
    faults->FaultRuleMatchObject(unit_, 0, 3);
}
