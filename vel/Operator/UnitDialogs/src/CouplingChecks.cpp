/*
 * Decides whether units may be coupled or cars uncoupled, and words and shows the refusal when
 * they may not. One group of functions judges UnitSnapshot records, another translates numeric
 * result codes, and both hand back Refusal values that ShowRefusal can put on screen. The
 * functions that ask the model over rpc catch CallError themselves and turn it into a plain
 * failure value or a default text, so their callers need no handler for it.
 */
#include "Operator/CouplingChecks.h"

#include <cstring>

#include "Net/ModelInterface.h"
#include "Net/StationModelCalls.h"
#include "Trn_window/StationHeirs.h"
#include "movement/PeArithmetic.h"
#include "movement/UnitSnapshot.h"
#include "qzlib/Packed.h"
#include "rpc/Client.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"

namespace {

constexpr int32_t kFirstRoom = 200;
constexpr const char* kCouplingImpossible = "Прицепка невозможна!";
constexpr const char* kUncouplingImpossible = "Отцепка невозможна!";

bool IsSpecial(const UnitSnapshot& s) { return PeKindIs8To10(s.record); }
bool IsFaulty(const UnitSnapshot& s) { return (qz::Value(s.record.FEATURES) & kPeNoOperations) != 0; }
bool IsMoving(const UnitSnapshot& s) { return PeSnapshotIsMoving(s); }
bool CheckUpPending(const UnitSnapshot& s) {
  const recstore::PeRec r = s.record;
  return PeCheckUpPending(r);
}
std::string Text(uint32_t id) { return ResourceText(id).narrow; }
std::string CheckUpPendingText() { return Text(kTextCheckUpPending) + "\r\n" + Text(kTextCheckUpPendingWait); }

}  // namespace

// Needs at most two calls. The first offers room for kFirstRoom elements; if the reported size
// means more, say 250, the buffer is enlarged to exactly that and the call is repeated. Whenever
// the result is false, out is empty and not half filled.
bool FetchTrainElements(int32_t unitId, std::vector<TrainElement>& out) {
  out.assign(kFirstRoom, TrainElement{});
  int32_t size = static_cast<int32_t>(out.size() * sizeof(TrainElement));
  try {
    if (model::rpcgetPeTrainInfo(unitId, &size, reinterpret_cast<char*>(out.data())) == 0) {
      out.clear();
      return false;
    }
    // The reported size is the peer's: checked before it sizes anything.
    if (size < 0 || size % static_cast<int32_t>(sizeof(TrainElement)) != 0 ||
        size > kMaxTrainElements * static_cast<int32_t>(sizeof(TrainElement))) {
      out.clear();
      return false;
    }
    const size_t count = static_cast<size_t>(size) / sizeof(TrainElement);
    if (count > kFirstRoom) {
      out.assign(count, TrainElement{});
      int32_t again = size;
      // The train can change between the two calls, so a size that differs from the first answer
      // counts as a failure.
      if (model::rpcgetPeTrainInfo(unitId, &again, reinterpret_cast<char*>(out.data())) == 0 || again != size) {
        out.clear();
        return false;
      }
    } else {
      out.resize(count);
    }
  } catch (const rpc::CallError&) {
    out.clear();
    return false;
  }
  return true;
}

// Looks for second only among the direct neighbours of first. The result is -1 when the call
// fails, nothing is found, second is 0, or second is not adjacent.
int32_t UnitDistance(int32_t first, int32_t second) {
  int32_t ahead = 0, aheadDistance = 0, behind = 0, behindDistance = 0, found = 0;
  try {
    model::rpcgetPeNeighbours(first, &ahead, &aheadDistance, &behind, &behindDistance, &found);
  } catch (const rpc::CallError&) {
    return -1;
  }
  if (found == 0 || second == 0) return -1;
  if (ahead == second) return aheadDistance;
  if (behind == second) return behindDistance;
  return -1;
}

// An empty result means that coupling may go on. The special-unit and check-up tests come first
// and return a single refusal, so the movement and fault boxes appear only when neither of those
// applies.
std::vector<Refusal> CouplingRefusals(const UnitSnapshot& stay, const UnitSnapshot& other, int32_t distance) {
  std::vector<Refusal> boxes;
  if (IsSpecial(stay) || IsSpecial(other)) return {{"Прицепка для спец-ПЕ запрещена!", kCouplingImpossible}};
  if (CheckUpPending(stay) || CheckUpPending(other)) return {{CheckUpPendingText(), Text(kTextCouplingCaption)}};
  if (!PeSnapshotCanCouple(stay) || !PeSnapshotCanCouple(other)) {
    // Both boxes may appear; a unit merely not ready gets none.
    if (IsMoving(stay) || IsMoving(other)) boxes.push_back({"Нельзя сцеплять движущиеся составы!", Text(kTextCouplingCaption)});
    if (IsFaulty(stay) || IsFaulty(other)) {
      // If both units are faulty, only stay is named.
      const UnitSnapshot& faulty = IsFaulty(stay) ? stay : other;
      boxes.push_back({"ПЕ " + std::to_string(qz::Value(faulty.record.NOMER_PE)) + " неисправна",
                       Text(kTextCouplingCaption)});
    }
    // The blank entry keeps the list from being empty, which would read as permission; ShowRefusal
    // skips it because it has no text.
    if (boxes.empty()) boxes.push_back({});  // stopped without a box
    return boxes;
  }
  // Only 1 m or more is refused; 0 and negative distances pass this test.
  if (distance >= 1)
    return {{"Для прицепки подвижные единицы должны стоять вплотную друг к другу, Сейчас расстояние между ними " +
                 std::to_string(distance) + "м",
             kCouplingImpossible}};
  return {};
}

// Codes other than 1 and 2 give nullopt, which therefore means no known refusal text and does not
// by itself prove success.
std::optional<Refusal> CouplingResultRefusal(int32_t result) {
  if (result == 1)
    return Refusal{"Нельзя сцеплять два поезда! Сцеплять можно только поезд и маневровый или два маневровых.",
                   kCouplingImpossible};
  if (result == 2) return Refusal{"Нельзя сцеплять два состава без тормозов.", kCouplingImpossible};
  return std::nullopt;
}

// A returned value means refusal even when its text is empty. That case is flagged through silent,
// which is reset on entry so that a value left from an earlier call cannot survive.
std::optional<Refusal> UncouplingRefusal(const UnitSnapshot& unit, bool firstCar, bool& silent) {
  silent = false;
  if (IsSpecial(unit))
    return Refusal{"Нельзя отцеплять вагоны у спец-ПЕ (пожарный, восстановительный)!", kUncouplingImpossible, true};
  if (CheckUpPending(unit)) return Refusal{CheckUpPendingText(), Text(kTextUncouplingCaption)};
  if (!PeSnapshotCanCouple(unit)) {
    if (IsMoving(unit)) return Refusal{"Нельзя отцеплять вагоны у движущегося состава!", kUncouplingImpossible};
    if (IsFaulty(unit)) return Refusal{"ПЕ " + unit.Text(false) + " неисправна", kUncouplingImpossible};
    // Reached only when the unit cannot couple yet is neither moving nor faulty, so the first-car
    // hint never hides those more specific reasons.
    if (firstCar)
      return Refusal{"Не сформировать отцеп. Для осуществления расцепа укажите первый вагон в отцепе.",
                     kUncouplingImpossible};
    silent = true;
    return Refusal{};
  }
  const int32_t head = qz::Value(unit.record.DISTANCEG_TO_JOINT);
  const int32_t tail = qz::Value(unit.record.DISTANCEH_TO_JOINT);
  const int16_t tailExtent = qz::Value(unit.tailObject.EXTENT_WAY);
  // The tail is tested only when PH_PE is 0. With an extent of 120, a tail distance of 120 is
  // refused and 119 passes; a negative head distance is refused whatever PH_PE holds.
  if (head < 0 || (qz::Value(unit.record.PH_PE) == 0 && tail >= tailExtent))
    return Refusal{"Состав находится за контролируемой зоной", kUncouplingImpossible};
  return std::nullopt;
}

std::optional<Refusal> UncouplingResultRefusal(int32_t result) {
  if (result == 4) return Refusal{"Ввиду неисправности состава отцепка невозможна!", kUncouplingImpossible};
  if (result == 5)
    return Refusal{"Не сформировать отцеп. Для осуществления расцепа укажите первый вагон в отцепе.",
                   kUncouplingImpossible};
  return std::nullopt;
}

// Prefers the model's own wording; a zero result, an empty text or a CallError falls through to
// the fixed sentence, so the refusal always has text.
Refusal NotSecuredRefusal(int32_t ownUnit) {
  char text[1024] = {};
  try {
    if (model::rpcgetPeWagonInfo(ownUnit, "НужноЗакрепить", static_cast<int32_t>(sizeof text), text) != 0 &&
        text[0] != '\0')
      return {std::string(text, strnlen(text, sizeof text)), kUncouplingImpossible};
  } catch (const rpc::CallError&) {
  }
  return {"Нельзя расцеплять незакрепленный состав!", kUncouplingImpossible};
}

void ShowRefusal(int32_t unit, const Refusal& refusal) {
  // Blank refusals stand for a silent stop and must not open an empty box.
  if (refusal.text.empty()) return;
  if (refusal.plainBox)
    wl::MessageBox(wl::kNoHandle, refusal.text.c_str(), refusal.caption.c_str(), wl::MB_ICONINFORMATION | wl::MB_TOPMOST);
  else
    ShowPeInfoBox(unit, refusal.text, refusal.caption);
}

// Returns true once rpcreportPe has completed without a CallError; the value it returns is not
// examined.
bool ReportSecuring(int32_t unit, int32_t flag) {
  if (unit <= 0) return false;
  UnitSnapshot snapshot{};
  snapshot.Clear();
  int32_t size = static_cast<int32_t>(sizeof snapshot);
  try {
    // A record of another size would leave the snapshot partly filled, so it is rejected before
    // any field is judged.
    if (GetPeRecordAnywhere(unit, &size, reinterpret_cast<char*>(&snapshot)) == 0 ||
        size != static_cast<int32_t>(sizeof snapshot))
      return false;
    if (IsMoving(snapshot)) {
      ShowRefusal(unit, {"Подвижная единица в движении", "Доклад неверен", true});
      return false;
    }
    if (IsFaulty(snapshot)) {
      ShowRefusal(unit, {"ПЕ неисправна", Text(kTextUnitOperationCaption), true});
      return false;
    }
    model::rpcreportPe(unit, flag, -1);
  } catch (const rpc::CallError&) {
    return false;
  }
  return true;
}
