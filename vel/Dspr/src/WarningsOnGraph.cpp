#include "Dspr/WarningsOnGraph.h"

#include <cstring>
#include <vector>

#include "Dspr/WarningsFile.h"
#include "Hem/HemLoading.h"

namespace {

bool TableRecord(int32_t number, HemWarningRecord& out) {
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
    SetWarningCommentBlock(r.record, 0);
    r.hasText = w.hasText;
    if (w.hasText) r.text = w.text.substr(0, w.text.find('\0'));
    records.push_back(std::move(r));
  }
  ApplyWarningFileRecords(records);
}

}  // namespace

HemWarningRecord GraphRecordOf(const WarningEntry& entry) {
  uint8_t bytes[kHemWarningRecordSize];
  std::memcpy(bytes, &entry.record, sizeof bytes);
  HemWarningRecord r = HemReadWarningRecord(bytes);
  if (entry.PlaceKind != 2) {
    r.firstPlace = entry.CodeOne;
    r.secondPlace = entry.CodeTwo;
  }
  r.comment = WarningCommentText(entry.record);
  return r;
}

void InstallWarningsOnGraph() {
  HemWarningStore store;
  store.byNumber = TableRecord;
  store.records = WarningsTableForFile;
  store.apply = ApplyRestored;
  HemSetWarningStore(store);
}
