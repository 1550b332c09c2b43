#pragma once
// The list of all speed warnings, track-work windows and train warnings of
// the warnings table (template 17), and the question of the moment at which
// a warning ends (template 2226). The list works on its own copy of the
// table; each button finds the warning again by its Id and changes it on the
// command road (mode 3), never from the copy. GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "Dspr/WarningRecord.h"
#include "wl/datetimepicker.h"
#include "wl/listview.h"
#include "wl/rpcdialog.h"

class CommandRoad;

inline constexpr unsigned kFullWarningListTemplate = 17;
inline constexpr unsigned kCancelWarningTimeTemplate = 2226;

// ------------------------------------------------------------ cancel time

// The modes of the question: a warning (accept 906, yellow caption) or a
// window (accept 901, red caption).
inline constexpr int kCancelTimeWarning = 0;
inline constexpr int kCancelTimeWindow = 1;
// The latest moment the picker offers, after the initial time.
inline constexpr int32_t kCancelTimeLatest = 4 * 3600;

class TCancelWarningTime : public TRpcDialog {
 public:
  // `time` is the caller's (in and out); the dialog clears the pointer it
  // holds when it is cancelled, so the caller's time is 0 then.
  TCancelWarningTime(wl::TWindow* parent, int32_t* time, int32_t earliest, int mode, wl::TModule* module = nullptr);
  void SetupWindow() override;
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  // The picker's moment, refused with a box when it lies before the
  // earliest time (the dialog stays open); else the caller's time, 901.
  void AcceptCancelTime();
  void CmCancel();
  wl::TColor CaptionColor() const;
  // The owner's pointer to this dialog: set here, cleared by Cancel.
  void SetOwnerPointer(TCancelWarningTime** pointer);
  DECLARE_RESPONSE_TABLE(TCancelWarningTime)

 private:
  int32_t* time_;
  int32_t initial_;
  int32_t earliest_;
  int mode_;
  TCancelWarningTime** owner_ = nullptr;
  wl::TDateTimePicker* picker_;
  wl::TStatic* text_;
  wl::TButton* accept_;       // 901
  wl::TButton* acceptAlso_;   // 906
};

// The chosen end time, or 0 when the operator cancelled. The warnings'
// window and the train graph's end-time question are this call.
int32_t AskCancelTime(wl::TWindow* parent, int32_t initial, int32_t earliest, int mode);
// The train graph's name of the same call: (owner, proposed end, start,
// mode).
inline constexpr auto& AskWarningEndTime = AskCancelTime;

// --------------------------------------------------------------- the list

// Display states of an item.
enum : uint32_t {
  kWrnInForce = 1, kWrnOver = 2, kWrnNotYet = 4, kWrnNoPlace = 64,
};

// One warning of the list: its own copy of the record and of its comment
// (the record's block number is only a reference into the table's store).
struct FullWarningItem {
  WarningRecord record{};
  uint32_t state = 0;
  std::string comment;
};

// The state of a record with a place at game time `now`; `previous` when
// now equals its start or its end.
uint32_t WarningDisplayState(const WarningRecord& record, int32_t now, uint32_t previous);
// The item's list: 101 warnings, 102 windows, 103 train warnings.
int WarningListOf(const WarningRecord& record);
// The warnings of key 1 (every restriction, window and train warning of
// the table) as the list takes them.
std::vector<FullWarningItem> LoadWarningItems(int32_t now);

// The modal list; its changes go on `road` (the game's when none).
class FullWarningList : public TRpcDialog {
 public:
  FullWarningList(wl::TWindow* parent, CommandRoad* road = nullptr, wl::TModule* module = nullptr);
  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  bool IdleAction(long idleCount) override;

  void LoadWarnings();
  // Recomputes the states of the items with a place; whether any changed.
  bool RefreshStates();
  void OnTabChanged();
  void OnPlaceFilterChanged();
  void FillLists();
  void SortByColumn(int column, int& key, wl::TListWindowEx& list);
  void OnSelectionChanged();
  void ViewWarning();
  void CancelWarnings();
  void DeleteWarnings();
  void PrintList();

  const std::vector<FullWarningItem>& Items() const { return items_; }
  uint32_t FilterFlags() const { return filter_; }
  uint32_t SelectionFlags() const { return selection_; }
  DECLARE_RESPONSE_TABLE(FullWarningList)

 private:
  wl::TListWindowEx& Current() const { return *lists_[current_]; }
  std::vector<size_t> SelectedItems() const;
  // The warning of the item as the table now holds it; false (logged) when
  // it is gone.
  bool FindAgain(const FullWarningItem& item, WarningRecord& out) const;
  void UpdateButtons();
  void ToggleState(int box);
  void StationChosen();
  void SpanChosen();
  void PlaceFromCombo(bool span);
  void ColumnOfWarnings();
  void ColumnOfOthers(int list);
  void ColumnOfWindows() { ColumnOfOthers(1); }
  void ColumnOfTrains() { ColumnOfOthers(2); }
  void Box114() { ToggleState(0); }
  void Box104() { ToggleState(1); }
  void Box106() { ToggleState(2); }
  void CmClose() { Destroy(901); }
  void Reload();

  CommandRoad* road_;
  std::vector<FullWarningItem> items_;
  wl::TTabControl* tabs_;
  wl::TListWindowEx* lists_[3];
  wl::TRadioButton* allPlaces_;
  wl::TRadioButton* bySpan_;
  wl::TRadioButton* byStation_;
  wl::TComboBox* spans_;
  wl::TComboBox* stations_;
  wl::TCheckBox* states_[3];  // 114, 104, 106
  int current_ = 0;
  uint32_t filter_ = 1 | 8;
  uint32_t selection_ = 0;
  int32_t place_[2] = {0, 0};
  int key101_ = 4, keyOthers_ = 4;
  int sortColumn_[3] = {0, 0, 0};
  bool descending_[3] = {false, false, false};
};

// Menu 9083.
void RunFullWarningList(wl::TWindow* parent, CommandRoad* road = nullptr);
