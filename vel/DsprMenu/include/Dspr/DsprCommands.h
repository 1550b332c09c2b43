#pragma once
// The forecast's and the speed warnings' rows of the main menu's command
// table, and the forecast input check that they switch.
#include "vel/CommandRows.h"

void AddForecastCommands(CommandRows& rows);
void AddWarningCommands(CommandRows& rows);
// The forecast input check flag (on at start).
bool ForecastInputCheck();
