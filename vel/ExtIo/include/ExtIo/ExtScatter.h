#pragma once
// The distribution table of the outside links: which station object drives
// which position of an outside system's telesignal image. The composition's
// table "T.Extra_table3_v5" gives its rows (44 bytes each, README.md); on
// first use they become records, one per filled position. The Neman link
// reads a position as an element number from 1.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#pragma pack(push, 1)
struct ExtScatterRecord {
  int32_t object;           // model-memory index
  uint32_t mask;            // 2: a width-2 object without the single-bit flag, else 1
  uint8_t offWhenFlashing;  // 1: not lit while the state has bit 7 set
  uint8_t offWhenSteady;    // 1: not lit while bit 7 is clear
  uint32_t position;
  int32_t station;          // ESR code
};
#pragma pack(pop)
static_assert(sizeof(ExtScatterRecord) == 18, "ExtScatterRecord is 18 bytes");

inline constexpr size_t kExtScatterRowSize = 44;

// A row as the station file gives it.
struct ExtScatterRow {
  struct Field {
    int32_t station = 0;  // a station number below 256, else an ESR code
    uint16_t position = 0;
    bool Filled() const { return station != 0 && position != 0; }
  };
  std::string object;  // at most 12 characters (1251)
  uint8_t singleBit = 0;
  int32_t station = 0;
  Field fields[3];
};
// Decodes one 44-byte row.
ExtScatterRow ExtScatterDecodeRow(const uint8_t* row);
// Encodes a row (the sample's composition writer and the tests).
std::string ExtScatterEncodeRow(const ExtScatterRow& row);

class ExtScatterTable {
 public:
  void AppendRows(const uint8_t* rows, size_t count);
  bool IsEmpty() const { return records_.empty() && rows_.empty(); }
  bool NeedsBuild() const { return !records_.empty() || rows_.empty(); }
  // Builds the records when rows wait, then gives them. A row naming an
  // object the station lacks is logged with the row and skipped.
  const std::vector<ExtScatterRecord>& Records();

 private:
  std::string rows_;
  std::vector<ExtScatterRecord> records_;
};

// The game's table, created on first use with the composition's rows.
ExtScatterTable& ExtScatterTableInstance();
void ExtScatterTableAppendRows(const uint8_t* rows, size_t count);
bool ExtScatterTableIsEmpty();
bool ExtScatterTableNeedsBuild();
const std::vector<ExtScatterRecord>& ExtScatterTableRecords();

// The ESR code of a station number (0-255) and the inverse, through the
// cached ordered-ESR creator; OE_t::kInvalid when unknown.
int32_t StationCodeOfNumber(int32_t number);
int32_t StationNumberOfCode(int32_t code);
