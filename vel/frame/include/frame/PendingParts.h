#pragma once
// Windows and services of the shell itself that come with later work: the
// protocol viewers and the channel protocol list, the main tool bar, the
// event sounds, the about box, the logon dialog and the user rights. Until
// they land each says it is not available in this build; the tool bar and
// the sound window do not exist.
#include "wl/notavailable.h"

namespace wl { class TWindow; }

void RunProtocolViewer(wl::TWindow* parent, const char* viewerClass);
wl::TWindow* NewChannelProtocolList(const char* title);
bool ToolBarVisible();
void ShowToolBar(bool show);
bool SoundWindowExists();
void ReplayLastSound();
void RunVelAboutDlg(wl::TWindow* parent);
void RunLogonDialog(wl::TWindow* parent);
// Without the user list every right is granted.
bool UserHasRight(int right);
