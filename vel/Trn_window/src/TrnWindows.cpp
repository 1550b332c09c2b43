/*
 * Builds the wagon table from the current stations and runs it.
 */
#include "Trn_window/TrnWindows.h"

#include "Trn_window/VagenTable.h"

void RunVagenTable(wl::TWindow* parent) {
  VagenTable table(parent, VagenTableStations());
  table.Execute();
}
