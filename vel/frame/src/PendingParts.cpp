/*
 * Answers requests for dialogs, the tool bar, sounds and menus with fixed results: those that
 * would show something report a name as not available yet, queries return a constant, and the
 * builders do nothing. The protocol list is null.
 */
#include "frame/PendingParts.h"

#include "wl/notavailable.h"

void RunProtocolViewer(wl::TWindow*, const char* viewerClass) { ShowNotAvailableYet(viewerClass); }
wl::TWindow* NewChannelProtocolList(const char*) {
  ShowNotAvailableYet("ZProtUart");
  return nullptr;
}
bool ToolBarVisible() { return false; }
void ShowToolBar(bool) { ShowNotAvailableYet("CVelToolBar"); }
bool SoundWindowExists() { return false; }
void ReplayLastSound() { ShowNotAvailableYet("TVelSoundHiddenWindow"); }
void RunVelAboutDlg(wl::TWindow*) { ShowNotAvailableYet("TVelAboutDlg"); }
void RunLogonDialog(wl::TWindow*) { ShowNotAvailableYet("TLogonDialog"); }
bool UserHasRight(int) { return true; }
void BuildUserTable() {}
void PrepareEventSounds() {}
void BuildMainMenus() {}
