#pragma once
// The telecontrol's side of the code words that the field channels receive
// (an outside trainer's Neva words and Trakt commands): decoded on the
// stations' command tables and executed on the command road. GUI thread.
#include <cstdint>
#include <string>

class CommandRoad;

// A code word: decoded (a Neva word by its layout, else a two-byte code)
// and its records executed; false with the decoder's text when none came.
bool TuExecuteFieldWord(CommandRoad& road, uint32_t word, std::string& message);
// The commands of one station with that code (at most five records)
// executed; false with the lookup's text when none has it.
bool TuExecuteFieldCode(CommandRoad& road, int32_t station, uint32_t code, std::string& message);
