#pragma once
// The main frame as the start-up and the shut-down handle it. Kept apart
// from the main tick's header: both name the timers of the MDI client.
#include "wl/window.h"

struct AppFrameHooks {
  void (*mainTimer)(unsigned timerId, unsigned locoNetTimerId);
  void (*heartbeat)();
  // The shell's notifications that reach the MDI client.
  bool (*notification)(uint32_t message, wl::WPARAM wParam, wl::LPARAM lParam, wl::LRESULT& result);
};

// The window-state store: created and loaded (unless the station files carry
// a control-panel extension) before the frame is built.
void CreateWindowStateStore(bool load);
void ActivateWindowStateStore();
// Saves the rectangles of all windows into the window-state file.
void SaveWindowStates();
void DestroyWindowStateStore();

// Builds and creates the main frame with its MDI client and status bar; the
// application's main window from then on. False when it cannot be created.
bool CreateMainFrame(wl::TApplication& app, const AppFrameHooks& hooks);
wl::TWindow* MainFrameWindow();
bool MdiClientExists();
wl::THandle MdiClientHandle();
// Timer 1 of the MDI client at 70 ms.
bool StartMdiMainTimer();
void MoveFrameToStartRect();
// After loading: sizing border only, no caption bar.
void SetLoadedFrameStyle();
void DeleteMainFrame();
