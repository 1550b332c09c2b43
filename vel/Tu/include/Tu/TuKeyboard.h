#pragma once
// The keyboard switch of the dialogs that take Russian text: the first
// installed Russian layout while the dialog is open, the operator's own
// layout again when it closes. Used on the GUI thread only.

// Activates the first installed layout whose primary language is Russian
// (25 in the low 10 bits of its language id) and remembers the layout that
// was active; false when none is installed.
bool SwitchToRussianKeyboard();
// Activates the remembered layout again and forgets it; false when none is
// remembered.
bool RestoreKeyboardLayout();
