#include "movement/PeArithmetic.h"

#include <algorithm>
#include <cmath>

#include "qzlib/GameClock.h"

namespace {

// A double result of the arithmetic as a 32-bit integer: truncated, and
// kept within the range (a cast of a value outside it is undefined).
int32_t ToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int32_t Clamp32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

}  // namespace

int32_t PeDistanceIn(double t, int32_t speed, int32_t acceleration) {
  if (t < 0) return 0;
  // 0.0005: half of 1/1000 (mm/s² to m/s² in a·t²/2); 1/3.6: km/h to m/s;
  // 0.0001 keeps a value just below a whole metre from losing it.
  return ToInt32(std::floor(t * (t * acceleration * 0.0005 + speed * 0.2777777777777778) + 0.0001));
}

int32_t PeDistanceIn(const recstore::PeRec& unit, double t) { return PeDistanceIn(t, unit.V_BEG, unit.SPEEDING_UP_ACC); }

int32_t PePositionAt(const recstore::PeRec& unit, double t) {
  if (PeIsHeld(unit)) return unit.V_BEG;
  // 0.0036: mm/s² over seconds into km/h.
  const double s = std::floor((t - unit.T_BEG) * unit.SPEEDING_UP_ACC * 0.0036 + 0.0001) + unit.V_BEG;
  return s < 0 ? 0 : ToInt32(s);
}

int32_t PeJointDistanceAt(const recstore::PeRec& unit, int32_t t) {
  if (PeIsHeld(unit)) return unit.DISTANCEG_TO_JOINT;
  const int64_t elapsed = int64_t{t} - unit.T_BEG;
  return Clamp32(int64_t{unit.DISTANCEG_TO_JOINT} - PeDistanceIn(unit, static_cast<double>(elapsed)));
}

bool PeCheckUpPending(const recstore::PeRec& unit) {
  return unit.TIME_CHECK_UP > GameClock::Instance().CurrentGameTime();
}
