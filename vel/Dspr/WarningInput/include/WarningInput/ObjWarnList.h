#pragma once
// The warnings of one station object: a modal list of the restrictions and
// track-work windows that cover it (six sortable columns), from which one is
// opened in its view and may be cancelled there, and the list printed. The
// station window opens it for an object with two or more warnings. GUI
// thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "Dspr/WarningRecord.h"
#include "Dspr/WarningTexts.h"
#include "wl/rpcdialog.h"

class CommandRoad;

namespace wl {
class TListWindowEx;
class TButton;
class TStatic;
}  // namespace wl

inline constexpr unsigned kObjWarnListTemplate = 19;
inline constexpr int kObjWarnListView = 101;
inline constexpr int kObjWarnListClose = 901;
inline constexpr int kObjWarnListOpen = 907;
inline constexpr int kObjWarnListPrint = 909;
// The images of the rows (bitmap 5, 16 pixels, magenta see-through).
inline constexpr unsigned kObjWarnListImages = 5;

// The order of two warning records by a column code of the warnings lists,
// times the direction (+1 ascending, -1 descending). Codes: 0 restrictions
// before windows, 1 passenger speed, 2 start, 3 end, 4 position (a span
// warning's start, a station warning's station number; then the end
// position), 6 end position, 7 the object's name (bytes), 8 the reason, 9
// the actual end, 10 the actual end minus the end; any other code: equal.
class WrnListComparator {
 public:
  WrnListComparator(int column, int direction) : column_(column), direction_(direction < 0 ? -1 : 1) {}
  virtual ~WrnListComparator() = default;
  // Negative, 0 or positive.
  virtual int Compare(const WarningRecord& a, const WarningRecord& b) const;
  int Column() const { return column_; }
  int Direction() const { return direction_; }

 private:
  int column_;
  int direction_;
};

class TObjWarnList : public TRpcDialog {
 public:
  // `road` none: the game's road.
  TObjWarnList(wl::TWindow* parent, uint32_t object, CommandRoad* road = nullptr, wl::TModule* module = nullptr);
  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;
  void CmClose();
  void CmOpen();
  void CmPrint();
  DECLARE_RESPONSE_TABLE(TObjWarnList)

 public:
  // The object's warnings again, in the current order.
  void Fill();
  // A click on a column's header: columns 0..4 sort, others do nothing.
  void SortByColumn(int column);
  wl::TListWindowEx& List() const { return *list_; }
  int SortColumn() const { return sortColumn_; }
  bool Descending() const { return descending_; }
  // The record a row shows; none past the rows.
  const WarningRecord* RowRecord(int row) const;

 private:
  void ShowRows();
  uint32_t object_;
  CommandRoad* road_;
  std::vector<WarningRecord> records_;
  std::vector<size_t> order_;  // indices of records_, as the rows show them
  int selected_ = -1;          // index into records_
  int sortColumn_ = 2;
  bool descending_ = false;
  bool commentColumn_ = false;
  wl::TListWindowEx* list_;
  wl::TStatic* placeKind_;
  wl::TStatic* placeName_;
  wl::TStatic* position_;
  wl::TStatic* zone_;
  wl::TButton* open_;
  wl::TButton* print_;
};

// Runs the list modally; its result.
int RunObjWarnList(wl::TWindow* parent, uint32_t object, CommandRoad* road = nullptr);
