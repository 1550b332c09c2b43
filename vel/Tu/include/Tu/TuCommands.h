#pragma once
// The telecontrol's rows of the main menu's command table.
#include "vel/CommandRows.h"

void AddTuCommands(CommandRows& rows);
