#pragma once
// The insistent message boxes of the simulation: modeless dialogs that the
// model keeps running under, shown at the mouse cursor, that take the
// focus and keep it against every other window of the program while they
// are open. A box gives way only to another box of equal or higher
// priority. Freight work's questions and the information boxes about
// rolling units derive from it.
//
// A box is made with new and created; it deletes itself once its window is
// gone. GUI thread only.
#include <cstdint>
#include <vector>

#include "wl/rpcdialog.h"

class TUserBox : public TRpcDialog {
 public:
  // The main window is the parent when none is given. The box is created
  // hidden and listed until its window is destroyed.
  TUserBox(wl::TWindow* parent, const wl::TResId& resId, int32_t priority);
  ~TUserBox() override;

  // The creation; a box of a priority not below the top box's becomes the
  // active window. Every box is then placed at the cursor and shown.
  bool Create() override;
  void Destroy(int retVal = 0) override;

  int32_t Priority() const { return priority_; }

  // The boxes open now, in the order they were made.
  static const std::vector<TUserBox*>& OpenBoxes();
  // The first box of the highest priority, or none.
  static TUserBox* TopBox();

  DECLARE_RESPONSE_TABLE(TUserBox)
 public:
  // Losing the activation to a window that is no box of at least this
  // box's priority: that window's queued input is dropped and the box takes
  // the activation back.
  void EvActivate(unsigned state, bool minimised, wl::THandle other);

 private:
  wl::LRESULT EvActivateMsg(wl::WPARAM wp, wl::LPARAM lp);
  wl::LRESULT EvActivateAppMsg(wl::WPARAM wp, wl::LPARAM lp);
  void CmTakeActivation();
  void Unlist();

  int32_t priority_;
  bool listed_ = false;
  bool deletePosted_ = false;
};
