#pragma once
// The bases of the program's dialogs and windows.
//
// A TRpcDialog takes its template from the language pack by resource id, so
// that the interface changes language with the pack; it gives the model
// lock away for a moment at its idle turns, and can ask to be placed at the
// mouse cursor. A TRpcWindow gives the lock away while a menu of it is open.
#include <cstdint>

#include "wl/dialog.h"
#include "wl/window.h"

// The template of `resId`: module none, or the application's own, means the
// language pack. Without it in the pack's language, the template of the
// current interface language is looked for. None when neither exists; with
// `size` the template's size in bytes is stored.
const wl::TDialogTemplate* LoadDialogTemplate(wl::TModule* module, const wl::TResId& resId, size_t* size);

class TRpcDialog : public wl::TDialog {
 public:
  TRpcDialog(wl::TWindow* parent, const wl::TResId& resId, wl::TModule* module = nullptr);

  DECLARE_RESPONSE_TABLE(TRpcDialog)
 public:
  bool IdleAction(long idleCount) override;
  void SetupWindow() override;
  bool PerformDlgInit() override;
  // Places the dialog at the cursor, inside the cursor monitor's work area:
  // now when the window exists, and once more at the next idle turn.
  void KeepOnScreen();

 protected:
  uint8_t YieldAtIdle;         // give the model lock away at idle turns
  uint8_t KeepOnScreenPending; // place at the next idle turn
};

class TRpcWindow : public wl::TWindow {
 public:
  TRpcWindow(wl::TWindow* parent, const char* title = nullptr, wl::TModule* module = nullptr);

  DECLARE_RESPONSE_TABLE(TRpcWindow)
 public:
  void EvEnterIdle(unsigned source, wl::THandle window) override;
  wl::LRESULT EvEnterIdleMsg(wl::WPARAM source, wl::LPARAM window);
};

// What the bases need of the rest of the program, wired in by the shell:
// whether the calling thread owns the model lock and the short release of
// it (leave, yield, enter), and the registration of dialog windows with the
// launcher of the outside workstation program. Unset, nothing is done.
void SetModelLockYield(bool (*isOwnerThread)(), void (*yieldLock)());
void SetLauncherWindowRegistrar(void (*registrar)(wl::THandle window));
