// The move report and the signal-stop check.
#include "Spy/SpyActions.h"

#include "Hem/HemIntake.h"
#include "Hem/HemRecords.h"
#include "Se/Adjacency.h"
#include "Se/Boards.h"
#include "Se/ModelMemory.h"
#include "Se/o_base.h"
#include "Spy/SpyBase.h"
#include "Spy/SpyUnit.h"
#include "SpySection.h"
#include "qzlib/GameClock.h"

namespace {

using recstore::DbAddr;

using spy::StateOf;

}  // namespace

// Kinds 0, 8 and 10 are trains; SpyCheckSignalStop leaves units of other kinds alone.
bool SpyIsTrainKind(int kind) { return kind == 0 || kind == 8 || kind == 10; }

// Searches the section's subordinate objects for a signal of the wanted type that guards the end
// leading to `towards`. Type 0 accepts types 7 and 8. The first match wins, and 0 means none was
// found.
DbAddr SpySignalFacing(DbAddr section, DbAddr towards, int type) {
  if (section == 0 || towards == 0) return 0;
  const o_base e(section);
  const long slaves = e.SlaveCount();
  for (long n = 0; n < slaves; ++n) {
    o_base s;
    if (!e.SlaveAt(n, s)) break;
    if ((s.OBJ_NATURE & 0x02) == 0) continue;
    const int t = static_cast<uint8_t>(s.OBJTYPE);
    if (type == 0 ? (t != 7 && t != 8) : t != type) continue;
    // A signal's STAGE_END names the end of its section that it guards.
    if (AdjacencyNeighbourAtEnd(section, static_cast<int8_t>(s.STAGE_END)) == towards) return s.Address();
  }
  return 0;
}

DbAddr SpySignalTarget(DbAddr signal, DbAddr* owner, DbAddr* faced) {
  // Both outputs are cleared before any test, so a failed call leaves 0 in them. On success
  // `faced` equals the result.
  if (owner != nullptr) *owner = 0;
  if (faced != nullptr) *faced = 0;
  const o_base s(signal);
  if (signal == 0 || s.Address() == 0) return 0;
  const DbAddr section = s.MasterAddress();
  if (section == 0) return 0;
  const DbAddr target = AdjacencyNeighbourAtEnd(section, static_cast<int8_t>(s.STAGE_END));
  if (owner != nullptr) *owner = section;
  if (faced != nullptr) *faced = target;
  return target;
}

// Returns 1 only when a stop before the signal on the section is reported. A provisional stop at a
// station track is reported too but returns 0.
int SpyCheckSignalStop(DbAddr unit, DbAddr section, int32_t moment) {
  if (unit == 0 || section == 0) return 0;
  SpyUnitRecord u;
  // The unit is read afresh, and its head must still stand on this section.
  if (!u.Read(unit) || !SpyIsTrainKind(u.Kind()) || u.Head() != section) return 0;
  const DbAddr ahead = u.AheadOfHead();
  const DbAddr signal = SpySignalFacing(section, ahead, 0);
  if (signal == 0) return 0;
  const int type = static_cast<uint8_t>(o_base(signal).OBJTYPE);
  const uint8_t state = StateOf(signal);
  // The open aspect differs by type: 1 for type 7, 0x81 for type 8. An open signal stops nobody.
  if ((type == 7 && state == 1) || (type == 8 && state == 0x81)) return 0;
  const int32_t now = GameClock::Instance().Now();
  const bool approach = o_base(section).OBJTYPE == 1;
  if (approach && o_base(ahead).OBJTYPE != 1 && SectionMaster(ahead) != 0) {
    // The train waits at the entry signal of a station track: a
    // provisional stop on that track.
    u.Edit().TIMEG_PE = now;
    u.Edit().ARRIVAL_WAY_PE = ahead;
    u.Edit().ARRIVAL_PE = 0;
    // The record is written before the event goes out, so the intake finds the arrival track and
    // time already in the store.
    u.WriteBack();
    HemEventIntake(ha_TMP_STOP, static_cast<int32_t>(unit), ahead, now, 0);
    return 0;
  }
  HemEventIntake(ha_SPANSEMASTOP, static_cast<int32_t>(unit), section, moment, ahead);
  return 1;
}

// The move is reported before the stop that may follow from it. Without the stop-at-entry setting
// the signal is not examined and the result is 0.
int SpyEmitMove(uint32_t kind, DbAddr unit, DbAddr section, int32_t moment) {
  HemEventIntake(kind, static_cast<int32_t>(unit), section, moment, 0);
  return SpyTable().stopAtEntry ? SpyCheckSignalStop(unit, section, moment) : 0;
}
