#pragma once
// The protocol viewers' rows of the main menu's command table.
#include "vel/CommandRows.h"

void AddProtocolViewCommands(CommandRows& rows);
