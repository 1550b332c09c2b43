/*
 * Keeps the window-state store and the main frame in two file-level pointers and offers the
 * start-up and the shut-down plain functions over them. Those that save, move or restyle test for
 * the store or the window first and do nothing without it.
 */
#include "AppFrame.h"

#include <memory>

#include "Net/TeamFeature.h"
#include "frame/MainFrame.h"
#include "frame/MenuTexts.h"
#include "frame/Placement.h"
#include "qzlib/error.h"
#include "wl/lang.h"

namespace {
std::unique_ptr<CAllWindowsState> g_store;
TVelDecMDIFrame* g_mainFrame = nullptr;
}  // namespace

void CreateWindowStateStore(bool load) {
  // A second call keeps the existing store, whatever its `load` says.
  if (g_store) return;
  g_store = std::make_unique<CAllWindowsState>();
  if (load) g_store->Load();
  SetAllWindowsState(g_store.get());
}

void ActivateWindowStateStore() {
  if (g_store) g_store->SetActive(true);
}

void SaveWindowStates() {
  if (g_store) g_store->Save();
}

void DestroyWindowStateStore() {
  // Withdrawn before the store is freed, so that the shared pointer never refers to a destroyed
  // object.
  SetAllWindowsState(nullptr);
  g_store.reset();  // saves what changed
}

bool CreateMainFrame(wl::TApplication& app, const AppFrameHooks& hooks) {
  FrameServices& s = ProcessFrameServices();
  // The hooks go in before the completeness check and before the window is built.
  s.mainTimer = hooks.mainTimer;
  s.heartbeat = hooks.heartbeat;
  s.notification = hooks.notification;
  // The frame relies on every one of them: a missing one is a fault of the
  // start-up, not a silent no.
  if (!FrameServicesComplete()) SystemFailureAt("A", "velapp", __LINE__);
  g_mainFrame = BuildMainWindow(app, LanguageModule(), app.GetName().c_str());
  // After a failure the frame object stays in g_mainFrame until DeleteMainFrame frees it.
  if (!g_mainFrame->Create()) return false;
  if (wl::TMenu* menu = g_mainFrame->GetMenu()) {
    // The language choice is offered unless the settings chose Latvian.
    PruneMainMenuAtStart(*menu, CurrentTeamMode().Mode, CurrentLanguageId() != 1062);
    FillStationMenu(*menu);
    g_mainFrame->DrawMenuBar();
  }
  return true;
}

wl::TWindow* MainFrameWindow() { return g_mainFrame; }

bool MdiClientExists() { return VelMDIClient() != nullptr && VelMDIClient()->IsWindow(); }

wl::THandle MdiClientHandle() { return MdiClientExists() ? VelMDIClient()->GetHandle() : wl::kNoHandle; }

bool StartMdiMainTimer() { return MdiClientExists() && VelMDIClient()->StartMainTimer(); }

void MoveFrameToStartRect() {
  if (g_mainFrame && g_mainFrame->IsWindow()) g_mainFrame->MoveToStartRect();
}

void SetLoadedFrameStyle() {
  if (!g_mainFrame || !g_mainFrame->IsWindow()) return;
  g_mainFrame->Attr.Style = wl::WS_VISIBLE | wl::WS_THICKFRAME;
  g_mainFrame->DrawMenuBar();
}

void DeleteMainFrame() {
  // Deleting null does nothing, so this may run without a frame or twice.
  delete g_mainFrame;
  g_mainFrame = nullptr;
}
