#pragma once
// Windows and services of the shell itself that come with later work: the
// protocol viewers and the channel protocol list, the main tool bar, the
// event sounds, the about box, the logon dialog, the user rights and the
// main-window menus. Until they land each says it is not available in this
// build; the tool bar and the sound window do not exist, the user table is
// empty and the main menu stays as the language pack gives it.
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

// The loading pass's steps of these parts.
// Builds the user table and chooses the current user ("Администратор" when
// [отладка] "Админ" is on, else "Пользователь").
void BuildUserTable();
// Creates the hidden sound window when sound is on in the settings.
void PrepareEventSounds();
// Station items, tool-bar buttons, the restore of the windows open at the
// last close and the pruning of the main menu by mode (`BuildMainMenus`).
void BuildMainMenus();
