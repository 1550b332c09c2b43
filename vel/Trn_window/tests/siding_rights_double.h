#pragma once
// The calls the siding registry's double heard (siding_rights_double.cpp).
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t kStationWithSidings = 7001;

struct SidingRightsCall {
  int32_t stationCode;
  bool journal;  // a journal line was handed on
  std::string text;
};
std::vector<SidingRightsCall>& SidingRightsCalls();
