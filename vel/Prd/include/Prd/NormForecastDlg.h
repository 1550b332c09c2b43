#pragma once
// The normative trains' forecast dialog: one row per train of the normative
// graph that the forecast may take as a predicted train (numbers 1..999 and
// 6001..6999 with no executed train of the number in the last 12 hours),
// with its station, its forecast or planned time and the deviation; a click
// on a row's icon or space on the selected rows flips its mark, and 901
// carries the marks into the normative threads' TF_PREDICT (an unmarked
// train loses its predicted thread). 902 changes nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "wl/ctrlresize.h"
#include "wl/listview.h"
#include "wl/regpos.h"
#include "wl/rpcdialog.h"

class THemGlobal;
namespace wl {
class TCheckBox;
}

inline constexpr unsigned kNormForecastTemplate = 254;
inline constexpr int kNormForecastList = 101;
inline constexpr int kNormForecastEven = 102;
inline constexpr int kNormForecastOdd = 103;
inline constexpr int kNormForecastApply = 901;
inline constexpr int kNormForecastClose = 902;
// Sent to the dialog's parent, with the dialog's handle, when a mark flips.
inline constexpr unsigned kNormForecastMarkChanged = 0x468;

// One train of the dialog (30 bytes).
#pragma pack(push, 1)
struct NormTrainRecord {
  uint32_t realId;       // the predicted thread in the executed graph, 0: none
  uint32_t normId;       // the normative thread, 0: none
  int32_t number;
  int32_t forecastTime;  // game seconds, 0: none
  int32_t station;       // code, 0: none
  int32_t plannedTime;   // game seconds, 0: none
  int32_t row;           // the predicted thread's position in the executed graph
  uint8_t calendar;      // the train number has a calendar entry
  uint8_t mark;          // the train is to be forecast
};
#pragma pack(pop)
static_assert(sizeof(NormTrainRecord) == 30);

// The trains the dialog lists at `now`: first the predicted threads of the
// executed graph, then the normative threads not among them whose first
// event at a station of the forecast's list lies within [now - 1800,
// now + 43200].
std::vector<NormTrainRecord> BuildNormTrainRecords(THemGlobal& g, int32_t now);
// The deviation column's text of a record: "%02d:%02d" of forecast -
// planned, "  ---" with only a planned time, "  ***" with neither.
std::string NormTrainDeviationText(const NormTrainRecord& r);
// Carries the records' marks into the normative threads (and removes the
// predicted threads of the unmarked trains).
void ApplyNormTrainMarks(THemGlobal& g, const std::vector<NormTrainRecord>& records);

// The list's order: column 0 the train number, 1 the station's name
// (byte-wise), 2 the forecast time (or the planned one), 3 the deviation
// (0 unless both times are known); times the direction (1 or -1).
class myTLwComparator : public wl::TLwComparator {
 public:
  myTLwComparator(const std::vector<NormTrainRecord>& records, int column, int direction)
      : records_(records), column_(column), direction_(direction) {}
  int Compare(const NormTrainRecord& a, const NormTrainRecord& b) const;
  int Compare(intptr_t itemData1, intptr_t itemData2, intptr_t lParam) const override;

 private:
  const std::vector<NormTrainRecord>& records_;
  int column_, direction_;
};

class TNormForecastDlg : public TRpcDialog, public TRegPosSaveWindow {
 public:
  TNormForecastDlg(wl::TWindow* parent, THemGlobal& graph, wl::TModule* module = nullptr);

  DECLARE_RESPONSE_TABLE(TNormForecastDlg)
 public:
  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;
  void EvSize(unsigned sizeType, const wl::TSize& size) override;

  void Fill();
  void Apply();
  void CmRefill() { Fill(); }
  void SortByColumn(int column);
  // Flips the mark of the row's train.
  void FlipRow(int row);
  const std::vector<NormTrainRecord>& Records() const { return records_; }
  // The record a row shows, null for none.
  const NormTrainRecord* RowRecord(int row) const;
  wl::TListWindowEx& List() const { return *list_; }
  wl::TCheckBox& EvenBox() const { return *even_; }
  wl::TCheckBox& OddBox() const { return *odd_; }

 private:
  void SortRows();
  THemGlobal& graph_;
  wl::TListWindowEx* list_;
  wl::TCheckBox* even_;
  wl::TCheckBox* odd_;
  std::vector<NormTrainRecord> records_;
  wl::CCtrlResize resize_;
};

// Shows the dialog modally over the game's graph; its result.
int RunNormForecastDialog(wl::TWindow* parent);
