#pragma once
// The rows of the command table that the frame itself brings: its windows,
// the printers and the application commands.
#include "vel/CommandRows.h"

void AddWindowCommands(CommandRows& rows);
void AddPrintCommands(CommandRows& rows);
void AddAppCommands(CommandRows& rows);
