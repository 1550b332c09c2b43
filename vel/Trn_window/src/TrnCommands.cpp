// The main menu's commands of the freight work and the yards: the wagon
// table, the network connections, the layout's scale speed and the train
// spotting.
#include "Trn_window/TrnCommands.h"

#include "Layout/LayoutHardware.h"
#include "Layout/LayoutShell.h"
#include "Trn_window/TrnWindows.h"
#include "vel/CommandIds.h"

void AddTrnCommands(CommandRows& t) {
  t.push_back(Row(kCmWagonTable, [](const CommandCall& c) { RunVagenTable(&c.client); },
                  [](const CommandCall&) { return false; }));
  t.push_back(Row(kCmNetConnections, [](const CommandCall& c) { RunNetConnectionsDlg(&c.client); },
                  [](const CommandCall& c) { return c.facts.exchangeMode == Exchange::Server; }));
  t.push_back(Row(kCmScaleSpeed, [](const CommandCall& c) { RunScaleSpeedDlg(&c.client); },
                  [](const CommandCall&) { return layout_hardware_kind(kLayoutQueryLayout) == 1; }));
  t.push_back(Row(kCmTrainSpotting, [](const CommandCall& c) {
    LayoutLocoRefresh();
    if (TrainSpottingDlgOpen() || LayoutLocoCount() > 0) OpenTrainSpottingDlg(&c.client, LayoutLocoCount());
  }));
}
