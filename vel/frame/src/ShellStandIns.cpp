// The tool bar and the event sounds of the shell, until they are built.
#include "frame/EventSounds.h"
#include "frame/ToolBar.h"
#include "wl/notavailable.h"

bool ToolBarVisible() { return false; }
void ShowToolBar(bool) { ShowNotAvailableYet("CVelToolBar"); }
bool SoundWindowExists() { return false; }
void ReplayLastSound() { ShowNotAvailableYet("TVelSoundHiddenWindow"); }
void PrepareEventSounds() {}
