#pragma once
// Small station functions shared by the program's subsystems and the
// component libraries: the order of the channel code words, the entry of
// the outside links' distribution table, and the probe for the object-table
// tag of a station file.
#include <array>
#include <cstdint>
#include <istream>
#include <string>

// The order of two 32-bit channel codes (upper half H, lower half L):
// codes whose H is 0xF0FE go after all others; otherwise by L, then by H.
// Negative, 0 or positive, as for a sort's comparison.
int CompareChannelCodes(uint32_t a, uint32_t b);

// A row of the outside links' distribution table: up to three object
// references (station byte and object number each) of one name.
struct ScatterRow {
  std::string name;                   // at most 12 characters are used
  std::array<uint8_t, 3> stations{};  // 0: the default station
  uint8_t kind = 0;
  uint8_t defaultStation = 0;
  std::array<uint16_t, 3> objects{};  // the second and third count when not 0
  uint8_t flag = 0;
  uint32_t value = 0;
};

// The entry built from a row: four slots, each with the row's value and flag,
// the first three with the reference's station (as its ESR code) and object.
struct ScatterSlot {
  uint32_t value = 0;
  uint8_t flag = 0;
  int32_t station = 0;  // ESR code
  uint16_t object = 0;
};
struct ScatterEntry {
  std::string name;
  uint8_t kind = 0;
  int32_t defaultStation = 0;
  std::array<ScatterSlot, 4> slots{};
};

// The first reference always fills slot one; the second and third fill
// slots two and three only when their object number is not 0. Stations go
// through EsrOfStationNumber (qzlib/OrdEsr.h).
ScatterEntry BuildScatterEntry(const ScatterRow& row);

// The object-table tag that opens a station file's object table.
inline constexpr char kObjectTableTag[] = "Object table 1.5";  // with its NUL: 17 bytes
constexpr size_t kObjectTableTagSize = sizeof kObjectTableTag;

struct ObjectTableProbe {
  int status = -1;          // 0 when the stream begins with the tag
  bool tagPresent = false;  // the tag was read (the stream stands behind it)
};
// Looks at up to 50 bytes ahead. When they begin with the tag and its NUL the
// stream is left behind the tag; otherwise it is put back where it was (a
// short or failed read clears the stream's error state).
ObjectTableProbe ProbeObjectTableTag(std::istream& stream);
