#pragma once
// The block systems of the hauls: the haul section chains, the stored
// record of a block set (`BlockCell`) with its process-wide list, the
// block-set classes with their thirteen operations, the set-up of every set
// from the station markup and the entry points through which the buttons,
// the route logic and the train movement reach the sets. All of it runs on
// the thread that holds the model lock.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "recstore/schema.h"

using recstore::DbAddr;

// ---- Haul section chains ----

// One haul as an ordered row of its track sections (OBJTYPE 1) from end A
// to end B, with the station codes at the two ends (0 when unknown).
class HaulChain {
 public:
  // Fills the chain through the section; returns (code A, code B) in the
  // two outputs as well.
  void Build(DbAddr section, int32_t* codeA = nullptr, int32_t* codeB = nullptr);
  bool Contains(DbAddr section) const;
  void NeighboursOf(DbAddr section, DbAddr* previous, DbAddr* next) const;
  // The first section in chain order that owns a member of the set
  // (OBJ_OR_SET: the first section that belongs to a route); 0 for none.
  DbAddr FirstMemberOf(int set) const;
  // Reverses the sections (not the codes) when the code is not code A.
  void TurnToStart(int32_t code);
  bool AnyOccupied() const;

  std::vector<DbAddr> sections;
  int32_t codeA = 0, codeB = 0;
};

// The chains of the hauls that the block sets cover, filled at set-up.
class HaulChainList {
 public:
  static HaulChainList& Instance();
  void AddFor(DbAddr section);
  bool Contains(DbAddr section) const;
  void Clear() { chains_.clear(); }
  const std::vector<HaulChain>& Chains() const { return chains_; }

 private:
  std::vector<HaulChain> chains_;
};
// A copy of the first chain that holds the section; empty with codes 0.
HaulChain HaulChainOfSection(DbAddr section);
// The section at the other end of the haul whose end is `section` (the
// last section of its chain when it is the first, else the first); 0 when
// the section is no haul section.
DbAddr HaulFarEnd(DbAddr section);

// ---- The stored record ----

// Kinds of block set.
enum BlockKind : int32_t {
  kBlockAB = 1,
  kBlockPB = 2,
  kBlockOneWay = 16,
  kBlockSetun = 32,
  kBlockDncPermit = 64,
};

#pragma pack(push, 1)
// One block set, stored byte for byte in the saved game. The first 96 bytes
// are 32-bit words addressed by their byte offset (`At`).
struct BlockCell {
  static constexpr int kLampCount = 0, kKind = 4, kOccupied = 8, kIndex = 12, kHolder = 16, kEndA = 20,
                       kEndB = 24, kStationA = 28, kStationB = 32, kDirLampA = 36, kDirLampB = 40;
  int32_t words[24];
  uint8_t endCodeA;
  uint8_t endCodeB;
  uint8_t trackNumber;
  uint8_t reserved0;
  uint8_t reserved[8];

  int32_t& At(int offset) { return words[offset / 4]; }
  int32_t At(int offset) const { return words[offset / 4]; }
  int32_t& LampCount() { return At(kLampCount); }
  int32_t& Kind() { return At(kKind); }
  int32_t& Occupied() { return At(kOccupied); }
  int32_t& Index() { return At(kIndex); }
  int32_t& Holder() { return At(kHolder); }
  int32_t& EndA() { return At(kEndA); }
  int32_t& EndB() { return At(kEndB); }
  int32_t& StationA() { return At(kStationA); }
  int32_t& StationB() { return At(kStationB); }
  int32_t& DirLampA() { return At(kDirLampA); }
  int32_t& DirLampB() { return At(kDirLampB); }
};
#pragma pack(pop)
static_assert(sizeof(BlockCell) == 108);

// The process-wide list of block sets.
std::vector<BlockCell>& BlockCellList();

// The saved game's block of the list: the records one after the other.
inline constexpr const char* kBlockCellsBlockName = "Вектор ячеек автоблокировки";
std::string BlockCellsSaveBlock();
// Copies the stored records over the list element by element, appending
// where the list is shorter. A block that is not a whole number of records
// or holds a record of an unknown kind, a lamp count that is not its
// kind's or an index that is not its position (or -1) is refused with
// "Ошибка при загрузке сохраненной игры" in `error`; the list then stays as
// it was.
bool BlockCellsRestoreBlock(std::string_view block, std::string& error);

// ---- The markup of one end ----

struct BlockMarkup {
  DbAddr buttons[4] = {};
  DbAddr objects[5] = {};
};

// ---- The block-set classes ----

// A handle on one record, built on the stack for one operation. Built for
// -1 it appends a zeroed record with index -1 and removes it again when it
// is destroyed, unless SetUp kept it.
class Block_Complect_t {
 public:
  explicit Block_Complect_t(int index);
  virtual ~Block_Complect_t();
  Block_Complect_t(const Block_Complect_t&) = delete;
  Block_Complect_t& operator=(const Block_Complect_t&) = delete;

  virtual int OnButton(DbAddr button, int pressed) = 0;
  virtual void ResetIndication() = 0;
  virtual int CheckMarkup(const BlockMarkup& markup) = 0;
  virtual bool IsForeignButton(DbAddr button) = 0;
  virtual int SetUp(const BlockMarkup* own, const BlockMarkup* other) = 0;
  virtual bool AttachOtherEnd(const BlockMarkup* other) = 0;
  virtual void ShowOccupancy() = 0;
  virtual void ChangeDirection() = 0;
  virtual BlockMarkup ReverseMarkup(BlockMarkup markup) = 0;
  virtual DbAddr EndButton(bool endA) = 0;
  virtual bool HasBothEnds() = 0;
  virtual int OnTrainAtEnd(DbAddr holder, DbAddr end, int entering, int trainNumber) = 0;
  virtual int MayEnter(DbAddr holder, DbAddr end) = 0;

  BlockCell& Cell();
  int Position() const { return position_; }
  bool OwnsRecord() const { return (flags_ & 1) != 0; }
  void KeepRecord() { flags_ = static_cast<uint8_t>(flags_ & ~1); }

 protected:
  // End A as the kinds tell it: the object is end A or neither end; both
  // ends one section: the holder's station is end A's.
  bool IsAtEndA(DbAddr holder, DbAddr end);
  // The common part of SetUp: ends A and B from the markups (false: the
  // markup is unusable).
  bool TakeEnds(const BlockMarkup* own, const BlockMarkup* other, int failLine, const char* source);
  // The ends part of AttachOtherEnd: the other end's section must be one of
  // two known ends, else it fills the missing one.
  bool TakeOtherEnd(const BlockMarkup* other);

 private:
  uint8_t flags_ = 0;
  int position_ = -1;
};

// Where a kind keeps the buttons of its two ends in its cell (offsets),
// block button first.
struct BlockEndButtons {
  int count;
  int a[4], b[4];
};

// The kinds of block set whose end buttons stand in a table of their cell:
// the operations that only the table tells apart are this class's, and a
// kind names its table.
class Block_ButtonTable : public Block_Complect_t {
 public:
  using Block_Complect_t::Block_Complect_t;
  bool IsForeignButton(DbAddr button) override;
  DbAddr EndButton(bool endA) override;
  bool HasBothEnds() override;
  // The occupancy lamp (offset 52): 1 while the set is busy, else 2.
  void ShowOccupancy() override;

 protected:
  virtual const BlockEndButtons& Buttons() const = 0;
};

// The operations that each automatic kind defines (ResetIndication does
// nothing for them).
#define BLOCK_AUTOMATIC_KIND_OPERATIONS                                                \
  using Block_ButtonTable::Block_ButtonTable;                                           \
  int OnButton(DbAddr button, int pressed) override;                                    \
  void ResetIndication() override {}                                                    \
  int CheckMarkup(const BlockMarkup& markup) override;                                  \
  int SetUp(const BlockMarkup* own, const BlockMarkup* other) override;                 \
  bool AttachOtherEnd(const BlockMarkup* other) override;                               \
  void ChangeDirection() override;                                                      \
  BlockMarkup ReverseMarkup(BlockMarkup markup) override;                               \
  int OnTrainAtEnd(DbAddr holder, DbAddr end, int entering, int trainNumber) override; \
  int MayEnter(DbAddr holder, DbAddr end) override;                                     \
                                                                                        \
 protected:                                                                             \
  const BlockEndButtons& Buttons() const override;

class Block_AB : public Block_ButtonTable {
 public:
  BLOCK_AUTOMATIC_KIND_OPERATIONS
};

class Block_AB_OneWay : public Block_ButtonTable {
 public:
  BLOCK_AUTOMATIC_KIND_OPERATIONS
};

class Block_AB_DNC_Permit : public Block_ButtonTable {
 public:
  BLOCK_AUTOMATIC_KIND_OPERATIONS
};

// The general handle: a record's class comes with RebuildAsKind.
class Block_t : public Block_AB_DNC_Permit {
 public:
  using Block_AB_DNC_Permit::Block_AB_DNC_Permit;
};

class Block_AB_Setun : public Block_ButtonTable {
 public:
  // The lamp D, else D', shows the occupancy.
  void ShowOccupancy() override;
  BLOCK_AUTOMATIC_KIND_OPERATIONS
};

class Block_PB : public Block_ButtonTable {
 public:
  using Block_ButtonTable::Block_ButtonTable;
  int OnButton(DbAddr button, int pressed) override;
  void ResetIndication() override;
  int CheckMarkup(const BlockMarkup& markup) override;
  int SetUp(const BlockMarkup* own, const BlockMarkup* other) override;
  bool AttachOtherEnd(const BlockMarkup* other) override;
  void ShowOccupancy() override;
  void ChangeDirection() override;
  BlockMarkup ReverseMarkup(BlockMarkup markup) override { return markup; }
  int OnTrainAtEnd(DbAddr holder, DbAddr end, int entering, int trainNumber) override;
  int MayEnter(DbAddr holder, DbAddr end) override;

 protected:
  const BlockEndButtons& Buttons() const override;
};

// The view of the direction buttons ("k"): attaches a direction button's
// lamp to a record whose kind it leaves as it is.
class Block_KB : public Block_Complect_t {
 public:
  using Block_Complect_t::Block_Complect_t;
  int OnButton(DbAddr, int) override { return 1; }
  void ResetIndication() override {}
  int CheckMarkup(const BlockMarkup&) override { return 1; }
  bool IsForeignButton(DbAddr) override { return true; }
  int SetUp(const BlockMarkup* own, const BlockMarkup* other) override;
  bool AttachOtherEnd(const BlockMarkup*) override { return true; }
  void ShowOccupancy() override {}
  void ChangeDirection() override {}
  BlockMarkup ReverseMarkup(BlockMarkup markup) override { return markup; }
  DbAddr EndButton(bool) override { return 0; }
  bool HasBothEnds() override { return false; }
  int OnTrainAtEnd(DbAddr, DbAddr, int, int) override { return 0; }
  int MayEnter(DbAddr, DbAddr) override { return 0; }
};

// The handle of a record's kind, bound by the record's own index field (a
// record with index -1 gives a fresh empty record owned by the handle). A
// kind outside the five is the fatal stop.
std::unique_ptr<Block_Complect_t> RebuildAsKind(int index);
// A handle for a new record of the kind of a letter or numeric code
// ("k", "x", 1, 4: kind 1; "b", 2; "y", 16; "z", 32; "w", 64), its lamp
// count set; any other code is the fatal stop.
std::unique_ptr<Block_Complect_t> NewBlockSetOfCode(int code);
int32_t BlockKindOfCode(int code);
int32_t BlockLampCountOfKind(int32_t kind);

// ---- Haul signals shared by the kinds ----

void SetHaulSignalsAtSection(const BlockCell& cell, DbAddr section);
void RelockHaul(const BlockCell& cell);
void SwapBlockEnds(BlockCell& cell);

// ---- Entry points ----

// Builds every block set from the markup.
void SetUpBlockSets();
// The markup named a signal whose direction cannot be told: the program is
// to close after the set-up pass.
bool BlockMarkupFailed();
void RefreshBlockSets();
void HandleBlockButton(const std::string& name, int press, int setUp);
int BlockMayEnter(DbAddr holder, DbAddr section);
int BlockTrainAtEnd(DbAddr holder, DbAddr section, int entering, int trainNumber);
int CheckTrainPlacementOnBlock(DbAddr section, int trainNumber);
void RefreshBlockOccupancy(DbAddr section, int occupied);
int32_t BlockKindOfObject(DbAddr object);
int32_t BlockStationB(int index);
int BlockSetOfEndObject(DbAddr object);
int FindBlockSetByCodes(int trackNumber, int code1, int code2);
// The routes' signal at a haul section's end: the "НО_"/"ЧО_" object.
int HaulSignalIndex(DbAddr holder, DbAddr section);
void DispatcherPermissionButton(const std::string& name, int press);

// ---- Set-up ----

int CreateBlockSetFromButton(const std::string& name);
void FinishBlockSet(Block_Complect_t& handle);
void AttachDirectionButtons(const std::string& name);
bool BuildBlockMarkup(BlockMarkup& markup, DbAddr route);
void ReadRouteButtons(DbAddr route, DbAddr buttons[4], bool withAliases);
void CollectButtonAliases(DbAddr route);
bool RoutesEquivalent(DbAddr x, DbAddr y);
bool MatchOtherEndMarkup(const BlockMarkup& own, BlockMarkup& other);
int32_t BlockDirectionStation(BlockCell& cell);
bool MarkBlockEndObject(recstore::ObjRec& image, DbAddr section, bool live);

// Forgets the sets, the chains and the aliases (a new composition: tests).
void ResetBlockSystems();
