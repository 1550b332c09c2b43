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

#include "Lgk/Crowd.h"
#include "Lgk/FaultProcess.h"
#include "Lgk/FaultStateRegistry.h"
#include "Lgk/Heaven.h"
#include "Lgk/RepairProcess.h"
#include "Se/ElementEvents.h"
#include "com/object.h"

namespace recstore { struct PeRec; }

class FaultManagerFacade : public FaultFacade {
 public:
  FaultManagerFacade();
  ~FaultManagerFacade() override;
  FaultManagerFacade(const FaultManagerFacade&) = delete;
  FaultManagerFacade& operator=(const FaultManagerFacade&) = delete;

  Heaven& Manager() { return *heaven_; }
  // The game's repair crews, built with the fault service.
  Crowd& Crews() { return crowd_; }
  CrewCallMessenger& Messenger() { return messenger_; }
  const Heaven& Manager() const { return *heaven_; }
  FaultStateRegistry& Registry() { return registry_; }
  CriteriaIndex& Criteria() { return criteria_; }
  BehaviorWakeQueue& WakeQueue() { return wake_; }
  FaultProcessList& Processes() { return processes_; }
  const FaultProcessList& Processes() const { return processes_; }

  // A fault due at a game second, after those due at the same second.
  void ScheduleStart(int32_t start, int32_t key);
  // The fault's process is removed at the next tick.
  void QueueFaultRelease(int32_t key);
  // A fault switched off: its pending starts are cancelled and its process
  // is removed at the next tick.
  void ScheduleStop(int32_t key);
  // (start second, key), earliest first; keys to release, oldest first.
  const std::list<std::pair<int32_t, int32_t>>& PendingStarts() const { return starts_; }
  const std::list<int32_t>& PendingStops() const { return stops_; }

  // The per-second step: the due faults start (status 2, and a process
  // when the fault still exists), the queued ones are released.
  void Tick(int32_t gameSecond);
  // A repair text to the fault's process; fault 0: to every process.
  void SendRepairText(const std::string& text, int32_t fault, int32_t unit);
  // Completes the current fault of an object or unit (key) that has a
  // process; false when there is none.
  bool CompleteRepair(int32_t objectKey);
  // The same for a rolling unit, only while the registry holds it.
  bool CompleteUnitRepair(uint32_t unitKey);
  // Completes the fault's process by its fault key; false without one.
  bool CompleteFault(int32_t fault);
  // Whether the fault's repair waits for exactly this text.
  bool IsRepairTextAwaited(const std::string& text, int32_t fault) const;
  // Sends the units of a group to the fault's unit, or else its object:
  // the recovery train's first that accepts (a moving one before the
  // waiting ones), every unit of any other group.
  void DispatchSpecialUnit(const std::string& group, int32_t fault);
  // A unit sent to a fault's place arrived there (a recovery train, a
  // repair vehicle): the process of the fault on `place` (a unit's or a
  // station object's record address) whose repair has a crew tells the station's
  // operators `text` as a message of the duty named `group`, then hears
  // `group` with "+" from the unit, the arrival a repair group of that duty
  // waits for. False when no such process is found.
  bool ReportUnitArrival(int32_t place, const std::string& text, const std::string& group, int32_t unit);
  // Opens the document of a step: an existing file inside the lesson's or
  // the program's folder, with the desktop's opener and an argument list,
  // never a command line; anything else is refused with a log line.
  bool OpenStepDocument(const BlankCommonAct& step);

  // A rolling unit's event reaches the unit criteria of the objects under
  // its head and tail: kinds 0, 7, 9, 10 and 11 both (each is tried), 3
  // the head's, 4 the tail's; any other kind none. `unitAddress` is the
  // unit's record address (0 when the caller has only its record). True
  // when a fault's criteria were met.
  bool FaultRuleMatchObject(const recstore::PeRec& unit, int32_t unitAddress, int eventKind);

  // The station model's questions.
  void SecondPassed(int32_t gameSecond) override;
  bool AllowsState(int32_t index, uint8_t state) override;
  void StateChanged(uint8_t newState, uint8_t oldState, int32_t index) override;
  bool AllowsUnitAction(uint32_t unitAddress, int32_t value) override;

  // The results database's component (none outside a classroom game): the
  // faults and their status changes are recorded there.
  void SetReports(IUnknown* reports) { reports_ = com::ComPtr<IUnknown>(reports); }
  IUnknown* Reports() const { return reports_.Get(); }
  // A fault made, with its first status; a status change of a fault.
  void RecordFault(const BodyFault& fault);
  void RecordStatus(const BodyFault& fault, int32_t status);

  // The fault block of a saved game: the 49-byte header line, the manager,
  // the fault processes.
  std::string SaveBlock() const;
  // Reads a block into new objects and takes them only when all of it was
  // read; the bytes it used. ParseError 100 on damage, 101 without "ver=",
  // 102 for another version, 103 for a unit that is not one, 104 for a
  // process whose fault is missing; on any error the state stays.
  size_t LoadBlock(std::string_view block);
  // Reads a block as LoadBlock does and takes nothing: the bytes it would
  // use, the same ParseErrors.
  size_t CheckBlock(std::string_view block);

 private:
  CriteriaIndex criteria_;
  std::unique_ptr<Heaven> heaven_;
  Crowd crowd_;
  CrewCallMessenger messenger_{this};
  BehaviorWakeQueue wake_;
  FaultStateRegistry registry_;
  FaultProcessList processes_{this};
  std::list<std::pair<int32_t, int32_t>> starts_;
  std::list<int32_t> stops_;
  com::ComPtr<IUnknown> reports_;
};

// The fault block of the game in hand into a saved game; false without the
// fault service or when a part failed.
bool FaultManagerSave(qz::ByteWriter& w);
// Reads the block at the start of `bytes` into the game's facade; `used`
// is the length of the block. False (with the fault language's box) when
// it could not be read, and the game's faults stay as they were.
bool FaultManagerLoad(std::string_view bytes, size_t& used);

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

// A locomotive with the registered fault ran into a depot: the fault gets
// the event (for example "прибытие_депо"). False on a pupil's workstation
// and when no fault process of that number takes it.
bool rpcsetDepotLoco(int32_t fault, const char* eventName);

// The movement's call before it raises an accident on a unit (a crash, a
// derailment, a runaway): the unit's current fault is completed when the
// fault-state registry holds the unit, so the new fault does not meet the
// old one's process. False without the fault service or such a fault.
bool RepairCrewArrive(uint32_t unit);
// A unit let go by its fault is taken up again by the movement
// (FaultModelServices::ReevaluateUnit); key 0 does nothing.
void ReplanReleasedUnit(uint32_t unit);

