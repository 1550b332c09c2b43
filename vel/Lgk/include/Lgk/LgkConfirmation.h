#pragma once
// The confirmation of a logic-fault alarm: a modeless dialog per alarm
// that shows where and what happened and who is on duty, takes a comment
// (optional, or mandatory in mode 3), counts down three minutes and
// confirms by itself at the end. Confirming queues the alarm's record again
// as kind 7 with the confirmer, the position and the comment.
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "com/LogicFaultDb.h"
#include "wl/rpcdialog.h"

class TLGKConfirmationDlg : public wl::TDialog {
 public:
  static constexpr int kConfirmButton = 107, kCommentEdit = 108, kStationText = 109, kObjectText = 110,
                       kFaultText = 111, kEventTimeText = 112, kAlarmTimeText = 113, kPositionText = 102,
                       kPersonText = 101, kCommentGroup = 145;
  static constexpr int kCountDownSeconds = 180;

  // Asks the duty-shift component for the train dispatcher on duty.
  TLGKConfirmationDlg(int32_t mode, const LgkEventRecord& record, wl::TWindow* parent);
  // With the dispatcher already known (empty: nobody on duty, mode 1).
  TLGKConfirmationDlg(int32_t mode, const LgkEventRecord& record, const std::string& dispatcher,
                      wl::TWindow* parent);
  ~TLGKConfirmationDlg() override;

  DECLARE_RESPONSE_TABLE(TLGKConfirmationDlg)
 public:
  void SetupWindow() override;
  // A modeless dialog that closes is deleted at the next turn of the loop.
  void Destroy(int retVal = 0) override;
  // Completes the record and queues it; false (nothing queued) when mode 3
  // has no comment, after the warning.
  bool Confirm();
  // One step of the count-down at wall-clock `now`: the seconds left on
  // button 107, or at the deadline the confirmation.
  void CountDown(std::time_t now);
  void EvTimer(unsigned timerId) override;

  int32_t Mode() const { return mode_; }
  std::time_t Deadline() const { return deadline_; }
  const LgkEventRecord& Record() const { return record_; }

 private:
  void CmConfirm();
  void HideCommentControls();

  int32_t mode_;
  LgkEventRecord record_;
  std::string dispatcher_;
  std::string position_;
  std::time_t deadline_ = 0;
  bool counting_ = false;
  bool deletePosted_ = false;
  std::shared_ptr<bool> alive_;
};

// Opens the confirmation of an alarm whose entry asks for one (mode 1 to
// 3) over the main window's MDI client; GUI thread only. The dialog goes
// when it is closed.
TLGKConfirmationDlg* OpenLgkConfirmation(int32_t mode, const LgkEventRecord& record);

// The train dispatcher on duty, from the duty-shift component; empty when
// nobody is registered or the component is missing.
std::string LgkCurrentDispatcher();
