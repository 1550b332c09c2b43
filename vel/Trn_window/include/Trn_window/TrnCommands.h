#pragma once
// The freight work's and the yards' rows of the main menu's command table.
#include "vel/CommandRows.h"

void AddTrnCommands(CommandRows& rows);
