/*
 * Connects the graph's warning store to the warnings table through a set of callbacks. Lookups
 * walk the table by index, working on copies, and changes are written back with
 * WarningsTableReplace. Restored warnings go through the same entry path as those of a warnings
 * file.
 */
#include "Dspr/WarningsOnGraph.h"

#include <cstring>
#include <vector>

#include "Dspr/WarningApply.h"
#include "Dspr/WarningServices.h"
#include "Dspr/WarningsFile.h"
#include "Hem/HemLoading.h"
#include "Net/PeerLinkRights.h"

namespace {

bool TableRecord(int32_t number, HemWarningRecord& out) {
  // Table ids are compared as 16 bits, so the wider number is cut to that width first.
  const uint16_t id = static_cast<uint16_t>(number);
  WarningEntry e{};
  for (size_t i = 0; WarningsTableAt(i, e); ++i) {
    if (e.record.Id != id) continue;
    out = GraphRecordOf(e);
    return true;
  }
  return false;
}

void ApplyRestored(const std::vector<THemGlobal::RestoredWarning>& restored) {
  std::vector<WarningFileRecord> records;
  for (const THemGlobal::RestoredWarning& w : restored) {
    WarningFileRecord r;
    std::memcpy(&r.record, w.bytes, sizeof r.record);
    // The stored block number only marks that a text follows. It is cleared so that it cannot pick
    // up an unrelated text of the running table; the text itself travels in r.text.
    SetWarningCommentBlock(r.record, 0);
    r.hasText = w.hasText;
    if (w.hasText) r.text = w.text.substr(0, w.text.find('\0'));
    records.push_back(std::move(r));
  }
  ApplyWarningFileRecords(records);
}

bool IsVoid(const WarningRecord& record) { return WarningIsVoid(record); }

// Rebinds every entry with this number, so there is no early exit. The comment block stays the
// same, which makes the replacement keep the text.
void BindUnitThread(uint16_t number, int32_t thId) {
  WarningEntry e{};
  for (size_t i = 0; WarningsTableAt(i, e); ++i) {
    if (e.record.Id != number) continue;
    e.record.Way = thId;
    WarningsTableReplace(i, e);
  }
}

// Train entries are recognised by a zero CodeOne, with the unit in ZoneFrom and the number in
// ZoneTo. The result is a table index, good only until the table changes, or -1.
int32_t UnitWarning(int32_t unit, int32_t number, int32_t thId, uint8_t kind, WarningRecord& out) {
  WarningEntry e{};
  for (size_t i = 0; WarningsTableAt(i, e); ++i) {
    if (e.CodeOne != 0 || e.ZoneFrom != unit || e.ZoneTo != number) continue;
    if (e.record.Type != kind || e.record.Way != thId) continue;
    out = e.record;
    return static_cast<int32_t>(i);
  }
  return -1;
}

bool Reenter(WarningRecord& record, uint8_t mode) { return ApplyWarning(record, mode); }

bool WholeRecord(uint16_t number, WarningRecord& out) {
  WarningEntry e{};
  for (size_t i = 0; WarningsTableAt(i, e); ++i) {
    if (e.record.Id != number) continue;
    out = e.record;
    // The places as codes, as the graph's form of the record has them.
    if (e.PlaceKind != 2) {
      out.EsrOne = e.CodeOne;
      out.EsrTwo = e.CodeTwo;
    }
    return true;
  }
  return false;
}

void LinkMark(uint16_t number, int32_t link) {
  WarningEntry e{};
  bool linked = false;
  for (size_t i = 0; WarningsTableAt(i, e); ++i) {
    if (e.record.Id != number || e.record.Type != 4) continue;
    // In a type 4 record Vpas carries the link and not a speed.
    e.record.Vpas = link;
    WarningsTableReplace(i, e);
    linked = true;
  }
  // Sent once after the loop, and only if some entry was changed.
  if (linked) HemWarningsTransmit(10, number);
}

}  // namespace

HemWarningRecord GraphRecordOf(const WarningEntry& entry) {
  uint8_t bytes[kHemWarningRecordSize];
  std::memcpy(bytes, &entry.record, sizeof bytes);
  HemWarningRecord r = HemReadWarningRecord(bytes);
  // For place kind 2 the record's own two place values are kept, since the codes are not used for
  // it.
  if (entry.PlaceKind != 2) {
    r.firstPlace = entry.CodeOne;
    r.secondPlace = entry.CodeTwo;
  }
  // The text itself is copied, as a block number can be resolved only through this table's text
  // store.
  r.comment = WarningCommentText(entry.record);
  return r;
}

// The store is filled completely before it is handed over, so the graph receives the whole set of
// callbacks at once.
void InstallWarningsOnGraph() {
  HemWarningStore store;
  store.byNumber = TableRecord;
  store.records = WarningsTableForFile;
  store.apply = ApplyRestored;
  store.isVoid = IsVoid;
  store.bindUnitThread = BindUnitThread;
  store.releaseText = FreeHeapBuffer;
  store.unitWarning = UnitWarning;
  store.reenter = Reenter;
  store.linkMark = LinkMark;
  store.wholeRecord = WholeRecord;
  HemSetWarningStore(store);
}
