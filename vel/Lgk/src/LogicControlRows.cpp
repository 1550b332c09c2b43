// The logic-control log viewer's rows, filter and order.
#include "Lgk/LogicControlRows.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/codepage.h"
#include "wl/listview.h"

namespace {

// A field's text: up to its zero byte or its end.
std::string Field(const char* field, size_t width) {
  // A field that fills its whole width has no zero byte; memchr then gives null and the full width
  // is taken.
  const void* zero = std::memchr(field, 0, width);
  return std::string(field, zero ? static_cast<const char*>(zero) - field : width);
}

std::string TimeText(int32_t value) {
  const time_t t = value;
  struct tm local {};
  if (!localtime_r(&t, &local)) return {};
  char buffer[32] = "";
  if (std::strftime(buffer, sizeof buffer, "%H:%M %d.%m", &local) == 0) return {};
  return buffer;
}

int Compare(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  // Bytes compare unsigned, so letters above 0x7F sort after ASCII instead of before it. When one
  // text is the start of the other, the shorter comes first.
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

std::string TextOfColumn(const LogicControlRecord& r, int column) {
  switch (column) {
    case 1: return Field(r.text112, sizeof r.text112);
    case 2: return Field(r.text12, sizeof r.text12);
    case 3: return Field(r.text160, sizeof r.text160);
    case 7: return Field(r.text260, sizeof r.text260);
    default: return {};
  }
}

// Reads the record's i-th 32-bit word. Callers pass column - 4, so columns 4, 5 and 6 read bytes
// 0-3, 4-7 and 8-11; moving the record's first three words would break both display and sorting.
int32_t TimeAt(const LogicControlRecord& r, int i) {
  int32_t v;
  std::memcpy(&v, reinterpret_cast<const char*>(&r) + 4 * i, sizeof v);
  return v;
}

}  // namespace

std::string LogicControlCell(const LogicControlRecord& record, int32_t index, int column) {
  switch (column) {
    // Widened to 64 bits first, so adding 1 cannot overflow at the largest index.
    case 0: return std::to_string(static_cast<int64_t>(index) + 1);
    case 4: case 5: case 6: return TimeText(TimeAt(record, column - 4));
    default: return TextOfColumn(record, column);
  }
}

bool LogicControlPasses(const LogicControlRecord& record, const LogicControlFilter& filter) {
  if (!filter.on) return true;
  std::string text;
  // The first flag set wins, in the order text160, text12, text260; with none set the record
  // passes. An empty pattern is found in any text.
  if (filter.text160)
    text = Field(record.text160, sizeof record.text160);
  else if (filter.text12)
    text = Field(record.text12, sizeof record.text12);
  else if (filter.text260)
    text = Field(record.text260, sizeof record.text260);
  else
    return true;
  return text.find(filter.pattern) != std::string::npos;
}

// One state for the whole process, so a chosen column and direction outlive the list window.
LogicControlSort& LogicControlSortState() {
  static LogicControlSort state;
  return state;
}

int myTLwComparator1(const LogicControlRecord& a, intptr_t dataA, const LogicControlRecord& b, intptr_t dataB,
                     const LogicControlSort& sort) {
  int c = 0;
  switch (sort.column) {
    case 0: {
      // Column 0 sorts by the record index and not by its text, so row 10 follows row 9 instead of
      // row 1.
      const auto x = static_cast<uintptr_t>(dataA), y = static_cast<uintptr_t>(dataB);
      c = x == y ? 0 : x < y ? -1 : 1;
      break;
    }
    case 4: case 5: case 6: {
      const int32_t x = TimeAt(a, sort.column - 4), y = TimeAt(b, sort.column - 4);
      c = x == y ? 0 : x < y ? -1 : 1;
      break;
    }
    default:
      c = Compare(TextOfColumn(a, sort.column), TextOfColumn(b, sort.column));
  }
  // The direction is used as a sign, so it has to be 1 or -1; a 0 would make all rows equal.
  return c == 0 ? 0 : c < 0 ? -sort.direction : sort.direction;
}

void LogicControlColumnClick(wl::TListWindowEx& list, std::span<const LogicControlRecord> records, int column,
                             LogicControlSort& sort) {
  // A second click on the same column reverses the order; another column keeps the current
  // direction. A negative column means that nothing has been sorted yet.
  if (column == sort.column) {
    sort.direction = -sort.direction;
  } else {
    if (sort.column >= 0)
      list.SetSortImage(sort.column, false);
    else
      list.ClearSortImages();
    sort.column = column;
  }
  list.SetSortDescending(sort.direction < 0);
  list.SetSortImage(column, true);
  // The rows in their new order, rebuilt from the records their item data
  // names.
  std::vector<intptr_t> rows;
  // Rows whose item data is outside the records are left out here, and so vanish from the rebuilt
  // list.
  for (int i = 0; i < list.GetItemCount(); ++i) {
    const intptr_t data = list.GetItemData(i);
    if (data >= 0 && static_cast<size_t>(data) < records.size()) rows.push_back(data);
  }
  // Being stable, the sort leaves rows with equal keys in the order they had from the previous
  // click.
  std::stable_sort(rows.begin(), rows.end(), [&](intptr_t a, intptr_t b) {
    return myTLwComparator1(records[a], a, records[b], b, sort) < 0;
  });
  list.DeleteAllItems();
  for (intptr_t data : rows) {
    const LogicControlRecord& r = records[data];
    // Cell 0 is made from the record index, not the new row, so a record keeps its number wherever
    // it is sorted.
    const int row = list.InsertItem(-1, plat::ToUtf8(LogicControlCell(r, static_cast<int32_t>(data), 0)));
    list.SetItemData(row, data);
    for (int c = 1; c < kLogicControlColumns; ++c)
      list.SetItemText(row, c, plat::ToUtf8(LogicControlCell(r, static_cast<int32_t>(data), c)));
  }
}
