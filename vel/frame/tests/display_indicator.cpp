#include "display_indicator.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace ft {

LitDisplayIndicator::LitDisplayIndicator(const std::string& name) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return;
  display_ = d;
  atom_ = XInternAtom(d, name.c_str(), False);
  // Change the state (not the map) of the named indicator, without making
  // one of that name.
  lit_ = atom_ != 0 && XkbSetNamedIndicator(d, atom_, True, True, False, nullptr) != 0;
  XSync(d, False);
}

LitDisplayIndicator::~LitDisplayIndicator() {
  if (display_ == nullptr) return;
  Display* d = static_cast<Display*>(display_);
  if (lit_) XkbSetNamedIndicator(d, atom_, True, False, False, nullptr);
  XSync(d, False);
  XCloseDisplay(d);
}

}  // namespace ft
