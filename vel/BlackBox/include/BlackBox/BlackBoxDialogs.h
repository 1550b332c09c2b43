#pragma once
// What the shell uses of the black box and the reference information: the
// recording flag and the file-error viewer.
namespace wl { class TWindow; }

// The black box records and is not replayed in view mode.
bool BlackBoxRecording();
void RunViewFileError(wl::TWindow* parent);
