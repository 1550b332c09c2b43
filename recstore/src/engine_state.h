#pragma once
// The engine's state (one per game, see engine.cpp), shared by the operations and the file
// reader and writer.
#include "recstore/engine.h"
#include "sorted_pages.h"

#include <array>
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace recstore::detail {

inline constexpr int kDataFiles = 4;
inline constexpr int kKeys = 13;
inline constexpr uint32_t kMaxSlot = 0x00FFFFFF;

// A key value normalised so that comparing the bytes gives the key's order:
// texts NUL-padded, integers big-endian with the sign bit flipped, addresses
// big-endian; compound keys as their parts one after another.
using KeyBytes = std::array<uint8_t, 13>;
// A key's entry: the value as two big-endian words (so that the map compares
// integers, not bytes) and the sequence in which it entered the key, which
// tells equal values apart.
struct KeyEntry {
  uint64_t hi = 0, lo = 0;
  uint64_t seq = 0;
  friend auto operator<=>(const KeyEntry&, const KeyEntry&) = default;
  bool SameValue(const KeyEntry& other) const { return hi == other.hi && lo == other.lo; }
};
inline KeyEntry MakeEntry(const KeyBytes& value, uint64_t seq) {
  KeyEntry e;
  for (int i = 0; i < 8; ++i) e.hi = e.hi << 8 | value[i];
  for (int i = 8; i < 13; ++i) e.lo = e.lo << 8 | value[i];
  e.seq = seq;
  return e;
}
using KeyMap = SortedPages<KeyEntry, DbAddr>;

struct KeyPart {
  FieldKind kind;
  uint16_t offset;
  uint16_t width;
};

struct KeyLayout {
  const FieldInfo* field;
  int typeIndex;
  int fileNumber;
  std::vector<KeyPart> parts;
};

struct TypeLayout {
  const RecordInfo* info;
  int dataFile;                 // index into Engine::files
  std::vector<int> ownedSets;   // set indexes, schema order
  std::vector<int> memberSets;  // set indexes, schema order
  std::vector<int> keys;        // key indexes
};

struct OwnerLink {
  DbAddr first = 0, last = 0;
  uint32_t count = 0;
};
struct MemberLink {
  DbAddr owner = 0, prev = 0, next = 0;
};

struct Rec {
  int typeIndex = 0;
  std::vector<uint8_t> image;
  std::vector<OwnerLink> owns;      // parallel to TypeLayout::ownedSets
  std::vector<MemberLink> member;   // parallel to TypeLayout::memberSets
  std::vector<uint64_t> keySeq;     // parallel to TypeLayout::keys
};

// The records of a data file by slot. Slots are held in pages of 1024 that
// exist only while they hold a record, so that the table costs what its live
// records cost, however far apart their slots lie: the highest slot given
// out may lie far above the records a file holds (records deleted, or a
// file that claims a high slot), and nothing is sized by that distance.
class SlotTable {
 public:
  Rec* Get(uint32_t slot) const {
    const size_t p = slot >> kPageBits;
    if (slot == 0 || p >= pages_.size() || !pages_[p]) return nullptr;
    return pages_[p]->recs[slot & kPageMask].get();
  }
  void Put(uint32_t slot, std::unique_ptr<Rec> rec) {
    const size_t p = slot >> kPageBits;
    if (p >= pages_.size()) pages_.resize(p + 1);
    if (!pages_[p]) pages_[p] = std::make_unique<Page>();
    std::unique_ptr<Rec>& place = pages_[p]->recs[slot & kPageMask];
    if (!place) ++pages_[p]->live;
    place = std::move(rec);
  }
  void Remove(uint32_t slot) {
    const size_t p = slot >> kPageBits;
    if (p >= pages_.size() || !pages_[p] || !pages_[p]->recs[slot & kPageMask]) return;
    pages_[p]->recs[slot & kPageMask].reset();
    if (--pages_[p]->live == 0) pages_[p].reset();
  }
  void Clear() { pages_.clear(); }
  // The live records with their slots, in rising slot order.
  std::vector<std::pair<uint32_t, Rec*>> Live() const {
    std::vector<std::pair<uint32_t, Rec*>> out;
    for (size_t p = 0; p < pages_.size(); ++p) {
      if (!pages_[p]) continue;
      for (uint32_t i = 0; i <= kPageMask; ++i)
        if (Rec* rec = pages_[p]->recs[i].get()) out.emplace_back(static_cast<uint32_t>(p << kPageBits | i), rec);
    }
    return out;
  }

 private:
  static constexpr uint32_t kPageBits = 10;
  static constexpr uint32_t kPageMask = (1u << kPageBits) - 1;
  struct Page {
    std::array<std::unique_ptr<Rec>, size_t{1} << kPageBits> recs;
    uint32_t live = 0;
  };
  std::vector<std::unique_ptr<Page>> pages_;
};

struct DataFile {
  int number = 0;
  uint32_t lastSlot = 0;  // highest slot ever given out
  SlotTable slots;
};

struct KeyIndex {
  KeyMap map;
  uint64_t nextSeq = 1;
  std::optional<KeyEntry> pos;  // "after this entry"; none: before the first
  // The map's entry at `pos` while the map is unchanged (same version), so
  // that a walk over the key steps on without a search.
  struct Place {
    KeyMap::const_iterator it;
    uint64_t version = 0;
  };
  std::optional<Place> posAt;
};

struct SetCurrency {
  DbAddr owner = 0, member = 0;
};

struct Engine {
  bool open = false;
  std::filesystem::path dictionaryFolder, dataFolder;
  StoreTuning tuning;
  std::array<DataFile, kDataFiles> files;
  std::array<KeyIndex, kKeys> keys;
  std::array<std::set<DbAddr>, kRecordTypes> byType;
  std::array<std::optional<DbAddr>, kRecordTypes> scanPos;
  std::array<SetCurrency, kSets> sets;
  DbAddr current = 0;
  int status = 0;
  std::string openError;
  // See LayoutGeneration (engine.h).
  uint64_t layoutGeneration = 0;
};

Engine& State();
const TypeLayout& Layout(int typeIndex);
const KeyLayout& Key(int keyIndex);
int DataFileIndex(int fileNumber);  // -1 when not a data file
int OwnedSlot(int typeIndex, int setIndex);   // -1 when the type does not own the set
int MemberSlot(int typeIndex, int setIndex);  // -1 when not a member type
Rec* Lookup(DbAddr address);
DbAddr MakeAddress(int fileNumber, uint32_t slot);
KeyBytes KeyValueOf(const KeyLayout& key, const uint8_t* image);
// Puts a record into the indexes (keys at the end of their equal values).
void IndexRecord(DbAddr address, Rec& rec);
// Empties the store's contents and currency (not the folders and tuning).
void ClearContents();

// Reads all files of the data folder into the state; on kDamagedFile the
// reason is in State().openError. Writes all files.
int LoadFiles();
int SaveFiles();
std::filesystem::path FilePath(const std::filesystem::path& folder, int fileNumber);

// Passes an error status through the error hook; records other statuses.
int Fail(int status);
int Done(int status);

}  // namespace recstore::detail
