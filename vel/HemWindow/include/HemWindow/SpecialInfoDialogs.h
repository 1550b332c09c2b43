#pragma once
// The dialogs of special information: the placing dialog `TSpecInfoDlg`
// with its delay and coupling forms, the text dialog `TTextDelayDlg`, the
// list `TSpecInfoListDlg`, and the operations the graph window's thread
// menu calls.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "HemWindow/SpecialInfo.h"
#include "wl/rpcdialog.h"

namespace wl {
class TButtonBorl;
class TComboBox;
class TDateTimePicker;
class TEdit;
class TImageList;
class TListWindowEx;
class TOrgListComboBox;
class TRadioButton;
class TStatic;
class TTabControl;
class TTreeWindow;
class TUpDown;
struct NMTREEVIEW;
}  // namespace wl


// Templates of the language pack.
inline constexpr unsigned kDialogSpecInfoList = 61;
inline constexpr unsigned kDialogDelayTrain = 2227;
inline constexpr unsigned kDialogCouplingVan = 60;
inline constexpr unsigned kDialogTextDelay = 59;

// Results.
inline constexpr int kSpecInfoOk = 901;
inline constexpr int kSpecInfoCancel = 902;
inline constexpr int kSpecInfoDelete = 903;
inline constexpr int kSpecInfoGone = 108;  // the thread or the station is not there

// What the special-information operations take of the graph window: its
// parent window, the graph, the marked thread and the index of that
// thread's event under the click point (-1 none).
struct SpecInfoGraphView {
  wl::TWindow* parent = nullptr;
  THemGlobal* graph = nullptr;
  uint16_t thId = 0;
  int32_t cursorEvent = -1;
};

// The thread carries kThreadSpecInfoOpen while the guard lives; the flag is
// cleared on every way out, on the thread found again by its ThId.
class SpecInfoThreadMark {
 public:
  SpecInfoThreadMark(THemGlobal& g, uint16_t thId);
  ~SpecInfoThreadMark();
  // The flag cleared now (the dialog's window ends before its object).
  void Release();
  SpecInfoThreadMark(const SpecInfoThreadMark&) = delete;
  SpecInfoThreadMark& operator=(const SpecInfoThreadMark&) = delete;

 private:
  THemGlobal& g_;
  uint16_t thId_;
  bool held_ = true;
};

class TSpecInfoDlg : public TRpcDialog {
 public:
  TSpecInfoDlg(wl::TWindow* parent, uint16_t thId, SpecInfoStored& item, const SpecInfoGraphView& graph,
               unsigned resId, wl::TModule* module = nullptr);

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  // The stations where the thread stood longer than 60 s.
  const std::vector<int32_t>& Stations() const { return stations_; }
  // The time window of the stop the item lies in.
  time_t WindowStart() const { return windowStart_; }
  time_t WindowEnd() const { return windowEnd_; }

  DECLARE_RESPONSE_TABLE(TSpecInfoDlg)

 protected:
  // Reads the controls into the item before the derived form ends with 901.
  void Collect();
  // The thread's events now; empty when the thread is gone (the dialog then
  // ends with 108).
  std::span<const HemEvent> Events();
  // Ends the dialog with 108 when the thread is gone.
  bool ThreadGone();
  // The picker's time now, in seconds.
  time_t PickerMoment() const;
  // The text dialog on the report (button 905).
  void CmText();
  SpecInfoStored& item_;
  uint16_t thId_;

 private:
  wl::LRESULT EvEndAtOnce(wl::WPARAM result, wl::LPARAM);
  void StationChosen();
  void ParkChosen();
  void WayChosen();
  void CmCancel();
  void PlaceOnStop(int32_t first, int32_t last, bool rebuild);
  void RebuildWays();
  void FillParks();
  void FillWays();
  void SetPicker();

  SpecInfoGraphView graph_;
  SpecInfoThreadMark mark_;
  std::vector<int32_t> stations_;
  std::vector<HemTrackRow> ways_;
  time_t windowStart_ = 0, windowEnd_ = 0;
  wl::TComboBox* station_;
  wl::TComboBox* park_;
  wl::TComboBox* way_;
  wl::TDateTimePicker* picker_;
  wl::TStatic* caption_;
};

// A delay report: when (the base's picker), how long (minutes, kept inside
// the stop's window), the cause (the tree of reasons) and the responsible
// party (the services' combo box).
class TDelayTrainDlg : public TSpecInfoDlg {
 public:
  TDelayTrainDlg(wl::TWindow* parent, uint16_t thId, SpecInfoStored& item, const SpecInfoGraphView& graph,
                 unsigned resId = kDialogDelayTrain, wl::TModule* module = nullptr);
  ~TDelayTrainDlg() override;
  void SetupWindow() override;
  // The base's fields, then the party, the minutes and the selected cause
  // (a group stores -1; no selection keeps the old cause).
  void StoreDelay();
  void OnOk();
  // Stores, then opens the text dialog on the same report.
  void OnDelayText();
  // A group opened or closed: its folder picture follows (image index
  // switched between 0 and 1).
  void OnCauseExpanded(const wl::NMTREEVIEW& info);
  void OnMinutesChanged();
  DECLARE_RESPONSE_TABLE(TDelayTrainDlg)

 private:
  wl::LRESULT EvNotify(wl::WPARAM id, wl::LPARAM info);
  // The minutes cut so that the delay from `moment` ends inside the
  // window: (end - moment) / 60, 0 when that is negative.
  void KeepInInterval(time_t moment);

  wl::TTreeWindow* reasons_;
  wl::TOrgListComboBox* party_;
  wl::TEdit* minutes_;
  wl::TUpDown* minutesUpDown_;
  std::unique_ptr<wl::TImageList> images_;
};

// A coupling report: its two wagon counts (0 to 999).
class TCouplingVanDlg : public TSpecInfoDlg {
 public:
  TCouplingVanDlg(wl::TWindow* parent, uint16_t thId, SpecInfoStored& item, const SpecInfoGraphView& graph,
                  unsigned resId = kDialogCouplingVan, wl::TModule* module = nullptr);
  void SetupWindow() override;
  // The base's fields, then the two counts (a text that is no number: 0).
  void StoreCounts();
  void CmOk();
  void CmCountsText();
  DECLARE_RESPONSE_TABLE(TCouplingVanDlg)

 private:
  wl::TEdit* first_;
  wl::TEdit* second_;
  wl::TUpDown* firstUpDown_;
  wl::TUpDown* secondUpDown_;
};

// The item's place and values with its free text, which OK stores; 903
// asks for the item's removal.
class TTextDelayDlg : public TRpcDialog {
 public:
  TTextDelayDlg(wl::TWindow* parent, SpecInfoStored& item, uint16_t thId, THemGlobal& g,
                unsigned resId = kDialogTextDelay, wl::TModule* module = nullptr);
  void SetupWindow() override;
  void CmOk();
  void CmDelete();
  // The edit's text limit: 2048, or the item's longer text.
  size_t TextLimit() const;
  DECLARE_RESPONSE_TABLE(TTextDelayDlg)

 private:
  wl::LRESULT EvEndAtOnce(wl::WPARAM result, wl::LPARAM);
  SpecInfoStored& item_;
  uint16_t thId_;
  THemGlobal& g_;
  wl::TEdit* text_;
  wl::TStatic* station_;
  wl::TStatic* park_;
  wl::TStatic* way_;
  wl::TStatic* name_;
  wl::TStatic* caption_;
  wl::TStatic* detail1_;
  wl::TStatic* detail2_;
};

// The thread's reports, delay and coupling on two tabs, with a station
// filter; delete, edit and print.
class TSpecInfoListDlg : public TRpcDialog {
 public:
  TSpecInfoListDlg(wl::TWindow* parent, uint16_t thId, THemGlobal& g, unsigned resId = kDialogSpecInfoList,
                   wl::TModule* module = nullptr);
  void SetupWindow() override;
  void Fill();
  wl::TListWindowEx& CurrentList() const { return *current_; }
  DECLARE_RESPONSE_TABLE(TSpecInfoListDlg)

 private:
  wl::LRESULT EvEndAtOnce(wl::WPARAM result, wl::LPARAM);
  void ShowTab();
  void UpdateButtons();
  void CmOk();
  void CmCancel();
  void CmDelete();
  void CmEdit();
  void CmPrint();
  void AllStations();
  void OneStation();
  HemThread* Thread();

  uint16_t thId_;
  THemGlobal& g_;
  wl::TTabControl* tabs_;
  wl::TListWindowEx* delay_;
  wl::TListWindowEx* coupling_;
  wl::TListWindowEx* current_;
  wl::TRadioButton* all_;
  wl::TRadioButton* one_;
  wl::TComboBox* stationBox_;
  wl::TButtonBorl* del_;
  wl::TButtonBorl* edit_;
  wl::TButtonBorl* print_;
  std::vector<int32_t> stations_;
};

// The graph window's operations: type 1 the list, 2 a delay report, 3 a
// coupling report on the marked thread (a confirmed report is stored).
void OpenSpecialInfo(const SpecInfoGraphView& graph, int type);
// The text dialog on the first item of `kind` at the station of the event
// under the click point: 901 stores the text, 903 removes the item.
void EditSpecialInfoAt(const SpecInfoGraphView& graph, int32_t kind);
// The enablers of the thread menu's commands.
bool SpecialInfoMayAdd(const THemGlobal& g, uint16_t thId);
