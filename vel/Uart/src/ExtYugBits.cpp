#include "Uart/ExtYugBits.h"

bool ExtYugStationBits(int type, uint32_t aliasIndex, std::string_view name, bool simulator) {
  if (aliasIndex > 0) return false;
  if ((type >= 1 && type <= 8) || type == 10 || (type >= 17 && type <= 19)) return true;
  if (type == 9) {
    // The name's bytes are the program's code page: "КРК" is three of them.
    const bool dots = name.starts_with("..");
    const bool krk = name.starts_with("КРК") && name.size() == 5;
    const bool icn = name.starts_with("ICN");
    return !dots && !krk && !icn;
  }
  if (type >= 22 && type <= 24) return simulator;
  return false;
}
