#pragma once
// The initial movement state of a lesson: the unit file named by
// "вводные"/"файл_поезда" populates the polygon with trains, shunting
// units, recovery trains and repair vehicles (each a header line and a
// consist block of wagon, "+" and "*" locomotive lines) and with the crews
// of locomotives. Every unit becomes a PE_REC with its WAG_REC and LOK_REC
// members, is placed on its section, occupies it and gets its first
// movement event.
//
// Errors of the file are of two kinds. A hard error (a line that cannot be
// read as what it must be) writes the line to "dvig.err" beside the main
// settings and ends the start with its message at once. A soft error (a
// duplicate wagon or locomotive number, a bad "+" line) is written to
// "dvig.err" and reading goes on; after the last line the start ends with
// "! См. файл dvig.err". A lesson that fails to load never arms the
// automatic restart: starting again would fail again.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "movement/CPe.h"
#include "recstore/schema.h"

class TextFileReader;
namespace qz {
class ByteReader;
class ByteWriter;
}

// Kind codes of the description lines: p 0, m 1, g 7, в 8, л 9, b 11; -1
// for any other letter.
int UnitKindByLetter(char letter);
// The default signal name of a kind: "НВП" for 8, "ЭЧД" for 9, else "".
const char* UnitKindSignalName(int kind);

// WHEN of a unit header line.
enum : uint8_t {
  kWhenStanding = 0,     // "station" or "lokdepo"
  kWhenTooEarly = 1,     // an absolute time more than one hour past
  kWhenMoving = 2,       // "move"
  kWhenAbsolute = 5,     // an absolute appearance time
  kWhenScenario = 6,     // "+name-hh:mm:ss": after a scenario input
};

// The parsed header of a unit line.
struct InitialUnitLine {
  uint8_t kind = 0;
  int32_t number = 0;
  char index[14] = {};
  char gauge[5] = {};
  uint8_t marks = 0;
  int16_t speed = 0;
  char when[26] = {};
  uint8_t whenStatus = 0;
  char signalName[10] = {};
  int32_t appearance = 0;  // 0 = none
  char place[31] = {};
  recstore::DbAddr section = 0;
  int32_t station = 0;  // the station's number, the names' suffix
};

// Reads the whole file named by the settings; nothing when the key is empty
// or names no file.
void ReadInitialMovement();
// The same for a file given by its path (the settings' folder still keeps
// "dvig.err").
void ReadInitialMovementFile(const std::string& path);

// The header of a unit line (blanks removed); false for a kind that
// describes no unit. Hard errors stop.
bool ParseInitialUnitLine(std::string_view line, InitialUnitLine& h, TextFileReader& reader);
// WHEN: status and appearance time.
void ParseAppearance(InitialUnitLine& h, std::string_view text);
// Fills the unit record from the header and puts it on its section.
bool PlaceInitialUnit(const InitialUnitLine& h, TextFileReader& reader, recstore::PeRec& r);
// The consist block after "{" up to "}": wagons, "+" lines, locomotives,
// created as the unit's WL_SET members in order.
void ReadUnitMembers(TextFileReader& reader, recstore::DbAddr unit, recstore::PeRec& r);
// A group of wagons on a sorting-yard way of a hump ("g:WAY'HUMP,STATION"
// and its consist block); no event is scheduled for it.
void ReadWagonGroup(TextFileReader& reader, const std::string& line);
// One line appended to "dvig.err"; false when the file cannot be written.
bool AppendDvigErr(const std::string& text);
// Whether a soft error was written during this run.
bool DvigErrRecorded();

// The neighbour of a track section in the odd (true) or even direction,
// told by the parity of the first signal met walking outwards; 0 when no
// signal says.
recstore::DbAddr NeighbourInDirection(recstore::DbAddr section, bool odd);
// From the head section backwards, the last section that is still a haul
// block section.
recstore::DbAddr FirstHaulSectionBehind(const recstore::PeRec& unit);
// Lets the observers propagate the occupancy of every unit already due.
void PropagateDueUnitsOccupancy();

// ---- The control-panel extension table of a station file ("T.PultExt") ----
// One node of an extension tree: its name is the station's number in
// decimal, alone or followed by a role text in parentheses.
struct PultExtNode {
  std::string name, second;
  int32_t first = 0;
  double top = 0, left = 0, height = 0, width = 0;
  int32_t values8[2] = {};
  std::string third;
  int32_t values11[2] = {};
  std::string fourth;
  int32_t values14[2] = {};
  std::vector<PultExtNode> children;
};
struct PultExtEntry {
  std::string header;
  PultExtNode node;
};
// An entry in its stored form (texts as a 32-bit length counting the
// terminating zero, then the bytes; a node's fields, its child count and its
// children); false for input that is cut short, nests too deep or holds a
// text without its zero.
bool ReadPultExtEntry(qz::ByteReader& in, PultExtEntry& entry);
// Whether the node belongs to the station with that number and role set.
bool MatchesStation(const PultExtNode& node, int32_t number, int32_t roles);
// Refills the table from the table's bytes (a 32-bit count, then the
// entries); the entries that read completely are kept.
void LoadPultExtTable(std::string_view table);
bool PultExtTableFilled();
// By station index (1 .. count); stations of codes 700 to 799 have none.
bool IsStationWithPultExt(int32_t index);
bool FindPultExtForStation(PultExtEntry& out, int32_t index, int32_t roles);
bool FindPultExtByHeader(PultExtEntry& out, std::string_view header);

// ---- The extension records written (the reverse of ReadPultExtEntry) ----
void WritePultExtEntry(qz::ByteWriter& out, const PultExtEntry& entry);
// The entry's bytes into the caller's buffer when they fit in fewer than
// `capacity` bytes: true, and `capacity` := the byte count. Otherwise
// nothing is written into the buffer: false, and `capacity` := the count
// needed.
bool PultExtToBuffer(const PultExtEntry& entry, uint8_t* buffer, size_t& capacity);
// The entry read back from bytes; false for bytes that are not a whole entry.
bool PultExtFromBuffer(PultExtEntry& entry, const uint8_t* bytes, size_t count);
// The node's rectangle from its sides, when right > left and bottom > top.
void SetPultExtRect(PultExtNode& node, double left, double bottom, double right, double top);
