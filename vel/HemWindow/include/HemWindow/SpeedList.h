#pragma once
// The speed ratio list of the train graph (template 64): the executed
// trains of the graph with their time, length, section speed, running speed
// and the ratio of the two, by parity, with single trains excluded from the
// calculation, sorted by any column and printed. It works on a copy of the
// graph's executed threads of its own, so exclusions and recalculations
// never change the graph.
#include <cstdint>
#include <string>
#include <vector>

#include "Hem/Idtf.h"
#include "Hem/VectThread.h"
#include "wl/listview.h"
#include "wl/regpos.h"
#include "wl/rpcdialog.h"

class THemGlobal;
class HemThread;
namespace wl {
class TCheckBox;
}

inline constexpr unsigned kDialogSpeedList = 64;
inline constexpr int kSpeedListClosed = 902;

#pragma pack(push, 1)
// One row of the list: a train excluded from the calculation has the sign
// bit of its flags set.
struct SpeedListRow {
  uint16_t threadId;
  int32_t flags;
  int32_t number;
  int32_t time;     // stop time plus running time, seconds
  int32_t length;   // metres
  double section;   // km/h
  double running;   // km/h
  double ratio;
};
#pragma pack(pop)
static_assert(sizeof(SpeedListRow) == 42);

inline constexpr uint32_t kSpeedRowExcluded = 0x80000000u;

// The row of a thread from its sums; a time or running time of 0 gives a
// speed of 0, a running speed of 0 a ratio of 0.
SpeedListRow MakeSpeedListRow(const HemThread& t);
// The texts of columns 1 to 5 of a row (all empty when its time is 0).
std::vector<std::string> SpeedListColumnTexts(const SpeedListRow& row);

// The list's order by a column: 0 to 2 the integers (their difference in
// 64 bits, clamped to 32, times the direction), 3 to 5 the speeds and the
// ratio (± the direction by sign, 0 when equal), any other column 0. The
// sort parameter holds the column in its low and the direction (1 or -1)
// in its high 32 bits.
class SpeedRatioComparator : public wl::TLwComparator {
 public:
  static intptr_t Param(int32_t column, int32_t direction);
  int Compare(const SpeedListRow& a, const SpeedListRow& b, int32_t column, int32_t direction) const;
  int Compare(intptr_t itemData1, intptr_t itemData2, intptr_t lParam) const override;
};

class TRecalcSpeedList : public TRpcDialog, public TRegPosSaveWindow {
 public:
  TRecalcSpeedList(THemGlobal& graph, wl::TWindow* parent, unsigned resId = kDialogSpeedList, wl::TModule* module = nullptr);
  ~TRecalcSpeedList() override;

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;

  // The list built again from the working copy.
  void Fill();
  // Flips a listed train between included and excluded.
  void ToggleInclusion(int item);
  // A click on the header of `column`.
  void SortByColumn(int column);
  // Whether a thread of the working copy is listed (parity boxes, the
  // counted flag of its category's indicator row).
  bool Listed(const HemThread& t) const;

  const std::vector<SpeedListRow>& Rows() const { return rows_; }
  int32_t SortColumn() const { return sort_column; }
  bool Descending() const { return descending_; }
  Vect_thread& WorkingCopy() { return copy_; }
  wl::TListWindowEx& List() { return *list_; }

  DECLARE_RESPONSE_TABLE(TRecalcSpeedList)

 private:
  void CmRefill();
  void CmCategories();
  void CmPrint();
  void CmClose();
  void CmNothing() {}
  void ShowRow(int item, const SpeedListRow& row);
  void Sort();
  // Writes the listed rows to the action trace.
  void TraceRows() const;

  THemGlobal& HEM_global_;
  std::vector<SpeedListRow> rows_;
  int32_t sort_column = 0;
  bool descending_ = false;
  wl::TCheckBox* even_;
  wl::TCheckBox* odd_;
  wl::TListWindowEx* list_;
  Idtf_t ids_;
  Vect_thread copy_{ids_};
};

void RunSpeedRatioList(THemGlobal& graph, wl::TWindow* parent);
