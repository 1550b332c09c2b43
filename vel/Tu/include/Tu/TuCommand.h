#pragma once
// The telecontrol command record as the rest of the program builds it: 132
// bytes, whose fields before byte 128 the telecontrol command model fills;
// the last 32-bit field is the one the constructor sets.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct TuCommandRecord {
  uint8_t Body[128];
  int32_t Last;
};
#pragma pack(pop)
static_assert(sizeof(TuCommandRecord) == 132 && offsetof(TuCommandRecord, Last) == 128);

// A new record: its field at byte 128 becomes 0 and nothing else is set
// (arrays of records are built with it before they are decoded into).
TuCommandRecord& NewTuCommandRecord(TuCommandRecord& record);
