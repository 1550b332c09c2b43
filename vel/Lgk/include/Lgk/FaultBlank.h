#pragma once
// The one description of a fault or of a fault template that the fault
// subsystem passes around (`BlankFault_t`), its parts (the criterion, the
// step, the repair group) and their stored form; and the fault manager's
// body of a fault (`BodyFault`), the blank with its run-time fields.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "qzlib/ByteImage.h"

#pragma pack(push, 1)
// A criterion, stored byte for byte.
struct FaultCriterion {
  int32_t type;     // 1..9 on station objects, 10..21 on rolling units
  int32_t subject;  // 1 the fault's station object, 2 the rolling unit
  int32_t value;
  int32_t extra;  // read by no test; 0 in the criteria made here
  int8_t negate;
};
#pragma pack(pop)
static_assert(sizeof(FaultCriterion) == 17);

// Step kinds.
enum : int32_t {
  kStepControl = 1, kStepPause = 2, kStepSync = 3, kStepMessage = 4, kStepWaitSignal = 5, kStepSendSignal = 6,
  kStepOpenDocument = 7, kStepSetBoard = 8, kStepRemoveBoard = 9, kStepSpeedLimit = 10, kStepSetLock = 11,
  kStepRemoveLock = 12, kStepSetClamp = 13, kStepRemoveClamp = 14, kStepWaitState = 15,
};
constexpr int32_t kNoSpeed = -2;
constexpr int32_t kLeaveState = 255;

// One step of a behaviour or of a repair group.
struct BlankCommonAct {
  uint32_t messageKind = 0;  // message steps: 2 arrival, 3 diagnosis, 4 result
  uint32_t protocolFlags = 0;
  std::string text;
  std::string argument;  // a sync point, an awaited text, a unit group or a document
  uint32_t explicitKind = 0;
  std::vector<int32_t> states;  // what stays permitted while the step holds
  int32_t speed = kNoSpeed;     // km/h
  int32_t targetState = kLeaveState;  // -1: release
  int8_t unitFlag = 0;  // 1 in a unit behaviour
  int32_t duration = 0;  // game seconds

  // The step's kind, from what is set: a duration makes a pause, then the
  // explicit kind, the state list (control), the text (message), no speed
  // (wait for the state), else a speed limit.
  int32_t Kind() const;
  void Save(qz::ByteWriter& w) const;
  void Load(qz::ByteReader& r);
};

// The repair work of one duty.
struct RepairGroup {
  std::vector<BlankCommonAct> steps;
  std::string duty;  // the duty's short name
  int32_t flag = 0;  // 0 called, 1 automatic call, 2 notification

  void Save(qz::ByteWriter& w) const;
  void Load(qz::ByteReader& r);
};

// Fault kinds.
constexpr int32_t kFaultOfObject = 1, kFaultOfUnit = 2;

class BlankFault_t {
 public:
  BlankFault_t() = default;
  // A blank with a name (none when empty), a comment, one object and a
  // start second; the movement makes its faults this way.
  BlankFault_t(std::string_view names, std::string comment, int32_t object, int32_t start);
  BlankFault_t(const BlankFault_t&) = default;
  BlankFault_t& operator=(const BlankFault_t&) = default;
  virtual ~BlankFault_t() = default;
  virtual std::string GetComment() const { return comment; }

  // Element 0 of the names; empty when the blank has none.
  std::string Name() const { return names.empty() ? std::string() : names.front(); }
  bool HasName(std::string_view name) const;

  bool IsEmpty() const;
  // Readies a read or completed definition for running.
  void Finalize();
  // Completes a fault from its template.
  void MergeTemplate(const BlankFault_t& faultTemplate);
  // 0, or the error code of the description language: a lock or clamp step
  // on an object that is not a switch 47, a unit behaviour without a unit
  // criterion 51, no behaviour at all 55.
  int Validate(const std::function<bool(int32_t object)>& isSwitch) const;
  // The warning when a behaviour lasts longer than the repair; false when
  // none.
  bool DurationWarning(std::string& text) const;
  // All the durations of all repair groups' steps.
  int32_t RepairDuration() const;
  // The behaviour kind from the two behaviours (2 wins).
  int32_t ComputeBehaviourKind() const;

  // The stored form (class, types and template name are not stored; the
  // behaviour kind is recomputed on reading).
  void Save(qz::ByteWriter& w) const;
  void Load(qz::ByteReader& r);

  int32_t objectCriteria = 0;
  int32_t unitCriteria = 0;
  int32_t key = 0;
  int32_t start = 0;
  std::vector<std::string> names;
  std::string comment;
  std::string criteriaText;
  std::vector<int32_t> objects;  // record addresses of station objects
  std::vector<FaultCriterion> criteria;
  std::vector<RepairGroup> repairs;
  int32_t faultClass = 0;
  std::vector<int32_t> types;
  std::string templateName;
  std::vector<BlankCommonAct> objectBehaviour;
  std::vector<BlankCommonAct> unitBehaviour;
  int32_t behaviourKind = 0;
  int32_t kind = 0;  // 0 unset, 1 station object, 2 rolling unit
};

// Whether a control step's state list, speed and target state go together.
bool IsValidControl(const std::vector<int32_t>& states, int32_t speed, int32_t targetState);
// Whether the station object at a record address is a switch.
bool IsSwitchObject(int32_t object);

class Heaven;

// Fault statuses.
constexpr int32_t kStatusCleared = 0, kStatusWaiting = 1, kStatusStarted = 2, kStatusFired = 3,
                  kStatusDetected = 4, kStatusJournal = 5, kStatusDeleted = 6, kStatusRepaired = 7,
                  kStatusDeletedByTranslator = 8, kStatusRepairedToo = 9;

// A template or a fault as the fault manager keeps it.
class BodyFault : public BlankFault_t {
 public:
  BodyFault() = default;
  BodyFault(const BlankFault_t& blank, Heaven* manager) : BlankFault_t(blank), manager_(manager) {}

  Heaven* Manager() const { return manager_; }
  void SetManager(Heaven* manager) { manager_ = manager; }
  // The status with its protocol entry (a fault only).
  void SetStatus(int32_t status);
  // Switches the fault on or off; nothing for a frozen status (3, 4, 5, 7,
  // 9), a template or no change.
  void SetEnabled(bool on);
  // The fault's entries (mask 255); with `closeExpired`, its requests
  // waiting longer than 60 s are closed first.
  int32_t EventCount(bool closeExpired);

  // Where the fault's behaviour acts: with unit behaviour the station object
  // the unit stands on (0 when its record cannot be read), else with object
  // behaviour the object, else 0.
  int32_t BehaviourTarget() const;

  // Status, object, unit, enabled, then the blank.
  void Save(qz::ByteWriter& w) const;
  void Load(qz::ByteReader& r);

  int32_t status = 0;
  int32_t objectAddress = 0;
  int32_t unitAddress = 0;
  int8_t enabled = 1;

 private:
  Heaven* manager_ = nullptr;
};
