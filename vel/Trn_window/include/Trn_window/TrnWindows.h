#pragma once
// What the shell and the station windows call of the freight work and
// yards: its dialogs. The speed scale dialog is Trn_window/ScaleSpeed.h,
// the train spotting dialog Trn_window/TrainSpotting.h.
namespace wl { class TWindow; }

void RunNetConnectionsDlg(wl::TWindow* parent);
void RunScaleSpeedDlg(wl::TWindow* parent);
void RunVagenTable(wl::TWindow* parent);
// Whether a train spotting dialog is open.
bool TrainSpottingDlgOpen();
// The train spotting command: activates the open dialog, or makes one
// when the layout has an element.
void OpenTrainSpottingDlg(wl::TWindow* parent, int layoutElementCount);
// A left press in a station window (its station number and cell) while
// the spotting dialog is open: with shift the switch at the cell is
// thrown, otherwise the painted element there is added to or removed from
// the selected unit's way.
void OnStationClick(int stationNumber, int column, int row, bool shift);
