#pragma once
// The fault subsystem's top object of a game, `FaultManagerFacade`: it owns
// the fault manager (Lgk/Heaven.h) and the fault-state registry
// (Lgk/FaultStateRegistry.h), keeps the faults' pending starts and stops,
// and answers the station model's questions (Se/ElementEvents.h). It lives
// in a slot of the game; the fault service's start makes it on a
// workstation that runs the model.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>

#include "Lgk/FaultStateRegistry.h"
#include "Lgk/Heaven.h"
#include "Se/ElementEvents.h"
#include "com/object.h"

namespace recstore { struct PeRec; }

class FaultManagerFacade : public FaultFacade {
 public:
  FaultManagerFacade();
  FaultManagerFacade(const FaultManagerFacade&) = delete;
  FaultManagerFacade& operator=(const FaultManagerFacade&) = delete;

  Heaven& Manager() { return heaven_; }
  FaultStateRegistry& Registry() { return registry_; }

  // A fault due at a game second, before the first one due later.
  void ScheduleStart(int32_t start, int32_t key);
  void ScheduleStop(int32_t key);
  // (start second, key), earliest first; keys to stop, oldest first.
  const std::list<std::pair<int32_t, int32_t>>& PendingStarts() const { return starts_; }
  const std::list<int32_t>& PendingStops() const { return stops_; }

  // The fault rules of one criterion class for a rolling unit.
  void FaultRuleMatchObject(const recstore::PeRec& unit, int criterionClass);

  // The station model's questions.
  void SecondPassed(int32_t gameSecond) override;
  bool AllowsState(int32_t index, uint8_t state) override;
  void StateChanged(uint8_t newState, uint8_t oldState, int32_t index) override;
  bool AllowsUnitAction(uint32_t unitAddress, int32_t value) override;

  // The results database's component (none outside a classroom game): the
  // faults and their status changes are recorded there.
  void SetReports(IUnknown* reports) { reports_ = com::ComPtr<IUnknown>(reports); }
  // A fault made, with its first status; a status change of a fault.
  void RecordFault(const BodyFault& fault);
  void RecordStatus(const BodyFault& fault, int32_t status);

  // The fault block of a saved game: the header line, then the manager.
  std::string SaveBlock() const;
  // Into a fresh manager; ParseError 100 on damage. The block may be the
  // start of a larger file: the answer is the count of bytes it took.
  size_t LoadBlock(std::string_view block);

 private:
  Heaven heaven_{this};
  FaultStateRegistry registry_;
  std::list<std::pair<int32_t, int32_t>> starts_;
  std::list<int32_t> stops_;
  com::ComPtr<IUnknown> reports_;
};

// The facade of the game in hand; none before the fault service started
// (on a workstation that does not run the model every question answers
// "allowed" and nothing is faulty).
FaultManagerFacade* GetFaultManager();
// Makes the game's facade when it has none yet (the fault service's start),
// recording in the results database's component when one is given.
FaultManagerFacade* StartGameFaultManager(IUnknown* reports);
// What the station model asks for: the same facade.
FaultFacade* CreateFaultFacade();
// The subsystem's objects that the station model makes once.
void CreateFaultObjects();

// Writes the game's faults to the debug trace: "Неисправностей: N", then one
// line a fault with its key, name, status and object (the unattended run's
// summary reads them); nothing without the fault service.
void TraceFaults();

// A message box of the fault subsystem. It is shown on the GUI thread's
// notification road, never inside the caller: a fault raised in the
// simulation step must not re-enter the step.
void ShowFaultBox(const std::string& text, const std::string& caption, unsigned style);

// ---- Stand-ins of the fault process ----
// The repair crew of the unit's fault counts as arrived; false when the
// unit has no fault under repair.
bool RepairCrewArrive(uint32_t unit);
// A unit released by its fault has its motion planned again.
void ReplanReleasedUnit(uint32_t unit);
// A locomotive with the registered fault ran into a depot: the fault gets
// the event (for example "прибытие_депо"). False when no fault of that
// number takes it.
bool SetDepotLoco(int32_t fault, const char* eventName);
