#pragma once
// The speed warning's 97-byte record and the 114-byte item of the warnings
// table: the one definition of both layouts, for the warnings, the scenario
// inputs and the train graph. Layouts: vel/Dspr/README.md.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct WarningRecord {
  int32_t EsrOne;        // station code or number; 0 = no place
  int32_t EsrTwo;        // second station of a span
  int32_t Way;           // span: main way (0 all, also a bit mask); station: park
  uint16_t Id;           // given when the record enters the table
  uint8_t Type;          // 1 restriction, 2 station-object warning, 4 graph mark
  int32_t DistanceFrom;  // metres, object address or unit address by place
  int32_t DistanceTo;    // metres, way number or train number by place
  int32_t Park;
  int32_t Vpas;  // km/h; -1 marks a cancelled train warning
  int32_t Vgr;
  int32_t Vels;
  int32_t TimeStart;  // game seconds
  int32_t TimeEnd;    // 0x7FFFFFFF: until cancelled
  int32_t TimeFactEnd;
  int32_t Flags;
  char ObjName[13];
  uint8_t ObjType;
  uint8_t ObjNature;
  uint8_t Comment[4];  // the number of the record's text block, 0 = none
  int32_t Org;
  char IndexPE[15];
  int32_t Cause;
};

struct WarningEntry {
  WarningRecord record;
  int32_t CodeOne;  // EsrOne as a station code
  int32_t CodeTwo;
  int32_t ZoneFrom;  // DistanceFrom, then as located on the span
  int32_t ZoneTo;
  uint8_t PlaceKind;  // 2 no place (train), 4 span, 1 station
};
#pragma pack(pop)
static_assert(sizeof(WarningRecord) == 97);
static_assert(sizeof(WarningEntry) == 114);
static_assert(offsetof(WarningRecord, Id) == 12 && offsetof(WarningRecord, Type) == 14);
static_assert(offsetof(WarningRecord, Flags) == 51 && offsetof(WarningRecord, Comment) == 70);
static_assert(offsetof(WarningRecord, IndexPE) == 78 && offsetof(WarningRecord, Cause) == 93);

inline constexpr int32_t kWarningUntilCancelled = 0x7FFFFFFF;
inline constexpr int32_t kWarningFreshFlags = 0x100;
inline constexpr int32_t kWarningNoCause = 1601;

enum WarningPlaceKind : uint8_t { kWarningAtStation = 1, kWarningOfTrain = 2, kWarningOnSpan = 4 };

// All zero but Flags 0x100 and Cause 1601.
WarningRecord FreshWarningRecord();
// The entry of a record: 0x30 in the place bytes first, then the record,
// the codes, the zone and the place kind; station numbers become codes
// (through the ordered-ESR creator, qzlib/OrdEsr.h).
WarningEntry MakeWarningEntry(const WarningRecord& record);
// A value of 1..254 becomes its station code; 0 and codes stay.
int32_t StationValueToCode(int32_t value);
