#pragma once
// What the shell calls of the freight work and yards: its dialogs. The
// speed scale dialog is Trn_window/ScaleSpeed.h; the others come with their
// own subsystem, until then each says it is not available and no train
// spotting dialog is open.
namespace wl { class TWindow; }

void RunNetConnectionsDlg(wl::TWindow* parent);
void RunScaleSpeedDlg(wl::TWindow* parent);
void RunVagenTable(wl::TWindow* parent);
bool TrainSpottingDlgOpen();
// Activates the open train spotting dialog, or builds one when the layout
// has a locomotive.
void OpenTrainSpottingDlg(wl::TWindow* parent, int locomotiveCount);
