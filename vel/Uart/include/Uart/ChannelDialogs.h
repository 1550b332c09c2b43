#pragma once
// What the shell's menu calls of the field-device channels: the channel
// list. It comes with its own subsystem; until then it says it is not
// available.
namespace wl { class TWindow; }

void RunChanDlg(wl::TWindow* parent);
