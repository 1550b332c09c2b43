#pragma once
// The physical layout's rows of the main menu's command table.
#include "vel/CommandRows.h"

void AddLayoutCommands(CommandRows& rows);
