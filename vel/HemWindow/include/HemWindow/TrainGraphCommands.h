#pragma once
// The train graph's rows of the main menu's command table.
#include "vel/CommandRows.h"

void AddTrainGraphCommands(CommandRows& rows);
// The graph may be edited: not a simulator, not the view-only start, the
// layout window open, the graph on and shown.
bool TrainGraphEditable(const ShellFacts& facts);
// Whether the main menu's scale command (the rubber band's zoom mode) is
// checked.
bool TrainGraphScaleChecked();
