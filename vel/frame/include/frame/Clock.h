#pragma once
// The game time as the operator sees it: the clock text of the floating
// clock window and of the status bar's time gadget, the date text of the
// status bar, and the clock window with its placement.
#include <cstdint>
#include <ctime>
#include <string>

#include "qzlib/Exchange.h"
#include "vel/CommandIds.h"
#include "wl/dc.h"
#include "wl/window.h"

// What the clock text shows of the program's state.
struct ClockFacts {
  int32_t now = 0;            // the game time
  Exchange exchangeMode = Exchange::Field;
  // The train-graph peer link gives this workstation a role other than the
  // tracking server.
  bool hemRoleNotTracking = false;
  int32_t forecastTotal = 0;  // the stations of a running forecast
  int32_t forecastDone = 0;
};
// The facts now: the process's game clock, the exchange mode, the peer
// link's role and the forecast's progress.
ClockFacts CurrentClockFacts();

// The game time at which the game started (set when the clock starts).
void SetClockStartTime(int32_t gameTime);
int32_t ClockStartTime();

// "hh:mm:ss" on a simulator; on a workstation against field equipment
// "hh:mm:ss/elapsed" with " - done/total" during a forecast; " dd/mm/yyyy"
// appended when [настройка] "Показывать_Дату_На_Часах" is on.
std::string ClockText(const ClockFacts& facts);
// The clock text of the current facts.
std::string ClockText();
// The setting above is read once; a new settings file is read again after
// this call.
void ForgetClockTextSettings();

// "%2d " day, the month's name (module string kTextFirstMonthName + month), the year with
// the module's format kClockYearFormat, the weekday's name
// (kTextFirstWeekdayName + weekday, Sunday 0)
// and ")". The texts come from `module` (the current language when none).
std::string DateText(const wl::TModule* module, time_t time);

// The clock window's place: defaults (676, 26), 1 x 1, visible.
struct ClockPlacement {
  int left = 676, top = 26, width = 1, height = 1;
  bool visible = true;
};
inline constexpr const char* kPopupTimeKey = "SOFTWARE\\Ambrin\\VEL\\Profiles\\PopupTime";
inline constexpr const char* kPopupAmpermetrKey = "SOFTWARE\\Ambrin\\VEL\\Profiles\\PopupAmpermetr";

// From [отладка] "ОтдельноеОкноВремени" when it reads as on, else from the
// "PopupTime" key of the user part (each value only when present), else the
// defaults.
ClockPlacement ReadClockPlacement();
// Into [отладка] "ОтдельноеОкноВремени" with format kClockPlacementFormat when that reads
// as on, else into the "PopupTime" key (created when missing).
void WriteClockPlacement(const ClockPlacement& p);

// The clock font: the interface font at twice its height, bold, "Times New
// Roman".
wl::TFont ClockFont();

// The floating clock window (window class "PopupTime"): shows the text of
// its source, refreshed every 200 ms; the operator can drag and size it.
// When smaller than 8 widest characters or one line, it makes itself 12
// widest characters by two lines.
class PopupTimeWindow : public wl::TWindow {
 public:
  using TextSource = std::string (*)();
  PopupTimeWindow(wl::TWindow* owner, TextSource source, int left, int top, int width, int height,
                  const wl::TFont& font);
  ~PopupTimeWindow() override;
  void SetupWindow() override;
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  void EvTimer(unsigned timerId) override;
  // Takes the text again (also called by the auto-scroll tick).
  void Refresh();
  const std::string& Text() const { return text_; }
  ClockPlacement Placement() const;

 private:
  TextSource source_;
  wl::TFont font_;
  std::string text_;
};

// The application's clock window (none before the start-up makes it).
PopupTimeWindow* ClockWindow();
// Makes the clock window at the end of start-up: the font, the placement,
// the window owned by `mainWindow`; shown when the placement says visible
// and the station files carry no control-panel extension.
PopupTimeWindow* CreateClockWindow(wl::TWindow* mainWindow, bool panelExtensionPresent);
void DestroyClockWindow();
