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
