/*
 * Holds the warnings in force for the current game, together with their comment texts, and answers
 * searches over them. A record carries only the number of its text block; the text lives in a
 * separate map. Once an entry is in the table, replacing, removing or clearing it also releases
 * its block. Readers receive copies taken under a shared recursive lock, so an index stays
 * meaningful only until an entry before it is removed.
 */
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "Dspr/WarningRecord.h"
#include "Dspr/SpanTable.h"
#include "Dspr/WarningServices.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/GameSlots.h"
#include "qzlib/OrdEsr.h"
#include "qzlib/Packed.h"
#include "qzlib/Qz_class.h"

namespace {

// The one table of the warnings in force: entries in order of entry, no
// sort key. Every access below holds the vector registry's lock.
using WarningsTable = std::vector<WarningEntry>;

// What the warnings keep of the game in hand: the WarningsTable (absent
// until its first entry, gone again once emptied), the text blocks by
// number and the last refusal.
struct WarningsGame {
  std::optional<WarningsTable> table;
  std::map<uint32_t, std::string> texts;
  // Numbering starts at 1 because block 0 in a record means no text.
  uint32_t nextText = 1;
  int lastError = 0;
};
constinit const GameSlot<WarningsGame> kWarningsGameSlot("warnings table");
WarningsGame& Game() { return *kWarningsGameSlot; }
constinit const GameSlot<WarningsSingleton> kWarningsSingletonSlot("warnings unit cache");

using Guard = std::lock_guard<std::recursive_mutex>;
// The lock has to be recursive: WarningsTableReplace, for example, calls ReleaseWarningComment,
// which takes it again.
std::recursive_mutex& TableLock() { return qz_Vector::RegistryLock(); }

}  // namespace

WarningsSingleton& WarningsSingleton::Instance() { return *kWarningsSingletonSlot; }

// Types other than 1 count as cancelled here, so type 4 must be judged by WarningIsVoid. A type 1
// record without a place has no period to test and is marked by a negative Vpas.
bool WarningCancelled(const WarningRecord& record) {
  if (record.Type != 1) return true;
  if (!WarningHasPlace(record)) return record.Vpas < 0;
  return record.TimeEnd <= record.TimeStart;
}

// Writes exactly the mark that WarningCancelled tests. A period of 1000 to 5000 becomes 1000 to
// 1000, which is no longer a period; a type 1 record without a place gets speed -1.
void CancelWarning(WarningRecord& record) {
  if (record.Type == 1 && !WarningHasPlace(record))
    record.Vpas = -1;
  else
    record.TimeEnd = record.TimeStart;
}

// Zero takes part like any other value, so 60, 40 and 0 give 0.
int32_t SmallestSpeed(const WarningRecord& record) {
  return std::min({qz::Value(record.Vpas), qz::Value(record.Vgr), qz::Value(record.Vels)});
}

// A window is a type 1 record with all three speeds zero. Cancelling one without a place sets Vpas
// to -1, after which it no longer passes this test.
bool IsTrackWorkWindow(const WarningRecord& record) {
  return record.Type == 1 && record.Vpas == 0 && record.Vgr == 0 && record.Vels == 0;
}

bool WarningHasPlace(const WarningRecord& record) { return record.EsrOne != 0 || record.EsrTwo != 0; }

// Compares the pairs without regard to direction: 5, 9 and 9, 5 both reduce to smallest 5 and
// largest 9.
bool StationPairMatches(int32_t a1, int32_t a2, int32_t b1, int32_t b2) {
  return std::min(a1, a2) == std::min(b1, b2) && std::max(a1, a2) == std::max(b1, b2);
}

// Values below 255 are taken as station numbers already. A larger code with no known number is
// returned unchanged, so callers may still get a code back.
int32_t NormalizeStationToNumber(int32_t value) {
  if (value < 255) return value;
  const uint8_t number = StationNumberOfEsr(value);
  return number != 0 ? number : value;
}

bool WarningIsVoid(const WarningRecord& record) {
  // Type 4 lives by its text: it is void once its block is 0 or no longer held. This test must
  // come first, because WarningCancelled answers true for that type.
  if (record.Type == 4) return !WarningHasComment(record);
  return WarningCancelled(record);
}

bool WarningIsVoid(const WarningEntry& entry) { return WarningIsVoid(entry.record); }

bool WarningEntryCancelled(const WarningEntry& entry) { return WarningIsVoid(entry); }

// Changes the entry as well as testing it: both places are converted to station codes, even when
// the answer is already settled by a train entry or type 4.
bool HasWarningPlace(WarningEntry& entry) {
  entry.CodeOne = StationValueToCode(entry.CodeOne);
  entry.CodeTwo = StationValueToCode(entry.CodeTwo);
  return entry.PlaceKind == kWarningOfTrain || entry.record.Type == 4 || entry.CodeOne != 0;
}

// Type 4 skips the validity code and needs only a first place and a start time.
bool WarningEntryAcceptable(const WarningEntry& entry) {
  if (entry.record.Type == 4) return entry.CodeOne != 0 && entry.record.TimeStart != 0;
  return WarningValidityCode(entry.record) == 0;
}

int WarningLastError() { return Game().lastError; }
void SetWarningLastError(int code) { Game().lastError = code; }

// ---- Text blocks ----

uint32_t WarningCommentBlock(const WarningRecord& record) {
  uint32_t block;
  // The number is stored as raw bytes in the Comment field; memcpy reads it without any demand on
  // alignment.
  std::memcpy(&block, record.Comment, sizeof block);
  return block;
}

// Changes only the number in the record. The old text is not released, so a caller that drops the
// last reference must do that itself.
void SetWarningCommentBlock(WarningRecord& record, uint32_t block) {
  std::memcpy(record.Comment, &block, sizeof block);
}

// An empty text yields 0 and stores nothing, while NewWarningCommentBlock stores even an empty one
// under a real number.
uint32_t NewWarningComment(const std::string& text) {
  if (text.empty()) return 0;
  return NewWarningCommentBlock(text);
}

uint32_t NewWarningCommentBlock(const std::string& text) {
  Guard guard(TableLock());
  WarningsGame& game = Game();
  uint32_t block = game.nextText++;
  if (block == 0) block = game.nextText++;  // the numbers wrapped: 0 is none
  game.texts[block] = text;
  return block;
}

size_t WarningTextBlocksHeld() {
  Guard guard(TableLock());
  return Game().texts.size();
}

void ReleaseWarningComment(uint32_t block) {
  if (block == 0) return;
  Guard guard(TableLock());
  Game().texts.erase(block);
}

// Returns a copy, which stays valid after the lock is released. A number that is not held gives an
// empty text.
std::string WarningCommentText(const WarningRecord& record) {
  const uint32_t block = WarningCommentBlock(record);
  if (block == 0) return {};
  Guard guard(TableLock());
  const auto& texts = Game().texts;
  const auto it = texts.find(block);
  return it != texts.end() ? it->second : std::string();
}

// A nonzero number is not enough; the block must still be held. A held empty text counts as a
// comment.
bool WarningHasComment(const WarningRecord& record) {
  const uint32_t block = WarningCommentBlock(record);
  if (block == 0) return false;
  Guard guard(TableLock());
  return Game().texts.count(block) != 0;
}

int32_t WarningCommentSize(const WarningRecord& record) {
  if (!WarningHasComment(record)) return 0;
  // The extra byte is the terminating zero, so 0 means no comment and 1 means an empty one.
  return static_cast<int32_t>(WarningCommentText(record).size() + 1);
}

// ---- The table ----

bool WarningsTableExists() {
  Guard guard(TableLock());
  return Game().table.has_value();
}

size_t WarningsTableCount() {
  Guard guard(TableLock());
  const auto& table = Game().table;
  return table ? table->size() : 0;
}

// From here the table is responsible for the entry's text block. No check for duplicates is made;
// the result is the index of the new entry.
size_t WarningsTableAppend(const WarningEntry& entry) {
  Guard guard(TableLock());
  auto& table = Game().table;
  if (!table) table.emplace();
  table->push_back(entry);
  return table->size() - 1;
}

void WarningsTableReplace(size_t index, const WarningEntry& entry) {
  Guard guard(TableLock());
  auto& table = Game().table;
  // The code below indexes the table directly and relies on Fault not returning.
  if (!table || index >= table->size()) qz_Vector::Fault("[]", static_cast<int32_t>(index));
  // The old number has to be read before the assignment overwrites it.
  const uint32_t old = WarningCommentBlock((*table)[index].record);
  (*table)[index] = entry;
  // An entry that was copied out, edited and put back has the same block number, so its text must
  // survive.
  if (old != WarningCommentBlock(entry.record)) ReleaseWarningComment(old);
}

// Later entries move down by one index, so a loop that removes must look at the same index again.
// The block is released while the entry can still be read.
void WarningsTableRemove(size_t index) {
  Guard guard(TableLock());
  auto& table = Game().table;
  if (!table || index >= table->size()) qz_Vector::Fault("[]", static_cast<int32_t>(index));
  ReleaseWarningComment(WarningCommentBlock((*table)[index].record));
  table->erase(table->begin() + static_cast<std::ptrdiff_t>(index));
  if (table->empty()) table.reset();
}

// Returns false past the end or without a table and leaves out untouched, which lets callers loop
// until it fails.
bool WarningsTableAt(size_t index, WarningEntry& out) {
  Guard guard(TableLock());
  const auto& table = Game().table;
  if (!table || index >= table->size()) return false;
  out = (*table)[index];
  return true;
}

void ClearWarningsTable() {
  Guard guard(TableLock());
  WarningsGame& game = Game();
  // Releasing changes the text map and not the table, so the loop stays valid. Blocks that belong
  // to no entry remain, and numbering continues where it was.
  if (game.table)
    for (const WarningEntry& entry : *game.table) ReleaseWarningComment(WarningCommentBlock(entry.record));
  game.table.reset();
}

// ---- Lookups ----

namespace {
// Calls `visit` with a copy of each entry in table order until it answers
// false; an absent table is not made.
template <class Visit>
void ForEachEntry(Visit visit) {
  // The lock is held for the whole walk, visits included, so other threads wait until the last
  // visit ends.
  Guard guard(TableLock());
  const auto& table = Game().table;
  if (!table) return;
  for (size_t i = 0; i < table->size(); ++i) {
    const WarningEntry entry = (*table)[i];
    if (!visit(i, entry)) return;
  }
}
}  // namespace

int WarningsCountByType(uint8_t type) {
  int count = 0;
  ForEachEntry([&](size_t, const WarningEntry& e) {
    count += e.record.Type == type;
    return true;
  });
  return count;
}

int WarningsByType(uint8_t type, WarningRecord* out, int n) {
  int copied = 0;
  // This check must precede the walk, because the visitor writes an element before it tests the
  // limit.
  if (out == nullptr || n <= 0) return 0;
  ForEachEntry([&](size_t, const WarningEntry& e) {
    if (e.record.Type == type) out[copied++] = e.record;
    return copied < n;
  });
  return copied;
}

int FindWarningById(WarningRecord& out, int32_t id) {
  std::memset(&out, 0, sizeof out);
  // Only the low 16 bits are compared: 65537 looks for id 1. When nothing matches, out stays
  // zeroed and the result is -1.
  const uint16_t wanted = static_cast<uint16_t>(id);
  int found = -1;
  ForEachEntry([&](size_t i, const WarningEntry& e) {
    if (e.record.Id != wanted) return true;
    out = e.record;
    found = static_cast<int>(i);
    return false;
  });
  return found;
}

// A zero way or type matches any value. A unit outside 1 to 0x0FFFFFFF is accepted only with a way
// to narrow the search.
bool FindTrainWarning(int32_t unit, int32_t way, int32_t number, uint8_t type, WarningRecord* out) {
  if (!WarningsTableExists()) return false;
  if ((unit < 1 || unit > 0x0FFFFFFF) && way == 0) return false;
  bool found = false;
  ForEachEntry([&](size_t, const WarningEntry& e) {
    if (e.CodeOne != 0 || e.ZoneFrom != unit || e.ZoneTo != number) return true;
    if (type != 0 && e.record.Type != type) return true;
    if (way != 0 && e.record.Way != way) return true;
    if (out != nullptr) *out = e.record;
    found = true;
    return false;
  });
  return found;
}

// With out null the search stops at the first match. Otherwise it walks the whole table, because
// several speed limits are merged into one record.
bool FindWarningsOnSpan(int32_t stationA, int32_t stationB, int32_t timeA, int32_t timeB, WarningRecord* out,
                        int32_t way, bool windows) {
  if (out != nullptr) std::memset(out, 0, sizeof *out);
  const int32_t early = std::min(timeA, timeB), late = std::max(timeA, timeB);
  bool any = false;
  ForEachEntry([&](size_t, const WarningEntry& e) {
    const WarningRecord& r = e.record;
    if (r.Type != 1 || !StationPairMatches(r.EsrOne, r.EsrTwo, stationA, stationB)) return true;
    // Both ends are inclusive, so a warning that ends exactly at the early time still matches.
    if (r.TimeEnd < early || r.TimeStart > late) return true;
    if (r.Way != 0 && way != 0 && r.Way != way) return true;
    if (IsTrackWorkWindow(r) != windows) return true;
    any = true;
    if (out == nullptr) return false;
    // A nonzero TimeStart shows that out already holds a match. Limits of 60 on 1000 to 3000 and
    // 40 on 2500 to 5000 merge into 40 on 1000 to 5000, with the first one's period kept. A record
    // with any zero speed replaces the result instead, so among windows the last one wins.
    if (r.Vpas != 0 && r.Vgr != 0 && r.Vels != 0 && out->TimeStart != 0) {
      // A further limit on the span: the widest zone and the lowest speeds.
      out->DistanceFrom = std::min(qz::Value(out->DistanceFrom), std::min(qz::Value(e.ZoneFrom), qz::Value(e.ZoneTo)));
      out->DistanceTo = std::max(qz::Value(out->DistanceTo), std::max(qz::Value(e.ZoneFrom), qz::Value(e.ZoneTo)));
      out->Vpas = std::min(qz::Value(out->Vpas), qz::Value(r.Vpas));
      out->Vgr = std::min(qz::Value(out->Vgr), qz::Value(r.Vgr));
      out->Vels = std::min(qz::Value(out->Vels), qz::Value(r.Vels));
    } else {
      *out = r;
    }
    return true;
  });
  return any;
}

// Counts the unexpired warnings of one type that cover an object. With out null the count is
// complete; otherwise the walk stops after n records, so a result of n may not be the total.
int GetWarningInfo(uint32_t object, WarningRecord* out, uint8_t type, int n) {
  if (!WarningsTableExists() || (out != nullptr && n <= 0)) return 0;
  obj_rec rec{};
  if (object == 0 || !ReadObjectRecord(static_cast<recstore::DbAddr>(object), rec))
    SystemFailureAt("Vel\\warning", __FILE__, __LINE__);
  const bool onSpan = static_cast<unsigned char>(rec.OBJTYPE) == 1 && static_cast<unsigned char>(rec.OBJ_NATURE) == 1;
  WarningEntry probe = MakeWarningEntry(FreshWarningRecord());
  if (onSpan) {
    if (ObjectPositionOnSpan(object, &probe) == 0) return 0;
  } else {
    const size_t length = strnlen(rec.OBJNAME, sizeof rec.OBJNAME);
    // The last byte of the object name is the station number. It is read as unsigned so that
    // values above 127 do not turn negative; 1 to 254 are translated to a code.
    const int32_t number = length == 0 ? 0 : static_cast<unsigned char>(rec.OBJNAME[length - 1]);
    probe.CodeOne = number > 0 && number < 255 ? StationCodeByIndex(number) : number;
    probe.CodeTwo = 0;
    // Away from a span there is no extent to compare: ZoneFrom holds the object's address and must
    // be equal.
    probe.ZoneFrom = static_cast<int32_t>(object);
  }
  const int32_t now = GameClock::Instance().Now();
  int found = 0;
  ForEachEntry([&](size_t, const WarningEntry& e) {
    const WarningRecord& r = e.record;
    // A warning that ends exactly now is already over.
    if (r.Type != type || r.TimeEnd <= now) return true;
    if (!StationPairMatches(e.CodeOne, e.CodeTwo, probe.CodeOne, probe.CodeTwo)) return true;
    if (onSpan) {
      const int32_t way = r.Way, objectWay = probe.record.Way;
      // Ways are compared as bit sets, and zero on either side fits all. Way 1 meets an object on
      // 3, but not one on 2.
      if (way != 0 && objectWay != 0 && (way & objectWay) == 0) return true;
      // The section's extent against the zone, as the covered sections of a
      // span warning are found (SpanCoveredObjects).
      const int32_t lo = std::min(qz::Value(e.ZoneFrom), qz::Value(e.ZoneTo));
      const int32_t hi = std::max(qz::Value(e.ZoneFrom), qz::Value(e.ZoneTo));
      // Touching ends do not overlap: a section from 1000 to 2000 is outside a zone from 2000 to
      // 3000.
      if (!(probe.ZoneTo > lo && probe.ZoneFrom < hi)) return true;
    } else if (e.ZoneFrom != probe.ZoneFrom) {
      return true;
    }
    if (out != nullptr) out[found] = r;
    ++found;
    return out == nullptr || found < n;
  });
  return found;
}
