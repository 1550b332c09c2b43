#pragma once
// The faults' and the logic-fault control's rows of the main menu's command
// table.
#include "vel/CommandRows.h"

void AddFaultCommands(CommandRows& rows);
