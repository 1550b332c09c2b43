// The movement reset of one unit.
#include "movement/MotionReset.h"

#include <algorithm>
#include <climits>

#include "Simulate/SimulationClock.h"
#include "UnitStore.h"
#include "movement/CPe.h"
#include "movement/MovementServices.h"

namespace {

// The FEATURES bits that describe the motion: all below 0x2000 but traction
// (0x0004) and 0x0008.
constexpr int32_t kMotionFeatures = 0x1FF3;

// LEN_WAG of the wagons and LEN_LOK of the locomotives.
int32_t MembersLength(const CPe& unit) {
  int64_t metres = 0;
  for (const CPe::Member& m : unit.Members()) {
    if (m.type == recstore::WAG_REC) {
      recstore::WagRec w{};
      if (ReadMemberRecord(m.address, w)) metres += static_cast<uint8_t>(w.LEN_WAG);
    } else if (m.type == recstore::LOK_REC) {
      recstore::LokRec l{};
      if (ReadMemberRecord(m.address, l)) metres += static_cast<uint8_t>(l.LEN_LOK);
    }
  }
  return static_cast<int32_t>(std::min<int64_t>(metres, INT16_MAX));
}

}  // namespace

void ResetMotion(CPe& unit) {
  unit.SPEEDING_UP_ACC = 0;
  unit.V_BEG = 0;
  unit.T_BEG = 0;
  unit.V_END = 0;
  unit.V_LIMIT = unit.KODF_PE;
  unit.CAUSE_LIMIT = 0;
  unit.TRAVERSED_PATH = kPathNotCounted;
  unit.TIMEORIGSTOP = SimSecond();
  ApplyWarningLimit(unit);
  unit.FEATURES &= ~kMotionFeatures;
  unit.TIME_CHECK_UP = unit.TIME_PREV_CHECK_UP = unit.ESR1_CHECK_UP = unit.ESR2_CHECK_UP = 0;
  unit.OSOTM_PE = 0;
  unit.LEN_PE = static_cast<int16_t>(MembersLength(unit));
  if (unit.DISTANCEG_TO_JOINT < 0) unit.DISTANCEG_TO_JOINT = 0;
  if (unit.DISTANCEH_TO_JOINT < 0) unit.DISTANCEH_TO_JOINT = 0;
  unit.CheckJointDistance();
}
