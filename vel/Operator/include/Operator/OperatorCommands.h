#pragma once
// The simulation operator's rows of the main menu's command table.
#include "vel/CommandRows.h"

void AddOperatorCommands(CommandRows& rows);
