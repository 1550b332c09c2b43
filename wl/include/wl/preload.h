#pragma once
// The start-up progress window: one line per loading step and a gauge for
// the progress of the current step. PreLoadStep lets a loader report through
// it and run unchanged without it.
#include <cstdint>
#include <string>

#include "wl/rpcdialog.h"

class CPreLoadWindow : public TRpcDialog {
 public:
  CPreLoadWindow(wl::TWindow* parent = nullptr, const wl::TResId& resId = 100, wl::TModule* module = nullptr);
  ~CPreLoadWindow() override;

  // The window while it exists (the start-up sets and clears it).
  static CPreLoadWindow* Instance;

  DECLARE_RESPONSE_TABLE(CPreLoadWindow)
 public:
  void SetupWindow() override;
  // Opens a step; a step still open is forgotten (its line stays).
  void BeginStep(const char* text, int showCount = 0);
  // Progress of the current step; a total of 0 clears the gauge.
  void SetProgress(int done, int total);
  // Closes the step: "<text>... OK" or "<text>... N ERRORS".
  void EndStep(int errors);

  // What the window needs of the rest of the program, wired in by the shell:
  // the setting [отладка] "КонтрольВремениЗагрузки" (read at every step and
  // at destruction; false unless set), the debug trace, and the tick count.
  static void SetTimingSetting(bool (*reader)());
  static void SetTraceSink(void (*sink)(const char* line));
  static void SetTickSource(uint32_t (*ticks)());

 protected:
  wl::TListBox* List;
  wl::TGauge* Gauge;
  wl::TStatic* Placeholder;
  int ShowCount = 0;
  int LinePos = 0;
  bool HasStep = false;
  std::string StepText;  // the step's text with "..."
};

class PreLoadStep {
 public:
  // With no window every operation does nothing.
  PreLoadStep(CPreLoadWindow* window, const char* text, long long total);
  ~PreLoadStep();
  PreLoadStep(const PreLoadStep&) = delete;
  PreLoadStep& operator=(const PreLoadStep&) = delete;
  void Progress(long long done);
  int ScaledTotal() const { return total_; }
  int Shift() const { return shift_; }

 private:
  bool active_;
  CPreLoadWindow* window_;
  const char* text_;
  int total_ = 0;
  int shift_ = 0;
};
