#include "platform/display_keys.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

// The keyboard extension's record types only; its functions are looked up
// in the library loaded at run time.
#include <X11/XKBlib.h>

namespace plat {
namespace {

// The few entry points of the X library this file calls, with the
// library's own argument types: a display is an opaque pointer, an atom an
// unsigned long, a truth value an int.
using XDisplay = void;
using OpenDisplayFn = XDisplay* (*)(const char*);
using CloseDisplayFn = int (*)(XDisplay*);
using InternAtomFn = unsigned long (*)(XDisplay*, const char*, int);
using GetNamedIndicatorFn = int (*)(XDisplay*, unsigned long, int*, int*, void*, int*);
using AllocKeyboardFn = XkbDescPtr (*)();
using GetNamesFn = int (*)(Display*, unsigned int, XkbDescPtr);
using FreeKeyboardFn = void (*)(XkbDescPtr, unsigned int, int);
using GetAtomNameFn = char* (*)(Display*, Atom);
using FreeFn = int (*)(void*);
using GetStateFn = int (*)(XDisplay*, unsigned int, void*);
using LockGroupFn = int (*)(XDisplay*, unsigned int, unsigned int);
using SyncFn = int (*)(XDisplay*, int);

constexpr unsigned int kCoreKeyboard = XkbUseCoreKbd;

struct XLibrary {
  void* handle = nullptr;
  OpenDisplayFn open = nullptr;
  CloseDisplayFn close = nullptr;
  InternAtomFn atom = nullptr;
  GetNamedIndicatorFn indicator = nullptr;
  AllocKeyboardFn allocKeyboard = nullptr;
  GetNamesFn getNames = nullptr;
  FreeKeyboardFn freeKeyboard = nullptr;
  GetAtomNameFn atomName = nullptr;
  FreeFn free = nullptr;
  GetStateFn state = nullptr;
  LockGroupFn lockGroup = nullptr;
  SyncFn sync = nullptr;

  XLibrary() {
    handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    open = reinterpret_cast<OpenDisplayFn>(dlsym(handle, "XOpenDisplay"));
    close = reinterpret_cast<CloseDisplayFn>(dlsym(handle, "XCloseDisplay"));
    atom = reinterpret_cast<InternAtomFn>(dlsym(handle, "XInternAtom"));
    indicator = reinterpret_cast<GetNamedIndicatorFn>(dlsym(handle, "XkbGetNamedIndicator"));
    allocKeyboard = reinterpret_cast<AllocKeyboardFn>(dlsym(handle, "XkbAllocKeyboard"));
    getNames = reinterpret_cast<GetNamesFn>(dlsym(handle, "XkbGetNames"));
    freeKeyboard = reinterpret_cast<FreeKeyboardFn>(dlsym(handle, "XkbFreeKeyboard"));
    atomName = reinterpret_cast<GetAtomNameFn>(dlsym(handle, "XGetAtomName"));
    free = reinterpret_cast<FreeFn>(dlsym(handle, "XFree"));
    state = reinterpret_cast<GetStateFn>(dlsym(handle, "XkbGetState"));
    lockGroup = reinterpret_cast<LockGroupFn>(dlsym(handle, "XkbLockGroup"));
    sync = reinterpret_cast<SyncFn>(dlsym(handle, "XSync"));
  }
  bool Usable() const { return open && close && atom && indicator; }
  bool KeyboardUsable() const {
    return open && close && allocKeyboard && getNames && freeKeyboard && atomName && free && state && lockGroup && sync;
  }
};

// Loaded once per process and kept: the library is not unloaded while the
// program runs.
const XLibrary& X() {
  static const XLibrary library;
  return library;
}

bool NamedIndicatorOn(const char* name) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  const XLibrary& x = X();
  if (!x.Usable()) return false;
  XDisplay* d = x.open(display);
  if (!d) return false;
  bool on = false;
  // An atom the server does not know yet names no indicator.
  if (const unsigned long atom = x.atom(d, name, 1); atom != 0) {
    int index = -1, state = 0, real = 0;
    on = x.indicator(d, atom, &index, &state, nullptr, &real) != 0 && real != 0 && state != 0;
  }
  x.close(d);
  return on;
}

// The display of DISPLAY, closed with the object; none without one.
class OpenedDisplay {
 public:
  OpenedDisplay() {
    const char* name = std::getenv("DISPLAY");
    if (name && *name && X().KeyboardUsable()) display_ = X().open(name);
  }
  ~OpenedDisplay() {
    if (display_) X().close(display_);
  }
  OpenedDisplay(const OpenedDisplay&) = delete;
  OpenedDisplay& operator=(const OpenedDisplay&) = delete;
  XDisplay* get() const { return display_; }

 private:
  XDisplay* display_ = nullptr;
};

// The first keyboard group whose name (as the display's keymap names its
// groups: "English (US)", "Russian", "Russian (phonetic)") is a Russian
// layout's; none without one.
std::optional<unsigned> RussianGroup(XDisplay* d) {
  const XLibrary& x = X();
  XkbDescPtr keyboard = x.allocKeyboard();
  if (!keyboard) return std::nullopt;
  keyboard->device_spec = kCoreKeyboard;
  std::optional<unsigned> found;
  if (x.getNames(static_cast<Display*>(d), XkbGroupNamesMask, keyboard) == 0 && keyboard->names) {
    for (unsigned group = 0; group < XkbNumKbdGroups && !found; ++group) {
      const Atom atom = keyboard->names->groups[group];
      if (atom == 0) continue;
      if (char* name = x.atomName(static_cast<Display*>(d), atom)) {
        if (std::strncmp(name, "Russian", 7) == 0) found = group;
        x.free(name);
      }
    }
  }
  x.freeKeyboard(keyboard, 0, 1);
  return found;
}

// The locked group the last switch replaced, for the restore.
std::mutex g_keyboardLock;
std::optional<unsigned> g_previousGroup;

}  // namespace

bool ScrollLockOn() { return NamedIndicatorOn("Scroll Lock"); }

bool SwitchToRussianKeyboard() {
  const OpenedDisplay display;
  XDisplay* d = display.get();
  if (!d) return false;
  const std::optional<unsigned> russian = RussianGroup(d);
  if (!russian) return false;
  XkbStateRec state{};
  if (X().state(d, kCoreKeyboard, &state) != 0) return false;
  {
    const std::lock_guard lock(g_keyboardLock);
    g_previousGroup = state.locked_group;
  }
  X().lockGroup(d, kCoreKeyboard, *russian);
  X().sync(d, 0);
  return true;
}

void RestoreKeyboardLayout() {
  std::optional<unsigned> previous;
  {
    const std::lock_guard lock(g_keyboardLock);
    previous.swap(g_previousGroup);
  }
  if (!previous) return;
  const OpenedDisplay display;
  if (XDisplay* d = display.get()) {
    X().lockGroup(d, kCoreKeyboard, *previous);
    X().sync(d, 0);
  }
}

}  // namespace plat
