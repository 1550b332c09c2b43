#pragma once
// The title bar across the main window of a "Setun" workstation, and the
// game time switch that it and the main menu share. GUI thread only.
#include <cstdint>
#include <vector>

#include "SetunDesk/SetunPanels.h"

// ---- The game time switch ----
// Pauses a running game clock or resumes a paused one, then brings the
// controls up to date.
void ToggleGamePause();
// The clock's speed factor (1..10; while paused the speed kept for the
// resume), then the controls.
void SetGameSpeed(int32_t speed);
// The model's second := the clock's current second; the title bar's
// buttons and speed list show the clock's state; on a networked game's
// server the stations are marked changed.
void UpdateGameTimeControls();

// The title bar's controls.
inline constexpr int kSpeedListId = 1000;
inline constexpr int kResumeButtonId = 2004;
inline constexpr int kStopButtonId = 2002;
inline constexpr int kGraphButtonId = 443;
inline constexpr int kMenuToggleButtonId = 2000;

// One step of the row layout: the controls' rectangles (client
// coordinates) in layout order, the client width, the menu toggle's bottom;
// the rectangles after the layout and the height the bar needs.
struct TitleRowLayout {
  std::vector<wl::TRect> controls;
  int requiredHeight = 0;
};
TitleRowLayout LayoutTitleRows(std::vector<wl::TRect> controls, const wl::TRect& client, int toggleBottom);
// The layout order of the rectangles: a control comes before another when
// it lies above it, else when it lies left of it.
std::vector<size_t> TitleLayoutOrder(const std::vector<wl::TRect>& controls);

class CTopMenu_DC_Setun : public CBase_Trn_DC_Setun_Win {
 public:
  CTopMenu_DC_Setun(wl::TWindow* stationWindow, int32_t stationNumber, CommandRoad& road);
  ~CTopMenu_DC_Setun() override;
  void SetupWindow() override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;
  void EvTimer(unsigned timerId) override;

  // Shows or hides the tool bar by the process-wide flag.
  void ShowToolBar();
  void FillSpeedList();
  // Across the main frame's client (the parent's), at the top.
  void DockTitleBar();
  void LayoutRows();

  // The title bar of the workstation, none while there is none.
  static CTopMenu_DC_Setun* Current();

  wl::TComboBox* speedList = nullptr;
  wl::TButton *resume = nullptr, *stop = nullptr, *graph = nullptr;
  // The radio, approach list, reconcile, timetable and main menu buttons.
  std::vector<wl::TButton*> tools;

 private:
  void SpeedChosen();
  int rowHeight_ = -1;
  std::vector<wl::TWindow*> order_;
};
