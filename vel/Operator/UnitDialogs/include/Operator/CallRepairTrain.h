#pragma once
// The call of a recovery train (template 108): every recovery train of the
// model (unit kind 8) with where it stands, the train it is called to, the
// fault it works at, how long until it comes onto the modelled area and how
// much of its work is done; the operator picks one and calls it to the
// train (or the place) the station window named. Modal. GUI thread only.
//
// What a row shows is apart from the window (RepairTrainCells), so that the
// texts can be checked without one.
#include <cstdint>
#include <string>
#include <vector>

#include "Lgk/FaultRecords.h"
#include "Operator/ApproachTrainList.h"
#include "movement/UnitRecords.h"
#include "movement/Waiting.h"
#include "wl/ctrlresize.h"
#include "wl/regpos.h"
#include "wl/rpcdialog.h"

namespace wl { class TListWindowEx; }

// One recovery train of the list, as the fill finds it.
struct RepairTrainRow {
  UnitListItem unit{};        // procedure 29's item of the train
  FaultListItem callFault{};  // the fault of the object it is sent to; zeros when none
  FaultListItem workFault{};  // the fault it is assigned to; zeros when none
  int32_t workTotal = 0;      // seconds of its work, 0 when none is known
  int32_t workDone = 0;
};

// "hh:mm:ss" of a number of seconds (a negative one counts as 0).
std::string RepairDuration(int32_t seconds);
// "осталось <left> выполнено <done> (<per cent>%)"; "---" for a total of 0.
std::string RepairWorkText(int32_t total, int32_t done);
// The six column texts of a row (1251): the approach time of a train not
// yet on the modelled area is its approach entry's hold time less `now`.
std::vector<std::string> RepairTrainCells(const RepairTrainRow& row, const std::vector<WaitingRecord>& approach,
                                          int32_t now);
// The row's image of bitmap 37: 1 working, else 3 sent to an object, else 0.
int RepairTrainImage(const RepairTrainRow& row);

// The approach queue is fetched by FetchApproachEntries
// (Operator/ApproachTrainList.h).

class TCallRepairTrain : public TRpcDialog, public TRegPosSaveWindow {
 public:
  enum : int { kList = 101, kClose = 902, kCall = 915 };
  // The train called to (0: none) and the section called to when there is
  // no train.
  TCallRepairTrain(wl::TWindow* parent, uint32_t targetTrain, uint32_t targetSection);

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  void EvSize(unsigned sizeType, const wl::TSize& size) override;

  const std::vector<RepairTrainRow>& Rows() const { return rows_; }
  // Calls the selected recovery train (915); true when the call was sent.
  bool Call();

  DECLARE_RESPONSE_TABLE(TCallRepairTrain)
 public:
  void CmCall() { Call(); }
  void CmClose() { Destroy(kClose); }

 private:
  void Fill();
  uint32_t targetTrain_;
  uint32_t targetSection_;
  std::vector<WaitingRecord> approach_;
  std::vector<FaultListItem> workingFaults_;
  std::vector<RepairTrainRow> rows_;
  wl::TListWindowEx* list_;  // a child: the dialog deletes it
  wl::CCtrlResize resize_;
};

// The station window opens it by RunCallRepairTrain (Operator/OperatorDialogs.h).
