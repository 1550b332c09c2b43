#pragma once
// The channels' rows of the main menu's command table.
#include "vel/CommandRows.h"

void AddChannelCommands(CommandRows& rows);
