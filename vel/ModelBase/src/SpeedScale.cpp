/*
 * Hands every caller the same record, which lives until exit.
 */
#include "Simulate/SpeedScale.h"

SpeedScale& SpeedScaleRecord() {
  static SpeedScale record;
  return record;
}
