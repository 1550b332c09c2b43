#pragma once
// Windows, the application and response tables.
//
// A TWindow is an object of the program; its screen object is created by
// Create() (or, for a dialog, by Execute()). Messages are numbers with two
// parameters. WindowProc looks a message up in the class's response table,
// which falls back to the tables of its bases, and otherwise does the
// layer's default processing (WM_TIMER -> EvTimer, WM_CLOSE -> CloseWindow,
// ...). A window owns the child window objects made with it as parent and
// deletes them when it is deleted.
//
// Everything here runs on the GUI thread, except PostMessage, which any
// thread may call.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wl/types.h"

namespace wl {

class TWindow;
class TDC;
class TApplication;
struct TDialogTemplate;
struct TMenuTemplate;
struct TAccelTable;
class TLangPack;
// The application object as the handlers of its table see it.
TApplication* AppObjectForTables();

// A resource id: a number below 65536, or a name.
class TResId {
 public:
  TResId(unsigned id = 0) : id_(id) {}  // NOLINT: numbers convert freely
  TResId(const char* name);             // a text of digits only is a number
  bool IsInt() const { return name_.empty(); }
  unsigned Int() const { return id_; }
  const std::string& Name() const { return name_; }
 private:
  unsigned id_ = 0;
  std::string name_;
};

// A module: the application itself (which holds no resources of its own) or
// a loaded language pack holding string tables, dialog templates, menus,
// accelerators and pictures.
class TModule {
 public:
  // A module without resources (the application's own).
  explicit TModule(const std::string& name);
  // Loads a language pack from `path`. With mustLoad a pack that does not
  // load shows "Unable load '%s'" (the file name), caption "Error!", and ends
  // the process with status 99; without it IsLoaded() tells.
  TModule(const std::string& name, const std::string& path, bool mustLoad);
  virtual ~TModule();
  TModule(const TModule&) = delete;
  TModule& operator=(const TModule&) = delete;

  const std::string& GetName() const { return name_; }
  bool IsLoaded() const { return pack_ != nullptr; }
  // A number unique among the modules of the run; the application's is 1.
  uintptr_t GetHandle() const { return handle_; }
  // Resources; none when the module does not hold the id.
  const TLangPack* Pack() const { return pack_.get(); }

 private:
  std::string name_;
  std::unique_ptr<TLangPack> pack_;
  uintptr_t handle_;
};

// What an enabler sets for one command of a menu, tool bar or button.
class TCommandEnabler {
 public:
  explicit TCommandEnabler(unsigned id) : id_(id) {}
  unsigned GetId() const { return id_; }
  void Enable(bool enable = true) { enabled_ = enable; handled_ = true; }
  enum { Unchecked = 0, Checked = 1, Indeterminate = 2 };
  void SetCheck(int state) { check_ = state; handled_ = true; }
  void SetText(const char* text) { text_ = text ? text : ""; hasText_ = true; handled_ = true; }
  bool WasHandled() const { return handled_; }
  bool Enabled() const { return enabled_; }
  int Check() const { return check_; }
  bool HasText() const { return hasText_; }
  const std::string& Text() const { return text_; }
 private:
  unsigned id_;
  bool enabled_ = true, handled_ = false, hasText_ = false;
  int check_ = -1;  // -1: not set
  std::string text_;
};

// One message as the dispatcher sees it.
struct TMsg {
  THandle hwnd = kNoHandle;
  uint32_t message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// One entry of a response table.
struct TResponseEntry {
  enum Kind { Message, Command, CommandEnable, Notify };
  Kind kind;
  uint32_t msg;      // Message: message number
  unsigned id;       // Command, CommandEnable, Notify: command or control id
  unsigned code;     // Notify: notification code
  std::function<LRESULT(TWindow&, WPARAM, LPARAM)> handler;
  std::function<void(TWindow&, TCommandEnabler&)> enabler;
};

// The table of one class and the tables it falls back to.
struct TResponseTable {
  std::vector<TResponseEntry> entries;
  std::vector<const TResponseTable* (*)()> bases;
};

// What a table lookup is asked and, when found, the entry that answers.
struct TEventInfo {
  TResponseEntry::Kind kind;
  uint32_t msg = 0;
  unsigned id = 0;
  unsigned code = 0;
  const TResponseEntry* entry = nullptr;
};

// Builders of entries. The handler's class must be the table's class or one
// of its bases.
template <class T>
TResponseEntry EvCommand(unsigned id, void (T::*fn)()) {
  return {TResponseEntry::Command, WM_COMMAND, id, 0,
          [fn](TWindow& w, WPARAM, LPARAM) -> LRESULT { (dynamic_cast<T&>(w).*fn)(); return 0; }, {}};
}
// A command whose handler takes the command id (one handler for several ids).
template <class T>
TResponseEntry EvCommandAndId(unsigned id, void (T::*fn)(unsigned)) {
  return {TResponseEntry::Command, WM_COMMAND, id, 0,
          [fn, id](TWindow& w, WPARAM, LPARAM) -> LRESULT { (dynamic_cast<T&>(w).*fn)(id); return 0; }, {}};
}
template <class T>
TResponseEntry EvCommandEnable(unsigned id, void (T::*fn)(TCommandEnabler&)) {
  return {TResponseEntry::CommandEnable, WM_COMMAND, id, 0, {},
          [fn](TWindow& w, TCommandEnabler& ce) { (dynamic_cast<T&>(w).*fn)(ce); }};
}
template <class T>
TResponseEntry EvMessage(uint32_t msg, LRESULT (T::*fn)(WPARAM, LPARAM)) {
  return {TResponseEntry::Message, msg, 0, 0,
          [fn](TWindow& w, WPARAM wp, LPARAM lp) -> LRESULT { return (dynamic_cast<T&>(w).*fn)(wp, lp); }, {}};
}
// Entries of the application's table: handlers of the application object.
template <class T>
TResponseEntry EvAppCommand(unsigned id, void (T::*fn)()) {
  return {TResponseEntry::Command, WM_COMMAND, id, 0,
          [fn](TWindow&, WPARAM, LPARAM) -> LRESULT { (dynamic_cast<T&>(*AppObjectForTables()).*fn)(); return 0; }, {}};
}
template <class T>
TResponseEntry EvAppCommandEnable(unsigned id, void (T::*fn)(TCommandEnabler&)) {
  return {TResponseEntry::CommandEnable, WM_COMMAND, id, 0, {},
          [fn](TWindow&, TCommandEnabler& ce) { (dynamic_cast<T&>(*AppObjectForTables()).*fn)(ce); }};
}
// WM_TIMER bound to a handler taking the timer id.
template <class T>
TResponseEntry EvTimerMsg(void (T::*fn)(unsigned)) {
  return {TResponseEntry::Message, WM_TIMER, 0, 0,
          [fn](TWindow& w, WPARAM wp, LPARAM) -> LRESULT { (dynamic_cast<T&>(w).*fn)(static_cast<unsigned>(wp)); return 0; }, {}};
}
// WM_SIZE bound to the window's size handling.
TResponseEntry EvSizeMsg();
template <class T>
TResponseEntry EvChildNotify(unsigned id, unsigned code, void (T::*fn)()) {
  return {TResponseEntry::Notify, WM_COMMAND, id, code,
          [fn](TWindow& w, WPARAM, LPARAM) -> LRESULT { (dynamic_cast<T&>(w).*fn)(); return 0; }, {}};
}

// Declares the response table of a class (inside the class).
#define DECLARE_RESPONSE_TABLE(cls)                                      \
 public:                                                                 \
  static const ::wl::TResponseTable* StaticResponseTable();              \
  const ::wl::TResponseTable* GetResponseTable() const override;         \
 private:

// Defines it (in the class's source file), with its bases in fall-back
// order and then its entries.
#define DEFINE_RESPONSE_TABLE_BASES(cls, bases_list, ...)                \
  const ::wl::TResponseTable* cls::StaticResponseTable() {               \
    static const ::wl::TResponseTable table{{__VA_ARGS__}, bases_list};  \
    return &table;                                                       \
  }                                                                      \
  const ::wl::TResponseTable* cls::GetResponseTable() const { return StaticResponseTable(); }
#define WL_BASES(...) {__VA_ARGS__}
#define DEFINE_RESPONSE_TABLE1(cls, base, ...) \
  DEFINE_RESPONSE_TABLE_BASES(cls, WL_BASES(&base::StaticResponseTable), __VA_ARGS__)
#define DEFINE_RESPONSE_TABLE2(cls, base1, base2, ...) \
  DEFINE_RESPONSE_TABLE_BASES(cls, WL_BASES(&base1::StaticResponseTable, &base2::StaticResponseTable), __VA_ARGS__)

// Looks an event up in a table and its bases (depth first, own entries first).
bool FindInTable(const TResponseTable* table, TEventInfo& ev);

struct TWindowImpl;

class TWindow {
 public:
  struct TWindowAttr {
    uint32_t Style = 0;
    uint32_t ExStyle = 0;
    int X = 0, Y = 0, W = 0, H = 0;  // a child's place in its parent's client area
    int Id = 0;
  };

  TWindow(TWindow* parent, const char* title = nullptr, TModule* module = nullptr);
  virtual ~TWindow();
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  TWindowAttr Attr;

  static const TResponseTable* StaticResponseTable();
  virtual const TResponseTable* GetResponseTable() const;
  // Looks an event up in the class's response table chain.
  virtual bool Find(TEventInfo& ev);

  // Creates the screen object (and those of the children), runs SetupWindow.
  virtual bool Create();
  // Modal run: creates the window, shows it and runs a nested message loop
  // until Destroy; returns the result given to Destroy.
  virtual int Execute();
  virtual void Destroy(int retVal = 0);
  virtual void SetupWindow();
  virtual void CleanupWindow();
  virtual bool CanClose();
  virtual void CloseWindow(int retVal = 0);
  virtual bool IdleAction(long idleCount);
  virtual void Paint(TDC& dc, bool erase, TRect& rect);
  // Whether Paint is called once for each rectangle of a scattered update
  // region instead of once for the rectangle that bounds it: for a window
  // whose painting costs by area and that changes in small places far apart
  // (a station picture), so that only what changed is drawn again. Such a
  // window's Paint covers every pixel of the rectangle it is given, so what
  // lies beneath the window is not painted first.
  virtual bool PaintsEachUpdateRect() const { return false; }
  // Whether Paint covers every pixel of the rectangle it is given, so that
  // what lies beneath the window (its parent, the frame around it) is not
  // painted first. A window that paints each update rectangle does.
  virtual bool PaintsWholeUpdateRect() const { return PaintsEachUpdateRect(); }
  virtual void EvTimer(unsigned timerId);
  virtual void EvSize(unsigned sizeType, const TSize& size);
  virtual void EvEnterIdle(unsigned source, THandle window);
  virtual void EvCommandEnable(TCommandEnabler& ce);
  // WM_COMMAND not found in the table: passes commands (not control
  // notifications) to the parent, then to the application.
  virtual LRESULT EvCommand(unsigned id, THandle control, unsigned notifyCode);

  // Dispatches one message: the table, else the default processing.
  virtual LRESULT WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam);
  // What a message without an entry in the table does; the frame, client
  // and child of the MDI give theirs.
  virtual LRESULT DefaultProcessing(uint32_t msg, WPARAM wParam, LPARAM lParam);
  LRESULT SendMessage(uint32_t msg, WPARAM wParam = 0, LPARAM lParam = 0);
  bool PostMessage(uint32_t msg, WPARAM wParam = 0, LPARAM lParam = 0);

  THandle GetHandle() const { return handle_; }
  bool IsWindow() const { return handle_ != kNoHandle; }
  TWindow* GetParent() const { return parent_; }
  void SetParent(TWindow* parent);
  TModule* GetModule() const { return module_; }
  TApplication* GetApplication() const;
  int GetId() const { return Attr.Id; }
  TWindow* ChildWithId(int id) const;
  const std::vector<TWindow*>& Children() const { return children_; }

  // Timers fire WM_TIMER with their id, inside nested loops too. Setting an
  // id again restarts it with the new period.
  bool SetTimer(unsigned timerId, unsigned periodMs);
  bool KillTimer(unsigned timerId);

  // Texts are narrow, in the interface code page.
  void SetCaption(const char* title);
  std::string GetCaption() const;
  void SetWindowText(const char* text) { SetCaption(text); }
  std::string GetWindowText() const { return GetCaption(); }

  // Geometry in screen pixels (a child's window rectangle too).
  TRect GetWindowRect() const;
  TRect GetClientRect() const;  // (0, 0, width, height)
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;
  // A top-level window's rectangle in screen coordinates, a child's in its
  // parent's client coordinates.
  void MoveWindow(const TRect& r, bool repaint = false);
  void SetWindowPos(int x, int y, int cx, int cy, unsigned flags);
  struct TPlacement {
    int showCmd = SW_SHOWNORMAL;
    TRect normal;  // screen coordinates for a top-level window
  };
  bool GetWindowPlacement(TPlacement& p) const;
  bool SetWindowPlacement(const TPlacement& p);

  void Show(int cmd);
  bool IsWindowVisible() const;
  void EnableWindow(bool enable);
  bool IsWindowEnabled() const;
  void SetFocus();
  void Invalidate(bool erase = true);
  void InvalidateRect(const TRect& r, bool erase = true);
  // Paints what is invalid now, without waiting for the loop.
  void UpdateWindow();
  void BringToForeground();
  // The mouse cursor over the window: the picture `resId` of the module's
  // pack, its hot spot at the top left; 0 the arrow. A picture the pack
  // lacks shows the cross, so that the state still shows (false then).
  // kHandCursor is the toolkit's pointing hand, kSizeWECursor its east-west
  // sizing arrows.
  enum : unsigned { kHandCursor = 0xFFFF0001u, kSizeWECursor = 0xFFFF0002u };
  bool SetCursor(TModule* module, unsigned resId);
  unsigned GetCursorId() const;
  // Sets and clears extended style bits on a window that exists too.
  void ModifyExStyle(uint32_t remove, uint32_t add);
  // The tip the toolkit shows while the cursor rests on the window (UTF-8;
  // empty: none). A window that exists only.
  bool SetToolTipUtf8(const std::string& text);
  // The same for a text in the interface code page.
  bool SetToolTip(const std::string& text);

  // Internals shared with the rest of the layer.
  TWindowImpl* Impl() const { return impl_.get(); }

 protected:
  TWindow();  // for classes with this as a virtual base; they call Init
  void Init(TWindow* parent, const char* title, TModule* module);
  // Makes the screen object; the layer's classes of windows override it.
  virtual void CreateScreenObject();
  void RegisterHandle();
  void DestroyScreenObject();
  // Creates the screen objects of the children not yet created.
  void CreateChildren();

  std::string title_;  // the caption given before the window exists (UI code page)

 private:
  friend struct TWindowImpl;
  friend class TDialog;
  TWindow* parent_ = nullptr;
  TModule* module_ = nullptr;
  std::vector<TWindow*> children_;
  THandle handle_ = kNoHandle;
  std::unique_ptr<TWindowImpl> impl_;
};

// Messages by handle. PostMessage may be called from any thread; it is a
// no-op returning false once the window is gone. SendMessage calls the
// window's WindowProc at once (GUI thread only); 0 for an unknown handle.
bool PostMessage(THandle hwnd, uint32_t msg, WPARAM wParam = 0, LPARAM lParam = 0);
// As PostMessage, for a message whose lParam carries a block that the
// window's handler frees: when the message is never handed to the window
// (the window is gone by the time it would be, input was flushed, or the
// queue is dropped at exit), `undelivered` gets the lParam instead. When
// the post itself fails the caller still owns the block.
bool PostMessage(THandle hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam, void (*undelivered)(LPARAM));
LRESULT SendMessage(THandle hwnd, uint32_t msg, WPARAM wParam = 0, LPARAM lParam = 0);
// Queues `call` to run on the GUI thread after the messages posted before
// it; any thread may call. False, and the call dropped, while the toolkit
// is not up.
bool PostCall(std::function<void()> call);
// Whether the caller runs on the GUI thread (true while the toolkit is not
// up: there is no other thread of windows then).
bool OnGuiThread();
bool IsWindow(THandle hwnd);
TWindow* GetWindowPtr(THandle hwnd);  // GUI thread only
// The state of a mouse button or shift key now, whichever window has the
// mouse: the high bit (0x8000) is set while it is down. GUI thread only.
short GetAsyncKeyState(int virtualKey);
// The window that has the keyboard focus (or is active), if it is ours.
TWindow* GetActiveWindowPtr();
// Top-level windows of ours that exist, oldest first.
std::vector<TWindow*> TopLevelWindows();

// A window object over a handle of another owner, used as a parent.
class TTempWindow : public TWindow {
 public:
  explicit TTempWindow(THandle hwnd);
  ~TTempWindow() override;
  THandle Wrapped() const { return wrapped_; }
 private:
  THandle wrapped_;
};

// The application: the message loop on the toolkit's event loop, the
// pre-filter that sees every message of the GUI thread, and idle turns.
class TApplication : public TModule {
 public:
  explicit TApplication(const char* name);
  ~TApplication() override;

  static const TResponseTable* StaticResponseTable();
  virtual const TResponseTable* GetResponseTable() const;
  virtual bool Find(TEventInfo& ev);

  // Pre-filter: sees each message before it is dispatched, inside modal
  // loops and open menus too; true means it was handled and goes no further.
  virtual bool ProcessAppMsg(TMsg& msg);
  // Called whenever the queue has emptied; idleCount counts the turns since
  // the last message. Returning true asks for another turn at once. The
  // default gives the turn to every top-level window.
  virtual bool IdleAction(long idleCount);
  // Builds the main window (the default does nothing).
  virtual void InitMainWindow();

  void SetMainWindow(TWindow* window);  // not owned
  TWindow* GetMainWindow() const { return mainWindow_; }
  // Creates the main window and runs the message loop until Quit.
  int Run();
  void Quit(int status = 0);
  // Processes what is queued, then grants one idle turn.
  void PumpWaitingMessages();

  uint16_t GetLangId() const { return langId_; }
  void SetLangId(uint16_t id) { langId_ = id; }

  // Command routing: a command not handled by the windows from the active
  // one up reaches the application's table.
  LRESULT RouteCommand(unsigned id);
  // Asks the enablers from the active window up, then the application's.
  void RouteCommandEnable(TCommandEnabler& ce);

 private:
  TWindow* mainWindow_ = nullptr;
  TApplication* previous_ = nullptr;  // restored when this one goes
  uint16_t langId_ = 0;
};

// The application object, or none.
TApplication* GetApplicationObject();
// Makes sure the toolkit runs in this process (a default application when
// the program made none). GUI thread only.
void EnsureToolkit();
// Grants one idle turn now. The loop runs one when it is about to wait
// after any event but a repaint: a pass that only painted changed nothing an
// idle action looks at.
void RunIdleTurn();
// Wakes the GUI thread's loop from any thread for an idle turn: a thread
// that needs something the GUI thread hands out only at idle turns (the
// model lock) calls it before it waits. False while the toolkit is not up.
bool WakeForIdleTurn();
// A count of the GUI thread's events that grows with every event but a
// timer's tick and a repaint (input, posted messages, windows shown, moved
// or activated...): an idle turn that finds it unchanged since the last one
// followed nothing but timers. GUI thread only.
uint64_t ActivityCount();

}  // namespace wl
