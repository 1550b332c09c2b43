#pragma once
// The telecontrol command record and the station entry that holds a
// station's command table, with the lookups over a table. A table is the
// bytes of its records, one after another (vel/Tu/README.md).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#pragma pack(push, 1)
struct TuCommand {
  char name[8];
  // Neva: station index, group index, first and second pulse (0 none),
  // each from 1; Don: the code text as it is sent.
  uint8_t code[8];
  uint32_t keyObjects[4];   // record addresses clicked in order, 0 unused
  uint32_t boundObject;     // the object whose click runs the command
  int32_t routeObject;      // the route the Don check examines; -4 a cursor mark
  int32_t textOffset;       // display name in the station's text pool, -1 none
  int16_t subCommands[10][2];  // (station, command number); ends at station <= 0
  uint8_t reserved[22];
  char text2[8];
  int16_t separationIndex;  // before which step the two-phase wait happens
  uint32_t separationLamp;  // lamp awaited by the two-phase wait, 0 none
  int16_t order;            // 1: sub-commands before the main command
  uint16_t flags;
  uint32_t signalObject;
  int32_t number;           // ascending within a table
};
static_assert(sizeof(TuCommand) == 132);
static_assert(offsetof(TuCommand, subCommands) == 44 && offsetof(TuCommand, text2) == 106);
static_assert(offsetof(TuCommand, separationIndex) == 114 && offsetof(TuCommand, number) == 128);

// One station that has telecontrol. `commands` and `textPool` name the
// station's blocks in the telecontrol state (1-based, 0 none) where the
// stored entry holds the names of its tables.
struct TuStationEntry {
  char name[20];
  uint8_t codeMark;  // 0xAA: the station's commands go out as a 16-bit code
  int16_t station;
  uint8_t tuOff;     // telecontrol of the station switched off by the operator
  uint8_t kept1[3];
  uint8_t collected;
  uint8_t kept2;
  uint32_t commands;
  uint8_t kept3[6];
  uint32_t textPool;
};
static_assert(sizeof(TuStationEntry) == 43);
static_assert(offsetof(TuStationEntry, commands) == 29 && offsetof(TuStationEntry, textPool) == 39);
#pragma pack(pop)

// The flags of a command.
inline constexpr uint16_t kTuFlagCollectLamp = 0x0001;
inline constexpr uint16_t kTuFlagSendable = 0x0002;
inline constexpr uint16_t kTuFlagNotSent = 0x0004;
inline constexpr uint16_t kTuFlagResponsible = 0x0008;
inline constexpr uint16_t kTuFlagModeWord = 0x0020;
inline constexpr uint16_t kTuFlagSilent = 0x0400;
inline constexpr uint16_t kTuFlagLampGoesOut = 0x0800;
inline constexpr uint16_t kTuFlagCancelCode = 0x1000;

inline constexpr size_t kTuCommandSize = sizeof(TuCommand);

// A fresh record: all zero but textOffset -1; `number` is kept.
TuCommand& NewTuCommand(TuCommand& record);
TuCommand NewTuCommand();

// The number of whole records of a table.
inline size_t TuCommandCount(std::string_view table) { return table.size() / kTuCommandSize; }
// Record i of a table, copied out.
TuCommand TuCommandAt(std::string_view table, size_t i);

// Binary search by `number`: 1 with the record copied out, else 0 and `out`
// all zero.
int FindTuCommand(int32_t number, TuCommand& out, std::string_view table);
// The first record whose `name` equals `name` (the whole 8-byte field
// compared as text); 1 found, else 0 and `out` all zero.
int FindTuCommandByName(const char* name, TuCommand& out, std::string_view table);
// The first record whose textOffset equals `offset`; results as above.
int FindTuCommandByTextOffset(int32_t offset, TuCommand& out, std::string_view table);
// The first record whose bound object is `object`; results as above.
int FindTuCommandByObject(uint32_t object, TuCommand& out, std::string_view table);

// The code-key match of clicked objects (leading nonzero ones, at most 4):
// 0 no command starts with them, 1 some does and needs more (out.routeObject
// set), 2 complete (out holds the command), 3 no table (out.textOffset 37).
int MatchTuKeySequence(const uint32_t keys[4], TuCommand& out, std::string_view table);

// The key objects of a record, in order up to the first empty slot.
std::vector<uint32_t> TuCommandKeyObjects(const TuCommand& record);
// Slot 0..3; 0 for an empty slot or an index past 3.
uint32_t TuCommandKeyObject(const TuCommand& record, int index);

// Sub-command pair i: station and command number (0, 0 past the list).
int16_t TuSubStation(const TuCommand& record, int i);
int16_t TuSubNumber(const TuCommand& record, int i);

// The record's `code` bytes up to the first zero byte (at most 8).
size_t TuCodeLength(const TuCommand& record);
