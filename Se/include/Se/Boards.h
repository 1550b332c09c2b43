#pragma once
// Number boards: hard boards (type 11), soft boards (type 12) and the haul
// boards (o_peregon, a soft board whose element, or whose master, leads two
// or more slaves). Recognisers as in Tracks.h.
//
// What a board shows lives apart from its record, in the process-wide
// board-text table (BoardTextTable); the server sends that table to its
// clients in its state parcels (wire form in Se/README.md, "Board texts"),
// the saved game keeps it, and a client or a restored game replaces its
// own with what it receives. The table also holds the counters' counts.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Se/Lamps.h"
#include "Se/Signals.h"
#include "qzlib/ByteImage.h"
#include "recstore/schema.h"

namespace wl {
class TDC;
}

// ---- What a board shows for one train ----

// A colour that is not set (neither palette index nor colour value).
inline constexpr uint32_t kColourNone = 0xFFFFFFFFu;
// Display-record flags: bits 0..5 the unit's letter, 0x40 the number is
// being taken off, 0x80 the train stands in the gap beside the section.
inline constexpr uint32_t kDisplayRemove = 0x40;
inline constexpr uint32_t kDisplayInGap = 0x80;

struct NumberDisplayRecord {
  recstore::DbAddr board = 0;  // the key of the board's entry; 0 = none
  int32_t stateIndex = -1;     // the board's model-memory index
  int32_t number = 0;          // 0 = none
  uint32_t flags = 0;
  std::string text;
  uint32_t textColour = kColourNone, backColour = kColourNone;

  // Empty record; the board and its index when given, then filled from the
  // unit when one is given.
  void Init(recstore::DbAddr boardAddress, const recstore::PeRec* unit);
  // Number, text and colour from the unit; the flags b with the remove bit
  // (a < 0) or the unit's letter. Answers a.
  int FillFromUnit(const recstore::PeRec& unit, int a, uint32_t b);
  // State index, number, flags and text (not the board nor the colours).
  bool Equals(const NumberDisplayRecord& other) const;
  // The written form: five 32-bit values, the text with its NUL, the two
  // colours; text length + 29 bytes.
  size_t WrittenSize() const { return text.size() + 29; }
  void Write(qz::ByteWriter& out) const;
  // Reads the written form; a text length that does not fit leaves the
  // reader bad (checked once by the caller).
  void Read(qz::ByteReader& in);
};

// The four-colour number setting [настройка] "Цвет" packed into 16 bits
// (first index in bits 12..15); a value of 0 is read again at the next use.
uint16_t NumberColourSetting();
// The packing of a setting text ("12,11,10,15"; missing numbers count 0).
uint16_t PackNumberColours(std::string_view text);
// The colour of a number: a palette index 0..15 from the setting, or the
// light grey colour value above 20000.
uint32_t NumberColour(int32_t number);
inline constexpr uint32_t kLightGrey = 0xC0C0C0u;
// The number in decimal followed by the suffix.
std::string NumberText(int32_t number, std::string_view suffix = {});
// The number a unit shows (10000..10004 for units that are not trains,
// conditional numbers + 20000).
int32_t DisplayNumberOfUnit(const recstore::PeRec& unit);
std::string UnitDisplayText(const recstore::PeRec& unit);

// The working object of one board update: the display record, the section
// the number belongs to, the unit shown (its key and its record).
class TrainNumberDisplay {
 public:
  NumberDisplayRecord record;
  recstore::DbAddr section = 0;
  uint32_t trainKey = 0;
  recstore::PeRec unit{};

  void Reset();
  // The board and its state index.
  void SetBoard(recstore::DbAddr board);
  // Shows the unit on the board.
  bool SetFromUnit(recstore::DbAddr unitAddress);
  // Chooses among the units on the section the one its board shows:
  // trains before other units, the lowest train number, the first met
  // among equals; a unit whose check-up time lies ahead before one without.
  void UpdateForSection(recstore::DbAddr sectionAddress);
  void UpdateFromUnit(recstore::DbAddr unitAddress);
  void MergeUnit(const recstore::PeRec& view, recstore::DbAddr unitAddress);
  // Hands the display to its board (RefreshNumberDisplay); answers whether
  // the board's entry changed.
  bool Refresh();
  // Takes the unit's number off the board; then, with showAgain, shows the
  // display's own number again.
  void TakeOff(uint32_t key, bool showAgain);

 private:
  void Take(const recstore::PeRec& view, recstore::DbAddr unitAddress);
};
// The owner of the element in SLAVE_SET (the board of a section); 0 for
// none.
recstore::DbAddr SectionMaster(recstore::DbAddr element);
// The rolling units standing on the element (head or tail there), at most
// `capacity`.
std::vector<recstore::DbAddr> UnitsOnSection(recstore::DbAddr element, size_t capacity);

// ---- The board-text table ----

struct HaulSubEntry {
  recstore::DbAddr section = 0;  // 0: the gap between two sections
  NumberDisplayRecord display;
  uint32_t trainKey = 0;  // 0 = free
};

struct BoardTextEntry {
  NumberDisplayRecord display;  // display.board is the key
  std::vector<HaulSubEntry> subEntries;  // a haul board's only
  bool Empty() const { return display.number == 0 && subEntries.empty(); }
};

// The bytes of one sub-entry on the wire, and the longest sub-entry text.
inline constexpr size_t kHaulSubEntryBytes = 60;
inline constexpr size_t kHaulSubTextMax = 15;

class BoardTextTable {
 public:
  static BoardTextTable& Instance();
  const std::vector<BoardTextEntry>& Entries() const { return entries_; }
  void Clear() { entries_.clear(); }

  bool Find(recstore::DbAddr address, BoardTextEntry& entry) const;
  // An empty entry removes the address's entry; answers whether the table
  // changed.
  bool Store(const BoardTextEntry& entry);

  size_t Size() const;
  // Appends the table in its wire form.
  void Write(qz::ByteWriter& out) const;
  // Replaces the table by a received one. A block that does not parse (a
  // length past its end, a count that does not fit, a state index that is
  // not an element's) is refused whole with a log line: the table stays as
  // it was and false is answered.
  bool Read(const void* data, size_t size);

 private:
  void Remove(recstore::DbAddr address);
  bool Update(const BoardTextEntry& entry);
  std::vector<BoardTextEntry> entries_;
};

// The table's functions by their system names.
inline bool BoardTextFind(recstore::DbAddr address, BoardTextEntry& entry) {
  return BoardTextTable::Instance().Find(address, entry);
}
inline bool BoardTextStore(const BoardTextEntry& entry) { return BoardTextTable::Instance().Store(entry); }
inline size_t BoardTextSize() { return BoardTextTable::Instance().Size(); }
// Writes into the buffer; a buffer smaller than BoardTextSize is the
// program's own fault (fatal).
void BoardTextWrite(void* buffer, size_t size);
inline bool BoardTextRead(const void* buffer, size_t size) { return BoardTextTable::Instance().Read(buffer, size); }
// After the table was replaced by a received one: the debug trace's line of
// each counter whose count differs from its count in `before`.
void TraceCounterChanges(const std::vector<BoardTextEntry>& before);

// One free sub-entry per slave of the haul board in set order, with gap
// sub-entries where two sections of the set are not neighbours.
void HaulBoardSubEntries(recstore::DbAddr board, std::vector<HaulSubEntry>& subEntries);

// ---- Haul-board label layout ----

// The labels of one painting of a haul board along x: each with its width,
// its desired centre and its actual centre; the board's bounds.
class HaulLayout {
 public:
  struct Label {
    NumberDisplayRecord display;
    int width = 0;
    int desired = 0;
    int centre = 0;
    int Left() const { return centre - width / 2; }
    int Right() const { return centre - width / 2 + width; }
  };
  HaulLayout(int left, int right) : left_(left), right_(right) {}
  // The centre clamped so that the label ends at the right bound, then
  // starts at the left one.
  int Clamp(int centre, int width) const;
  // Inserts in order of desired centre, then width; moves it beside its
  // neighbours. Answers its index.
  size_t Place(Label label);
  // Makes room for label a by growing it pixel by pixel, shifting the
  // labels beside it at the least cost.
  void Spread(size_t a);
  // Side by side from the left bound, pressed together evenly.
  void Even();
  // A label at its desired centre, clamped, placed and spread.
  void Add(Label label);
  const std::vector<Label>& Labels() const { return labels_; }
  int Gap(size_t leftLabel, size_t rightLabel) const { return labels_[rightLabel].Left() - labels_[leftLabel].Right(); }

 private:
  static constexpr int64_t kImpossible = INT64_MAX;
  int64_t Cost(size_t a, int side, int& shift) const;
  size_t Push(size_t a, int side, int shift);
  std::vector<Label> labels_;
  int left_, right_;
};

// ---- The board classes ----

// Setting [настройка] "Лампа_Номер" as the chain pass read it: boards take
// the lamp form (an unlit board stays visible).
bool NumberBoardLampForm();

class o_numbas : public o_lamp {
 public:
  // The element as a board; its own class (kept) decides what the
  // operations do.
  explicit o_numbas(const o_base& board) : o_lamp(board, SeCopy{}) {}
  // The board at the record address, classified.
  static o_numbas At(recstore::DbAddr address);
  // A train's number shown on, or (remove flag) taken off, the board;
  // answers whether its entry changed.
  bool PaintNumber(const NumberDisplayRecord& record, recstore::DbAddr section, uint32_t trainKey);
  // Keeps the board's state and its section's in step (hard and soft
  // boards; nothing for the others).
  void Refresh();
  // The painted element's event records, then Refresh.
  void StateChanged(int oldState, int newState);
  // The plain board, or the haul board with its labels.
  void Paint(wl::TDC& dc);

 protected:
  o_numbas(const o_base& o, SeCopy c) : o_lamp(o, c) {}

 private:
  bool PaintHaulNumber(const NumberDisplayRecord& record, recstore::DbAddr section, uint32_t trainKey);
  void RefreshHard();
  void RefreshSoft();
  void PaintPlain(wl::TDC& dc);
  void PaintHaul(wl::TDC& dc);
  HaulLayout MakeHaulLayout(const BoardTextEntry& entry, const PieceHeader& piece, wl::TDC& dc) const;
};
SE_ELEMENT_CLASS(o_numberHard, o_numbas, OBJTYPE == 11);
SE_ELEMENT_REFINED(o_number, o_numberHard, true);
SE_ELEMENT_CLASS(o_numberSoft, o_numbas, OBJTYPE == 12);
class o_peregon : public o_numberSoft {
 public:
  // A soft board taken as a haul board (the classification decides which).
  explicit o_peregon(const o_base& o) : o_numberSoft(o) { Accept(SeClass::o_peregon, true); }
};

// The palette index of the station's background: the low byte of the
// station record's BackgroundColorIndex, which the station window sets
// when it is created (0 before). An unlit board and a board of an approach
// take it.
uint8_t StationBackgroundIndex(const StationRecord& station);

// ---- Board track chains ----

// The boards of every station (OBJTYPE 11 and 12); a board naming its
// stretch by its two end sections gets the whole chain of sections between
// them (not when restoring a saved game, whose boards are stored whole).
// The boards left as they were stay in NumberBoardList; answers their
// count.
int32_t ReadNumberBoards(bool restoring);
const std::vector<recstore::DbAddr>& NumberBoardList();
std::vector<recstore::DbAddr> BuildNumberBoardChain(recstore::DbAddr first, recstore::DbAddr second,
                                                    recstore::DbAddr board);
void SetNumberBoardSlaves(const std::vector<recstore::DbAddr>& chain, recstore::DbAddr board);
[[noreturn]] void NumberBoardFault(recstore::DbAddr element, recstore::DbAddr board, const char* text);
