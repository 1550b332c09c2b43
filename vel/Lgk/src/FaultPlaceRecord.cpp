// The place record of the fault journals.
#include "Lgk/FaultPlaceRecord.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Se/StationIdentity.h"
#include "Se/o_base.h"

namespace {

// An approach of a station coded 700 to 799 takes no station name.
bool IsCodeOfThe700s(int32_t code) { return code >= 700 && code <= 799; }

}  // namespace

void FaultPlaceRecord::Fill(uint32_t address, int32_t callerValue) {
  *this = FaultPlaceRecord{};
  obj_rec image{};
  if (address == 0 || !ReadObjectRecord(address, image)) return;
  object = static_cast<int32_t>(address);
  value = callerValue;
  // The stored name may fill all 13 bytes; its last letter is the station's
  // number byte, which the journals do not show.
  size_t length = strnlen(image.OBJNAME, sizeof image.OBJNAME);
  const int number = length > 0 ? static_cast<uint8_t>(image.OBJNAME[length - 1]) : 0;
  if (length > 0) --length;
  std::memcpy(objectName, image.OBJNAME, length);
  if (image.OBJ_NATURE != 1 || image.OBJTYPE != 1) return;
  if (IsCodeOfThe700s(StationCodeByIndex(number))) return;
  const std::string name = StationShortName(number);
  std::memcpy(stationName, name.data(), std::min(name.size(), sizeof stationName - 1));
}
