#include "SpySection.h"

#include <vector>

#include "Se/Boards.h"
#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Spy/SpyUnit.h"
#include "qzlib/Exchange.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"

namespace spy {

using recstore::DbAddr;

int32_t Now() { return GameClock::Instance().Now(); }

uint8_t TypeOf(DbAddr object) { return static_cast<uint8_t>(o_base(object).OBJTYPE); }

bool Approach(DbAddr object) { return object != 0 && TypeOf(object) == 1; }

bool Locomotive(int kind) { return kind == 1 || kind == 7 || kind == 9; }

int32_t IndexOf(DbAddr object) {
  const o_base e(object);
  return e.Address() == 0 ? 0 : static_cast<int16_t>(e.HARD_POS);
}

uint8_t StateOf(DbAddr object) {
  const int32_t index = IndexOf(object);
  if (index <= 0 || static_cast<uint32_t>(index) >= ModelMemory::Instance().Count()) return 0;
  return ModelMemory::Instance().StateOf(static_cast<uint32_t>(index));
}

SpyObjectStatus* StatusOf(DbAddr object) {
  const int32_t index = IndexOf(object);
  return index > 0 ? SpyStatusAt(static_cast<uint32_t>(index)) : nullptr;
}

int32_t Status(DbAddr object) {
  const SpyObjectStatus* s = StatusOf(object);
  return s != nullptr ? s->status : kSpyOk;
}

void SetStatus(DbAddr object, int32_t status) {
  if (SpyObjectStatus* s = StatusOf(object)) {
    s->status = status;
    s->since = Now();
  }
}

int32_t StatusAge(DbAddr object) {
  const SpyObjectStatus* s = StatusOf(object);
  return s == nullptr ? 0 : Now() - s->since;
}

DbAddr UnitOn(DbAddr section) {
  const std::vector<DbAddr> units = UnitsOnSection(section, 1);
  return units.empty() ? 0 : units.front();
}

bool ReadUnit(DbAddr address, SpyUnitRecord& u) {
  if (u.Read(address)) return true;
  LogError("Отслеживание: ПЕ %X не прочитана", address);
  return false;
}

bool SimulationOwnsUnits() { return SeGlobal().ExchangeMode() != Exchange::Field; }

}  // namespace spy
