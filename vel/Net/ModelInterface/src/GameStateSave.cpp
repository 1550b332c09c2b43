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

gamestate::GameStateBlocks CurrentGameStateBlocks() {
  gamestate::GameStateBlocks b;
  // The queue's block carries its own byte count: the blob is what follows.
  const std::string events = MovementEventQueue::Instance().SaveBlock();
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
