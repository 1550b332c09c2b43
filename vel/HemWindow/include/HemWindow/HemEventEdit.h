#pragma once
// The correction of one station event of an executed thread, as the event
// editor applies it: the entered time taken on the day that keeps it within
// 12 hours of the old moment, the neighbouring events moved along where
// they would come out of order, the park, way and span track.
#include <cstdint>
#include <ctime>

class THemGlobal;
struct HemEvent;

// The event's day with the entered hour and minute (second 0); a moment
// more than 12 hours from `old` moves by a day when that brings it within
// 12 hours.
time_t HemEditedMoment(time_t old, int32_t hour, int32_t minute);
// One minute up (step > 0) or down: 59 + 1 gives 0 and the hour + 1 (23
// becomes 0), 0 - 1 gives 59 and the hour - 1 (0 becomes 23).
void HemStepMinute(int32_t& hour, int32_t& minute, int step);

struct HemEventEditValues {
  int32_t hour = 0, minute = 0;
  int32_t park = -1, way = -1;  // -1: none selected
  int32_t spanway = 0;
};
// Applies the values to the event of thread `thId` that is byte for byte
// `edited`: its moment, park and way; the events before it that are later
// than the new moment (and those after it that are earlier) take the new
// moment, each walk stopping at the first that is in order or whose place
// the peer link keeps from this workstation; the span track (a change of
// its parity turns the wrong-way mark over) and the ASOUP mark cleared.
// With `refresh` the thread is refreshed and the graph's edit-pane thread
// marked changed. The event's index, -1 when the thread or the event is
// gone.
int32_t HemApplyEventEdit(THemGlobal& graph, uint16_t thId, const HemEvent& edited, const HemEventEditValues& values,
                          bool refresh);
// The span track choice of a span with `records` span records: 0 and 1
// tracks show that number and cannot be changed; more allow 1..records.
struct HemSpanTrackChoice {
  bool editable = false;
  int32_t shown = 0;
  int32_t low = 1, high = 1;
};
HemSpanTrackChoice HemSpanTrackChoiceOf(int32_t records, int32_t spanway);

// ---- the event editor dialog ---------------------------------------------------

#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemRecords.h"
#include "wl/regpos.h"
#include "wl/rpcdialog.h"

namespace wl {
class TComboBox;
class TEdit;
class TUpDown;
}  // namespace wl

// Corrects one station event of an executed thread: its time, park and way
// and the track of the span next to it; steps to the previous and next
// station events and opens the thread's identification. The thread is kept
// from other changes (TF_MUSNT_CHANGE) while the dialog exists.
// With `rememberPlace` the dialog opens where it was last closed (the
// placement under "\HEM\EventEditWindow").
class TEditEventDialog : public TRpcDialog, public TRegPosSaveWindow {
 public:
  TEditEventDialog(wl::TWindow* parent, THemGlobal& graph, uint16_t thId, const HemEvent& event, unsigned resId,
                   wl::TModule* module = nullptr, bool rememberPlace = true);
  ~TEditEventDialog() override;

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  void CmOk();
  void CmMinuteUp() { StepMinute(1); }
  void CmMinuteDown() { StepMinute(-1); }
  void CmNextEvent() { StepEvent(1); }
  void CmPreviousEvent() { StepEvent(-1); }
  void CmNextPair() { StepPair(1); }
  void CmPreviousPair() { StepPair(-1); }
  void CmParkChosen();
  void CmIdentify();
  void CmNothing() {}

  const HemEvent& Event() const { return event_; }
  // The caption of group 101: the event's kind and station, at most 49
  // characters.
  std::string GroupCaption() const;
  // The index of the previous (`step` < 0) or next station event the
  // buttons step to, -1 for none.
  int32_t NeighbourEvent(int step) const;

  DECLARE_RESPONSE_TABLE(TEditEventDialog)

 private:
  void LoadEvent();
  bool HasKeptPlace() const;
  void FillWays(int32_t park, int32_t way);
  void ShowSpanTrack();
  HemEventEditValues Values() const;
  int32_t Apply(bool refresh);
  void StepMinute(int step);
  void StepEvent(int step);
  void StepPair(int step);
  int32_t SelectedNumber(const wl::TComboBox* box) const;

  THemGlobal& graph_;
  uint16_t thId_;
  HemEvent event_;
  bool rememberPlace_;
  std::vector<HemTrackRow> rows_;
  wl::TEdit* hours_;
  wl::TEdit* minutes_;
  wl::TComboBox* parks_;
  wl::TComboBox* ways_;
  wl::TEdit* track_;
  wl::TUpDown* trackStep_;
};
