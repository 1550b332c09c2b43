// Modules (the language packs they hold) and the application object.
#include <QApplication>
#include <QCoreApplication>

#include <atomic>
#include <cstdlib>

#include "impl.h"
#include "wl/langpack.h"
#include "wl/msgbox.h"

namespace wl {

// ---------------------------------------------------------------------------
// Modules

namespace {
// Handles count up from 2 and are not reused, so 0 and 1 never name a module.
std::atomic<uintptr_t> g_nextModule{2};
}

TModule::TModule(const std::string& name) : name_(name), handle_(g_nextModule.fetch_add(1)) {}

// When the pack can't be loaded, an optional module lives on with a null pack_, which users of
// Pack() must check for. A required one reports its name, not its path, and ends the process with
// status 99.
TModule::TModule(const std::string& name, const std::string& path, bool mustLoad)
    : name_(name), handle_(g_nextModule.fetch_add(1)) {
  std::string error;
  pack_ = TLangPack::Load(path, &error);
  if (!pack_ && mustLoad) {
    std::string file = name;
    char text[600];
    std::snprintf(text, sizeof text, "Unable load '%s'", file.c_str());
    MessageBox(kNoHandle, text, "Error!", MB_OK | MB_ICONERROR | MB_TOPMOST);
    std::exit(99);
  }
}

TModule::~TModule() = default;


// ---------------------------------------------------------------------------
// TApplication

namespace {
TApplication* g_app = nullptr;
}  // namespace

// Applications stack: the newest becomes the current one and remembers its predecessor, which the
// destructor puts back.
TApplication::TApplication(const char* name) : TModule(name ? name : "") {
  EnsureToolkit();
  previous_ = g_app;
  g_app = this;
}

TApplication::~TApplication() {
  if (g_app == this) g_app = previous_;
}

const TResponseTable* TApplication::StaticResponseTable() {
  static const TResponseTable table{{}, {}};
  return &table;
}
const TResponseTable* TApplication::GetResponseTable() const { return StaticResponseTable(); }
bool TApplication::Find(TEventInfo& ev) { return FindInTable(GetResponseTable(), ev); }

bool TApplication::ProcessAppMsg(TMsg&) { return false; }

bool TApplication::IdleAction(long idleCount) {
  bool more = false;
  // The |= does not short-circuit, so each top-level window gets its idle turn even after one has
  // asked for more.
  for (TWindow* w : TopLevelWindows()) more |= w->IdleAction(idleCount);
  return more;
}

void TApplication::InitMainWindow() {}
void TApplication::SetMainWindow(TWindow* window) { mainWindow_ = window; }

// InitMainWindow is the hook where a derived class sets mainWindow_. A window that already exists
// is left as it is; otherwise it is made visible through its style, which has to be set before
// Create.
int TApplication::Run() {
  InitMainWindow();
  if (mainWindow_ && !mainWindow_->IsWindow()) {
    mainWindow_->Attr.Style |= WS_VISIBLE;
    mainWindow_->Create();
  }
  return QApplication::exec();
}

void TApplication::Quit(int status) { QApplication::exit(status); }

// Posted events go out first, then waiting system events, and one idle turn follows, so a
// long-running caller keeps the windows alive.
void TApplication::PumpWaitingMessages() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  RunIdleTurn();
}

// The active window gets the command, or the main window when none is active. It travels as an
// ordinary WM_COMMAND with the id cut to 16 bits and a zero high word.
LRESULT TApplication::RouteCommand(unsigned id) {
  TWindow* w = GetActiveWindowPtr();
  if (!w) w = mainWindow_;
  if (w) return w->WindowProc(WM_COMMAND, MakeWParam(static_cast<uint16_t>(id), 0), 0);
  TEventInfo ev{TResponseEntry::Command, WM_COMMAND, id, 0, nullptr};
  if (Find(ev) && mainWindow_) return ev.entry->handler(*mainWindow_, 0, 0);
  return 0;
}

void TApplication::RouteCommandEnable(TCommandEnabler& ce) {
  TWindow* w = GetActiveWindowPtr();
  if (!w) w = mainWindow_;
  // Climbs from the active window through its parents and stops at the first that handles the
  // enabler. The application's own table is asked last.
  for (; w && !ce.WasHandled(); w = w->GetParent()) w->EvCommandEnable(ce);
  if (!ce.WasHandled()) {
    TEventInfo ev{TResponseEntry::CommandEnable, WM_COMMAND, ce.GetId(), 0, nullptr};
    if (Find(ev) && mainWindow_) ev.entry->enabler(*mainWindow_, ce);
  }
}

TApplication* AppObjectForTables() { return g_app; }

TApplication* GetApplicationObject() { return g_app; }

}  // namespace wl
