#pragma once
// The sheets of the train graph: runs of station rows, each beginning at a
// row that starts a group of [ГИД] "лист", shown one at a time under tabs.
//
// A sheet's name is its first station, " - " and its last, or the format of
// [ГИД] "лист<n>" (n = sheet number + 1): each "%s" stands for the first and
// then the last station, each run of exactly 4 or 5 digits for the station
// of that code, a third "%s" is dropped and the rest is literal. A format
// with another '%' sequence is refused and the default name stays.
//
// The tab order is [ГИД] "LRUлист": "sheet:visible" items separated by
// commas ("2:1,0:0"); an item without ':' is a visible sheet. Sheets it
// does not name follow, hidden; without it every sheet is a visible tab.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct HemStationRow;

struct HemSheet {
  std::string name;
  std::vector<int32_t> stations;
  std::vector<std::string> parts;  // literal texts between the station names
};

struct HemSheetTab {
  int32_t sheet = 0;
  bool visible = true;
  bool operator==(const HemSheetTab&) const = default;
};

class HemSheetSet {
 public:
  // The sheets of the rows, their names and the tab order from the settings.
  void Build(const std::vector<HemStationRow>& rows);
  // The n-th tab (counting only visible ones when asked): its sheet and its
  // place in the tab order; sheet -1 and the tab count when there is none.
  struct TabPlace {
    int32_t sheet;
    int32_t position;
  };
  TabPlace TabAt(int32_t n, bool visibleOnly) const;
  int32_t VisibleCount() const;
  void MoveUp(int32_t i);
  void MoveDown(int32_t i);
  std::string SheetName(int32_t sheet) const;
  // Shows the sheet `step` visible tabs away from visible tab n; returns the
  // number of sheets the graph moves by (0 when nothing changes).
  int32_t Switch(int32_t n, int32_t step);
  void RenameAll();

  const std::vector<HemSheet>& Sheets() const { return sheets_; }
  const std::vector<HemSheetTab>& Tabs() const { return tabs_; }
  void SetTabs(std::vector<HemSheetTab> tabs) { tabs_ = std::move(tabs); }
  int32_t CurrentSheet() const { return current_; }

  // Applies a name format to a sheet of stations [first, last]; false (and
  // the sheet unchanged) when the format has a placeholder other than "%s".
  static bool ApplyFormat(HemSheet& sheet, std::string_view format);
  // The items of an "LRUлист" value, in the text's order.
  static std::vector<HemSheetTab> ParseTabOrder(std::string_view text);

 private:
  void Name(HemSheet& sheet) const;

  std::vector<HemSheet> sheets_;
  std::vector<HemSheetTab> tabs_;
  int32_t current_ = 0;
};
