#pragma once
// The game-state file of the game in hand, composed from the blocks of the
// model's owners (the movement events, the model memory, the automatic
// block's cells, the routes, the faults, the control modes, the hump yards,
// the depots and the bells). The saving of a game writes it as "game.sav".
#include <string>

#include "Net/GameState.h"

gamestate::GameStateBlocks CurrentGameStateBlocks();
std::string ComposeCurrentGameState();
// Written atomically over `path`; false when it could not be written.
bool WriteGameStateFile(const std::string& path);

// The restore of a saved game's blocks 1 to 16 into the game in hand: the
// movement events, the model memory, the automatic block's cells and the
// route lists. A damaged file writes "Ошибка при загрузке сохраненной игры"
// to the error log and answers false; what was restored before stays.
bool RestoreGameStateFront(std::string_view file);
// The restore at the start of a restored game: the file named under
// [вводные] "СохрДанные"; a file that cannot be read counts as damaged.
bool RestoreGameStateFromSettings();
