// The main frame, the MDI client and children, and the status bar.
#include "frame/MainFrame.h"

#include <algorithm>
#include <cstring>

#include "frame/Clock.h"
#include "frame/MenuCommands.h"
#include "frame/RegKeys.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "wl/geometry.h"
#include "wl/lang.h"

using namespace wl;

namespace {

// The process-wide window pointers behind VelMDIClient(), VelMainFrame() and VelStatusBar(). Each
// destructor clears its pointer only if it still names that very object, so destroying a second
// instance does not drop the registered one. Code that uses them must expect null before
// BuildMainWindow and after the windows are gone.
TVelMDIClient* g_client = nullptr;
TVelDecMDIFrame* g_frame = nullptr;
TVelStatusBar* g_statusBar = nullptr;
// Gadget ids the other parts of the program use (set by the status bar).
unsigned g_clockGadget = 0;
unsigned g_secondGadget = 0;

// The clock's tooltip when no clockTipText service is set: the clock text, two spaces, then the
// date. Without a gameTime source the date is made from time 0.
std::string DefaultClockTip() {
  const ClockTextSources& src = ProcessClockTextSources();
  time_t now = src.gameTime ? src.gameTime() : 0;
  return ClockText() + "  " + DateText(nullptr, now);
}

// An unset service counts as "no", so the yes/no questions put to FrameServices need no null test
// at the place of use.
bool Call(bool (*fn)()) { return fn && fn(); }

const char* Text(uint32_t id) { return ResourceText(id).narrow; }

// The client's area as the children see it.
TRect ClientArea(const TWindow* client) { return client ? client->GetClientRect() : TRect(); }

// Moves first, cuts afterwards: a rectangle that starts left of or above the area is shifted in
// with its size kept, and only then are the right and bottom edges trimmed. With an area of 0..60,
// a span of -20..80 becomes 0..100 and then 0..60.
void ClipInto(TRect& r, const TRect& c) {
  if (r.left < c.left) r.Offset(c.left - r.left, 0);
  if (r.top < c.top) r.Offset(0, c.top - r.top);
  if (r.right > c.right) r.right = c.right;
  if (r.bottom > c.bottom) r.bottom = c.bottom;
}

// A child's window rectangle in its parent's client coordinates.
TRect ChildRect(const TWindow* child) {
  // Gives an empty rectangle when there is no window or no parent, and callers test for that with
  // IsEmpty(). Otherwise the parent's client origin is subtracted from the screen position: a
  // child at 140,230 under an origin of 100,200 comes out at 40,30.
  const TWindow* parent = child ? child->GetParent() : nullptr;
  if (!child || !child->IsWindow() || !parent) return TRect();
  TRect r = child->GetWindowRect();
  TPoint origin = parent->ClientToScreen(TPoint(0, 0));
  r.Offset(-origin.x, -origin.y);
  return r;
}

// The line argument is a fixed number chosen by the caller. It tells the log entries of the
// different handlers apart and does not follow positions in this source.
void LogMissingRecord(const char* text, int line) {
  std::string quoted = std::string("\"") + text + "\"";
  LogError("Сбой системы:#%s=> %s : %d", quoted.c_str(), "VelMDICh", line);
}

}  // namespace

FrameServices& ProcessFrameServices() {
  // Value-initialised, so each service starts out null until the program fills it in. That is why
  // every use tests the pointer before calling it.
  static FrameServices services{};
  return services;
}

TVelMDIClient* VelMDIClient() { return g_client; }
TVelDecMDIFrame* VelMainFrame() { return g_frame; }
TVelStatusBar* VelStatusBar() { return g_statusBar; }

namespace {
// Mprintf's texts go to the message field of the main window's status bar
// while there is one.
void ShowInMessageBar(const std::string& text) {
  // The bar object exists before its window does, so the pointer alone is not enough; texts that
  // arrive before the window is created are dropped.
  if (g_statusBar && g_statusBar->IsWindow()) g_statusBar->SetText(text.c_str());
}
}  // namespace

// ---------------------------------------------------------------------------
// TVelMDIClient

DEFINE_RESPONSE_TABLE_BASES(TVelMDIClient, WL_BASES(&MdiClientMenuCommands, &TMDIClient::StaticResponseTable),
  wl::EvMessage(WM_GETMINMAXINFO, &TVelMDIClient::EvGetMinMaxInfo),
  wl::EvMessage(WM_WINDOWPOSCHANGING, &TVelMDIClient::EvWindowPosChanging),
  wl::EvMessage(WM_RBUTTONDOWN, &TVelMDIClient::EvRButtonDown),
  wl::EvMessage(WM_TIMECHANGE, &TVelMDIClient::EvTimeChange),
  wl::EvMessage(WM_DROPFILES, &TVelMDIClient::EvDropFiles))

TVelMDIClient::TVelMDIClient(TModule* module) : TMDIClient(module) {
  // The application workspace's colour.
  SetBkgndColor(Rgb(171, 171, 171));
  SetAcceleratorTable(module, kMainAccelId);
  // The splash picture is optional. With no profile file, an empty path or a file that does not
  // load, splash_ stays null.
  if (!ProfileFilePath().empty()) {
    char path[261] = {};
    ProfileReadPath("пути", "Заставка", "", path, sizeof path, false);
    if (path[0]) {
      auto dib = std::make_unique<TDib>();
      if (dib->LoadFile(path)) splash_ = std::move(dib);
    }
  }
  // Registers the first client here already, so VelMDIClient() works for code that runs before
  // BuildMainWindow makes its own assignment.
  if (!g_client) g_client = this;
}

TVelMDIClient::~TVelMDIClient() {
  if (locoNetTimer_) KillTimer(locoNetTimer_);
  // Done in this destructor and not left to the base: once the base destructor runs, virtual calls
  // no longer reach this class, so messages sent while the window is destroyed would miss its
  // overrides.
  DestroyScreenObject();
  splash_.reset();
  if (g_client == this) {
    g_client = nullptr;
    // Called after g_client is cleared, so a service that asks for VelMDIClient() at this point
    // gets null and not a half-destroyed object.
    if (ProcessFrameServices().mdiClientGone) ProcessFrameServices().mdiClientGone();
  }
}

bool TVelMDIClient::StartMainTimer() { return SetTimer(kMainTimerId, kMainTimerPeriodMs); }

void TVelMDIClient::StartLocoNetClockTimer(unsigned intervalMs) {
  // The id is stored only if the timer really started. The destructor uses a non-zero value as the
  // sign that there is a timer to kill, and EvTimer hands it to mainTimer together with the id
  // that fired.
  if (SetTimer(kLocoNetTimerId, intervalMs)) locoNetTimer_ = kLocoNetTimerId;
}

void TVelMDIClient::EvTimer(unsigned timerId) {
  if (ProcessFrameServices().mainTimer) ProcessFrameServices().mainTimer(timerId, locoNetTimer_);
}

LRESULT TVelMDIClient::WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  // The client is the target of the shell's notifications (network peers,
  // forecast, outside components): they go to the shell's handlers first.
  LRESULT result = 0;
  // When the service returns true, its result is the final answer and neither the response table
  // nor the default handling sees the message.
  if (auto* notification = ProcessFrameServices().notification; notification && notification(msg, wParam, lParam, result))
    return result;
  return TMDIClient::WindowProc(msg, wParam, lParam);
}

LRESULT TVelMDIClient::EvGetMinMaxInfo(WPARAM w, LPARAM l) {
  // Sets the smallest size the user can drag to at 300 by 300 pixels.
  if (auto* info = reinterpret_cast<TMinMaxInfo*>(l)) info->minTrackSize = TPoint(300, 300);
  return TMDIClient::DefaultProcessing(WM_GETMINMAXINFO, w, l);
}

// Runs before the client takes its new size and fits the children into it, so that none is left
// beyond the new right or bottom edge. It may also enlarge the requested size in place, through
// the structure lParam points to.
LRESULT TVelMDIClient::EvWindowPosChanging(WPARAM, LPARAM l) {
  auto* pos = reinterpret_cast<TWindowPos*>(l);
  if (!pos) return 0;
  const int mw = GetSystemMetrics(SM_CXMIN), mh = GetSystemMetrics(SM_CYMIN);
  const int fw = GetSystemMetrics(SM_CXFRAME), fh = GetSystemMetrics(SM_CYFRAME);
  for (TMDIChild* child : GetMDIChildren()) {
    // A request with zero width and height gives no area to fit the children into.
    if (pos->cx == 0 && pos->cy == 0) continue;
    TRect r = ChildRect(child);
    if (r.IsEmpty()) continue;
    // R and B are the right and bottom limits for the children: the requested size less one frame
    // width. If that falls below the system minimum, the request itself is raised. With a frame of
    // 4 and a minimum of 136, a cx of 100 gives R = 96, so R becomes 136 and cx becomes 140.
    int R = pos->cx - fw;
    if (R < mw) {
      R = mw;
      pos->cx = fw + mw;
    }
    int B = pos->cy - fh;
    if (B < mh) {
      B = mh;
      pos->cy = fh + mh;
    }
    bool changed = false;
    // A child larger than the minimum both ways keeps its top left corner and is cut. With R =
    // 500, a child spanning 200..600 ends up at 200..500.
    if (r.Width() > mw && r.Height() > mh) {
      if (r.right > R) r.right = R, changed = true;
      if (r.bottom > B) r.bottom = B, changed = true;
    } else {
      // A child already at or below the minimum cannot be cut further, so it is moved back and
      // given the minimum width. With R = 500 and a minimum of 136, a child spanning 450..550 goes
      // to 364..500.
      if (r.Width() <= mw && r.right > R) {
        r.left = std::max(0, R - mw);
        r.right = R;
        changed = true;
      }
      if (r.Height() <= mh && r.bottom > B) {
        r.top = std::max(0, B - mh);
        r.bottom = B;
        changed = true;
      }
    }
    if (changed) child->MoveWindow(r, true);
  }
  return 0;
}

LRESULT TVelMDIClient::EvRButtonDown(WPARAM, LPARAM l) {
  TMDIFrame* frame = GetFrame();
  TMenu* menu = frame ? frame->GetMenu() : nullptr;
  // A copy of the station list's items from the main menu, taken at each click, so the popup
  // follows whatever the menu holds at that moment.
  std::vector<TMenuItem> items;
  if (menu)
    if (TMenuItem* popup = menu->FindPopup(Text(kStationListPopupTitle))) items = popup->popup;
  // The cast to int16_t keeps the sign of the packed coordinates: a low word of 0xFFF6 means -10,
  // not 65526.
  TPoint at(static_cast<int16_t>(LoWord(static_cast<uintptr_t>(l))), static_cast<int16_t>(HiWord(static_cast<uintptr_t>(l))));
  TrackPopupMenu(items, *this, ClientToScreen(at));
  return 0;
}

LRESULT TVelMDIClient::EvTimeChange(WPARAM, LPARAM) { return 1; }

LRESULT TVelMDIClient::EvDropFiles(WPARAM w, LPARAM l) {
  // The frame has no handler of its own: dropped files are ignored.
  return GetParent() ? GetParent()->SendMessage(WM_DROPFILES, w, l) : 0;
}

namespace {
constexpr const char* kParamWindowKey = "SOFTWARE\\Ambrin\\VEL\\HEM\\ParamWindow";
}

void TVelMDIClient::LoadParamWindowPlacement(int32_t& location, TPoint& point) {
  // The defaults are set before the registry is touched, so a key that cannot be opened or has no
  // "Placement" value yields location 2 at 0,0.
  location = 2;
  point = TPoint(0, 0);
  TRegKey key = OpenRegKey(plat::RegHive::LocalMachine, kParamWindowKey, KEY_ALL_ACCESS);
  uint32_t v = 0;
  if (!key.IsOpen() || key.key.GetDword("Placement", v) != plat::RegOk) return;
  location = static_cast<int32_t>(v);
  uint32_t x = 0, y = 0;
  key.key.GetDword("Pos.X", x);
  key.key.GetDword("Pos.Y", y);
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // The cast back to a signed type restores negative positions, which are stored as unsigned
  // DWORDs.
  point = TPoint(static_cast<int32_t>(x), static_cast<int32_t>(y));
  // A position saved on a larger screen is brought back into view: x = 2500 on a screen 1920 wide
  // becomes 1820.
  if (point.x > sw) point.x = sw - 100;
  if (point.y > sh) point.y = sh - 100;
}

void TVelMDIClient::SaveParamWindowPlacement(int32_t location, TPoint point) {
  TRegKey key = OpenRegKey(plat::RegHive::LocalMachine, kParamWindowKey, KEY_ALL_ACCESS);
  if (!key.IsOpen()) return;
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // Stricter than the check on loading: a window with less than 50 pixels left on the screen is
  // already pulled in. On a width of 1920, x = 1880 is saved as 1820.
  if (point.x > sw - 50) point.x = sw - 100;
  if (point.y > sh - 50) point.y = sh - 100;
  key.key.SetDword("Placement", static_cast<uint32_t>(location));
  key.key.SetDword("Pos.X", static_cast<uint32_t>(point.x));
  key.key.SetDword("Pos.Y", static_cast<uint32_t>(point.y));
}

void TVelMDIClient::SaveWindowProfiles() {
  CAllWindowsState* store = AllWindowsState();
  // The main rectangle is stored only while the window exists, since a destroyed window has no
  // position to read. The clock's placement below is saved independently of that and of the store.
  if (TWindow* main = GetApplication() ? GetApplication()->GetMainWindow() : nullptr; main && main->IsWindow() && store) {
    TRect r = main->GetWindowRect();
    store->SetMainRect(r.left, r.top, r.right, r.bottom);
    store->Save();
  }
  if (PopupTimeWindow* clock = ClockWindow()) WriteClockPlacement(clock->Placement());
}

// ---------------------------------------------------------------------------
// TVelStatusBar

TVelStatusBar::TVelStatusBar(TWindow* frame, TBorderStyle style, unsigned modeIndicators, const TFont* font,
                             TModule* module)
    : TStatusBar(frame, style, modeIndicators, font, module) {
  // Until a status bar has been constructed this id is 0. EvSize and EvNotify both use it to
  // recognise the clock gadget.
  g_clockGadget = kClockGadgetId;
  g_secondGadget = 17458;
}

TVelStatusBar::~TVelStatusBar() {
  DestroyScreenObject();
  if (g_statusBar == this) {
    // The hook is taken out before the pointer is cleared, so from here on message texts no longer
    // come to this bar. A bar that is not the registered one leaves both alone.
    SetMessageBarHook(nullptr);
    g_statusBar = nullptr;
  }
}

void TVelStatusBar::EvSize(unsigned sizeType, const TSize& size) {
  TStatusBar::EvSize(sizeType, size);
  // The base call lays out the gadgets, so the clock's bounds are right only after it. The
  // tooltip's area has to follow them, or the tip would answer at the clock's old place.
  if (TGadget* g = GadgetWithId(static_cast<int>(g_clockGadget))) SetToolRect(g_clockGadget, g->GetBounds());
}

LRESULT TVelStatusBar::EvNotify(unsigned id, NMHDR& info) {
  LRESULT r = TStatusBar::EvNotify(id, info);
  if (info.code == TTN_NEEDTEXT && info.idFrom == g_clockGadget) {
    // NMHDR is the first member of the tooltip structure, which makes this cast possible once the
    // code says TTN_NEEDTEXT. The text is written after the base call so that it replaces anything
    // the base put there.
    auto& tip = reinterpret_cast<TToolTipText&>(info);
    auto source = ProcessFrameServices().clockTipText;
    std::string text = source ? source() : DefaultClockTip();
    std::strncpy(tip.szText, text.c_str(), sizeof tip.szText - 1);
    // strncpy adds no terminator when the text fills the space, so the last byte is set by hand. A
    // longer text is cut to the buffer size less one.
    tip.szText[sizeof tip.szText - 1] = 0;
  }
  return r;
}

// ---------------------------------------------------------------------------
// TVelDecMDIFrame

DEFINE_RESPONSE_TABLE1(TVelDecMDIFrame, TDecoratedMDIFrame,
  wl::EvMessage(WM_SYSCOMMAND, &TVelDecMDIFrame::EvSysCommand),
  wl::EvMessage(WM_ENTERIDLE, &TVelDecMDIFrame::EvEnterIdleMsg),
  wl::EvMessage(WM_INITMENU, &TVelDecMDIFrame::EvInitMenu),
  wl::EvMessage(WM_SIZE, &TVelDecMDIFrame::EvSizeMsg),
  wl::EvMessage(WM_QUERYOPEN, &TVelDecMDIFrame::EvQueryOpen),
  wl::EvCommand(9086, &TVelDecMDIFrame::CmMaximizeAll),
  wl::EvCommand(9085, &TVelDecMDIFrame::CmMinimize),
  wl::EvCommand(9087, &TVelDecMDIFrame::CmRestore),
  wl::EvCommandEnable(9086, &TVelDecMDIFrame::CeMaximizeAll),
  wl::EvCommandEnable(9085, &TVelDecMDIFrame::CeMinimize),
  wl::EvCommandEnable(9087, &TVelDecMDIFrame::CeRestore))

TVelDecMDIFrame::TVelDecMDIFrame(const char* title, TResId menuResId, TVelMDIClient& client, bool track,
                                 TModule* module)
    : TDecoratedMDIFrame(title, menuResId, client, track, module) {
  if (!g_frame) g_frame = this;
}

TVelDecMDIFrame::~TVelDecMDIFrame() {
  if (g_frame == this) g_frame = nullptr;
  if (g_statusBar && g_statusBar->GetParent() == this) {
    // The bar is detached before it is deleted, so the frame's child list never holds a dead
    // pointer. The bar's own destructor then clears g_statusBar.
    RemoveChild(g_statusBar);
    delete g_statusBar;
  }
  DestroyScreenObject();
}

void TVelDecMDIFrame::SetupWindow() {
  TDecoratedMDIFrame::SetupWindow();
  const FrameServices& s = ProcessFrameServices();
  std::string district = s.districtName ? s.districtName() : std::string();
  if (!district.empty()) {
    std::string caption = Call(s.viewOnlyStart) ? "Просмотр ГИД." + district : district;
    // Counts bytes, not characters: captions longer than 255 bytes are cut.
    if (caption.size() > 255) caption.resize(255);
    SetCaption(caption.c_str());
  }
  // Must be read before the move below, which puts the window beyond the bottom right corner of
  // the screen. MoveToStartRect uses it to bring the frame back.
  startRect_ = GetWindowRect();
  // Out of sight while the program loads.
  SetWindowPos(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
  // Posted, not sent, so CmMaximizeAll runs from the message loop after setup has finished.
  if (Call(s.panelExtensionPresent)) PostMessage(WM_COMMAND, 9086, 0);
  if (Call(s.outsideProgramRuns)) {
    Show(SW_HIDE);
    // A tool window gets no taskbar button, so the hidden frame stays out of sight there as well.
    ModifyExStyle(0, WS_EX_TOOLWINDOW);
  }
}

void TVelDecMDIFrame::MoveToStartRect() {
  // Empty until SetupWindow has run; a call before that moves nothing.
  if (!startRect_.IsEmpty()) MoveWindow(startRect_, true);
}

bool TVelDecMDIFrame::IdleAction(long idleCount) {
  bool more = TDecoratedMDIFrame::IdleAction(idleCount);
  // Called on every idle pass, but it has no say in whether more idle passes follow: that is the
  // base's answer.
  if (ProcessFrameServices().heartbeat) ProcessFrameServices().heartbeat();
  return more;
}

LRESULT TVelDecMDIFrame::EvCommand(unsigned id, THandle control, unsigned notifyCode) {
  // The frame's routing reaches the MDI client's EvCommand, which handles
  // the station commands 5001..5255 as well.
  return TDecoratedMDIFrame::EvCommand(id, control, notifyCode);
}

void TVelDecMDIFrame::RemoveChild(TWindow* child) {
  TDecoratedMDIFrame::RemoveChild(child);
  // The layout is redone so that the remaining windows take over the space of the one removed,
  // such as the status bar.
  Layout();
}

LRESULT TVelDecMDIFrame::EvSysCommand(WPARAM w, LPARAM l) {
  const FrameServices& s = ProcessFrameServices();
  // Windows uses the low four bits of the command internally, so they are masked off before
  // comparing: dragging by the caption arrives as 0xF012 and must match SC_MOVE, 0xF010.
  switch (w & 0xFFF0) {
    case SC_SIZE:
    case SC_MOVE:
      if (Call(s.panelExtensionPresent)) return 0;
      break;
    case SC_SCREENSAVE:
    // The frame does not take the system's own maximizing. CmMaximizeAll sizes the window itself
    // and marks the state in Attr.Style.
    case SC_MAXIMIZE:
    case SC_MONITORPOWER:
      return 0;
    case SC_RESTORE:
      // Matches SetupWindow, which hides the frame while the outside program runs; a restore would
      // bring it back.
      if (Call(s.outsideProgramRuns)) return 0;
      break;
    default:
      break;
  }
  return TDecoratedMDIFrame::DefaultProcessing(WM_SYSCOMMAND, w, l);
}

LRESULT TVelDecMDIFrame::EvEnterIdleMsg(WPARAM w, LPARAM l) {
  TDecoratedMDIFrame::DefaultProcessing(WM_ENTERIDLE, w, l);
  // An open menu runs its own modal message loop, during which the frame's IdleAction gets no
  // turn. WM_ENTERIDLE is the chance to call yieldModelLock in that time.
  if (w == MSGF_MENU && ProcessFrameServices().yieldModelLock) ProcessFrameServices().yieldModelLock();
  return 0;
}

LRESULT TVelDecMDIFrame::EvInitMenu(WPARAM w, LPARAM l) {
  if (TMDIClient* c = GetClientWindow())
    if (TMDIChild* child = c->GetActiveMDIChild()) child->SendMessage(WM_INITMENU, w, l);
  return 0;
}

LRESULT TVelDecMDIFrame::EvSizeMsg(WPARAM w, LPARAM l) {
  TDecoratedMDIFrame::DefaultProcessing(WM_SIZE, w, l);
  CAllWindowsState* store = AllWindowsState();
  // While the store is not active, size changes leave its saved main rectangle as it is.
  if (store && store->IsActive()) {
    TRect r = GetWindowRect();
    store->SetMainRect(r.left, r.top, r.right, r.bottom);
  }
  return 0;
}

// Answering 0 to WM_QUERYOPEN makes Windows keep a minimized window as an icon. The three commands
// below clear the flag first, since showing the window would otherwise be refused here.
LRESULT TVelDecMDIFrame::EvQueryOpen(WPARAM, LPARAM) { return taskbarMenuPending_ ? 0 : 1; }

namespace {
bool IsMaximizedFrame(const TWindow& w) {
  TWindow::TPlacement p;
  // CmMaximizeAll enlarges the frame with MoveWindow, so the system's placement does not report it
  // as maximized. The bit kept in Attr.Style covers that case; the placement covers a real
  // maximize.
  return (w.Attr.Style & WS_MAXIMIZE) || (w.GetWindowPlacement(p) && p.showCmd == SW_MAXIMIZE);
}
bool IsMinimizedFrame(const TWindow& w) {
  TWindow::TPlacement p;
  return w.GetWindowPlacement(p) && p.showCmd == SW_MINIMIZE;
}
}  // namespace

void TVelDecMDIFrame::CmMaximizeAll() {
  taskbarMenuPending_ = false;
  // A minimized frame has to be shown normally first, as moving an icon does not open it.
  if (IsMinimizedFrame(*this)) Show(SW_SHOWNORMAL);
  MoveWindow(DesktopBoundingRect(), true);
  Attr.Style |= WS_MAXIMIZE;
}

void TVelDecMDIFrame::CmMinimize() {
  taskbarMenuPending_ = false;
  Show(SW_MINIMIZE);
}

void TVelDecMDIFrame::CmRestore() {
  taskbarMenuPending_ = false;
  // Without this IsMaximizedFrame would go on answering yes, and the menu would keep "maximize"
  // disabled after the restore.
  Attr.Style &= ~WS_MAXIMIZE;
  Show(SW_SHOWNORMAL);
  TPlacement p;
  if (GetWindowPlacement(p)) MoveWindow(p.normal, true);
}

void TVelDecMDIFrame::CeMaximizeAll(TCommandEnabler& ce) { ce.Enable(!IsMaximizedFrame(*this)); }
void TVelDecMDIFrame::CeMinimize(TCommandEnabler& ce) { ce.Enable(!IsMinimizedFrame(*this)); }
void TVelDecMDIFrame::CeRestore(TCommandEnabler& ce) { ce.Enable(IsMaximizedFrame(*this) || IsMinimizedFrame(*this)); }

// ---------------------------------------------------------------------------
// TVelMDIChild

DEFINE_RESPONSE_TABLE1(TVelMDIChild, TMDIChild,
  wl::EvMessage(WM_MDIACTIVATE, &TVelMDIChild::EvMdiActivate),
  wl::EvMessage(WM_SYSCOMMAND, &TVelMDIChild::EvSysCommand),
  wl::EvMessage(WM_WINDOWPOSCHANGING, &TVelMDIChild::EvWindowPosChanging),
  wl::EvMessage(WM_WINDOWPOSCHANGED, &TVelMDIChild::EvWindowPosChanged),
  wl::EvMessage(WM_CLOSE, &TVelMDIChild::EvClose))

TVelMDIChild::TVelMDIChild(TVelMDIClient& client, const char* title, TWindow* clientWnd, bool shrink, TModule* module)
    : TMDIChild(client, title, clientWnd, shrink, module), client_(&client) {}

TVelMDIChild::~TVelMDIChild() { DestroyScreenObject(); }

const WindowStateIdentity* TVelMDIChild::Identity() const {
  // Null when the client window does not describe itself as a recordable window. Such a child is
  // created, moved and closed without touching the store.
  return dynamic_cast<const WindowStateIdentity*>(GetClientWindow());
}

int TVelMDIChild::FindRecord() const {
  const WindowStateIdentity* id = Identity();
  CAllWindowsState* store = AllWindowsState();
  // -1 covers a child without identity, a missing store and, as the callers take it, a record that
  // was not found.
  if (!id || !store) return -1;
  return store->Find(id->StationCode(), id->StationNumber(), id->WindowStateKind());
}

TRect TVelMDIChild::RectInClient() const { return ChildRect(this); }

// Works out the child's position before the window is created. A known window gets its recorded
// rectangle and is marked open; an unknown one gets a fresh rectangle and a new record. With the
// panel extension present, or for kind 0, the store is bypassed and Attr keeps its position and
// size.
void TVelMDIChild::PerformCreate() {
  const FrameServices& s = ProcessFrameServices();
  bool panel = Call(s.panelExtensionPresent);
  const WindowStateIdentity* id = Identity();
  CAllWindowsState* store = AllWindowsState();
  int32_t kind = id ? id->WindowStateKind() : 0;
  bool station = kind == kWsStation700 || kind == kWsStation;
  if (!panel && store && id && kind != 0) {
    TRect area = ClientArea(client_);
    TRect r;
    if (!station) {
      // Windows other than stations are looked up with code and number 0, so there is one record
      // per kind. FindRecord passes the window's own values, which should therefore be zero for
      // these kinds.
      int idx = store->Find(0, 0, kind);
      if (idx < 0) {
        TPoint origin = client_->ClientToScreen(TPoint(0, 0));
        r = TRect(origin, area.Size());
        // The clamp works in screen coordinates, so the rectangle is built at the client's screen
        // origin and shifted back to client coordinates afterwards.
        ClampToCursorWorkArea(r);
        r.Offset(-origin.x, -origin.y);
        ClipInto(r, area);
        WindowStateRecord rec;
        rec.kind = kind;
        rec.rect = r;
        rec.open = 1;
        rec.dirty = true;
        store->Append(rec);
      } else {
        r = store->GetRect(idx);
        store->SetOpen(idx);
        ClipInto(r, area);
      }
    } else {
      int idx = store->Find(id->StationCode(), id->StationNumber(), kind);
      if (idx < 0) {
        TSize pic = id->NaturalSize();
        // The picture plus borders, caption and room for scroll bars, limited to the client area.
        // A picture of 800 by 500 with borders of 4, a scroll bar of 16 and a caption of 20 asks
        // for 824 by 544; a client of 1000 by 500 cuts that to 824 by 500.
        int w = pic.cx + 2 * GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXVSCROLL);
        int h = pic.cy + 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CXVSCROLL);
        r = TRect(0, 0, std::min(w, area.Width()), std::min(h, area.Height()));
        WindowStateRecord rec;
        // The recorded kind follows from the station code. FindRecord searches by the window's own
        // kind, so WindowStateKind() has to agree with this boundary or the record will not be
        // found again.
        rec.kind = id->StationCode() < 10000 ? kWsStation700 : kWsStation;
        rec.code = id->StationCode();
        rec.number = id->StationNumber();
        rec.rect = r;
        rec.open = 1;
        rec.dirty = true;
        store->Append(rec);
      } else {
        r = store->GetRect(idx);
        store->SetOpen(idx);
        ClipInto(r, area);
      }
    }
    // Has to happen before TMDIChild::PerformCreate, which creates the window from Attr.
    Attr.X = r.left;
    Attr.Y = r.top;
    Attr.W = r.Width();
    Attr.H = r.Height();
  }
  const uint32_t maximize = WS_MAXIMIZE, minimizeBox = WS_MINIMIZEBOX, visible = WS_VISIBLE;
  Attr.Style &= ~(maximize | minimizeBox);
  // With the panel extension, station windows are created invisible.
  if (panel && station) Attr.Style &= ~(visible | maximize | minimizeBox);
  TMDIChild::PerformCreate();
  if (GetSystemMetrics(SM_CMONITORS) > 1) Restore();
}

LRESULT TVelMDIChild::EvCommand(unsigned id, THandle control, unsigned notifyCode) {
  // Station commands: the id less 5000 is the station number, so 5003 means station 3. Numbers
  // above the station count are swallowed, as is the whole range when no count is available.
  if (id > 5000 && id <= 5255) {
    int32_t count = ProcessFrameServices().stationCount ? ProcessFrameServices().stationCount() : 0;
    if (static_cast<int32_t>(id - 5000) <= count && client_) client_->EvCommand(id, control, notifyCode);
    return 0;
  }
  return TMDIChild::EvCommand(id, control, notifyCode);
}

LRESULT TVelMDIChild::EvMdiActivate(WPARAM w, LPARAM l) {
  TMDIChild::DefaultProcessing(WM_MDIACTIVATE, w, l);
  THandle activated = static_cast<THandle>(l);
  // Both the child losing and the child gaining activation receive this message; lParam names the
  // one gaining it, and only that one goes on.
  if (activated != GetHandle() || !Identity()) return 0;
  CAllWindowsState* store = AllWindowsState();
  if (!store) return 0;
  // Moving the record to the end keeps the store in order of activation. ReopenLastWindows walks
  // it from the start, so the window used last is also reopened last.
  int idx = FindRecord();
  if (idx < 0) LogMissingRecord("Состояние активизируемого окна отсутствует в векторе состояний окон", 355);
  else store->MoveToEnd(idx);
  return 0;
}

LRESULT TVelMDIChild::EvSysCommand(WPARAM w, LPARAM l) {
  // Maximizing is replaced by a move: the child fills the client area or the rectangle from
  // SpanDisplaysRect, without entering the system's maximized state.
  if ((w & 0xFFF0) != SC_MAXIMIZE) return TMDIChild::DefaultProcessing(WM_SYSCOMMAND, w, l);
  if (DisplayCount() > 1 && Call(ProcessFrameServices().panelExtensionPresent)) return 0;
  TRect target = SpanDisplaysRect(this, client_);
  TPoint origin = client_->ClientToScreen(TPoint(0, 0));
  TRect clientScreen(origin, ClientArea(client_).Size());
  // Falls back to the client area when there is nothing to span, and also when the child already
  // has the spanned rectangle, so a second maximize takes it back from the displays to the client.
  if (target == clientScreen || target == GetWindowRect() || target.IsEmpty()) target = clientScreen;
  // The comparison above needs screen coordinates, while MoveWindow on a child expects those of
  // its parent's client area.
  target.Offset(-origin.x, -origin.y);
  MoveWindow(target, true);
  return 0;
}

LRESULT TVelMDIChild::EvWindowPosChanging(WPARAM, LPARAM l) {
  auto* pos = reinterpret_cast<TWindowPos*>(l);
  // A maximized child normally reaches past the client by its borders, so it must not be trimmed.
  if (!pos || IsMaximized()) return 0;
  TRect c = ClientArea(client_);
  const int mw = GetSystemMetrics(SM_CXMIN), mh = GetSystemMetrics(SM_CYMIN);
  if (c.IsEmpty()) return 0;  // the client is not laid out yet
  // On each axis, a window beyond the near edge is only shifted; otherwise the far edge is
  // trimmed. If trimming goes below the system minimum, the window moves back instead: with a
  // client of 0..1000 and a minimum of 136, x = 900 and cx = 300 give cx = 100, which turns into
  // cx = 136 at x = 864.
  if (pos->x < c.left) {
    pos->x = c.left;
  } else if (pos->x + pos->cx >= c.right) {
    pos->cx = c.right - pos->x;
    if (pos->cx < mw) {
      pos->cx = mw;
      pos->x = std::max(0, c.right - mw);
    }
  }
  if (pos->y < c.top) {
    pos->y = c.top;
  } else if (pos->y + pos->cy >= c.bottom) {
    pos->cy = c.bottom - pos->y;
    if (pos->cy < mh) {
      pos->cy = mh;
      pos->y = std::max(0, c.bottom - mh);
    }
  }
  return 0;
}

LRESULT TVelMDIChild::EvWindowPosChanged(WPARAM, LPARAM l) {
  auto* pos = reinterpret_cast<TWindowPos*>(l);
  // Neither moved nor resized, as in a mere change of stacking order: there is nothing to record.
  if (pos && (pos->flags & SWP_NOSIZE) && (pos->flags & SWP_NOMOVE)) return 0;
  CAllWindowsState* store = AllWindowsState();
  // While closing, EvClose has already taken the rectangle and writes it itself.
  if (!store || !Identity() || closing_) return 0;
  int idx = FindRecord();
  if (idx < 0) {
    LogMissingRecord("Состояние изменяемого окна отсутствует в векторе состояний окон", 566);
    return 0;
  }
  TRect r = RectInClient();
  store->SetRect(idx, r.left, r.top, r.right, r.bottom);
  return 0;
}

LRESULT TVelMDIChild::EvClose(WPARAM w, LPARAM l) {
  closing_ = true;
  // Rectangle, identity and scale are read before the default processing. Afterwards the window is
  // gone and RectInClient() would return an empty rectangle.
  TRect r = RectInClient();
  const WindowStateIdentity* id = Identity();
  int32_t scale = id && id->WindowStateKind() == kWsGraph ? id->Scale() : 0;
  int idx = FindRecord();
  TMDIChild::DefaultProcessing(WM_CLOSE, w, l);
  if (IsWindow()) {  // it refused to close
    // Recording has to resume for a window that stays open, otherwise its later moves would be
    // lost.
    closing_ = false;
    return 0;
  }
  CAllWindowsState* store = AllWindowsState();
  // After the close, id serves only as a null test; the object it points to may be gone and must
  // not be used.
  if (!store || !id) return 0;
  if (idx < 0) {
    LogMissingRecord("Состояние закрываемого окна отсутствует в векторе состояний окон", 485);
    return 0;
  }
  store->SetRect(idx, r.left, r.top, r.right, r.bottom);
  store->SetClosed(idx);
  store->SetScale(idx, scale);
  return 0;
}

// ---------------------------------------------------------------------------
// Building the main window and its menu

TVelDecMDIFrame* BuildMainWindow(TApplication& app, TModule* resources, const char* appName) {
  // The client comes first because the frame's constructor takes it by reference.
  auto* client = new TVelMDIClient(resources);
  g_client = client;
  auto* frame = new TVelDecMDIFrame(appName, kMainMenuId, *client, false, resources);
  g_frame = frame;
  TRect r;
  if (CAllWindowsState* store = AllWindowsState()) r = store->GetMainRect();
  // With no saved rectangle, the one ScreenFacts gives for the monitor at 0,0 is used, or 1024 by
  // 768 if that query fails. The result goes into the store, so a valid main rectangle is there
  // from the first start.
  if (r.IsEmpty()) {
    TRect monitor;
    int m = ScreenFacts().MonitorFromPoint(TPoint(0, 0));
    if (!ScreenFacts().MonitorInfo(m, monitor, r)) r = TRect(0, 0, 1024, 768);
    if (CAllWindowsState* store = AllWindowsState()) store->SetMainRect(r.left, r.top, r.right, r.bottom);
  }
  frame->Attr.X = r.left;
  frame->Attr.Y = r.top;
  frame->Attr.W = r.Width();
  frame->Attr.H = r.Height();

  auto* bar = new TVelStatusBar(frame);
  bar->Insert(std::make_unique<TTimeGadget>(static_cast<int>(kClockGadgetId), [] { return ClockText(); }, "00:00:00"));
  g_statusBar = bar;
  // Installed after g_statusBar is set, since ShowInMessageBar writes to that pointer. The bar's
  // destructor removes it.
  SetMessageBarHook(&ShowInMessageBar);
  frame->Insert(*bar, TDecoratedMDIFrame::Bottom);
  app.SetMainWindow(frame);
  return frame;
}

void PruneMainMenuAtStart(TMenu& menu, int32_t teamMode, bool languageChoiceOffered) {
  if (teamMode == 0 || teamMode == 2) menu.RemoveCommandEverywhere(24346, true);
  if (!languageChoiceOffered) menu.RemoveCommandEverywhere(1900, true);
}

namespace {

void RemoveAll(TMenu& menu, std::initializer_list<unsigned> ids) {
  for (unsigned id : ids) menu.RemoveCommandEverywhere(id);
}

void RemovePopups(TMenu& menu, std::initializer_list<uint32_t> titles) {
  for (uint32_t t : titles) menu.RemovePopup(Text(t));
}

// Removes by position, so the result depends on what was taken out of the popup before. A popup
// with fewer than n items is simply emptied.
void RemoveFirstItems(TMenu& menu, uint32_t title, size_t n) {
  TMenuItem* p = menu.FindPopup(Text(title));
  if (!p) return;
  n = std::min(n, p->popup.size());
  p->popup.erase(p->popup.begin(), p->popup.begin() + static_cast<std::ptrdiff_t>(n));
  p->popupHolder = true;
  // The item list was edited directly, behind the menu's back. Each direct edit here is followed
  // by Touch() to tell the menu that it changed.
  menu.Touch();
}

TMenuItem NewPopup(uint32_t title, unsigned firstId, uint32_t firstText, int count) {
  std::vector<TMenuItem> items;
  // Ids and text ids both count upwards together: NewPopup(13004, 44001, 12998, 6) makes commands
  // 44001 to 44006 with texts 12998 to 13003.
  for (int i = 0; i < count; ++i) items.push_back(TMenu::MakeCommand(firstId + static_cast<unsigned>(i), Text(firstText + static_cast<uint32_t>(i))));
  return TMenu::MakePopup(Text(title), std::move(items));
}

}  // namespace

// Cuts the full menu down step by step. The lists overlap, 12982 for instance can come up twice,
// so removing something already gone must do nothing. The order matters where items are removed or
// inserted by position.
void PruneMainMenuByMode(TMenu& menu, const MainMenuMode& mode) {
  if (!mode.trainGraphEnabled) menu.RemoveCommandEverywhere(5000);
  if (mode.exchangeMode == 0) {
    RemoveAll(menu, {11894, 11855, 11950});
    RemovePopups(menu, {12983});
    if (mode.specialView) {
      if (TMenuItem* p = menu.FindPopup(Text(12053))) {
        (void)p;
        RemoveAll(menu, {11843, 11846});
      }
      RemovePopups(menu, {12995, 12662, 12996, 12982});
      RemoveAll(menu, {11848, 11858});
      RemovePopups(menu, {12884});
      auto& items = menu.Items();
      // Positions count after the removals above. The limit handles short menus: with two items
      // left the new popups land at 2, 3 and 4, still in this order.
      size_t at = std::min<size_t>(3, items.size());
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), NewPopup(13004, 44001, 12998, 6));
      at = std::min<size_t>(4, items.size());
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), NewPopup(13008, 44101, 13005, 3));
      at = std::min<size_t>(5, items.size());
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), NewPopup(13010, 44201, 13009, 1));
      menu.Touch();
    }
  } else {
    RemoveAll(menu, {11834, 9081, 9102, 11858});
    if (mode.simulator) RemoveAll(menu, {9074, 51693, 9079, 11869, 11873, 11868, 11866});
    RemovePopups(menu, {12982});
    if (mode.exchangeMode == 2)
      if (TMenuItem* p = menu.FindPopup(Text(12983))) {
        std::string title = Text(12015);
        auto& items = p->popup;
        for (size_t i = 0; i < items.size(); ++i)
          if (items[i].IsPopup() && TMenu::ItemText(items[i]) == title) {
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
            menu.Touch();
            // The erase shifts the remaining items, so the loop ends with the first match.
            break;
          }
      }
  }
  if (mode.viewOnly || mode.simulator) {
    RemovePopups(menu, {12996, 12982});
    RemoveAll(menu, {51672, 9083, 9092});
    RemovePopups(menu, {12012, 12884});
    RemoveAll(menu, {9066, 9074, 51693, 9078, 9077, 9079, 9081, 11834, 11843, 11891, 51684, 11844, 11869, 11873, 51699});
    RemoveFirstItems(menu, 12995, 1);
    RemoveAll(menu, {9071, 24365});
    RemoveFirstItems(menu, 13011, 2);
    RemoveAll(menu, {51697, 51676, 11862, 51679, 51690, 51691, 51695, 51692});
    if (mode.viewOnly) RemoveFirstItems(menu, 13012, 1);
  }
  if (!mode.tuMenuConfigured) menu.RemoveCommandEverywhere(11857);
  if (!mode.layoutOrPanel) {
    RemoveAll(menu, {11882, 11813, 11814});
  } else if (mode.exchangeMode == 3 || (mode.simulator && mode.exchangeMode != 2)) {
    if (TMenuItem* holder = menu.PopupHolding(11844)) {
      auto& items = holder->popup;
      for (size_t i = 0; i < items.size(); ++i)
        if (!items[i].IsPopup() && items[i].id == 11820) {
          items.insert(items.begin() + static_cast<std::ptrdiff_t>(i), TMenu::MakeCommand(11882, Text(14477)));
          menu.Touch();
          // Needed to end the loop: the insert pushes 11820 to the next index, where it would
          // match again and again.
          break;
        }
    }
  }
}

void ReopenLastWindows(CAllWindowsState& store, TWindow& target, bool trainGraphEnabled) {
  auto stationCode = ProcessFrameServices().stationCode;
  // No increment in the header: after RemoveAt the next record has slid into position i and must
  // be examined there. The windows are opened by posted commands, so they are created after this
  // walk and not during it.
  for (int i = 0; i < store.Count();) {
    WindowStateRecord r;
    store.Get(r, i);
    if (r.kind == kWsGraph) {
      if (r.open && trainGraphEnabled) target.PostMessage(WM_COMMAND, 5000, 0);
    } else if (r.kind == kWsStation700 || r.kind == kWsStation) {
      // Without the station table nothing can be checked: the records stay.
      if (stationCode) {
        // A record whose number now belongs to a different station code is stale and is dropped,
        // whether its window was open or not. Otherwise the command would open the wrong station.
        if (stationCode(r.number) != r.code) {
          store.RemoveAt(i);
          continue;
        }
        if (r.open) target.PostMessage(WM_COMMAND, static_cast<WPARAM>(5000 + r.number), 0);
      }
    }
    ++i;
  }
}
