#pragma once
// The lock keys' indicators and the keyboard layout of the user's display.
//
// The display is the X display that DISPLAY names, reached through the X
// library loaded when first asked (libX11.so.6): a program without a
// display (the offscreen platform, a console) or without the library sees
// every indicator off. Each question opens the display, reads the
// indicator and closes it again; nothing is kept between questions.
namespace plat {

// Whether the Scroll Lock indicator of the display is on.
bool ScrollLockOn();

// The keyboard of a text field for Russian input: the display's first
// keyboard group whose layout is Russian ("ru" in the layouts the display's
// keyboard rules name) is locked, and the group that was locked before is
// remembered; true when a group was switched. Without such a layout (or a
// display) nothing is switched and nothing is remembered.
bool SwitchToRussianKeyboard();
// The group remembered by the last switch is locked again and forgotten;
// nothing without one.
void RestoreKeyboardLayout();

}  // namespace plat
