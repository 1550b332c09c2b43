#include "Dspr/WarningTexts.h"

#include <cstdio>

#include "Dspr/ApproachMarks.h"
#include "wl/uicp.h"

namespace {
bool WindowOnMainWay(const WarningRecord& record) {
  return IsTrackWorkWindow(record) && (record.Way == 1 || record.Way == 2) && WarningHasPlace(record);
}
int32_t OtherMainWay(const WarningRecord& record) { return record.Way == 1 ? 2 : 1; }
}  // namespace

std::string KilometreText(int32_t position) {
  std::string digits = std::to_string(position);
  if (digits.size() < 3) return "0.0";
  if (digits.size() == 3) digits.insert(0, "0");
  const size_t split = digits.size() - 3;
  return digits.substr(0, split) + Cp1251ToUi("км ") + digits[split] + Cp1251ToUi("пк");
}

std::string MetresAsKm(int32_t metres) {
  char text[32];
  std::snprintf(text, sizeof text, "%5.1f", metres / 1000.0);
  return text;
}

int32_t WindowOtherTrackNoRegular(const WarningRecord& record) {
  if (!WindowOnMainWay(record) || (record.Flags & 0x20) != 0) return 0;
  return OtherMainWay(record);
}

int32_t WindowOtherTrackNoIrregular(const WarningRecord& record) {
  if (!WindowOnMainWay(record) || (record.Flags & 0x40) != 0) return 0;
  return OtherMainWay(record);
}

void WarningAutoBlockText(const WarningRecord& record, std::string& text) {
  if (!WindowOnMainWay(record)) return;
  char head[48];
  std::snprintf(head, sizeof head, "АБ по %d гл. пути ", OtherMainWay(record));
  text += head;
  const bool regular = (record.Flags & 0x20) != 0, irregular = (record.Flags & 0x40) != 0;
  const char* state = regular   ? (irregular ? "работает в обоих направлениях" : "работает в правил. направл.")
                      : irregular ? "работает в НЕПРАВИЛ. направл."
                                  : "НЕ РАБОТАЕТ в обоих направлениях";
  text += Cp1251ToUi(state);
}
