// The graph's sheets, their names and their tab order.
#include "Hem/HemSheets.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "Hem/HemGlobal.h"
#include "Hem/HemReport.h"
#include "qzlib/profile.h"

namespace {

// Splits the graph's station rows into sheets and keeps the order and visibility of their tabs.
// Build makes both lists afresh from the rows and the saved settings. Each sheet holds its name as
// text parts interleaved with station codes, so Name can put it together again whenever station
// names change. Tabs refer to sheets by number, so reordering tabs_ leaves sheets_ and current_
// alone. TabAt links a tab's number among the visible ones to its place in the full list, and
// Switch relies on it.
constexpr const char* kSection = "ГИД";

// `size` leaves out the terminator, so the buffer is one longer; the result is cut at the first
// NUL.
std::string ReadSetting(const char* key, int size) {
  std::string buffer(size_t(size) + 1, '\0');
  ProfileReadString(kSection, key, "", buffer.data(), size + 1);
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string StationName(int32_t code) {
  const HemIntakeServices& s = HemServices();
  std::string name = s.stationName ? s.stationName(code) : std::string();
  return name.empty() ? std::string("???") : name;
}

}  // namespace

// Returns false, with the sheet untouched, if a '%' is not followed by 's'; "%%" and a trailing
// '%' are refused too. Otherwise parts ends up one longer than stations. With "%s - 12345 km" the
// parts are "", " - " and " km", and the stations are the first one and 12345.
bool HemSheetSet::ApplyFormat(HemSheet& sheet, std::string_view format) {
  for (size_t i = 0; i < format.size(); ++i)
    if (format[i] == '%' && (i + 1 >= format.size() || format[i + 1] != 's')) return false;
  // Read before the sheet's stations are replaced below, since both marks resolve to the old
  // list's ends.
  const int32_t first = sheet.stations.empty() ? 0 : sheet.stations.front();
  const int32_t last = sheet.stations.empty() ? 0 : sheet.stations.back();
  // The stations in the order the text names them: the first "%s" is the
  // first station, the second the last, and codes stand where they are.
  std::vector<std::string> parts;
  std::vector<int32_t> stations;
  int marks = 0;
  std::string literal;
  size_t i = 0;
  while (i < format.size()) {
    if (format[i] == '%') {
      i += 2;
      // A third or later "%s" is dropped, and the text around it runs together in one part.
      if (marks < 2) {
        parts.push_back(std::move(literal));
        literal.clear();
        stations.push_back(marks == 0 ? first : last);
        ++marks;
      }
      continue;
    }
    if (IsDigit(format[i])) {
      size_t end = i;
      while (end < format.size() && IsDigit(format[end])) ++end;
      // Only a run of exactly 4 or 5 digits is a station code. "12" or "123456" stays plain text,
      // taken whole so that no part of a longer number is read as a code.
      if (end - i == 4 || end - i == 5) {
        int32_t code = 0;
        std::from_chars(format.data() + i, format.data() + end, code);
        parts.push_back(std::move(literal));
        literal.clear();
        stations.push_back(code);
      } else {
        literal.append(format.substr(i, end - i));
      }
      i = end;
      continue;
    }
    literal += format[i++];
  }
  parts.push_back(std::move(literal));
  sheet.parts = std::move(parts);
  sheet.stations = std::move(stations);
  return true;
}

// Reads items of the form sheet or sheet:flag. "3:0,,1" gives sheet 3 hidden, then sheet 1 with
// the default visibility of HemSheetTab; the empty item is skipped. Sheet numbers are not checked
// here, Build does that.
std::vector<HemSheetTab> HemSheetSet::ParseTabOrder(std::string_view text) {
  std::vector<HemSheetTab> out;
  size_t begin = 0;
  while (begin <= text.size()) {
    size_t end = text.find(',', begin);
    if (end == std::string_view::npos) end = text.size();
    const std::string item(text.substr(begin, end - begin));
    if (!item.empty()) {
      HemSheetTab tab;
      const size_t colon = item.find(':');
      tab.sheet = int32_t(std::strtol(item.substr(0, colon).c_str(), nullptr, 10));
      if (colon != std::string::npos) tab.visible = std::strtol(item.c_str() + colon + 1, nullptr, 10) != 0;
      out.push_back(tab);
    }
    begin = end + 1;
  }
  return out;
}

void HemSheetSet::Name(HemSheet& sheet) const {
  sheet.name.clear();
  // The two lists may differ in length by one: equal for the default name, one more part after
  // ApplyFormat.
  for (size_t i = 0; i < std::max(sheet.parts.size(), sheet.stations.size()); ++i) {
    if (i < sheet.parts.size()) sheet.name += sheet.parts[i];
    if (i < sheet.stations.size()) sheet.name += StationName(sheet.stations[i]);
  }
}

void HemSheetSet::Build(const std::vector<HemStationRow>& rows) {
  sheets_.clear();
  tabs_.clear();
  for (size_t r = 0; r < rows.size(); ++r) {
    // Rows ahead of the first group start belong to no sheet.
    if (!(rows[r].flags & kRowGroupStart)) continue;
    HemSheet sheet;
    const int32_t first = rows[r].FirstESR;
    int32_t last = first;
    for (size_t k = r; k < rows.size(); ++k) {
      if (k > r && (rows[k].flags & kRowGroupStart)) break;
      // The sheet's last station comes from the last row in the group with a FirstESR and no
      // SecondESR; without such a row it equals the first.
      if (rows[k].SecondESR == 0 && rows[k].FirstESR != 0) last = rows[k].FirstESR;
    }
    sheet.stations = {first, last};
    sheet.parts = {"", " - "};
    char key[32];
    // The key counts from 1 while sheet numbers count from 0, so sheet 0 reads "лист1".
    std::snprintf(key, sizeof key, "лист%d", int(sheets_.size()) + 1);
    const std::string format = ReadSetting(key, 256);
    if (!format.empty()) {
      HemSheet formatted = sheet;
      if (ApplyFormat(formatted, format)) sheet = std::move(formatted);
    }
    Name(sheet);
    sheets_.push_back(std::move(sheet));
  }
  const int32_t count = int32_t(sheets_.size());
  // As much as the tabs editor writes for this many sheets (an item is at
  // most 14 characters), never less than 500.
  for (const HemSheetTab& tab : ParseTabOrder(ReadSetting("LRUлист", std::max<int>(500, count * 14)))) {
    // For a sheet listed twice the first mention wins, so a sheet has one tab at most.
    const bool named = std::any_of(tabs_.begin(), tabs_.end(), [&](const HemSheetTab& t) { return t.sheet == tab.sheet; });
    if (tab.sheet >= 0 && tab.sheet < count && !named) tabs_.push_back(tab);
  }
  // Must be taken before the loop adds tabs. With no usable saved order all sheets are shown;
  // otherwise the unlisted ones go to the end, hidden. For three sheets and "2:1,0:1" the tabs are
  // 2, 0 and a hidden 1.
  const bool listed = !tabs_.empty();
  for (int32_t s = 0; s < count; ++s) {
    const bool named = std::any_of(tabs_.begin(), tabs_.end(), [&](const HemSheetTab& t) { return t.sheet == s; });
    if (!named) tabs_.push_back(HemSheetTab{s, !listed});
  }
  // Starts on the first visible tab's sheet; TabAt gives -1 if all are hidden, which becomes 0.
  current_ = tabs_.empty() ? 0 : TabAt(0, true).sheet;
  if (current_ < 0) current_ = 0;
}

// If there is no such tab, the sheet is -1 and the position is one past the end.
HemSheetSet::TabPlace HemSheetSet::TabAt(int32_t n, bool visibleOnly) const {
  int32_t seen = 0;
  for (int32_t i = 0; i < int32_t(tabs_.size()); ++i) {
    if (visibleOnly && !tabs_[size_t(i)].visible) continue;
    if (seen++ == n) return {tabs_[size_t(i)].sheet, i};
  }
  return {-1, int32_t(tabs_.size())};
}

int32_t HemSheetSet::VisibleCount() const {
  return int32_t(std::count_if(tabs_.begin(), tabs_.end(), [](const HemSheetTab& t) { return t.visible; }));
}

// `i` is a position in the full list, hidden tabs included, so a swap with a hidden neighbour does
// not change the visible order.
void HemSheetSet::MoveUp(int32_t i) {
  if (i > 0 && i < int32_t(tabs_.size())) std::swap(tabs_[size_t(i)], tabs_[size_t(i - 1)]);
}
void HemSheetSet::MoveDown(int32_t i) {
  if (i >= 0 && i + 1 < int32_t(tabs_.size())) std::swap(tabs_[size_t(i)], tabs_[size_t(i + 1)]);
}

std::string HemSheetSet::SheetName(int32_t sheet) const {
  if (sheet < 0 || sheet >= int32_t(sheets_.size())) return {};
  return sheets_[size_t(sheet)].name;
}

// Moves `step` visible tabs from visible tab `n`, stopping at the last one reached, and returns
// the difference in sheet numbers, not in tabs. With visible tabs 2, 0, 1, Switch(0, 1) goes from
// sheet 2 to sheet 0 and returns -2.
int32_t HemSheetSet::Switch(int32_t n, int32_t step) {
  const int32_t visible = VisibleCount();
  if ((n == 0 && step < 0) || (n == visible - 1 && step > 0)) return 0;
  const TabPlace from = TabAt(n, true);
  if (from.sheet < 0) return 0;
  const int32_t d = step > 0 ? 1 : -1;
  int32_t s1 = from.sheet;
  int32_t passed = 0;
  for (int32_t i = from.position + d; passed < std::abs(step) && i >= 0 && i < int32_t(tabs_.size()); i += d) {
    if (!tabs_[size_t(i)].visible) continue;
    ++passed;
    s1 = tabs_[size_t(i)].sheet;
  }
  int32_t distance = s1 - from.sheet;
  // With step 0 nothing is passed: tab `n` itself becomes current, and the distance is counted
  // from the sheet that was current before.
  if (distance == 0) distance = s1 - current_;
  current_ = s1;
  return distance;
}

void HemSheetSet::RenameAll() {
  for (HemSheet& sheet : sheets_) Name(sheet);
}
