// The board-text table: what every number board and counter shows, one
// entry per element record address, with its wire form and the haul
// boards' sub-entries.
#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "Se/Adjacency.h"
#include "Se/Boards.h"
#include "Se/ModelMemory.h"
#include "qzlib/ByteImage.h"
#include "qzlib/error.h"
#include "qzlib/GameSlots.h"

namespace {

// Compares by position, so the same sections in another order count as a change.
bool SameSubEntries(const std::vector<HaulSubEntry>& a, const std::vector<HaulSubEntry>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].section != b[i].section || !a[i].display.Equals(b[i].display) || a[i].trainKey != b[i].trainKey)
      return false;
  return true;
}

// A sub-entry's 60 bytes; its text travels in a 16-byte slot, so it is cut
// to 15 characters.
void WriteSubEntry(qz::ByteWriter& out, const HaulSubEntry& e) {
  const NumberDisplayRecord& d = e.display;
  const std::string_view text = std::string_view(d.text).substr(0, kHaulSubTextMax);
  out.U32(e.section);
  out.U32(d.board);
  out.I32(d.stateIndex);
  out.I32(d.number);
  out.U32(d.flags);
  out.Zeros(4);
  out.FixedText(text, kHaulSubTextMax + 1);
  // The length of the text after the cut: a 20-character text is written as 15 characters with
  // length 15.
  out.U32(static_cast<uint32_t>(text.size()));
  out.U32(kHaulSubTextMax);
  out.U32(d.textColour);
  out.U32(d.backColour);
  out.U32(e.trainKey);
}

// Takes the fields in the order WriteSubEntry puts them. It checks no bounds itself;
// BoardTextTable::Read makes sure the bytes are there before calling it.
HaulSubEntry ReadSubEntry(qz::ByteReader& in) {
  HaulSubEntry e;
  NumberDisplayRecord& d = e.display;
  e.section = in.U32();
  d.board = in.U32();
  d.stateIndex = in.I32();
  d.number = in.I32();
  d.flags = in.U32();
  in.Skip(4);
  d.text = in.FixedText(kHaulSubTextMax + 1).substr(0, kHaulSubTextMax);
  in.Skip(8);  // the text's length and capacity, implied by the text
  d.textColour = in.U32();
  d.backColour = in.U32();
  e.trainKey = in.U32();
  return e;
}

// The sub-entries are preceded by their length in bytes, not their number: three of them give 180.
// BoardTextTable::Size adds up the same parts, so a change of layout must be made in both, and in
// Read.
void WriteEntry(qz::ByteWriter& out, const BoardTextEntry& e) {
  e.display.Write(out);
  out.U32(static_cast<uint32_t>(kHaulSubEntryBytes * e.subEntries.size()));
  for (const HaulSubEntry& s : e.subEntries) WriteSubEntry(out, s);
}

// A state index a received entry may carry: an element's own index, not a
// repeater's.
bool AcceptableStateIndex(int32_t index) {
  ModelMemory& memory = ModelMemory::Instance();
  // The lower bound is tested first, so a negative index never reaches the cast that would turn it
  // into a huge subscript.
  return index >= 1 && memory.Contains(index) && std::as_const(memory).Repeaters()[static_cast<size_t>(index)] == 0;
}

// An address that yields no element is passed over silently.
void MarkBoardForRedraw(recstore::DbAddr address) {
  const o_base element(address);
  if (element.Address() != 0) element.MarkForRedraw(ModelMemory::Instance().Painted());
}

}  // namespace

namespace {
// The game in hand's board texts.
constinit const GameSlot<BoardTextTable> kBoardTextTableSlot("board texts");
}  // namespace

BoardTextTable& BoardTextTable::Instance() { return *kBoardTextTableSlot; }

// On false the caller's entry is left as it was; Store and the counters rely only on the result
// then.
bool BoardTextTable::Find(recstore::DbAddr address, BoardTextEntry& entry) const {
  for (const BoardTextEntry& e : entries_)
    if (e.display.board == address) {
      entry = e;
      return true;
    }
  return false;
}

void BoardTextTable::Remove(recstore::DbAddr address) {
  std::erase_if(entries_, [address](const BoardTextEntry& e) { return e.display.board == address; });
}

// The board must already have an entry; a missing one is a system failure, which is why Store
// looks it up first.
bool BoardTextTable::Update(const BoardTextEntry& entry) {
  for (BoardTextEntry& e : entries_)
    if (e.display.board == entry.display.board) {
      // Compared before the assignment below, which would otherwise make both sides equal.
      const bool differ = !e.display.Equals(entry.display) || !SameSubEntries(e.subEntries, entry.subEntries);
      e = entry;
      return differ;
    }
  SystemFailureAt("tablo", "o_number", 225);
}

// True means that the table changed. An empty entry deletes the board's entry, and deleting what
// is not there gives false. A new entry is appended only after the lookup failed, which keeps one
// entry per address; storing the same entry twice gives true, then false.
bool BoardTextTable::Store(const BoardTextEntry& entry) {
  BoardTextEntry existing;
  const bool exists = Find(entry.display.board, existing);
  if (entry.Empty()) {
    if (!exists) return false;
    Remove(entry.display.board);
    return true;
  }
  if (exists) return Update(entry);
  entries_.push_back(entry);
  return true;
}

// The 4 is the length field before the sub-entries.
size_t BoardTextTable::Size() const {
  size_t size = 0;
  for (const BoardTextEntry& e : entries_) size += e.display.WrittenSize() + 4 + kHaulSubEntryBytes * e.subEntries.size();
  return size;
}

void BoardTextTable::Write(qz::ByteWriter& out) const {
  for (const BoardTextEntry& e : entries_) WriteEntry(out, e);
}

void BoardTextWrite(void* buffer, size_t size) {
  qz::ByteWriter out;
  BoardTextTable::Instance().Write(out);
  // The texts are gathered in a writer of their own, so a buffer that is too small is noticed
  // before a byte of it is touched.
  if (out.Size() > size) SystemFailureAt("xx", "o_number", 118);
  qz::CopyView(buffer, out.Out());
}

// The block stands for the whole table, not for a set of changes. It is parsed completely into a
// separate list first, so a damaged block or a wrong index leaves the table as it was.
bool BoardTextTable::Read(const void* data, size_t size) {
  qz::ByteReader in(data, size);
  std::vector<BoardTextEntry> received;
  bool badIndex = false;
  while (in.ok() && in.Left() > 0 && !badIndex) {
    BoardTextEntry e;
    e.display.Read(in);
    const uint32_t bytes = in.U32();
    // The length must be a whole number of sub-entries and fit in what is left: 120 gives two, 130
    // fails the reader, and the loop below then reads none.
    if (bytes % kHaulSubEntryBytes != 0 || !in.Has(bytes)) in.Fail();
    for (uint32_t n = 0; in.ok() && n < bytes / kHaulSubEntryBytes; ++n) e.subEntries.push_back(ReadSubEntry(in));
    if (!in.ok()) break;
    if (!AcceptableStateIndex(e.display.stateIndex)) badIndex = true;
    else received.push_back(std::move(e));
  }
  if (!in.ok()) {
    LogError("Табло-номера: принятый блок данных (%zu байт) повреждён, не принят", size);
    return false;
  }
  if (badIndex) {
    LogError("Табло-номера: в принятом блоке данных неверный индекс состояния, блок не принят");
    return false;
  }
  // Presence is judged by state index, not by record address. Entries whose index the block does
  // not name are removed further down; a block without entries therefore empties the table.
  std::set<int32_t> indices;
  for (const BoardTextEntry& e : received) {
    indices.insert(e.display.stateIndex);
    if (Store(e)) MarkBoardForRedraw(e.display.board);
  }
  // Gathered first, because Remove erases from the list this loop walks.
  std::vector<recstore::DbAddr> gone;
  for (const BoardTextEntry& e : entries_)
    if (!indices.contains(e.display.stateIndex)) gone.push_back(e.display.board);
  for (recstore::DbAddr address : gone) {
    Remove(address);
    MarkBoardForRedraw(address);
  }
  return true;
}

// Lists the board's slaves in order and puts a blank sub-entry, with section 0, where two listed
// sections do not adjoin.
void HaulBoardSubEntries(recstore::DbAddr board, std::vector<HaulSubEntry>& subEntries) {
  subEntries.clear();
  const o_base element(board);
  const long count = element.SlaveCount();
  for (long k = 0; k < count; ++k) {
    HaulSubEntry free;
    free.section = element.SlaveRecordAt(k);
    subEntries.push_back(free);
  }
  // The loop below visits only entries with one on either side, so a pair needs its own test: {A,
  // B} becomes {A, blank, B} when neither neighbour of A is B.
  if (subEntries.size() == 2) {
    const NeighbourPair p = AdjacencyNeighbours(subEntries[0].section);
    const recstore::DbAddr second = subEntries[1].section;
    if (p.first != second && p.second != second) subEntries.insert(subEntries.begin() + 1, HaulSubEntry{});
    return;
  }
  for (size_t k = 1; k + 1 < subEntries.size(); ++k) {
    if (subEntries[k].section == 0) continue;
    NeighbourPair p = AdjacencyNeighbours(subEntries[k].section);
    // The neighbours may come in the opposite direction to the list. When neither fits its side
    // they are swapped, so that first stands for the previous entry and second for the next.
    if (p.first != subEntries[k - 1].section && p.second != subEntries[k + 1].section) std::swap(p.first, p.second);
    if (p.first == 0 && subEntries[k - 1].section != 0) {
      subEntries.insert(subEntries.begin() + static_cast<ptrdiff_t>(k), HaulSubEntry{});
      // Steps back onto the section that the insertion moved up. With {A, B, C} and nothing before
      // B, the list becomes {A, blank, B, C} and k goes from 1 to 2; without this B would be
      // examined again.
      ++k;
    } else if (p.second == 0 && subEntries[k + 1].section != 0) {
      // The blank goes after the section, and the next turn skips it by its zero section.
      subEntries.insert(subEntries.begin() + static_cast<ptrdiff_t>(k) + 1, HaulSubEntry{});
    }
  }
}
