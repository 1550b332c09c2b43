#pragma once
// What the shell uses of the black box and the reference information: the
// recording flag, the copy, the file-error viewer and the replay. They come with their own subsystem; until then nothing is
// recorded and each dialog says it is not available.
namespace wl { class TWindow; }

// The black box records and is not replayed in view mode.
bool BlackBoxRecording();
void RunCopyBBXDialog(wl::TWindow* parent);
void RunViewFileError(wl::TWindow* parent);
