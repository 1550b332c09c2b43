#pragma once
// The 944-byte picture of one rolling unit made for one workstation. It
// travels unchanged between workstations, so its layout is a wire format.
#include <cstddef>
#include <cstdint>

#include "recstore/schema.h"

#pragma pack(push, 1)
struct UnitSnapshot {
  char info[545];            // wagon and locomotive summary
  recstore::PeRec record;    // the unit's PE_REC data
  char headObject[48];       // OBJ_REC data at G_PE
  char tailObject[48];       // at H_PE
  char secondHeadObject[48]; // at SG_PE
  char secondTailObject[48]; // at SH_PE
  int32_t direction;         // 1 or 2, 0 unknown
  uint8_t ready;
  uint8_t inArea;
  uint8_t bare;
  uint8_t isFree;
  uint8_t faulty;
  uint8_t inYard;
  uint8_t sound;
  uint8_t onLayout;
  int32_t speedLimit;        // -1: no speed warning found

  void Clear();
  // Takes the picture of the unit at `address` for the workstation named
  // `workstation`; does not clear first.
  void Fill(const recstore::PeRec& unit, recstore::DbAddr address, const char* workstation);
};
#pragma pack(pop)
static_assert(sizeof(UnitSnapshot) == 944);
static_assert(offsetof(UnitSnapshot, record) == 545);
static_assert(offsetof(UnitSnapshot, direction) == 928);
static_assert(offsetof(UnitSnapshot, speedLimit) == 940);
