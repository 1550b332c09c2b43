#pragma once
// The freight work's siding as the siding tests set it up, in place of its
// stand-ins (siding_double.cpp): one siding over one section, with a
// capacity that each registration uses up.
#include <cstdint>
#include <vector>

struct SidingDouble {
  static constexpr int32_t kKey = 7;
  int32_t section = 0;  // the section the siding is described over; 0: none
  int32_t capacity = 0;
  std::vector<int32_t> registered;  // units, in the order they registered
};

SidingDouble& TheSidingDouble();
