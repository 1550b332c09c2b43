#pragma once
// The telesignal table of one subscriber: ordered intervals of bits, each
// common to every variant or tied to one value of the subscriber's 4-bit
// "ВАРИАНТ" field, each with a value byte, a previous byte per plane and a
// binding per bit. Bit a of a subscriber lies in byte a / 8 under the mask
// 0x80 >> (a mod 8) (the most significant bit first).
#include <cstdint>
#include <vector>

#pragma pack(push, 1)
// What one telesignal bit drives.
struct TsBinding {
  uint16_t object;    // model-memory index, 0 none
  uint8_t mask;       // the bit's mask within its state byte field
  uint8_t rotation;   // right rotation (32-bit) that brings the mask to the state bits
  uint8_t logic;      // the logic network reads the bit too
  uint8_t setOnly;    // the binding acts only while the bit is set
};
#pragma pack(pop)
static_assert(sizeof(TsBinding) == 6);

// A half-open range of bit addresses.
struct BitInterval {
  int32_t first = 0;
  int32_t end = 0;
  bool Empty() const { return end <= first; }
  // From the larger first to the larger of that and the smaller end.
  static BitInterval Intersect(BitInterval a, BitInterval b);
  // An empty one yields the other; else from the smaller first to the larger end.
  static BitInterval Unite(BitInterval a, BitInterval b);
};

// Two bits of one subscriber that the station data pairs (kept with the
// first interval of the table).
struct TsBitPair {
  int32_t secondByte;   // second bit / 8, from the start of the subscriber's data
  int32_t firstOffset;  // first bit / 8 minus the interval's first bit / 8
  uint8_t secondMask;
  uint8_t firstMask;
};

inline constexpr uint8_t kTsCommon = 255;
inline constexpr uint8_t kTsVariantField = 254;

struct TsInterval {
  struct Cell {
    uint8_t value[2] = {};     // plane 0 steady, plane 1 blink
    uint8_t previous[2] = {};  // the value before the last merge
    TsBinding bind[8] = {};    // by bit, most significant first
  };
  int32_t first = 0;
  int32_t end = 0;
  uint8_t variant = kTsCommon;
  uint8_t kind = 0;
  std::vector<Cell> cells;  // byte positions first / 8 .. (end - 1) / 8
  std::vector<TsBitPair> pairs;
  uint8_t singlePair = 1;

  int32_t FirstByte() const { return first >> 3; }
  bool Contains(int32_t bit) const { return bit >= first && bit < end; }
  bool Overlaps(int32_t a, int32_t b) const { return first < b && a < end; }
  Cell* CellOf(int32_t bit);
  TsBinding* Binding(int32_t bit);
  const TsBinding* Binding(int32_t bit) const;
  // New bounds; the bytes kept keep their content.
  void Resize(int32_t newFirst, int32_t newEnd);
};

class TsTable {
 public:
  explicit TsTable(uint8_t subscriber = 0) : subscriber(subscriber) {}

  // Common bits: a touching common interval grows, else one is inserted in
  // order; overlapping a variant interval logs and fails.
  bool AddInterval(int32_t first, int32_t end);
  // The variant field itself (once per subscriber).
  bool DefineVariantField(int32_t first, int32_t end);
  // The bits first .. end - 1 as they are laid out under variant `variant`.
  void AddVariantInterval(int32_t first, int32_t end, uint8_t variant);
  // The distinct variant values in interval order.
  std::vector<uint8_t> VariantValues() const;
  // The interval that applies to data over [first, end) (whose first byte
  // holds bit `base`): the earliest start first; there a common interval at
  // once, else the one of the variant given (-1: read from the data). -1
  // when none applies (the variant texts are logged).
  int SelectForData(const uint8_t* data, int dataBytes, int32_t base, int32_t first, int32_t end,
                    int variant = -1) const;
  // Grows interval `index` to cover [first, end).
  void Extend(int index, int32_t first, int32_t end);
  // Splits interval `index` at bit `at` (inside it): the index of the upper part.
  int Split(int index, int32_t at);
  // Shrinks interval `index` to its first and last bound bit (kept when none).
  void Trim(int index);
  BitInterval Field() const { return {fieldFirst_, fieldEnd_}; }

  uint8_t subscriber;  // counted from 1
  std::vector<TsInterval> intervals;

 private:
  void Insert(TsInterval interval);
  int32_t fieldFirst_ = -1;
  int32_t fieldEnd_ = -1;
};
