// Whether a shunting unit standing at a hump may be dissolved over it: the
// checks and the operator's texts of a refusal.
#include <cstdio>
#include <string>
#include <vector>

#include "UnitStore.h"
#include "movement/CPe.h"
#include "movement/Hump.h"
#include "movement/MovementServices.h"

bool CPe::MayDissolve(std::string* text) const {
  int32_t code = 0;
  CHill hump;
  if (!Bound() || G_PE == 0 || !FindHumpYardOfObject(code, hump, static_cast<int32_t>(G_PE))) return false;
  if ((FEATURES & kPeHasLocomotive) == 0 && TIP_PE != 9) return false;
  bool result = true;
  auto refuse = [&](const std::string& why) {
    result = false;
    if (text != nullptr) *text += why;
  };
  if (IsUnitOrObjectFaulty(address)) {
    if (text == nullptr) return false;
    refuse("Неисправные ПЕ нельзя распускать\n");
  }
  if (!IsShuntingKind(TIP_PE)) {
    if (text == nullptr) return false;
    refuse("Поезда запрещено распускать \n");
  }
  if (LeadingLocomotives() == 0) {
    refuse(" Все локомотивы должны быть в хвосте состава \n");
    return false;
  }
  // From the rear end (the locomotives) towards the front.
  const std::vector<Member> members = Members();
  const bool rearIsLast = Orientation() == 1;
  int wagons = 0, missing = 0, firstMissing = 0;
  bool pastLocomotives = false, misplaced = false;
  for (size_t i = 0; i < members.size(); ++i) {
    const Member& m = rearIsLast ? members[members.size() - 1 - i] : members[i];
    if (m.type != recstore::WAG_REC) {
      if (pastLocomotives) misplaced = true;
      continue;
    }
    pastLocomotives = true;
    ++wagons;
    recstore::WagRec w{};
    if (ReadMemberRecord(m.address, w) && w.WAY_DEST_WAG != 0) continue;
    if (missing++ == 0) firstMissing = w.NOMER_WAG;
  }
  if (wagons == 0) {
    refuse(" В составе маневровой единицы нет вагонов для роспуска \n");
  } else if (missing == 1) {
    char line[96];
    std::snprintf(line, sizeof line, "Для вагона %d не указан путь сорт. парка \n", static_cast<int>(firstMissing));
    refuse(line);
  } else if (missing > 1) {
    refuse(" Сортировочный листок содержит вагоны, для которых \n не указан путь сортировочного парка.\n");
  } else if (misplaced) {
    refuse(" Все локомотивы должны быть в хвосте состава \n");
    refuse(" Роспуск невозможен.\n");
    return false;
  }
  if (!result) refuse(" Роспуск невозможен.\n");
  return result;
}
