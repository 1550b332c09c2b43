// The bases of the program's dialogs and windows.
#include "wl/rpcdialog.h"

#include "wl/geometry.h"
#include "wl/lang.h"
#include "wl/langpack.h"

namespace {
bool (*g_isOwnerThread)() = nullptr;
void (*g_yieldLock)() = nullptr;
void (*g_registrar)(wl::THandle) = nullptr;

// Does nothing unless SetModelLockYield has supplied both callbacks and the first one says the
// calling thread is the owner.
void YieldModelLockIfOwner() {
  if (g_isOwnerThread && g_yieldLock && g_isOwnerThread()) g_yieldLock();
}
}  // namespace

void SetModelLockYield(bool (*isOwnerThread)(), void (*yieldLock)()) {
  g_isOwnerThread = isOwnerThread;
  g_yieldLock = yieldLock;
}

void SetLauncherWindowRegistrar(void (*registrar)(wl::THandle)) { g_registrar = registrar; }

// A null module, or the application's own, is replaced by the language module. The first lookup
// names no language; only when it finds nothing is CurrentLanguageId() tried. *size is written
// only on success, so it keeps its old content when null is returned.
const wl::TDialogTemplate* LoadDialogTemplate(wl::TModule* module, const wl::TResId& resId, size_t* size) {
  wl::TApplication* app = wl::GetApplicationObject();
  if (!module || (app && module->GetHandle() == app->GetHandle())) module = LanguageModule();
  if (!module || !module->Pack()) return nullptr;
  const wl::TDialogTemplate* t = module->Pack()->FindDialog(resId);
  if (!t) t = module->Pack()->FindDialog(resId, CurrentLanguageId());
  if (t && size) *size = t->byteSize;
  return t;
}

TRpcDialog::TRpcDialog(wl::TWindow* parent, const wl::TResId& resId, wl::TModule* module)
    : wl::TDialog(parent, LoadDialogTemplate(module, resId, nullptr), nullptr) {
  YieldAtIdle = true;
  KeepOnScreenPending = false;
}

DEFINE_RESPONSE_TABLE1(TRpcDialog, wl::TDialog, )

bool TRpcDialog::IdleAction(long idleCount) {
  bool result = wl::TDialog::IdleAction(idleCount);
  if (YieldAtIdle) YieldModelLockIfOwner();
  // The flag is cleared before the move, so one request causes one move here, however many idle
  // passes follow.
  if (KeepOnScreenPending) {
    KeepOnScreenPending = false;
    KeepWindowOnScreen(this);
  }
  return result;
}

void TRpcDialog::SetupWindow() {
  wl::TDialog::SetupWindow();
  if (KeepOnScreenPending && IsWindow()) KeepWindowOnScreen(this);
  if (g_registrar) g_registrar(GetHandle());
}

bool TRpcDialog::PerformDlgInit() { return true; }

// Acts at once if the window exists, and leaves the flag set so that IdleAction checks the
// position once more. Called before creation, it only sets the flag, which SetupWindow then
// honours.
void TRpcDialog::KeepOnScreen() {
  KeepOnScreenPending = true;
  if (IsWindow()) KeepWindowOnScreen(this);
}

TRpcWindow::TRpcWindow(wl::TWindow* parent, const char* title, wl::TModule* module) : wl::TWindow(parent, title, module) {}

DEFINE_RESPONSE_TABLE1(TRpcWindow, wl::TWindow,
  wl::EvMessage(wl::WM_ENTERIDLE, &TRpcWindow::EvEnterIdleMsg))

wl::LRESULT TRpcWindow::EvEnterIdleMsg(wl::WPARAM source, wl::LPARAM window) {
  EvEnterIdle(static_cast<unsigned>(source), static_cast<wl::THandle>(window));
  return 0;
}

// Only the idling of an open menu yields the lock here; other sources get just the base handling.
void TRpcWindow::EvEnterIdle(unsigned source, wl::THandle window) {
  wl::TWindow::EvEnterIdle(source, window);
  if (source == wl::MSGF_MENU) YieldModelLockIfOwner();
}
