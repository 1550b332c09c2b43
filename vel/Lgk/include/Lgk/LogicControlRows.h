#pragma once
// The rows of the logic-control log's viewer: what a 460-byte log record
// shows in each column, which records pass the viewer's text filter, and
// the order a click on a column heading gives the rows.
#include <cstdint>
#include <span>
#include <string>

namespace wl { class TListWindowEx; }

#pragma pack(push, 1)
struct LogicControlRecord {
  int32_t times[3];   // time_t of the three moments
  char text12[100];   // at 12
  char text112[48];   // at 112
  char text160[100];  // at 160
  char text260[200];  // at 260
};
#pragma pack(pop)
static_assert(sizeof(LogicControlRecord) == 460);

inline constexpr int kLogicControlColumns = 8;

// The text of column `column` of record `index` (1251): 0 the number
// index + 1; 1, 2, 3 the texts at 112, 12 and 160; 4, 5, 6 the three times
// as local "%H:%M %d.%m" (empty for a time that has no local form); 7 the
// text at 260. A text ends at its field's end also without a zero byte.
std::string LogicControlCell(const LogicControlRecord& record, int32_t index, int column);

// The viewer's filter: on (check box 108), the pattern (edit 105), and
// which text is searched (check boxes 110, 109, 111, in that order).
struct LogicControlFilter {
  bool on = false;
  std::string pattern;
  bool text160 = false;  // 110
  bool text12 = false;   // 109
  bool text260 = false;  // 111
};
bool LogicControlPasses(const LogicControlRecord& record, const LogicControlFilter& filter);

// The sort state every viewer shares: the column (0 at first) and the
// direction (+1 or -1).
struct LogicControlSort {
  int column = 0;
  int direction = 1;
};
LogicControlSort& LogicControlSortState();

// `myTLwComparator1`: records a and b (with their indices as the rows'
// item data) for the sort's column, times the direction.
int myTLwComparator1(const LogicControlRecord& a, intptr_t dataA, const LogicControlRecord& b, intptr_t dataB,
                     const LogicControlSort& sort);

// A click on a column's heading: the sort column again reverses the
// direction, another becomes the sort column (its previous one loses its
// mark); the clicked column gets its mark and the rows are ordered by the
// comparator, rows that compare equal keeping their order.
void LogicControlColumnClick(wl::TListWindowEx& list, std::span<const LogicControlRecord> records, int column,
                             LogicControlSort& sort);
