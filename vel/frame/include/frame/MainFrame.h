#pragma once
// The main window of the program: the decorated MDI frame "VelMainWindow",
// its MDI client (the window that every thread can post to, carrying the
// main tick's timer 1 and the LocoNet clock's timer 17), the MDI children
// that wrap the document windows, and the status bar with the clock.
//
//
// What must reach upward from the frame into the application goes through
// FrameServices, which the start-up sets once: the main tick on the MDI
// client's timer, the watchdog's heartbeat at the frame's idle turns, and
// the dispatch of the shell's notifications. Every fact the frame needs of
// the model it asks the subsystem's named function.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vel/CommandIds.h"
#include "vel/Timers.h"
#include "frame/MenuTexts.h"
#include "frame/Placement.h"
#include "qzlib/Exchange.h"
#include "wl/controlbar.h"
#include "wl/mdi.h"
#include "wl/statusbar.h"

struct FrameServices {
  // WM_TIMER of the MDI client: the shell's main tick and LocoNet poll.
  void (*mainTimer)(unsigned timerId, unsigned locoNetTimerId);
  // Idle turn of the frame: the watchdog's heartbeat.
  void (*heartbeat)();
  // The shell's notifications posted to the MDI client: true, with the
  // handler's result, for a message the shell handles.
  bool (*notification)(uint32_t message, wl::WPARAM wParam, wl::LPARAM lParam, wl::LRESULT& result);
};
FrameServices& ProcessFrameServices();
// All of them are set (the start-up checks it before it builds the frame).
bool FrameServicesComplete();

// Document windows tell the frame who they are in the window-state store
// (vel/WindowStateIdentity.h, through Placement.h).

class TVelMDIChild;

class TVelMDIClient : public wl::TMDIClient {
 public:
  explicit TVelMDIClient(wl::TModule* module);
  ~TVelMDIClient() override;

  const char* GetClassName() const { return "TVelMDIClient"; }
  bool CanClose() override { return true; }
  void EvTimer(unsigned timerId) override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;
  // The main menu's commands: the rows of the command table, then the
  // base's routing.
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;
  void EvCommandEnable(wl::TCommandEnabler& ce) override;

  // Timer 1 at 70 ms: the main tick (the start-up starts it).
  bool StartMainTimer();
  // Timer 17: the LocoNet fast-clock poll.
  void StartLocoNetClockTimer(unsigned intervalMs);
  unsigned LocoNetClockTimer() const { return locoNetTimer_; }
  bool HasSplash() const { return splash_ != nullptr; }

  // The train-graph indicator bar's placement (machine part of the
  // registry; the key is not created here).
  static void LoadParamWindowPlacement(int32_t& location, wl::TPoint& point);
  static void SaveParamWindowPlacement(int32_t location, wl::TPoint point);
  // Last step of saving a game: the main rectangle into the window-state
  // file, the clock window's (and the ammeter's) profile.
  void SaveWindowProfiles();

  // The telecontrol station bar docked at the bottom is laid out again.
  void EvSize(unsigned sizeType, const wl::TSize& size) override;
  wl::LRESULT EvGetMinMaxInfo(wl::WPARAM, wl::LPARAM);
  wl::LRESULT EvWindowPosChanging(wl::WPARAM, wl::LPARAM);
  wl::LRESULT EvRButtonDown(wl::WPARAM, wl::LPARAM);
  wl::LRESULT EvTimeChange(wl::WPARAM, wl::LPARAM);
  wl::LRESULT EvDropFiles(wl::WPARAM, wl::LPARAM);

  DECLARE_RESPONSE_TABLE(TVelMDIClient)

 private:
  std::unique_ptr<wl::TDib> splash_;
  unsigned locoNetTimer_ = 0;
};

class TVelStatusBar : public wl::TStatusBar {
 public:
  TVelStatusBar(wl::TWindow* frame, TBorderStyle style = Recessed, unsigned modeIndicators = 0,
                const wl::TFont* font = nullptr, wl::TModule* module = nullptr);
  ~TVelStatusBar() override;
  void EvSize(unsigned sizeType, const wl::TSize& size) override;
  wl::LRESULT EvNotify(unsigned id, wl::NMHDR& info) override;
};

class TVelDecMDIFrame : public wl::TDecoratedMDIFrame {
 public:
  TVelDecMDIFrame(const char* title, wl::TResId menuResId, TVelMDIClient& client, bool trackMenuSelection = false,
                  wl::TModule* module = nullptr);
  ~TVelDecMDIFrame() override;

  const char* GetClassName() const { return "VelMainWindow"; }
  void SetupWindow() override;
  bool IdleAction(long idleCount) override;
  void RemoveChild(wl::TWindow* child) override;

  // The rectangle the frame had when it was set up; the start-up moves the
  // frame back to it once loading is done.
  const wl::TRect& StartRect() const { return startRect_; }
  void MoveToStartRect();
  bool TaskbarMenuPending() const { return taskbarMenuPending_; }

  wl::LRESULT EvSysCommand(wl::WPARAM, wl::LPARAM);
  wl::LRESULT EvEnterIdleMsg(wl::WPARAM, wl::LPARAM);
  wl::LRESULT EvInitMenu(wl::WPARAM, wl::LPARAM);
  wl::LRESULT EvSizeMsg(wl::WPARAM, wl::LPARAM);
  wl::LRESULT EvQueryOpen(wl::WPARAM, wl::LPARAM);
  // A "Setun" desk's monitor takes another station: the window shown
  // there so far (station code in wParam, flags in lParam) closes.
  wl::LRESULT EvSetunCloseWindow(wl::WPARAM, wl::LPARAM);
  // The window commands of the main window (rows of the command table).
  void CmMaximizeAll();
  void CmMinimize();
  void CmRestore();
  bool IsMaximizedFrame() const;
  bool IsMinimizedFrame() const;

  DECLARE_RESPONSE_TABLE(TVelDecMDIFrame)

 private:
  wl::TRect startRect_;
  bool taskbarMenuPending_ = false;
};

class TVelMDIChild : public wl::TMDIChild {
 public:
  // `clientWnd` (owned) is the document window; when it is a
  // WindowStateIdentity the child keeps its place in the window-state store.
  TVelMDIChild(TVelMDIClient& client, const char* title, wl::TWindow* clientWnd, bool shrinkToClient = false,
               wl::TModule* module = nullptr);
  ~TVelMDIChild() override;
  const char* GetClassName() const { return "TVelMDIChild"; }
  bool IsClosing() const { return closing_; }

  wl::LRESULT EvMdiActivate(wl::WPARAM, wl::LPARAM);
  void FollowWithAmmeter(wl::THandle deactivated, wl::THandle activated);
  wl::LRESULT EvSysCommand(wl::WPARAM, wl::LPARAM);
  wl::LRESULT EvWindowPosChanging(wl::WPARAM, wl::LPARAM);
  wl::LRESULT EvWindowPosChanged(wl::WPARAM, wl::LPARAM);
  wl::LRESULT EvClose(wl::WPARAM, wl::LPARAM);

  DECLARE_RESPONSE_TABLE(TVelMDIChild)

 protected:
  void PerformCreate() override;

 private:
  // The child's record in the window-state store, or -1.
  int FindRecord() const;
  const WindowStateIdentity* Identity() const;
  wl::TRect RectInClient() const;
  TVelMDIClient* client_;
  bool closing_ = false;
};

// Process-wide pointers (none while the windows do not exist).
TVelMDIClient* VelMDIClient();
TVelDecMDIFrame* VelMainFrame();
TVelStatusBar* VelStatusBar();

// Builds the main window as the application's start-up asks: the MDI
// client, the frame with the main menu, its rectangle from the window-state
// store (or the desktop's work area), the status bar with the clock gadget.
// The frame is not created (the caller creates it and shows it).
TVelDecMDIFrame* BuildMainWindow(wl::TApplication& app, wl::TModule* resources, const char* appName);

// The first pruning of the main menu: without the save-game item in team
// modes 0 and 2, without the language item when no choice is offered.
void PruneMainMenuAtStart(wl::TMenu& menu, int32_t teamMode, bool languageChoiceOffered);
// The pruning by exchange mode and kind of workstation.
struct MainMenuMode {
  Exchange exchangeMode = Exchange::Local;
  bool simulator = true;
  bool viewOnly = false;
  bool specialView = false;  // [настройка] "Вид" names the special view
  bool tuMenuConfigured = true;
  bool layoutOrPanel = false;
  bool trainGraphEnabled = true;
};
void PruneMainMenuByMode(wl::TMenu& menu, const MainMenuMode& mode);
// This workstation's facts for the pruning: the exchange mode, simulator,
// view-only start, [настройка] "Вид", the telecontrol's station menu
// option, layout or control panel, and the train graph.
MainMenuMode CurrentMainMenuMode();
// Whether a value of [настройка] "Вид" names the special view.
bool IsSpecialViewName(const char* value);
// Reopens the windows that were open at the last close: posts the train
// graph's command (when enabled) and the station window commands of the
// stations that still have the saved code (`stationCode` of a number, the
// station table's StationCode); records of changed stations are dropped
// from the store. Without a station table the records stay.
void ReopenLastWindows(CAllWindowsState& store, wl::TWindow& target, bool trainGraphEnabled,
                       int32_t (*stationCode)(int32_t number) = nullptr);
// The station items and tool-bar buttons of the main menus: the station
// list keeps only its fixed items (from the first that closes windows),
// then gets one item per shown station at its top; the graph's mode items,
// the station items and (with the graph) the graph window's and the
// forecast's items get the pack's check-mark picture; the bar gets a
// separator before the scale button and, at its end, one button per node
// station (codes 700..799, glyphs 511, 512, ...), a separator and, with the
// graph, its buttons. Without the graph the graph window's item goes.
void BuildStationItems(wl::TMenu& menu, wl::TControlBar* bar, const std::vector<ShownStation>& stations,
                       bool trainGraphEnabled, const wl::TModule* pictures);
// "Tool bar:" and the ids of the bar's gadgets in order, separators left
// out: the trace line written once the main menus are built.
std::string ToolBarTraceLine(const wl::TControlBar& bar);
// The main menus at the loading pass (`BuildMainMenus`), once per start: a
// simulator's station labels (`FetchStationLabels`), the station items and
// buttons of the shown stations, the windows open at the last close, the
// channels' protocol when Scroll Lock is on, the pruning by
// `CurrentMainMenuMode`, the black box's adjustment; then the trace line
// of the bar's gadgets.
void BuildMainMenus();
