#pragma once
// The accounting period the graph's category sums run over: the 12-hour
// shift in force, or a range the dispatcher fixed (bit kHemOwnAccountPeriod
// of the first option word). A fixed range is kept under the machine key
// "SOFTWARE\Ambrin\VEL\HEM\RecalcOptions": "Random" (DWORD, 0 or 0x100),
// "StartTime" and "EndTime" (DWORD, time_t; -1 when no range is fixed).
#include <ctime>
#include <cstdint>

class THemGlobal;

inline constexpr uint32_t kHemOwnAccountPeriod = 0x100;
inline constexpr const char* kHemRecalcRangeKey = "SOFTWARE\\Ambrin\\VEL\\HEM\\RecalcOptions";

// Writes the flag and, when it is set, the period's bounds (else -1 each).
void HemSaveRecalcRange(const THemGlobal& g);
// Reads the kept range: a missing "Random" changes nothing (false); 0
// clears the flag (false); otherwise the bounds become the period and the
// flag is set when `now` lies inside it (true), else cleared (false).
bool HemLoadRecalcRange(THemGlobal& g, time_t now);
