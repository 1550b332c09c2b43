#pragma once
// The repair of a fired fault (`BPicker`): one run per repair group of the
// fault's blank, each waiting for its duty's call, then running its steps
// (pauses, messages, synchronisation points, awaited texts, control
// actions) until every required group has finished and the repair is
// complete. Beside it the crew-call messenger (`CrewCallMessenger`), which
// wakes the repair processes at their pauses' ends and turns a pupil's call
// of a duty into a first or a repeated call.
//
// Everything runs under the model lock. Game seconds are 64-bit here; the
// saved form keeps 32-bit values.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Lgk/Crowd.h"
#include "Lgk/FaultBlank.h"
#include "Lgk/FaultEvent.h"
#include "Lgk/FaultProcess.h"
#include "qzlib/ByteImage.h"

class BPicker;
struct RepairStep;

// A criteria picker that resumes a repair step waiting for the fault's
// object to reach the step's target state.
class B_CPicker : public CPicker {
 public:
  explicit B_CPicker(RepairStep* step);
  bool Signal(bool result) override;
  // The present state of the object counts as its first change.
  void CheckNow();

 private:
  RepairStep* step_;
};

struct RepairStep {
  BlankCommonAct step;
  BPicker* process = nullptr;
  std::unique_ptr<AMediator> mediator;  // control steps
  int32_t state = 0;                    // 0 not started, 1 waiting, 2 done
  RepairStep* next = nullptr;
  std::string duty;
  std::unique_ptr<B_CPicker> waiter;  // steps waiting for a state
  int64_t startTime = 0;
};

struct RepairGroupRun {
  std::vector<std::unique_ptr<RepairStep>> steps;
  std::string duty;
  int32_t flag = 0;  // 0 called, 1 automatic call, 2 notification or not listed

  RepairStep* First() const { return steps.empty() ? nullptr : steps.front().get(); }
  bool Counts() const { return flag == 0 || flag == 1; }
};

class BPicker {
 public:
  BPicker(const std::vector<RepairGroup>& groups, FaultProcess* owner);
  // A repair process read from its saved form; ParseError 100 on damage.
  BPicker(FaultProcess* owner, qz::ByteReader& r);
  ~BPicker();
  BPicker(const BPicker&) = delete;
  BPicker& operator=(const BPicker&) = delete;

  // The automatic groups take their crews and begin.
  void Start();
  void CallDuty(const std::string& duty, const RepairCrew& crew);
  // 0 when the step's group finished with it; else the step's state.
  int RunStep(RepairStep* step);
  void WakeTimers();
  void TextArrived(const std::string& text);
  void Answer(const FaultEvent& event);
  std::string StatusText() const;
  bool GroupTimes(int32_t dutyCode, int32_t& total, int32_t& spent) const;
  // The crew that serves the duty; none when it was not called.
  const RepairCrew* CrewOf(const std::string& duty) const;
  std::vector<int32_t> DutiesNotStarted(size_t max) const;
  std::vector<int32_t> DutiesToCall(size_t max) const;
  std::vector<std::string> AwaitedTexts() const;
  void StartClock();
  int32_t ElapsedRealSeconds() const;

  void Save(qz::ByteWriter& w) const;
  // After a read: the control steps' mediators, the pauses' timers for
  // their time left (at least a second), the waiters and the
  // synchronisation points made again, the clock running on.
  void Reinstall();
  // The crews it holds take their places in the pool again (after a read).
  void RetakeCrews(Crowd& pool);

  FaultProcess& Owner() const { return *owner_; }
  const std::vector<std::unique_ptr<RepairGroupRun>>& Groups() const { return groups_; }
  int32_t RequiredCount() const { return required_; }
  int32_t FinishedCount() const { return finished_; }
  bool Complete() const { return required_ > 0 && finished_ >= required_; }

 private:
  struct SyncPoint {
    int32_t count = 0;
    std::vector<std::string> participants;
  };
  struct Reminder {
    std::string duty, text;
  };
  struct CrewAssignment {
    int32_t duty;
    RepairCrew crew;
  };

  RepairGroupRun& AddGroup(const RepairGroup& group);
  RepairGroupRun* GroupOf(const std::string& duty) const;
  void RegisterSync(RepairStep* step);
  void RegisterAllSync();
  bool SyncArrive(const std::string& point, RepairStep* step);
  void StartTimer(int64_t seconds, RepairStep* step);
  bool AwaitText(const std::string& text, RepairStep* step);
  void GroupFinished(const std::string& duty);
  // A protocol event of a duty's crew, handed to the fault process.
  void Send(const std::string& duty, std::string text, std::string second, int32_t a, int32_t b, int32_t c);
  void Rebuild(RepairStep& step);

  FaultProcess* owner_;
  std::map<std::string, SyncPoint> sync_;
  std::vector<std::unique_ptr<RepairGroupRun>> groups_;
  std::multimap<int64_t, RepairStep*> timers_;
  std::map<std::string, std::vector<RepairStep*>> waiting_;
  std::map<std::string, std::vector<Reminder>> reminders_;
  std::vector<CrewAssignment> crews_;
  int32_t required_ = 0;
  int32_t finished_ = 0;
  std::vector<std::string> received_;
  std::vector<std::pair<std::string, RepairStep*>> awaited_;
  int32_t clockStart_ = 0;
  int32_t clockTotal_ = 0;
};

// The wake-ups of the repair processes and the pupils' duty calls; one per
// game, in the fault service's facade.
class CrewCallMessenger {
 public:
  explicit CrewCallMessenger(FaultManagerFacade* facade) : facade_(facade) {}

  // The latest request of a fault wins: a fault has at most one wake-up.
  void Schedule(int64_t time, int32_t fault);
  void Step(int64_t now);
  // A pupil's call of a duty for a fault: the first call reports
  // "Сообщено ..." and starts the duty's work, a later one reports
  // "Повторный вызов ...".
  void ReportCall(int32_t dutyCode, int32_t fault, FaultEvent event);
  bool CompleteFault(int32_t fault);
  // The repair process's status text; false without a fault process.
  bool RepairHint(int32_t fault, std::string& text) const;

  const std::map<int32_t, int64_t>& Pending() const { return jets_; }
  void Clear() {
    jets_.clear();
    timers_.clear();
  }

 private:
  FaultManagerFacade* facade_;
  std::map<int32_t, int64_t> jets_;
  std::multimap<int64_t, int32_t> timers_;
};
