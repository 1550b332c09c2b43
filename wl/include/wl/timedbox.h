#pragma once
// The timed message box and the self-closing window mixin.
#include <ctime>
#include <memory>
#include <vector>

#include "wl/rpcdialog.h"

// A message box built as a dialog of the program (template 49 of the
// language pack: the seven buttons with the standard ids, the icon control
// 101 and the text control 102). It takes the system box's text, caption and
// style bits, and closes itself with the default answer when its countdown
// runs out, showing the seconds left on one of its buttons.
class TTimeMessageBox : public TRpcDialog {
 public:
  // Text and caption are borrowed. seconds -1: no countdown. defaultAnswer
  // 0: the first button shown; countdownButton 0: the default answer's.
  TTimeMessageBox(wl::TWindow* parent, const char* text, const char* caption, int style, int seconds,
                  int defaultAnswer, int countdownButton, const wl::TResId& templateId = 49,
                  wl::TModule* module = nullptr);
  ~TTimeMessageBox() override;

  DECLARE_RESPONSE_TABLE(TTimeMessageBox)
 public:
  void SetupWindow() override;
  void EvTimer(unsigned timerId) override;
  void Destroy(int retVal = 0) override;
  void CmButton(unsigned id);

  static constexpr unsigned kTimerId = 0x7112000;

 protected:
  const char* Text;
  const char* Caption;
  int Style;
  int Seconds;
  int EndTime = 0;
  int DefaultAnswer;
  int CountdownButton;
  std::vector<wl::TButton*> Buttons;  // Abort, Cancel, Ignore, No, OK, Retry, Yes
  wl::TStatic* TextCtl;
  wl::TStatic* IconCtl;
  std::unique_ptr<wl::TDib> Icon;

 private:
  void FitText();
  void ArrangeButtons();
  void ChooseDefault();
  wl::TButton* ButtonById(int id) const;
};

// The one-call form: a box owned by `owner` (or none, then with the
// application's module); returns the button pressed or the default answer
// when the countdown ran out.
int TimedMessageBox(wl::THandle owner, const char* text, const char* caption, int style, int seconds,
                    int defaultAnswer, int countdownButton);

// The clock of the countdowns (the C run-time's time unless a test sets
// another; none restores it).
void SetTimedBoxClock(time_t (*clock)());

// Closes the dialog that derives from it with a fixed result after a number
// of seconds. The deriving dialog calls TTimerHideWindow::SetupWindow from
// its own set-up and passes its ticks to TTimerHideWindow::EvTimer.
class TTimerHideWindow : virtual public wl::TWindow {
 public:
  TTimerHideWindow(int seconds, int result);
  DECLARE_RESPONSE_TABLE(TTimerHideWindow)
 public:
  void SetupWindow() override;
  void EvTimer(unsigned timerId) override;
  unsigned HideTimerId() const { return static_cast<unsigned>(TimerId); }

 protected:
  int Timeout;  // milliseconds
  int Result;
  int TimerId;
};
