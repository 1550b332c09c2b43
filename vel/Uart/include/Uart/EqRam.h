#pragma once
// The equipment RAM table: which telesignal bits carry a station object's
// state, keyed by the object's "hp" number (its model-memory index), when
// the station files carry precompiled equipment tables.
#include <cstdint>
#include <vector>

#pragma pack(push, 1)
struct EqRamEntry {
  uint16_t subscriber;
  uint16_t bit;      // 0xF0F0 and above: an operand of the logic, no bit
  uint8_t mark;      // 255 first entry of an addressable object, 254 to take out
  uint16_t extra;    // the logic byte and the set-only byte of the table build
  int16_t hp;
  uint8_t ordinal;   // of the bit within its object
};
#pragma pack(pop)
static_assert(sizeof(EqRamEntry) == 10);

inline constexpr uint16_t kNoTsBit = 0xF0F9;

class EqRam {
 public:
  std::vector<EqRamEntry> entries;
  uint8_t sorted = 0;

  // Stable sort by hp (signed).
  void Sort();
  // Moves every entry marked 254 into `out`, both keeping their order.
  void TakeMarked(std::vector<EqRamEntry>& out);
  bool empty() const { return entries.empty(); }
};

// The entries of `hp` whose bit is a bit (below 0xF0F0), in table order.
// Before EqRam::Sort a fatal stop.
void selectByHp(const EqRam& ram, std::vector<EqRamEntry>& out, int16_t hp);

// The telesignal address (subscriber, bit) of an object with `bits` bits
// (1 or 2) at subscriber `subscriber`, address bytes `group`/`start`
// (255/255: none), hp `hp`, with or without the table. No address:
// (0, 0xF0F9).
struct TsAddress {
  uint16_t subscriber = 0;
  uint16_t bit = kNoTsBit;
};
TsAddress UartObjectTsAddress(const EqRam* ram, uint16_t subscriber, uint8_t group, uint8_t start, int bits,
                              int16_t hp);

// The change report of external-trainer mode: the objects whose state
// differs from the copy of the last step, each once, in index order; the
// copy then follows the image. The first step takes the copy (255 for
// every object before it).
class UartChangeReport {
 public:
  std::vector<uint32_t> Step(const uint8_t* image, uint32_t count);
  void Reset() { copy_.clear(); started_ = false; }

 private:
  std::vector<uint8_t> copy_;
  bool started_ = false;
};
