// The rules by which a unit may enter an industrial siding ("ПНП").
#include "movement/CPe.h"
#include "movement/MovementServices.h"
#include "movement/SpeedProfile.h"

bool CPe::MayEnterSiding(std::string* text) const {
  bool result = true;
  auto refuse = [&](const char* why) {
    result = false;
    if (text != nullptr) *text += why;
  };
  if (IsUnitOrObjectFaulty(address)) {
    if (text == nullptr) return false;
    refuse("Неисправным ПЕ запрещено въезжать на ПНП \n");
  }
  if (!IsShuntingKind(TIP_PE)) {
    if (text == nullptr) return false;
    refuse("Поездам запрещено въезжать на ПНП \n");
  }
  if ((FEATURES & kPeHasLocomotive) == 0 && TIP_PE != 9) return false;
  int locomotives = 0, wagons = 0;
  for (const Member& m : Members()) {
    if (m.type == recstore::WAG_REC) {
      ++wagons;
    } else if (m.type == recstore::LOK_REC && ++locomotives == 2) {
      refuse("В составе ПЕ несколько локомотивов \n");
      break;
    }
  }
  if (locomotives > 0 && wagons == 0 && (FEATURES & kPeHasLocomotive) != 0) return result;
  if (LeadingLocomotives() == 0) refuse("Заезжать на ПНП необходимо вагонами вперед \n");
  if (locomotives == 0) result = false;
  return result;
}

// The cargo yards' capacity comes with the freight subsystem; until then
// no siding is described (SidingDescribedAt), so this answers only for
// the unit itself.
bool SidingAcceptsUnit(CPe& unit, recstore::DbAddr section) {
  return SidingDescribedAt(section) && unit.MayEnterSiding(nullptr);
}
