/*
 * One static record answers every siding call here, so what a test sets or registers stays until
 * the test resets it.
 */
#include "siding_double.h"

#include "TrnFreight/Sidings.h"

SidingDouble& TheSidingDouble() {
  static SidingDouble siding;
  return siding;
}

int32_t FindShipYardForObject(int32_t object) {
  const SidingDouble& s = TheSidingDouble();
  return s.section != 0 && object == s.section ? SidingDouble::kKey : 0;
}

int32_t ShipYardTotalCapacity(int32_t siding) {
  const SidingDouble& s = TheSidingDouble();
  if (siding != SidingDouble::kKey) return 0;
  const int32_t left = s.capacity - static_cast<int32_t>(s.registered.size());
  // Registration checks no capacity: with capacity 1 and two units registered, left is -1 and 0 is
  // returned.
  return left > 0 ? left : 0;
}

int32_t RegisterUnitInShipYard(int32_t siding, int32_t unit) {
  if (siding != SidingDouble::kKey) return 0;
  TheSidingDouble().registered.push_back(unit);
  return 1;
}
