/*
 * Runs the repair of a fault as groups of steps, each group belonging to a duty. A step finishes
 * at once or waits for a timer, a text, an object state, an answer or other duties at a meeting
 * point. RunStep drives this: it starts a fresh step, completes a waiting one, and follows the
 * next pointers until something must wait or the group ends. GroupFinished counts ended groups
 * and, at the required number, releases the crews and completes the repair. The messenger keeps
 * one wake-up time per fault and calls WakeTimers. After loading, Reinstall must restore timers,
 * waiters and meeting points, which are not saved.
 */
#include "Lgk/RepairProcess.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "Lgk/FaultFile.h"
#include "Lgk/FaultManager.h"
#include "Lgk/FaultRecords.h"
#include "Lgk/Heaven.h"
#include "Simulate/SimulationClock.h"
#include "qzlib/ModelSettings.h"
#include "qzlib/error.h"

using namespace faultfile;

namespace {

// Pauses and event stamps run on simulated seconds; the elapsed-work clock runs on real ones. The
// two must not be mixed in one subtraction.
int64_t Now() { return SimSecond(); }
int32_t RealNow() { return static_cast<int32_t>(std::time(nullptr)); }

// An unknown duty name gives 0, which CrewOf takes as "no crew".
int32_t DutyCode(const std::string& duty) {
  DutyRecord d{};
  return DutyByName(duty, d) ? d.code : 0;
}

// The recovery train's duty; its group's end lets the train's units go.
constexpr const char* kRecoveryDuty = "НВП";
constexpr const char* kNothingToRepair = "Неисправностей на объекте !ОБЪЕКТ! по моей службе нет.";

}  // namespace

// ---- The picker of a waiting step ----

B_CPicker::B_CPicker(RepairStep* step)
    : CPicker(&step->process->Owner(), step->process->Owner().Object()), step_(step) {
  // The criterion asks for the step's target state, and is added only when the picker's behaviour
  // is that of an object.
  if (BehaviourKind() == kObjectBehaviour) {
    FaultCriterion c{};
    c.type = 1;
    c.subject = 1;
    c.value = step->step.targetState;
    AddCriterion(c);
  }
}

// step_ is cleared before the step runs, so a second signal cannot complete it again and push the
// group one step too far. No member is read after RunStep, which may carry the repair to its very
// end.
bool B_CPicker::Signal(bool result) {
  if (step_ != nullptr && result) {
    RepairStep* step = step_;
    step_ = nullptr;
    step->process->RunStep(step);
  }
  return result;
}

// Tests the present state, since a state reached before the waiter existed may bring no further
// signal. The first match ends the loop at once, because the signal runs further steps.
void B_CPicker::CheckNow() {
  for (const auto& node : ObjectNodes()) {
    const uint8_t state = ObjectLiveState(ObjectKey());
    if (node->Evaluate(state, state) && node->current != 0) {
      Signal(true);
      return;
    }
  }
}

// ---- The repair process ----

RepairGroupRun& BPicker::AddGroup(const RepairGroup& group) {
  // Groups and steps are held by unique_ptr, so the raw next pointers and the step pointers in
  // timers and waiting lists stay valid while the vectors grow.
  auto run = std::make_unique<RepairGroupRun>();
  run->duty = group.duty;
  run->flag = group.flag;
  for (const BlankCommonAct& s : group.steps) {
    auto step = std::make_unique<RepairStep>();
    step->step = s;
    step->process = this;
    step->duty = group.duty;
    if (!run->steps.empty()) run->steps.back()->next = step.get();
    run->steps.push_back(std::move(step));
  }
  for (auto& step : run->steps) Rebuild(*step);
  groups_.push_back(std::move(run));
  return *groups_.back();
}

// The mediator is not part of the saved form; Reinstall calls this again for each loaded step.
void BPicker::Rebuild(RepairStep& step) {
  if (step.step.Kind() == kStepControl) step.mediator = owner_->MakeRepairMediator(step.step);
}

BPicker::BPicker(const std::vector<RepairGroup>& groups, FaultProcess* owner) : owner_(owner) {
  for (const RepairGroup& g : groups) {
    RepairGroupRun& run = AddGroup(g);
    // A group without steps cannot run: it counts as done and waits for
    // nobody.
    if (run.Counts() && !run.steps.empty()) ++required_;
  }
  // Meeting points need the full number of participants before anybody arrives, so they are
  // registered after the last group is in and before Start.
  RegisterAllSync();
}

BPicker::~BPicker() {
  // The waiters leave the criteria index before the steps go.
  for (auto& g : groups_)
    for (auto& s : g->steps) s->waiter.reset();
}

// Only groups with flag 1 start by themselves; the others wait for CallDuty or Answer. The index
// stays usable should groups_ grow while a step runs.
void BPicker::Start() {
  for (size_t i = 0; i < groups_.size(); ++i) {
    RepairGroupRun& g = *groups_[i];
    if (g.flag != 1 || g.First() == nullptr) continue;
    const int32_t code = DutyCode(g.duty);
    // The crew is entered before the first step runs, because Send looks up the author's name
    // through CrewOf.
    crews_.push_back({code, owner_->Facade().Crews().Allocate(code, kCrewAssignment)});
    RunStep(g.First());
  }
}

RepairGroupRun* BPicker::GroupOf(const std::string& duty) const {
  for (const auto& g : groups_)
    if (g->duty == duty) return g.get();
  return nullptr;
}

// A duty without a group gets a short one made for it: a pause, then the message that there is
// nothing to repair. A duty whose group has not begun is started; one already under way only has
// its crew recorded.
void BPicker::CallDuty(const std::string& duty, const RepairCrew& crew) {
  crews_.push_back({DutyCode(duty), crew});
  RepairGroupRun* g = GroupOf(duty);
  if (g == nullptr) {
    RepairGroup extra;
    extra.duty = duty;
    // Flag 2 keeps the extra group out of Start (flag 1) and of the "finished work" message (flag
    // 0).
    extra.flag = 2;
    BlankCommonAct pause;
    pause.duration = CurrentModelSettings().ExtraServiceWorkSeconds();
    BlankCommonAct message;
    message.text = kNothingToRepair;
    message.protocolFlags = kJournalScreen;
    // A pause of no length would make the pair one message step.
    if (pause.duration > 0) extra.steps.push_back(pause);
    extra.steps.push_back(message);
    g = &AddGroup(extra);
    RunStep(g->First());
    return;
  }
  if (RepairStep* first = g->First(); first != nullptr && first->state == 0) RunStep(first);
}

// The numbers a, b and c become the event's kind, journal and state. Without a recorded crew the
// event is signed with the duty's code and an empty name.
void BPicker::Send(const std::string& duty, std::string text, std::string second, int32_t a, int32_t b, int32_t c) {
  FaultEvent e;
  e.message = std::move(text);
  e.extra = std::move(second);
  e.head.kind = a;
  e.head.journal = b;
  e.head.state = c;
  e.head.gameTime = static_cast<int32_t>(Now());
  const RepairCrew* crew = CrewOf(duty);
  e.SetAuthor(DutyCode(duty), crew != nullptr ? crew->name : std::string());
  owner_->ReceiveEvent(std::move(e));
}

// Step states are 0 for not started, 1 for waiting and 2 for done. Calling this on a waiting step
// means that its wait is over; calling it on a done step just passes along the chain. The result
// is 0 when this call ended the group, 2 when the group had ended before, and otherwise the state
// of the step where it stopped.
int BPicker::RunStep(RepairStep* step) {
  // Taken before the state changes: it tells a last step completed now from one completed earlier,
  // so that GroupFinished does not count the same group twice.
  const bool wasDone = step->state == 2;
  if (step->state != 0) {
    step->state = 2;
  } else {
    // Reinstall works out the rest of a pause from this time after a load.
    step->startTime = Now();
    const BlankCommonAct& s = step->step;
    switch (s.Kind()) {
      case kStepControl:
        if (step->mediator) step->mediator->Apply();
        step->state = 2;
        break;
      case kStepPause:
        step->state = 1;
        StartTimer(s.duration, step);
        break;
      case kStepSync:
        // The point's name is the step's text, its second text the argument.
        if (SyncArrive(s.text, step)) {
          Send(step->duty, step->duty + " ожидает ", s.argument, 1, kJournalRequest, 2);
          step->state = 1;
        } else {
          // This is the last arrival, and SyncArrive has already run the steps that waited. The
          // participants are joined for the message: A and B give "A ,B ".
          std::string text;
          const auto point = sync_.find(s.text);
          if (point != sync_.end())
            for (size_t i = 0; i < point->second.participants.size(); ++i)
              text += (i == 0 ? "" : ",") + point->second.participants[i] + " ";
          Send(step->duty, text + " начинают работу", s.argument, 1, kJournalRequest, 4);
          step->state = 2;
        }
        break;
      case kStepMessage:
        // Message kind 2 reports the arrival: its text and journal are fixed, the step's own text
        // is not used, and nobody has to answer.
        if (s.messageKind == 2) {
          Send(step->duty, "Прибыл для устранения", "", 1, kJournalDu46, 2);
          step->state = 2;
        } else {
          Send(step->duty, s.text, "", 1, static_cast<int32_t>(s.protocolFlags), static_cast<int32_t>(s.messageKind));
          // With flags of exactly 1 the message waits for an answer. No timer or waiter is set for
          // it, so the group stands until RunStep reaches the step again, as Answer does.
          step->state = s.protocolFlags == 1 ? 1 : 2;
        }
        break;
      case kStepWaitSignal:
        // A text that came before the step was reached counts, and the group goes straight on.
        step->state = AwaitText(s.text, step) ? 2 : 1;
        break;
      case kStepSendSignal:
        owner_->Facade().DispatchSpecialUnit(s.text, owner_->Key());
        step->state = 2;
        break;
      case kStepOpenDocument:
        owner_->Facade().OpenStepDocument(s);
        step->state = 2;
        break;
      case kStepSetBoard: case kStepRemoveBoard:
        owner_->closed = s.Kind() == kStepSetBoard ? 1 : 0;
        step->state = 2;
        break;
      case kStepSetLock: case kStepRemoveLock: case kStepSetClamp: case kStepRemoveClamp:
        owner_->SwitchCommand(s.Kind());
        step->state = 2;
        break;
      case kStepWaitState:
        // The state must be 1 before CheckNow: the signal calls RunStep on this same step, and
        // with state 0 that would start the wait anew instead of ending it.
        step->state = 1;
        step->waiter = std::make_unique<B_CPicker>(step);
        // A state already reached resumes the step now, which runs the rest
        // of the group itself.
        step->waiter->CheckNow();
        // Leaves here even if the step is now done. The nested RunStep has already run the
        // following steps, and falling through would run them a second time.
        return step->state;
      default:
        return step->state;  // an unknown kind: the group stops here
    }
  }
  if (step->state != 2) return step->state;
  if (step->next != nullptr) return RunStep(step->next);
  // Reached at the end of the chain; a group that had already ended is not reported again.
  if (!wasDone) {
    GroupFinished(step->duty);
    return 0;
  }
  return 2;
}

// The messenger holds a single time per fault, so it is told only of a new earliest one. With 500
// pending, a pause ending at 700 is just stored, while one ending at 300 moves the wake-up to 300.
void BPicker::StartTimer(int64_t seconds, RepairStep* step) {
  const int64_t time = Now() + seconds;
  const bool earliest = timers_.empty() || time < timers_.begin()->first;
  timers_.emplace(time, step);
  if (earliest) owner_->Facade().Messenger().Schedule(time, owner_->Key());
}

void BPicker::WakeTimers() {
  const int64_t now = Now();
  // The due steps are taken out first, because running them can add new timers to the map.
  std::vector<RepairStep*> due;
  while (!timers_.empty() && timers_.begin()->first <= now) {
    due.push_back(timers_.begin()->second);
    timers_.erase(timers_.begin());
  }
  // A pause another way completed (an answer to its duty) is not resumed
  // again: that would complete the step after it.
  for (RepairStep* step : due)
    if (step->state == 1) RunStep(step);
  // The messenger dropped its entry before calling, so the next wake-up has to be asked for again.
  if (!timers_.empty()) owner_->Facade().Messenger().Schedule(timers_.begin()->first, owner_->Key());
}

// A received text stays in the list after use and so satisfies later steps that wait for the same
// text.
bool BPicker::AwaitText(const std::string& text, RepairStep* step) {
  if (std::find(received_.begin(), received_.end(), text) != received_.end()) return true;
  awaited_.emplace_back(text, step);
  return false;
}

void BPicker::TextArrived(const std::string& text) {
  // A repeated text changes nothing: the steps that waited for it were released the first time,
  // and later ones find it in received_.
  if (std::find(received_.begin(), received_.end(), text) != received_.end()) return;
  received_.push_back(text);
  // Matching steps leave awaited_ before any of them runs, since a running step can append to that
  // list and invalidate the iterator.
  std::vector<RepairStep*> ready;
  for (auto it = awaited_.begin(); it != awaited_.end();) {
    if (it->first == text) {
      ready.push_back(it->second);
      it = awaited_.erase(it);
    } else {
      ++it;
    }
  }
  for (RepairStep* step : ready) RunStep(step);
}

// Finds the group by the post the event was addressed to and runs it from its first step. Done
// steps pass the call on, so the first waiting step is the one completed: states 2, 1, 0 make the
// second step done and start the third. A group not yet begun is started.
void BPicker::Answer(const FaultEvent& event) {
  const int32_t recipient = event.head.signerPost;
  DutyRecord d{};
  if (recipient == 0 || !DutyByCode(recipient, d)) return;
  if (RepairGroupRun* g = GroupOf(d.shortName); g != nullptr && g->First() != nullptr) RunStep(g->First());
}

// Each step adds one to the count, so a point is complete after as many arrivals as it has steps.
void BPicker::RegisterSync(RepairStep* step) {
  SyncPoint& point = sync_[step->step.text];
  point.participants.push_back(step->duty);
  ++point.count;
  reminders_[step->step.text].push_back({step->duty, step->step.argument});
}

void BPicker::RegisterAllSync() {
  sync_.clear();
  reminders_.clear();
  for (auto& g : groups_)
    for (auto& s : g->steps)
      if (s->step.Kind() == kStepSync) RegisterSync(s.get());
}

// True when the step must wait for others.
bool BPicker::SyncArrive(const std::string& name, RepairStep* step) {
  // Points are registered from the steps themselves, so an arriving step's
  // point exists; a damaged saved state that lost it lets the step go.
  auto at = sync_.find(name);
  if (at == sync_.end()) {
    LogError("Неисправность %d: точка синхронизации \"%s\" не найдена", static_cast<int>(owner_->Key()),
             name.c_str());
    return false;
  }
  SyncPoint& point = at->second;
  // The count is that of arrivals still missing, this one included. With three participants the
  // first two find 3 and 2 and wait; the third finds 1 and releases them.
  if (point.count-- <= 1) {
    std::vector<RepairStep*> released;
    // The list is moved out of the map before the steps run, as they may reach other points and
    // change waiting_.
    released.swap(waiting_[name]);
    waiting_.erase(name);
    for (RepairStep* s : released) RunStep(s);
    return false;
  }
  waiting_[name].push_back(step);
  // One warning per arrival: it goes out for the first participant that has a reminder text and
  // whose group has not begun.
  for (const Reminder& r : reminders_[name]) {
    const RepairGroupRun* g = GroupOf(r.duty);
    if (g == nullptr || r.text.empty() || g->First() == nullptr || g->First()->state != 0) continue;
    owner_->WarnFromCrew(step->duty, r.text);
    break;
  }
  return true;
}

void BPicker::GroupFinished(const std::string& duty) {
  // The units go when the recovery duty ends, even if other groups are still working.
  if (duty == kRecoveryDuty) owner_->ReleaseUnits();
  if (RepairGroupRun* g = GroupOf(duty); g != nullptr) {
    if (g->Counts()) ++finished_;
    if (g->flag == 0) Send(duty, duty + " закончил работу", "", 1, kJournalRequest, 3);
  }
  if (finished_ != required_) return;
  // The repair can be complete while groups outside the count never got past their first step.
  // Their duties are named in one journal event, which does not hold up the completion.
  std::vector<std::string> silent;
  for (const auto& g : groups_)
    if (g->First() != nullptr && g->First()->state != 2) silent.push_back(g->duty);
  if (!silent.empty()) {
    std::string names;
    for (size_t i = 0; i < silent.size(); ++i) names += (i == 0 ? "" : ", ") + silent[i];
    FaultEvent e;
    e.message = (silent.size() == 1 ? "Не был извещен " : "Не были извещены: ") + names;
    e.head.kind = 0;
    e.head.journal = kJournalScreen;
    e.head.state = 0;
    e.head.gameTime = static_cast<int32_t>(Now());
    owner_->Facade().Manager().AddEvent(owner_->Key(), std::move(e));
  }
  for (const CrewAssignment& c : crews_) owner_->Facade().Crews().Release(c.crew);
  // The list is emptied with the release, so no crew is handed back twice.
  crews_.clear();
  owner_->CompleteRepair();
}

// Looks for the most pressing reason first: a duty not yet called, then a participant missing at a
// meeting point, and last the duties still at work.
std::string BPicker::StatusText() const {
  for (const auto& g : groups_)
    if (g->First() != nullptr && g->First()->state == 0) return " Ожидается вызов " + g->duty;
  for (const auto& [name, steps] : waiting_) {
    if (steps.empty()) continue;
    const RepairStep* first = steps.front();
    const auto point = sync_.find(name);
    if (point == sync_.end()) continue;
    // The participant list is not shortened by arrivals, so whoever has no step in the waiting
    // list is the one being waited for.
    for (const std::string& p : point->second.participants) {
      const bool waits = std::any_of(steps.begin(), steps.end(), [&](const RepairStep* s) { return s->duty == p; });
      if (!waits) return first->duty + " ждет " + p;
    }
  }
  std::string text = "Работы выполняет: ";
  bool any = false;
  for (const auto& g : groups_) {
    const bool open = std::any_of(g->steps.begin(), g->steps.end(), [](const auto& s) { return s->state != 2; });
    if (!open) continue;
    text += (any ? ", " : "") + g->duty;
    any = true;
  }
  return text;
}

// Only pauses have a length, so only they count. A done pause counts in full even if an answer cut
// it short; a running one counts less what its timer has left. With pauses of 600 (done) and 300
// (100 left), total is 900 and spent 800.
bool BPicker::GroupTimes(int32_t dutyCode, int32_t& total, int32_t& spent) const {
  total = 0;
  spent = 0;
  DutyRecord d{};
  if (!DutyByCode(dutyCode, d)) return false;
  const RepairGroupRun* g = GroupOf(d.shortName);
  if (g == nullptr) return false;
  for (const auto& s : g->steps) {
    if (s->step.Kind() != kStepPause) continue;
    total += s->step.duration;
    if (s->state == 0) continue;
    int64_t left = 0;
    if (s->state == 1)
      for (const auto& [time, step] : timers_)
        if (step == s.get()) left = std::max<int64_t>(time - Now(), 0);
    spent += static_cast<int32_t>(s->step.duration - left);
  }
  return true;
}

// The pointer leads into crews_ and is good only until that list changes. Code 0 is refused, since
// all unknown names share it.
const RepairCrew* BPicker::CrewOf(const std::string& duty) const {
  const int32_t code = DutyCode(duty);
  if (code == 0) return nullptr;
  for (const CrewAssignment& c : crews_)
    if (c.duty == code) return &c.crew;
  return nullptr;
}

std::vector<int32_t> BPicker::DutiesNotStarted(size_t max) const {
  std::vector<int32_t> out;
  for (const auto& g : groups_)
    if (out.size() < max && g->First() != nullptr && g->First()->state == 0) out.push_back(DutyCode(g->duty));
  return out;
}

// Goes by the flag and not by progress, so duties already called are listed too, unlike in
// DutiesNotStarted.
std::vector<int32_t> BPicker::DutiesToCall(size_t max) const {
  std::vector<int32_t> out;
  for (const auto& g : groups_)
    if (out.size() < max && g->flag != 1) out.push_back(DutyCode(g->duty));
  return out;
}

// Includes steps the group has not reached yet, which awaited_ does not hold.
std::vector<std::string> BPicker::AwaitedTexts() const {
  std::vector<std::string> out;
  for (const auto& g : groups_)
    for (const auto& s : g->steps)
      if (s->step.Kind() == kStepWaitSignal && s->state != 2) out.push_back(s->step.text);
  return out;
}

void BPicker::StartClock() {
  // A start of 0 means the clock is not running; a second call keeps the first start.
  if (clockStart_ == 0) clockStart_ = RealNow();
}

int32_t BPicker::ElapsedRealSeconds() const {
  if (clockStart_ == 0) return clockTotal_;
  // Time from before the last load is added to the current run: a saved 120 with a start at 1000
  // gives 150 at 1030.
  return clockTotal_ + RealNow() - clockStart_;
}

// ---- The saved form ----

void BPicker::RetakeCrews(Crowd& pool) {
  for (CrewAssignment& c : crews_) pool.Retake(c.crew);
}

// The loading constructor reads the fields in exactly this order, so both must change together.
void BPicker::Save(qz::ByteWriter& w) const {
  w.I32(required_);
  w.I32(finished_);
  write_count(w, crews_.size());
  for (const CrewAssignment& c : crews_) {
    c.crew.Save(w);
    w.I32(c.duty);
  }
  write_count(w, groups_.size());
  // Pointers cannot be saved, so a step is written as its index counted through all groups. With
  // groups of 2 and 3 steps, the second step of the second group is 3.
  std::vector<const RepairStep*> order;
  for (const auto& g : groups_) {
    write_string(w, g->duty);
    w.I32(g->flag);
    write_count(w, g->steps.size());
    for (const auto& s : g->steps) {
      w.I32(static_cast<int32_t>(s->startTime));
      write_string(w, s->duty);
      w.I32(s->state);
      s->step.Save(w);
      order.push_back(s.get());
    }
  }
  write_count(w, awaited_.size());
  for (const auto& [text, step] : awaited_) {
    write_string(w, text);
    const auto at = std::find(order.begin(), order.end(), step);
    w.I32(at == order.end() ? -1 : static_cast<int32_t>(at - order.begin()));
  }
  write_count(w, received_.size());
  for (const std::string& t : received_) write_string(w, t);
  w.I32(ElapsedRealSeconds());
}

// Restores the data and the links between steps only; the process cannot go on before Reinstall.
// The step indexes of the awaited texts rely on order being filled in the sequence Save used.
BPicker::BPicker(FaultProcess* owner, qz::ByteReader& r) : owner_(owner) {
  required_ = read_i32(r);
  finished_ = read_i32(r);
  const int32_t crews = read_count(r);
  for (int32_t i = 0; i < crews; ++i) {
    RepairCrew crew(r);
    crews_.push_back({read_i32(r), crew});
  }
  std::vector<RepairStep*> order;
  const int32_t groups = read_count(r);
  for (int32_t i = 0; i < groups; ++i) {
    auto g = std::make_unique<RepairGroupRun>();
    read_string(r, g->duty);
    g->flag = read_i32(r);
    const int32_t steps = read_count(r);
    for (int32_t k = 0; k < steps; ++k) {
      auto s = std::make_unique<RepairStep>();
      s->process = this;
      s->startTime = read_i32(r);
      read_string(r, s->duty);
      s->state = read_i32(r);
      // RunStep and the status methods know no states but 0, 1 and 2.
      if (s->state < 0 || s->state > 2) Damaged();
      s->step.Load(r);
      if (!g->steps.empty()) g->steps.back()->next = s.get();
      order.push_back(s.get());
      g->steps.push_back(std::move(s));
    }
    groups_.push_back(std::move(g));
  }
  const int32_t awaited = read_count(r);
  for (int32_t i = 0; i < awaited; ++i) {
    std::string text;
    read_string(r, text);
    const int32_t index = read_i32(r);
    // -1 is what the writer gives for a step it could not find; any other
    // index names one of the steps read above.
    if (index == -1) continue;
    if (index < 0 || static_cast<size_t>(index) >= order.size()) Damaged();
    awaited_.emplace_back(text, order[static_cast<size_t>(index)]);
  }
  const int32_t received = read_count(r);
  for (int32_t i = 0; i < received; ++i) {
    std::string text;
    read_string(r, text);
    received_.push_back(std::move(text));
  }
  clockTotal_ = read_i32(r);
  if (!r.ok()) Damaged();
}

void BPicker::Reinstall() {
  const int64_t now = Now();
  for (auto& g : groups_)
    for (auto& s : g->steps) {
      Rebuild(*s);
      if (s->state != 1) continue;
      if (s->step.Kind() == kStepPause) {
        // A pause of 600 begun at 1000 has 200 left at 1400. One overdue by then gets 1 second, so
        // it ends through the timer and not in the middle of this loop.
        const int64_t left = std::max<int64_t>(s->step.duration + s->startTime - now, 1);
        StartTimer(left, s.get());
      } else if (s->step.Kind() == kStepWaitState) {
        s->waiter = std::make_unique<B_CPicker>(s.get());
      }
    }
  // A saved total of 0 leaves the clock stopped; otherwise it runs on from now, and the time
  // between saving and loading is not counted.
  if (clockTotal_ != 0) clockStart_ = RealNow();
  RegisterAllSync();
  // The steps that had arrived at a meeting point wait there again: the
  // saved form keeps their state, not the point's list, and without them
  // the point could never be complete.
  for (auto& g : groups_)
    for (auto& s : g->steps)
      if (s->step.Kind() == kStepSync && s->state == 1) {
        // Must follow RegisterAllSync, which sets the full counts. With three participants and one
        // already waiting, the count goes from 3 to 2.
        --sync_[s->step.text].count;
        waiting_[s->step.text].push_back(s.get());
      }
}

// ---- The messenger ----

void CrewCallMessenger::Schedule(int64_t time, int32_t fault) {
  // jets_ gives each fault's wake-up time and timers_ orders the same entries by time; the two
  // must agree. A new time replaces the old one, earlier or not. Several faults can share a
  // second, so the old entry is searched for among equal times.
  auto at = jets_.find(fault);
  if (at != jets_.end()) {
    for (auto it = timers_.lower_bound(at->second); it != timers_.end() && it->first == at->second; ++it)
      if (it->second == fault) {
        timers_.erase(it);
        break;
      }
    at->second = time;
  } else {
    jets_.emplace(fault, time);
  }
  timers_.emplace(time, fault);
}

void CrewCallMessenger::Step(int64_t now) {
  while (!timers_.empty() && timers_.begin()->first <= now) {
    const int32_t fault = timers_.begin()->second;
    // Both entries go before WakeTimers is called, because it may schedule the same fault again
    // and a later erase would lose that new time.
    timers_.erase(timers_.begin());
    FaultProcess* p = facade_->Processes().ByKey(fault);
    if (p == nullptr) {
      jets_.erase(fault);
      continue;
    }
    if (!jets_.erase(fault)) LogError("Внутренняя ошибка программы itJet==m_JetMap.end()");
    p->WakeTimers();
  }
}

void CrewCallMessenger::ReportCall(int32_t dutyCode, int32_t fault, FaultEvent event) {
  FaultProcess* p = facade_->Processes().ByKey(fault);
  DutyRecord duty{};
  if (p == nullptr || !DutyByCode(dutyCode, duty)) return;
  const std::string name = duty.shortName;
  // A crew with a name means the duty was called before: the event is recorded as a repeated call,
  // and neither a new crew nor the group's start follows.
  const RepairCrew* called = p->Repair() != nullptr ? p->Repair()->CrewOf(name) : nullptr;
  if (called != nullptr && !called->name.empty()) {
    event.SetSigner(dutyCode, called->name);
    event.message = "Повторный вызов " + name;
    facade_->Manager().AddEvent(fault, std::move(event));
    return;
  }
  const RepairCrew crew = facade_->Crews().Allocate(dutyCode, kCrewAssignment);
  event.SetSigner(dutyCode, crew.name);
  event.message = "Сообщено " + name + " " + event.message;
  // The call is recorded before CallDuty, whose first steps may at once send events of their own.
  facade_->Manager().AddEvent(fault, std::move(event));
  if (BPicker* repair = p->Repair()) repair->CallDuty(name, crew);
}

bool CrewCallMessenger::CompleteFault(int32_t fault) { return facade_->CompleteFault(fault); }

// False means either that the fault has no process or that there is nothing to say; text is empty
// in both cases.
bool CrewCallMessenger::RepairHint(int32_t fault, std::string& text) const {
  text.clear();
  const FaultProcess* p = facade_->Processes().ByKey(fault);
  if (p == nullptr) return false;
  if (p->Repair() != nullptr) text = p->Repair()->StatusText();
  return !text.empty();
}
