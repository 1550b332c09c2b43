#pragma once
// The MDI frame, its client and its child windows, and the decorated frame
// that carries bars above and below the client.
//
// TMDIFrame is a top-level window with a menu bar and one TMDIClient as its
// client area; the MDI client holds the TMDIChild windows, each of which
// wraps one document window (its client window). Commands of the menu bar
// and of the accelerators reach the frame as WM_COMMAND; what the frame's
// own table does not handle goes to the active child's client window, the
// active child, then the MDI client (its table and its EvCommand), then the
// application. Enablers are asked in the same order.
//
// Geometry messages: a child hears WM_WINDOWPOSCHANGING with a TWindowPos
// record it may change (the layer then applies the changed place) and
// WM_WINDOWPOSCHANGED after every move or size; the client hears
// WM_WINDOWPOSCHANGING with its new size. Activation of children is
// WM_MDIACTIVATE (wParam the deactivated child, lParam the activated one),
// sent to both.
#include <cstdint>
#include <memory>
#include <vector>

#include "wl/menu.h"
#include "wl/window.h"

namespace wl {

enum : uint32_t {
  WM_ACTIVATE = 0x0006, WM_QUERYOPEN = 0x0013, WM_TIMECHANGE = 0x001E, WM_GETMINMAXINFO = 0x0024,
  WM_WINDOWPOSCHANGING = 0x0046, WM_WINDOWPOSCHANGED = 0x0047, WM_INITMENU = 0x0116,
  WM_MDIACTIVATE = 0x0222, WM_MDIRESTORE = 0x0223, WM_MDIMAXIMIZE = 0x0225, WM_MDISETMENU = 0x0230,
  WM_DROPFILES = 0x0233,
};
enum : unsigned {
  SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030, SC_CLOSE = 0xF060,
  SC_RESTORE = 0xF120, SC_SCREENSAVE = 0xF140, SC_MONITORPOWER = 0xF170,
};
enum : uint32_t { WS_MINIMIZE = 0x20000000u, WS_MAXIMIZE = 0x01000000u };
enum : unsigned { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };

// lParam of WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED: the place in the
// parent's client coordinates (screen coordinates for a top-level window).
struct TWindowPos {
  THandle hwnd = kNoHandle;
  int x = 0, y = 0, cx = 0, cy = 0;
  unsigned flags = 0;  // SWP_NOMOVE, SWP_NOSIZE
};

// lParam of WM_GETMINMAXINFO.
struct TMinMaxInfo {
  TPoint maxSize, maxPosition, minTrackSize, maxTrackSize;
};

// System sizes the placement code needs (what the window system reports).
enum : int { SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYCAPTION = 4, SM_CXFRAME = 32,
             SM_CYFRAME = 33, SM_CXMIN = 28, SM_CYMIN = 29, SM_CMONITORS = 80 };
int GetSystemMetrics(int index);

class TMDIClient;
class TMDIChild;

class TMDIFrame : public TWindow {
 public:
  // The menu `menuResId` is loaded from `module` when the frame is created
  // (0: no menu). The client becomes the frame's child.
  TMDIFrame(const char* title, TResId menuResId, TMDIClient& client, bool trackMenuSelection = false,
            TModule* module = nullptr);
  ~TMDIFrame() override;

  TMDIClient* GetClientWindow() const { return client_; }

  // The menu bar. SetMenu takes the menu and shows it; DrawMenuBar shows
  // the changes made to it since.
  virtual bool SetMenu(std::unique_ptr<TMenu> menu);
  TMenu* GetMenu() const { return menu_.get(); }
  void DrawMenuBar();
  TResId GetMenuResId() const { return menuResId_; }

  void SetupWindow() override;
  LRESULT EvCommand(unsigned id, THandle control, unsigned notifyCode) override;
  void EvCommandEnable(TCommandEnabler& ce) override;
  LRESULT DefaultProcessing(uint32_t msg, WPARAM wParam, LPARAM lParam) override;

  // The frame's small icon: a picture of the pack (none: the default).
  void SetIconPicture(const TModule* module, unsigned resId);

 protected:
  void CreateScreenObject() override;
  // Puts the client's and the decorations' widgets in place.
  virtual void PlaceClientArea();

 private:
  TMDIClient* client_;
  TResId menuResId_;
  std::unique_ptr<TMenu> menu_;
  unsigned shownChanges_ = ~0u;
  bool routing_ = false;
};

class TDecoratedMDIFrame : public TMDIFrame {
 public:
  enum TLocation { Top, Bottom, Left, Right };
  TDecoratedMDIFrame(const char* title, TResId menuResId, TMDIClient& client, bool trackMenuSelection = false,
                     TModule* module = nullptr);
  // Adds a bar (a child window of the frame) above, below, left or right of
  // the client.
  void Insert(TWindow& decoration, TLocation where);
  // Places the bars again (after one was shown, hidden or removed).
  void Layout();
  // Takes a bar out of the frame's layout (it stays the frame's child).
  virtual void RemoveChild(TWindow* child);

 protected:
  void PlaceClientArea() override;

 private:
  std::vector<std::pair<TWindow*, TLocation>> decorations_;
};

class TMDIClient : public TWindow {
 public:
  explicit TMDIClient(TModule* module = nullptr);
  ~TMDIClient() override;

  TMDIFrame* GetFrame() const;
  // The active child (or the current one when the frame is not active).
  TMDIChild* GetActiveMDIChild() const;
  std::vector<TMDIChild*> GetMDIChildren() const;
  // Asks every child whether it may close; when all agree, closes and
  // deletes them all. False (and nothing closed) when one refuses.
  virtual bool CloseChildren();
  // Activates a child (WM_MDIACTIVATE to both children).
  void ActivateChild(TMDIChild* child);

  // The accelerator table `id` of the module: its commands go to the frame.
  void SetAcceleratorTable(const TModule* module, unsigned id);
  void SetBkgndColor(TColor color);

  LRESULT DefaultProcessing(uint32_t msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void CreateScreenObject() override;
  void SetupWindow() override;

 private:
  friend class TMDIChild;
  void ChildActivated(THandle activated);
  const TAccelTable* accel_ = nullptr;
  TColor background_ = Rgb(128, 128, 128);
  THandle active_ = kNoHandle;
  // The last active sub-window seen and its child: the tool bar's enablers
  // ask for the active child on every idle turn.
  mutable const void* lastSub_ = nullptr;
  mutable THandle lastSubChild_ = kNoHandle;
};

class TMDIChild : public TWindow {
 public:
  // `clientWnd` (owned by the child) is the document window; none: the
  // child has no document window.
  TMDIChild(TMDIClient& parent, const char* title = nullptr, TWindow* clientWnd = nullptr,
            bool shrinkToClient = false, TModule* module = nullptr);
  ~TMDIChild() override;

  TWindow* GetClientWindow() const { return clientWnd_; }
  TMDIClient* GetMDIClient() const;
  bool IsMaximized() const;
  bool IsMinimized() const;
  // Maximises inside the client (the default of SC_MAXIMIZE).
  void Maximize();
  void Restore();

  void SetupWindow() override;
  LRESULT DefaultProcessing(uint32_t msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  // Makes the child's window inside the client at Attr's place; derived
  // children choose the place first and then call this.
  virtual void PerformCreate();
  void CreateScreenObject() override;

 private:
  TWindow* clientWnd_;
};

}  // namespace wl
