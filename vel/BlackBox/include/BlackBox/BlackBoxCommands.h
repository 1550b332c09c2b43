#pragma once
// The black box's and the reference information's rows of the main menu's
// command table.
#include "vel/CommandRows.h"

void AddBlackBoxCommands(CommandRows& rows);
