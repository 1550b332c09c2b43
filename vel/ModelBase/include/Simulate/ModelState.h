#pragma once
// The state of one game: everything that a loaded game changes and that must
// not outlive it. The loading pass makes one, unloading ends it, and each
// test that runs a game makes its own; while it lives it is the game in hand
// (see qzlib/GameSlots.h), so the model's code reaches its objects through
// their slots without being handed the state.
//
// The objects of the libraries below (the model memory, the game clock, the
// queues) have their accessors here; the record store's engine and the
// shell's command road live in the same owner through their own slots. A library above keeps its own state in
// the same owner by declaring a slot of its own beside its code
// (`const GameSlot<TrainGraph> kTrainGraph("train graph");`) and asking
// `state.Get(kTrainGraph)` or `*kTrainGraph`; nothing here needs to know it.
#include "qzlib/GameSlots.h"

class GameClock;
class ModelMemory;
class MovementEventQueue;
class TimedCommandQueue;
class TQueueQuery;
struct SimulationSeconds;

class ModelState : public GameSlots {
 public:
  // A new empty game, installed as the game in hand.
  ModelState();
  // Ends the game: every object of it goes, and the game in hand before it
  // comes back.
  ~ModelState() override;

  ModelMemory& Memory();
  GameClock& Clock();
  SimulationSeconds& Seconds();
  MovementEventQueue& MovementEvents();
  TimedCommandQueue& TimedCommands();
  TQueueQuery& TaskQueue();

  template <class T>
  T& Get(const GameSlot<T>& slot) {
    return slot.In(*this);
  }
  template <class T>
  T* Find(const GameSlot<T>& slot) const {
    return slot.FindIn(*this);
  }
};
