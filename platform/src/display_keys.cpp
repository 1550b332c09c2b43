#include "platform/display_keys.h"

#include <dlfcn.h>

#include <cstdlib>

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

struct XLibrary {
  void* handle = nullptr;
  OpenDisplayFn open = nullptr;
  CloseDisplayFn close = nullptr;
  InternAtomFn atom = nullptr;
  GetNamedIndicatorFn indicator = nullptr;

  XLibrary() {
    handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    open = reinterpret_cast<OpenDisplayFn>(dlsym(handle, "XOpenDisplay"));
    close = reinterpret_cast<CloseDisplayFn>(dlsym(handle, "XCloseDisplay"));
    atom = reinterpret_cast<InternAtomFn>(dlsym(handle, "XInternAtom"));
    indicator = reinterpret_cast<GetNamedIndicatorFn>(dlsym(handle, "XkbGetNamedIndicator"));
  }
  bool Usable() const { return open && close && atom && indicator; }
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

}  // namespace

bool ScrollLockOn() { return NamedIndicatorOn("Scroll Lock"); }

}  // namespace plat
