#pragma once
// The timetable of a station (template 32): one row per thread of the
// normative train graph that stops at or passes the station, with its
// number, arrival, departure and dwell; filtered by parity and by the two
// number ranges, sorted by any column, printed, and the approaching trains
// of a chosen neighbour opened from it. Modeless. GUI thread only.
//
// The rows are apart from the window (BuildScheduleRows), made from the
// threads as ScheduleThread gives them.
#include <cstdint>
#include <string>
#include <vector>

#include "wl/ctrlresize.h"
#include "wl/rpcdialog.h"

namespace wl {
class TCheckBox;
class TComboBox;
class TListWindowEx;
}  // namespace wl
struct StationRecord;

// A row (four 32-bit values); times are seconds of the day, kNoScheduleTime
// when there is none.
inline constexpr int32_t kNoScheduleTime = 86400;
struct ScheduleRow {
  int32_t train = 0;
  int32_t arrival = kNoScheduleTime;
  int32_t departure = kNoScheduleTime;
  int32_t dwell = kNoScheduleTime;  // departure - arrival modulo a day
};
static_assert(sizeof(ScheduleRow) == 16);

// What the rows take of a thread of the graph: whether it is hidden, its
// train number (0 for a thread of no unit) and its events.
struct ScheduleEvent {
  uint32_t type = 0;
  int32_t station = 0;
  int64_t time = 0;
};
struct ScheduleThread {
  bool hidden = false;
  int32_t number = 0;
  std::vector<ScheduleEvent> events;
};
// The threads of the normative graph, in index order.
std::vector<ScheduleThread> NormativeScheduleThreads();

// The four filter boxes: even and odd numbers, the numbers 1..999 and
// 6001..6999, all other numbers.
struct ScheduleFilter {
  bool even = true, odd = true, ranged = true, other = true;
};
std::vector<ScheduleRow> BuildScheduleRows(const std::vector<ScheduleThread>& threads, int32_t station,
                                           const ScheduleFilter& filter);
// The rows' order by a column (0..3) times the direction; 0 outside.
int ScheduleComparator(const ScheduleRow& a, const ScheduleRow& b, int column, int direction);
// The index of the row nearest to `now` (seconds of the day) among rows in
// list order: the smaller of |departure - now| and |arrival - now| + 1; a
// later row wins a tie. -1 for no rows.
int NearestScheduleRow(const std::vector<ScheduleRow>& rows, int32_t now);
// "hh:mm" of a second of the day.
std::string ScheduleClockText(int32_t second);

class TTrnScheduleDlg : public TRpcDialog {
 public:
  enum : int {
    kList = 101,
    kNeighbours = 103,
    kEven = 106,
    kOdd = 107,
    kRanged = 108,
    kOther = 109,
    kClose = 902,
    kPrint = 909,
    kApproach = 916,
  };
  TTrnScheduleDlg(wl::TWindow* parent, const StationRecord& station);

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  void EvSize(unsigned sizeType, const wl::TSize& size) override;

  const std::vector<ScheduleRow>& Rows() const { return rows_; }
  // The rows in the list's order, and the selected one (-1 none).
  std::vector<ScheduleRow> ShownRows() const;
  int Selected() const;

  DECLARE_RESPONSE_TABLE(TTrnScheduleDlg)
 public:
  void CmClose() { Destroy(kClose); }
  void CmEven() { Filtered(kEven, kOdd); }
  void CmOdd() { Filtered(kOdd, kEven); }
  void CmRanged() { Filtered(kRanged, kOther); }
  void CmOther() { Filtered(kOther, kRanged); }
  void CmPrint();
  void CmApproach();
  void ColumnClicked();
  void SortBy(int column);

 private:
  void Filtered(int box, int partner);
  void Rebuild();
  void ShowRows();
  std::string Caption() const;
  int32_t stationCode_;
  std::vector<ScheduleRow> rows_;
  std::vector<int32_t> neighbours_;
  int sortColumn_ = 1;
  int direction_ = 1;
  bool deletePosted_ = false;
  wl::TListWindowEx* list_;
  wl::TComboBox* neighbourBox_;
  wl::TCheckBox* boxes_[4];
  wl::CCtrlResize resize_;
};
