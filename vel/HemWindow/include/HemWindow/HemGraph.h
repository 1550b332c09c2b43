#pragma once
// `THemGraph`: the drawing surface of the train graph inside the layout
// window. It paints the time grid, the station lines and the threads from a
// copy of the graph taken under the model lock (Hem/HemDraw.h), so a repaint
// never waits for the simulation; changed threads come back through the
// redraw queue (message 1286), and the current-time cursor moves with the
// game clock.
//
// The window layer paints only inside Paint, so the immediate drawing of
// the queue and of the cursor is done by invalidating exactly the areas they
// touch and painting those.
#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "Hem/HemDraw.h"
#include "Hem/HemTime.h"
#include "wl/window.h"

class THemGlobal;

// Messages of the graph window.
inline constexpr uint32_t kHemMsgRedrawQueue = 1286;   // draw the queued threads
inline constexpr uint32_t kHemMsgRemoveCursors = 1292;
inline constexpr uint32_t kHemMsgCurrentRow = 1296;    // lParam: station row index
inline constexpr uint32_t kHemMsgColorsChanged = 1298;
inline constexpr uint32_t kHemMsgDrawThread = 1301;    // wParam: selected; lParam: ThId

class THemGraph : public wl::TWindow {
 public:
  THemGraph(THemGlobal& graph, wl::TWindow* parent, wl::TWindow* companion, const char* title);
  ~THemGraph() override;

  void SetupWindow() override;
  bool CanClose() override;
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  void EvSize(unsigned sizeType, const wl::TSize& size) override;
  // A new size, from WM_SIZE or from the layout that placed the window
  // (the layer may tell the window later); a size already known does
  // nothing.
  void SizeChanged(unsigned sizeType, const wl::TSize& size);
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;

  // Queues a thread for redraw (each ThId at most once, at the place of its
  // last queuing); with `now` the queue is drawn before the call returns.
  void QueueThreadRedraw(uint16_t thId, bool now);
  const std::vector<uint16_t>& RedrawQueue() const { return queue_; }
  // Queues the threads of vReal that changed since they were last drawn
  // (and those that are gone).
  void QueueChangedThreads();
  // Erases, moves and steps the current-time cursor (once a game second).
  void DrawTimeCursor();

  // Time to pixels and back, at the window's origin and scale.
  int32_t TimeToX(time_t t) const { return Geometry().TimeToX(t); }
  HemGraphGeometry Geometry() const;
  time_t Origin() const { return origin_; }
  int32_t ScalePixels() const { return pixels_; }
  void SetTimeOrigin(time_t t);
  // Pixels per `minutes`; refused when an hour would be narrower than 10 or
  // wider than 1800 pixels.
  bool SetScale(int32_t pixels, int32_t minutes);
  // The user's own scrolling and zoom (keys): from then on a new size of
  // the window keeps the view.
  void ScrollBy(time_t seconds) {
    viewFollowsSize_ = false;
    SetTimeOrigin(origin_ + seconds);
  }
  bool Zoom(int32_t pixelsPerMinute) {
    viewFollowsSize_ = false;
    return SetScale(pixelsPerMinute, 1);
  }
  // The origin that puts the current moment 10 minutes (at least 32
  // pixels) before the right edge.
  time_t NowOrigin() const;
  void DefaultView();
  // The view saved before a zoom, moved on by the game time since then.
  void SaveView();
  void RestoreSavedView();

  const HemTimeCursor& TimeCursor() const { return cursor_; }
  // Threads of the copy that have an image to draw.
  int32_t DrawnThreadCount() const;
  // The train numbers of those threads, in vector order (0 for a thread
  // without a number).
  std::vector<int32_t> DrawnTrainNumbers() const;
  // The tip describing thread `thId`: its number and its last fact event;
  // empty for a thread that is gone.
  std::string ThreadTipText(uint16_t thId) const;
  // The state word's keyboard-scrolling bit (no auto-scroll while set).
  void SetKeyboardScrolling(bool on) { keyboardScrolling_ = on; }

 private:
  void RebuildModel();
  void InvalidateThread(uint16_t thId);
  void RedrawQueued();
  int32_t MarginPixels(int32_t minutes, int32_t atLeast) const;
  int32_t Width() const;
  void InvalidateCursorStrip(int32_t x);

  THemGlobal& graph_;
  wl::TWindow* companion_;
  time_t origin_ = 0;
  int32_t pixels_ = 5;  // per 1 minute
  std::vector<uint16_t> queue_;
  int32_t rebuild_[3] = {2, 2, 2};  // vReal, vNorm, vASOUP
  HemTimeCursor cursor_{-1, -1, 0};
  HemDrawModel model_;
  // What each thread looked like when its image was last built.
  struct Stamp {
    int32_t events = 0;
    time_t lastMoment = 0;
    uint32_t flags = 0;
  };
  std::map<uint16_t, Stamp> stamps_;
  int32_t lastWidth_ = 0, lastHeight_ = 0;
  bool keyboardScrolling_ = false;
  time_t savedAt_ = 0, savedOrigin_ = 0;
  int32_t savedPixels_ = 0;
  bool viewSaved_ = false;
  // Until the user moves the view, each new width shows the current moment
  // (the MDI child is placed and sized after the window is set up).
  bool viewFollowsSize_ = true;
};
