#pragma once
// The lock keys' indicators of the user's display.
//
// The display is the X display that DISPLAY names, reached through the X
// library loaded when first asked (libX11.so.6): a program without a
// display (the offscreen platform, a console) or without the library sees
// every indicator off. Each question opens the display, reads the
// indicator and closes it again; nothing is kept between questions.
namespace plat {

// Whether the Scroll Lock indicator of the display is on.
bool ScrollLockOn();

}  // namespace plat
