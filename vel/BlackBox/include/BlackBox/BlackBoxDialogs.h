#pragma once
// What the shell uses of the black box and the reference information: the
// recording flag and the archive dialogs, the information and file-error
// viewers. They come with their own subsystem; until then nothing is
// recorded and each dialog says it is not available.
namespace wl { class TWindow; }

// The black box records and is not replayed in view mode.
bool BlackBoxRecording();
void RunLookBBXDialog(wl::TWindow* parent);
void RunLookNetBBXDialog(wl::TWindow* parent);
void RunLookHEMDialog(wl::TWindow* parent);
void RunVelInfo(wl::TWindow* parent);
void RunViewFileError(wl::TWindow* parent);
