#pragma once
// The game's and the networking's rows of the main menu's command table.
#include "vel/CommandRows.h"

void AddNetCommands(CommandRows& rows);
