// The MDI children that wrap the document windows.
#include "frame/MainFrame.h"

#include <algorithm>

#include "FrameInternal.h"
#include "Station/StationShell.h"
#include "Se/SeGlobal.h"
#include "Tu/Ampermetr.h"
#include "Tu/TuWindows.h"
#include "qzlib/error.h"
#include "wl/geometry.h"

using namespace wl;
using namespace frame_detail;

namespace {
void LogMissingRecord(const char* text, int line) {
  std::string quoted = std::string("\"") + text + "\"";
  LogError("Сбой системы:#%s=> %s : %d", quoted.c_str(), "VelMDICh", line);
}
}  // namespace

DEFINE_RESPONSE_TABLE1(TVelMDIChild, TMDIChild,
  wl::EvMessage(WM_MDIACTIVATE, &TVelMDIChild::EvMdiActivate),
  wl::EvMessage(WM_SYSCOMMAND, &TVelMDIChild::EvSysCommand),
  wl::EvMessage(WM_WINDOWPOSCHANGING, &TVelMDIChild::EvWindowPosChanging),
  wl::EvMessage(WM_WINDOWPOSCHANGED, &TVelMDIChild::EvWindowPosChanged),
  wl::EvMessage(WM_CLOSE, &TVelMDIChild::EvClose))

TVelMDIChild::TVelMDIChild(TVelMDIClient& client, const char* title, TWindow* clientWnd, bool shrink, TModule* module)
    : TMDIChild(client, title, clientWnd, shrink, module), client_(&client) {}

// The window is destroyed here, while this class's part of the object still exists to take the
// messages that the destruction sends.
TVelMDIChild::~TVelMDIChild() { DestroyScreenObject(); }

// Null when the document window does not carry a window-state identity; such a child is neither
// recorded nor followed by the ammeter.
const WindowStateIdentity* TVelMDIChild::Identity() const {
  return dynamic_cast<const WindowStateIdentity*>(GetClientWindow());
}

// A negative result covers three cases: no identity, no store, or no matching record.
int TVelMDIChild::FindRecord() const {
  const WindowStateIdentity* id = Identity();
  CAllWindowsState* store = AllWindowsState();
  if (!id || !store) return -1;
  return store->Find(id->StationCode(), id->StationNumber(), id->WindowStateKind());
}

TRect TVelMDIChild::RectInClient() const { return ChildRect(this); }

// Chooses the rectangle before the base class creates the window, because Attr is read at
// creation. A known window reopens where its record says; a new one gets a default rectangle and a
// record, which the activation, move and close handlers later look up.
void TVelMDIChild::PerformCreate() {
  bool panel = PanelExtensionPresent();
  const WindowStateIdentity* id = Identity();
  CAllWindowsState* store = AllWindowsState();
  int32_t kind = id ? id->WindowStateKind() : 0;
  bool station = kind == kWsStation700 || kind == kWsStation;
  // With the panel extension present nothing is read from or added to the store here, and kind 0
  // has no record at all.
  if (!panel && store && id && kind != 0) {
    TRect area = ClientArea(client_);
    TRect r;
    // Stations are told apart by code and number; the graph and the protocol have one record per
    // kind, looked up under 0, 0.
    const int idx = station ? store->Find(id->StationCode(), id->StationNumber(), kind) : store->Find(0, 0, kind);
    if (idx >= 0) {
      r = store->GetRect(idx);
      store->SetOpen(idx);
      // The client may be smaller now than when the record was written, so the rectangle is fitted
      // into it.
      ClipInto(r, area);
    } else {
      WindowStateRecord rec;
      if (!station) {
        // A new graph or protocol window fills the client.
        TPoint origin = client_->ClientToScreen(TPoint(0, 0));
        // The work area is known in screen coordinates, so the rectangle is taken there for the
        // clamp and then back: with the client's corner at (100, 50) it is shifted by (-100, -50).
        r = TRect(origin, area.Size());
        ClampToCursorWorkArea(r);
        r.Offset(-origin.x, -origin.y);
        ClipInto(r, area);
        rec.kind = kind;
      } else {
        // A new station window takes its picture's size.
        TSize pic = id->NaturalSize();
        // Room is added for both frame edges and a scroll bar. A picture 800 wide with a 4-pixel
        // frame and a 17-pixel bar needs 825; in a client 700 wide the window gets 700.
        int w = pic.cx + 2 * GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXVSCROLL);
        int h = pic.cy + 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CXVSCROLL);
        r = TRect(0, 0, std::min(w, area.Width()), std::min(h, area.Height()));
        // Code 750 is stored as kWsStation700 and code 12000 as kWsStation. FindRecord searches by
        // the kind the document reports, so the two must agree or the record will not be found.
        rec.kind = id->StationCode() < 10000 ? kWsStation700 : kWsStation;
        rec.code = id->StationCode();
        rec.number = id->StationNumber();
      }
      rec.rect = r;
      rec.open = 1;
      rec.dirty = true;
      store->Append(rec);
    }
    Attr.X = r.left;
    Attr.Y = r.top;
    Attr.W = r.Width();
    Attr.H = r.Height();
  }
  const uint32_t maximize = WS_MAXIMIZE, minimizeBox = WS_MINIMIZEBOX, visible = WS_VISIBLE;
  // The child starts in the normal state at the rectangle in Attr, even if the maximize bit was
  // set on the way in.
  Attr.Style &= ~(maximize | minimizeBox);
  // On the panel a station window is also created hidden.
  if (panel && station) Attr.Style &= ~(visible | maximize | minimizeBox);
  TMDIChild::PerformCreate();
  if (GetSystemMetrics(SM_CMONITORS) > 1) Restore();
}

// The ammeter follows the active station window: a station window of the
// simulator (codes 700..799 excepted) wants it and takes it along; the
// train graph and the channel protocol do not want it; a child that loses
// the activation lets it go.
void TVelMDIChild::FollowWithAmmeter(THandle deactivated, THandle activated) {
  // The handler runs in the child that loses the activation as well as in the one that gains it,
  // so each step compares its own handle first.
  if (activated == GetHandle()) AmpermetrApplyProfile();
  if (deactivated == GetHandle() && activated != GetHandle()) {
    ShowAmpermetr(false);
    AmpermetrAttach(nullptr);
  }
  const WindowStateIdentity* id = Identity();
  if (activated != GetHandle() || !id) return;
  const int32_t kind = id->WindowStateKind();
  if (kind == kWsGraph || kind == kWsProtocol) {
    ShowAmpermetr(false);
    return;
  }
  const int32_t code = id->StationCode();
  // Code 750 leaves the ammeter's visibility alone and detaches it. Code 12000 shows it, and
  // attaches it to this child only in simulator mode.
  const bool approach = code >= 700 && code <= 799;
  if (!approach) ShowAmpermetr(true);
  AmpermetrAttach(approach || !IsSimulatorMode() ? nullptr : this);
}

LRESULT TVelMDIChild::EvMdiActivate(WPARAM w, LPARAM l) {
  TMDIChild::DefaultProcessing(WM_MDIACTIVATE, w, l);
  // For a child window wParam names the one being deactivated and lParam the one being activated.
  THandle activated = static_cast<THandle>(l);
  // A telecontrol command window belongs to the active station window.
  if (activated == GetHandle()) CloseTuCommandWindowOfOther(GetClientWindow());
  FollowWithAmmeter(static_cast<THandle>(w), activated);
  if (activated != GetHandle() || !Identity()) return 0;
  CAllWindowsState* store = AllWindowsState();
  if (!store) return 0;
  int idx = FindRecord();
  // Moving the record to the end keeps the store in order of activation, with the latest window
  // last.
  if (idx < 0) LogMissingRecord("Состояние активизируемого окна отсутствует в векторе состояний окон", 355);
  else store->MoveToEnd(idx);
  return 0;
}

LRESULT TVelMDIChild::EvSysCommand(WPARAM w, LPARAM l) {
  // Maximize is replaced by a plain move, so the child stays in the normal state and its position
  // goes on being tracked and limited by the handlers below.
  if ((w & 0xFFF0) != SC_MAXIMIZE) return TMDIChild::DefaultProcessing(WM_SYSCOMMAND, w, l);
  if (DisplayCount() > 1 && PanelExtensionPresent()) return 0;
  TRect target = SpanDisplaysRect(this, client_);
  TPoint origin = client_->ClientToScreen(TPoint(0, 0));
  TRect clientScreen(origin, ClientArea(client_).Size());
  // A child that already fills its target goes back to the client area, so repeating the command
  // switches between the two sizes. An empty target also falls back to the client area.
  if (target == clientScreen || target == GetWindowRect() || target.IsEmpty()) target = clientScreen;
  // The target is in screen coordinates, while a child is moved in those of its client.
  target.Offset(-origin.x, -origin.y);
  MoveWindow(target, true);
  return 0;
}

LRESULT TVelMDIChild::EvWindowPosChanging(WPARAM, LPARAM l) {
  // The structure is changed in place, before the move happens, and the system then uses the
  // corrected values.
  auto* pos = reinterpret_cast<TWindowPos*>(l);
  if (!pos || IsMaximized()) return 0;
  TRect c = ClientArea(client_);
  const int mw = GetSystemMetrics(SM_CXMIN), mh = GetSystemMetrics(SM_CYMIN);
  if (c.IsEmpty()) return 0;  // the client is not laid out yet
  // The left edge pushes the window back, the right edge narrows it. In a client 1000 wide with a
  // minimum of 120, x 700 and width 400 become width 300; x 950 and width 200 would leave 50, so
  // the width becomes 120 and x 880.
  if (pos->x < c.left) {
    pos->x = c.left;
  } else if (pos->x + pos->cx >= c.right) {
    pos->cx = c.right - pos->x;
    if (pos->cx < mw) {
      pos->cx = mw;
      pos->x = std::max(0, c.right - mw);
    }
  }
  // The same rule for the height: the top edge pushes, the bottom edge shortens down to the
  // minimum and then moves the window up.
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
  // Changes of stacking order or visibility alone need no update.
  if (pos && (pos->flags & SWP_NOSIZE) && (pos->flags & SWP_NOMOVE)) return 0;
  AmpermetrFollowChild(this, GetWindowRect());
  CAllWindowsState* store = AllWindowsState();
  // While the window is closing its rectangle is not recorded here; EvClose writes the one it took
  // beforehand.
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
  // The rectangle and the scale have to be read now, because after the default processing the
  // window may be gone.
  TRect r = RectInClient();
  const WindowStateIdentity* id = Identity();
  int32_t scale = id && id->WindowStateKind() == kWsGraph ? id->Scale() : 0;
  int idx = FindRecord();
  TMDIChild::DefaultProcessing(WM_CLOSE, w, l);
  // Without this reset a window that stayed open would no longer have its moves recorded.
  if (IsWindow()) {  // it refused to close
    closing_ = false;
    return 0;
  }
  CAllWindowsState* store = AllWindowsState();
  if (!store || !id) return 0;
  if (idx < 0) {
    LogMissingRecord("Состояние закрываемого окна отсутствует в векторе состояний окон", 485);
    return 0;
  }
  store->SetRect(idx, r.left, r.top, r.right, r.bottom);
  store->SetClosed(idx);
  // OpenTrainGraphWindow reads this scale back the next time the graph is opened; the other kinds
  // store 0.
  store->SetScale(idx, scale);
  return 0;
}

