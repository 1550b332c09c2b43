#pragma once
// One line of a list of a train's rolling units: a locomotive, a wagon or a
// joint between two groups of units. The items travel between the model
// and the workstations as whole 60-byte items (procedures 3 and 4), so the
// layout is fixed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "recstore/schema.h"

class CPe;

#pragma pack(push, 1)
struct ConsistItem {
  int32_t kind;         // 0 locomotive, 1 loaded, 2 empty, 3/4 the same with HREN_WAG bit 0, 5 joint
  int32_t key;          // index + 10000
  uint8_t state;        // always 4
  uint8_t style;        // always 0
  uint8_t zero1[2];
  int32_t index;        // given by the builder
  int32_t zero2;
  int32_t trainRecord;  // the train's PE_REC address (unit items)
  int32_t trainNumber;  // NOMER_PE without its marker bit (unit items)
  int32_t value;        // unit items: position from 1; joints: the first value
  int32_t unitNumber;   // NOMER_WAG or NOMER_LOK; joints: the second value
  int32_t trainType;    // TIP_PE of the train, zero-extended
  char name[20];        // the wagon's note or the locomotive's series text, terminated
};
#pragma pack(pop)
static_assert(sizeof(ConsistItem) == 60);
static_assert(offsetof(ConsistItem, value) == 28 && offsetof(ConsistItem, unitNumber) == 32);
static_assert(offsetof(ConsistItem, name) == 40);

inline constexpr int32_t kConsistLocomotive = 0;
inline constexpr int32_t kConsistJoint = 5;

// The item of the unit record (a wagon, or else a locomotive) of `train`.
ConsistItem ConsistItemFromUnit(recstore::DbAddr unit, int32_t index, int32_t value, const CPe& train);
// A joint item between two groups.
ConsistItem ConsistJointItemInit(int32_t index, int32_t first, int32_t second);
// The item's first column: its value; empty for a joint.
std::string ConsistItemText(const ConsistItem& item);
