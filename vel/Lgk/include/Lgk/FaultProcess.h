#pragma once
// The live side of a started fault (`FaultProcess`): the criteria pickers
// that wait for its start conditions, the two behaviour models that drive
// and hold its station object or rolling unit, the units that came to it,
// and the facade's list of them (`FaultProcessList`). Beside them the
// per-object criteria index (`CriteriaIndex`) through which every state
// change of a station object reaches the criteria that watch it, and the
// wake-up queue of the behaviour models (`BehaviorWakeQueue`).
//
// Everything here runs under the model lock: in the simulation step or in a
// remote-procedure routine that holds it.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Lgk/FaultBlank.h"
#include "Lgk/FaultStateRegistry.h"
#include "qzlib/ByteImage.h"

class BPicker;
class CPicker;
class FaultEvent;
class FaultProcess;
class FaultManagerFacade;
class Heaven;
namespace recstore { struct PeRec; }

// One criterion of a picker, registered under the model-memory index of the
// object it watches. `test` is the criterion type (0: a node read back with
// an unknown type, which never changes).
struct CriterionNode {
  CPicker* picker = nullptr;
  uint8_t current = 0;
  uint8_t previous = 0;
  int8_t negate = 0;
  int32_t value = 0;
  int32_t test = 0;
  int32_t index = -1;  // where it is registered; -1 none
  bool unit = false;    // in the unit list of its index

  // An object node's test of the new and old state; true when its result
  // changed.
  bool Evaluate(uint8_t newState, uint8_t oldState);
  // A unit node's test of the unit; true when its result changed.
  bool EvaluateUnit(const recstore::PeRec& unit);
};

// Object criterion types with a test.
bool IsObjectCriterionTest(int32_t type);
// The live model-memory state of a station object at a record address; 0
// outside the model memory.
uint8_t ObjectLiveState(int32_t object);

class CriteriaIndex {
 public:
  // Under the object's model-memory index; an object outside the model
  // memory leaves the node unregistered.
  void Register(CriterionNode* node, int32_t objectKey);
  void Unregister(CriterionNode* node);
  // Evaluates the nodes of the index in registration order; stops at the
  // first picker that fires (it has destroyed the pickers of its fault).
  void ObjectChanged(uint8_t newState, uint8_t oldState, int32_t index);
  // The unit nodes of the object at a record address tested on the unit
  // (its record address, 0 when the caller has only its record); stops at
  // the first picker that fires and answers whether one did.
  bool UnitEvent(int32_t object, const recstore::PeRec& unit, int32_t unitAddress);
  void Clear() {
    lists_.clear();
    unitLists_.clear();
  }

 private:
  std::vector<std::list<CriterionNode*>> lists_;
  std::vector<std::list<CriterionNode*>> unitLists_;
};
// Unit criterion types with a test here (the category test, 11, is the
// movement's and is not asked yet).
bool IsUnitCriterionTest(int32_t type);

class CPicker {
 public:
  CPicker(FaultProcess* process, int32_t objectKey);
  virtual ~CPicker();
  CPicker(const CPicker&) = delete;
  CPicker& operator=(const CPicker&) = delete;

  // Object types make an object node, unit types a unit node (kept and
  // saved; units report no events to the criteria yet); other types add
  // nothing and give -2. Else the unmet count.
  int AddCriterion(const FaultCriterion& criterion);
  // Counts a node's new result; when every criterion holds, the fault
  // process attaches (which destroys this picker) and the answer is true.
  virtual bool Signal(bool result);
  // After a read: belongs to the process, its nodes registered again.
  void Rebind(FaultProcess* process);

  void Save(qz::ByteWriter& w) const;
  void Load(qz::ByteReader& r);
  // Throws ParseError 103 when a loaded address is no record of its kind.
  void CheckSavedAddresses() const;

  int32_t ObjectKey() const { return objectKey_; }
  int32_t BehaviourKind() const { return behaviourKind_; }
  void SetUnitKey(int32_t unit) { unitKey_ = unit; }
  int32_t UnmetCount() const { return unmet_; }
  const std::vector<std::unique_ptr<CriterionNode>>& ObjectNodes() const { return objectNodes_; }

 private:
  void RegisterAll();

  int32_t criteria_ = 0;
  int32_t unmet_ = 0;
  FaultProcess* process_;
  int32_t behaviourKind_ = 0;
  int32_t objectKey_ = 0;
  int32_t unitKey_ = 0;
  std::vector<std::unique_ptr<CriterionNode>> objectNodes_;
  std::vector<std::unique_ptr<CriterionNode>> unitNodes_;
};

class BehaviorModel;

// One step of a behaviour put into force on the object (AMediatorObj) or on
// the unit (AMediatorPe) of the model's fault process.
class AMediator : public BlankCommonAct {
 public:
  AMediator(const BlankCommonAct& step, BehaviorModel* model);
  virtual ~AMediator() = default;
  virtual void Apply() = 0;

  BehaviorModel* model;
  AMediator* next = nullptr;
  int32_t target;    // 255 leave, -1 release
  int32_t length;    // game seconds
  std::vector<int32_t> stateList;

 protected:
  // The last two actions of every Apply: the model is due again after the
  // step's duration.
  void Schedule();
};

class AMediatorObj : public AMediator {
 public:
  using AMediator::AMediator;
  void Apply() override;
};

class AMediatorPe : public AMediator {
 public:
  using AMediator::AMediator;
  void Apply() override;
};

// Behaviour model kinds.
constexpr int32_t kObjectBehaviour = 1, kUnitBehaviour = 2;

class BehaviorModel {
 public:
  // Kind 1 takes the blank's object behaviour, kind 2 its unit behaviour;
  // a chain ending in a pause repeats. `actions` belongs to the process.
  BehaviorModel(const BlankFault_t& blank, int32_t kind, FaultProcess* owner, ActionSet* actions);
  // A model read from a stored state, owning the action set it read.
  BehaviorModel(FaultProcess* owner, qz::ByteReader& r);

  std::unique_ptr<AMediator> MakeMediator(const BlankCommonAct& step);
  void RunCurrent();
  // False before the wake time; else the next mediator is applied.
  bool Wake(int32_t now);
  // After a read: the registry entries made again without a state change.
  void Reapply();
  void Save(qz::ByteWriter& w) const;

  FaultProcess& Owner() const { return *owner_; }
  ActionSet* Actions() const { return actions_; }
  int32_t Kind() const { return kind_; }
  int32_t WakeTime() const { return wakeTime_; }
  void Applied(AMediator* m, int32_t wakeTime);
  const AMediator* Current() const { return current_; }

 private:
  std::vector<std::unique_ptr<AMediator>> mediators_;
  FaultProcess* owner_;
  std::unique_ptr<ActionSet> ownActions_;
  ActionSet* actions_;
  AMediator* current_ = nullptr;
  int32_t wakeTime_ = 0;
  int32_t kind_;
};

// The behaviour models waiting for a game second; equal times keep their
// order.
class BehaviorWakeQueue {
 public:
  void Insert(int32_t time, BehaviorModel* model);
  void Walk(int32_t now);
  bool Remove(const BehaviorModel* model);
  size_t Size() const { return entries_.size(); }
  void Clear() { entries_.clear(); }

 private:
  std::recursive_mutex lock_;
  std::multimap<int32_t, BehaviorModel*> entries_;
};

class FaultProcess {
 public:
  // For a started fault: its pickers armed, or attached at once when the
  // blank has no criteria.
  FaultProcess(const BlankFault_t& blank, FaultManagerFacade* facade);
  // A process read from a stored state; ParseError 100, 103 or 104.
  FaultProcess(FaultManagerFacade* facade, Heaven& heaven, qz::ByteReader& r);
  ~FaultProcess();
  FaultProcess(const FaultProcess&) = delete;
  FaultProcess& operator=(const FaultProcess&) = delete;

  void Arm(const BlankFault_t& blank);
  void Attach(int32_t object, int32_t unit);
  // A text from the model: the recovery train announcing itself joins.
  void StreamSend(const std::string& text, int32_t unit);
  void CompleteRepair();
  // The object or unit the fault drives goes back to the model's own
  // control, as at the end of the repair; nothing before the fault held it.
  void GiveObjectBack();
  void ReleaseUnits();

  // The repair process, made when the fault attaches; none before.
  BPicker* Repair() const { return repair_.get(); }
  // A control step of the repair through the unit's model when the step
  // carries the unit flag, else through the object's.
  std::unique_ptr<AMediator> MakeRepairMediator(const BlankCommonAct& step);
  // An event of the repair for this fault: recorded in its protocol, or
  // delivered to the pupils as a crew message.
  void ReceiveEvent(FaultEvent event);
  // Repair steps 11 to 14 on a switch: its flag 1 or 2 set or toggled.
  void SwitchCommand(int32_t kind);
  // "Предупреждение от ..." to the operators of the object's station.
  void WarnFromCrew(const std::string& sender, const std::string& text);
  void WakeTimers();
  // Installs a process read from a block: its pickers registered, the
  // models' mediators re-applied.
  void Reapply();

  void Save(qz::ByteWriter& w) const;

  int32_t Key() const { return key_; }
  int32_t Object() const { return object_; }
  int32_t Unit() const { return unit_; }
  const std::vector<int32_t>& Units() const { return units_; }
  int32_t StationOfObject() const;
  bool Attached() const { return pickers_.empty() && attached_; }
  const std::vector<std::unique_ptr<CPicker>>& Pickers() const { return pickers_; }
  FaultManagerFacade& Facade() const { return *facade_; }
  CriteriaIndex& Criteria() const;

  uint8_t hintUsed = 0;
  uint8_t workersShown = 0;
  int32_t closed = 0;
  int32_t stateValue = -1;
  // The speed limit the unit behaviour holds the unit to (km/h), or none.
  int32_t speedLimit = kNoSpeed;

 private:
  // The registry's hold on the object or unit ends and the object is
  // repaired (its state worked out by the model again).
  void ReleaseToModel();

  std::vector<std::unique_ptr<CPicker>> pickers_;
  std::unique_ptr<BehaviorModel> objModel_;
  std::unique_ptr<BehaviorModel> peModel_;
  int32_t key_ = 0;
  std::unique_ptr<ActionSet> objActions_;
  std::unique_ptr<ActionSet> peActions_;
  std::unique_ptr<BPicker> repair_;
  int32_t unit_ = 0;
  int32_t object_ = 0;
  std::vector<int32_t> units_;
  bool attached_ = false;
  bool live_ = true;  // false for a process read and not yet installed
  FaultManagerFacade* facade_;
};

class FaultProcessList {
 public:
  explicit FaultProcessList(FaultManagerFacade* facade) : facade_(facade) {}

  FaultProcess* ByKey(int32_t key) const;
  FaultProcess& Create(const BlankFault_t& blank);
  bool Remove(int32_t key);
  std::vector<FaultProcess*> OfObject(int32_t object) const;
  bool ObjectClosed(int32_t object) const;
  // To the process of the key; key 0: to every process.
  void SendText(const std::string& text, int32_t key, int32_t unit);
  void Clear();
  size_t Size() const { return items_.size(); }
  FaultProcess* At(size_t i) const { return i < items_.size() ? items_[i].get() : nullptr; }

  void Save(qz::ByteWriter& w) const;
  // The processes are read into this (empty) list.
  void Load(Heaven& heaven, qz::ByteReader& r);
  // Takes the processes of another list of the same facade.
  void Adopt(FaultProcessList& other);

 private:
  std::vector<std::unique_ptr<FaultProcess>> items_;
  FaultManagerFacade* facade_;
};
