#pragma once
// The game-state file of the game in hand, composed from the blocks of the
// model's owners (the movement events, the model memory, the automatic
// block's cells, the routes, the faults, the control modes, the hump yards,
// the depots and the bells). The saving of a game writes it as "game.sav".
#include <functional>
#include <string>

#include "Net/GameState.h"

gamestate::GameStateBlocks CurrentGameStateBlocks();
std::string ComposeCurrentGameState();
// Written atomically over `path`; false when it could not be written.
bool WriteGameStateFile(const std::string& path);

// The restore of a saved game's blocks 1 to 16 into the game in hand: the
// movement events, the model memory, the automatic block's cells and the
// route lists. A damaged file writes the damaged block's line
// ("game.sav: блок N \"name\", смещение M: reason") and "Ошибка при загрузке
// сохраненной игры" to the error log and answers false; the game in hand is
// left as it was.
bool RestoreGameStateFront(std::string_view file);

// Asked with the file's version when it differs from this program's; true
// goes on with the restore (without the file's clock and graph record).
using VersionQuestionFn = std::function<bool(const std::string& fileVersion)>;
// The full restore: blocks 1 to 22 (the bells' block may be missing), the
// game time and the train graph's record of the header. Same failure
// handling as above; a question answered No (or none asked) is a failure.
// `name` is the file's name in the error line.
bool RestoreGameState(std::string_view file, const VersionQuestionFn& askOtherVersion,
                      std::string_view name = "game.sav");
// The restore at the start of a restored game: the file named under
// [вводные] "СохрДанные"; a file that cannot be read counts as damaged.
bool RestoreGameStateFromSettings(const VersionQuestionFn& askOtherVersion);

// The reader of the fault subsystem's block (block 17): from `in`, left
// after the block. A file without one (a game saved with no fault service)
// goes on at the control modes.
bool ReadFaultBlock(qz::ByteReader& in, std::string& error);
// The sidings' block (block 19, TrnYards/YardState.h): LoadSidings, whose
// box has told of a failure.
bool ReadFreightPointsBlock(qz::ByteReader& in);
