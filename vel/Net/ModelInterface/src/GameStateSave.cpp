/*
 * Gathers the state held by the model's owners into one set of blocks, and puts the first part of
 * such a set back. Saving runs from the owners through the block gathering and the composer to the
 * file. Restoring parses the file first and then hands the blocks to their owners in a fixed
 * sequence that stops at the first refusal. Both directions work directly on the running game's
 * shared objects.
 */
#include "Net/GameStateSave.h"

#include "Lgk/FaultManager.h"
#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "interlocking/BellLists.h"
#include "interlocking/Blocks.h"
#include "interlocking/Routes.h"
#include "movement/Hump.h"
#include "movement/Yards.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "platform/codepage.h"

gamestate::GameStateBlocks CurrentGameStateBlocks() {
  gamestate::GameStateBlocks b;
  // The queue's block carries its own byte count: the blob is what follows.
  const std::string events = MovementEventQueue::Instance().SaveBlock();
  // A blob of 10 bytes arrives here as 14 and loses its first 4; RestoreFront puts the count back.
  b.events = events.size() >= 4 ? events.substr(4) : std::string();
  ModelMemory& memory = ModelMemory::Instance();
  b.memory.memory.assign(memory.Live().begin(), memory.Live().begin() + memory.Count());
  b.blockCells = BlockCellsSaveBlock();
  b.doubleClaims = SaveDoubleClaimBlock();
  b.autoActionRoutes = SaveRequestBlock(AutoActionList());
  b.autoActionSwitches = SaveAddressBlock(AutoActionSwitchList());
  b.departures = SaveDepartureBlock();
  b.routeRequests = SaveRequestBlock(RouteRequestList());
  if (FaultManagerFacade* faults = GetFaultManager()) b.faults = faults->SaveBlock();
  // Stations count from 1. A missing record still adds a 0, so that the value of station s stays
  // at index s - 1.
  for (int32_t s = 1; s <= SeGlobal().StationCount(); ++s) {
    const StationRecord* station = StationRecordByIndex(s);
    b.controlModes.push_back(station ? station->ControlMode : 0);
  }
  b.humpYards = HumpYardsSaveBlock();
  qz::ByteWriter depots;
  WriteYards(depots);
  b.depots = depots.Take();
  COocBellList::Instance().Save(b.bells);
  return b;
}

std::string ComposeCurrentGameState() {
  gamestate::Header header;
  GameClock& clock = GameClock::Instance();
  header.gameTime = clock.CurrentGameTime();
  header.speed = clock.Speed();
  header.memorySize = ModelMemory::Instance().Count();
  return gamestate::ComposeGameState(header, CurrentGameStateBlocks());
}

bool WriteGameStateFile(const std::string& path) {
  return gamestate::WriteFileReplacing(path, ComposeCurrentGameState());
}

namespace {

bool RestoreFront(std::string_view file) {
  gamestate::Header header;
  gamestate::GameStateBlocks b;
  // Parsing fills locals, so a file refused here leaves the game untouched.
  if (!gamestate::ReadGameStateFront(file, header, b)) return false;
  std::string error;
  qz::ByteWriter events;
  events.I32(static_cast<int32_t>(b.events.size()));
  events.Bytes(b.events);
  if (!MovementEventQueue::Instance().RestoreBlock(events.Out(), error)) return false;
  ModelMemory& memory = ModelMemory::Instance();
  memory.Live() = b.memory.memory;
  // The count must follow the replaced bytes, because saving copies Count() bytes from the start
  // of Live().
  memory.SetCount(static_cast<uint32_t>(b.memory.memory.size()));
  // The && chain fixes the order: after a refusal the later lists are not touched, and the earlier
  // ones keep what they were given.
  return BlockCellsRestoreBlock(b.blockCells, error) && RestoreDoubleClaimBlock(b.doubleClaims, error) &&
         RestoreRequestBlock(b.autoActionRoutes, AutoActionList(), error) &&
         RestoreAddressBlock(b.autoActionSwitches, AutoActionSwitchList(), error) &&
         RestoreDepartureBlock(b.departures, error) && RestoreRequestBlock(b.routeRequests, RouteRequestList(), error);
}

}  // namespace

bool RestoreGameStateFront(std::string_view file) {
  if (RestoreFront(file)) return true;
  LogError("%s", gamestate::kLoadError);
  return false;
}

bool RestoreGameStateFromSettings() {
  char path[260] = {};
  ProfileReadPath("вводные", "СохрДанные", "", path, sizeof path, false);
  // Without a configured path the answer is false and no error line is written here, unlike for an
  // unreadable file.
  if (path[0] == '\0') return false;
  std::string file;
  if (!gamestate::ReadWholeFile(plat::ToUtf8(path), file)) {
    LogError("%s", gamestate::kLoadError);
    return false;
  }
  return RestoreGameStateFront(file);
}
