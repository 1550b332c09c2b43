#pragma once
// The error window: a modal box that closes itself after a countdown shown
// on its OK button, for messages that must be seen even at an unattended
// workstation.
#include "wl/rpcdialog.h"

class TErrorWindow : public TRpcDialog {
 public:
  // Message and caption are borrowed (interface code page); seconds -1: no
  // countdown.
  TErrorWindow(const char* message, const char* caption, int seconds);

  void SetupWindow() override;
  // Every tick refreshes the OK caption; the countdown's own timer counts
  // down and, past 0, ends the window with kErrorWindowTimedOut.
  void EvTimer(unsigned timerId) override;
  // OK: the countdown stops and the window ends with IDOK.
  void CmOk();
  // The OK button's caption "OK (n)" of the seconds left.
  void UpdateCaption();
  // Whether the countdown's timer is running.
  bool CountdownRunning() const { return timerId_ != 0; }
  // The code page of the message when it is not the interface's (the fatal
  // stop's texts are 1251).
  void SetMessageCodePage(unsigned codePage) { messageCp_ = codePage; }

 private:
  const char* message_;
  const char* caption_;
  int seconds_;
  unsigned timerId_ = 0;
  unsigned messageCp_ = 0;
  wl::TButton* ok_;
  wl::TStatic* text_;

  DECLARE_RESPONSE_TABLE(TErrorWindow)
};

// The result of an error window whose countdown ran out.
inline constexpr int kErrorWindowTimedOut = 2;

// Shows the message with the caption "ERROR" for 15 seconds; input queued
// before is dropped so that it cannot answer the box. Returns when closed.
void ShowErrorWindow(const char* message);
// Makes the fatal stop show its message in the error window.
void InstallErrorWindowForFatalStop();
