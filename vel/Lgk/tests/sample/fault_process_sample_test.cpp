// The sample lesson's fault at work: Березино's 4СП shows occupied one game
// minute after the start, with no unit on it; the interlocking refuses the
// entry route over it; the fault's saved block restores it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <cstring>

#include "Lgk/FaultManager.h"
#include "Net/FaultListRenewal.h"
#include "Net/ModelBinding.h"
#include "Net/ModelInterface.h"
#include "Net/ModelServer.h"
#include "Net/TeamFeature.h"
#include "rpc/Server.h"
#include "Lgk/FaultService.h"
#include "Simulate/ScenarioInputs.h"
#include "Simulate/SimulationClock.h"
#include "qzlib/Qz_class.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"
#include "Se/ElementEvents.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "qzlib/Packed.h"
#include "qzlib/parse_error.h"
#include "sample_fault_fixture.h"

namespace {

TEST_F(SampleFaultTest, TheSectionShowsOccupiedFromItsMinuteAndRefusesTheRoute) {
  EXPECT_EQ(Faults().FindByKey(fault_)->start, kFaultSecond);
  StepTo(kFaultSecond - 1);
  EXPECT_EQ(Faults().FindByKey(fault_)->status, kStatusWaiting);
  EXPECT_EQ(Facade().Processes().Size(), 0u);
  EXPECT_EQ(State(A("4СП")), 0);

  Step();
  const BodyFault& f = *Faults().FindByKey(fault_);
  EXPECT_EQ(f.status, kStatusFired) << "its criterion (free) held at once";
  EXPECT_EQ(f.objectAddress, static_cast<int32_t>(FindObjectByName(A("4СП"))));
  EXPECT_TRUE(EventSays(fault_, "По критериям объект 4СП ст. Березино"));
  EXPECT_EQ(State(A("4СП")) & 1, 1) << "occupied";
  EXPECT_EQ(TheElementEvents().FirstUnitOnSection(FindObjectByName(A("4СП"))), 0u) << "with no unit on it";

  // Nothing frees it while the fault holds it.
  TheElementEvents().SectionFreed(FindObjectByName(A("4СП")));
  EXPECT_EQ(State(A("4СП")) & 1, 1);
  // The entry route from Ч onto IIП runs over 4СП: refused.
  State(A("4")) = 2;
  const uint8_t signal = State(A("Ч"));
  Press(A("=Ч"));
  Step();
  EXPECT_EQ(State(A("IIП")), 0);
  EXPECT_EQ(State(A("Ч")), signal) << "the entry signal stays as it was";
  EXPECT_NE(State(A("Ч")), 1) << "not open";

  // Repaired, the section is free again (no unit on it), the process goes
  // at the next tick, and the route sets.
  ASSERT_TRUE(Facade().CompleteFault(fault_));
  EXPECT_EQ(Faults().FindByKey(fault_)->status, kStatusRepaired);
  EXPECT_EQ(State(A("4СП")) & 1, 0);
  Step();
  EXPECT_EQ(Facade().Processes().Size(), 0u);
  ClearRouteLists();
  Press(A("=Ч"));
  Step();
  EXPECT_EQ(State(A("IIП")), 2) << "the route is set once the fault is repaired";
}

// The crash of the lesson's wagons in the dead end 5П, raised as the
// movement raises it (the template's name, no name of its own, the head
// section as its object): it is named after the template with its key,
// starts at once, and the sample's template holds 5П occupied, so nothing
// frees the section while the fault lasts.
TEST_F(SampleFaultTest, TheWagonsCrashInTheDeadEndHoldsItsSection) {
  const recstore::DbAddr deadEnd = FindObjectByName(A("5П"));
  ASSERT_NE(deadEnd, 0u);
  StepTo(kStart + 10);
  const int32_t key = Faults().RaiseFault("КРУШЕНИЕ ВАГОНОВ С СООБЩЕНИЕМ",
                                          BlankFault_t("", "Крушение вагонов", static_cast<int32_t>(deadEnd), 0), 0);
  ASSERT_NE(key, 0);
  EXPECT_EQ(Faults().FindByKey(key)->Name(), "КРУШЕНИЕ ВАГОНОВ С СООБЩЕНИЕМ(" + std::to_string(key) + ")");
  Step();
  const BodyFault& f = *Faults().FindByKey(key);
  EXPECT_EQ(f.status, kStatusFired);
  EXPECT_EQ(f.objectAddress, static_cast<int32_t>(deadEnd));
  EXPECT_EQ(State(A("5П")) & 1, 1) << "occupied";
  TheElementEvents().SectionFreed(deadEnd);
  EXPECT_EQ(State(A("5П")) & 1, 1) << "the fault holds it";

  ASSERT_TRUE(Facade().CompleteFault(key));
  EXPECT_EQ(State(A("5П")) & 1, 0) << "free once repaired, with no unit on it";
}

// A fault turned off. Once it holds its object (fired, detected, in the
// journal, repaired) the on/off flag is frozen: turning it off changes
// nothing and only the repair lets the object go. When the teacher has set
// its status back to started and then turns it off, the fault's process
// ends and gives the object back as a repair does: the lesson's 4СП, held
// occupied with no unit on it, is free again.
TEST_F(SampleFaultTest, FaultOffKeepsADrivenSwitchUntilItsRepairOrGivesItBackWhenItStops) {
  const recstore::DbAddr sw = FindObjectByName(A("1"));
  ASSERT_NE(sw, 0u);
  StepTo(kStart + 10);
  const uint8_t controlled = State(A("1"));
  const int32_t held = Faults().RaiseFault("Потеря контроля стрелки",
                                           BlankFault_t("", "Потеря контроля стрелки", static_cast<int32_t>(sw), 0), 0);
  ASSERT_NE(held, 0);
  Step();
  ASSERT_EQ(Faults().FindByKey(held)->status, kStatusFired);
  const uint8_t driven = State(A("1"));
  EXPECT_NE(driven, controlled) << "the fault drives the switch out of control";
  Faults().FindByKey(held)->SetEnabled(false);
  Step();
  EXPECT_EQ(Faults().FindByKey(held)->enabled, 1) << "frozen while the fault holds the switch";
  EXPECT_NE(Facade().Processes().ByKey(held), nullptr) << "its process goes on";
  EXPECT_EQ(State(A("1")), driven) << "the switch stays out of control until the repair";
  ASSERT_TRUE(Facade().CompleteFault(held));
  Step();
  EXPECT_EQ(Facade().Processes().ByKey(held), nullptr) << "the repair ends it";

  StepTo(kFaultSecond);
  ASSERT_EQ(Faults().FindByKey(fault_)->status, kStatusFired);
  ASSERT_EQ(State(A("4СП")) & 1, 1) << "held occupied";
  Faults().SetFaultStatus(fault_, kStatusStarted);
  Faults().FindByKey(fault_)->SetEnabled(false);
  EXPECT_EQ(Faults().FindByKey(fault_)->enabled, 0);
  Step();
  EXPECT_EQ(Facade().Processes().ByKey(fault_), nullptr) << "its process ended";
  EXPECT_EQ(State(A("4СП")) & 1, 0) << "and the section is the model's again: free, with no unit on it";
}

// A save a minute after the fault started, read into a fresh facade, gives
// the same faults with their events numbered anew and the section held
// again; a block of another version is refused and the running faults stay.
TEST_F(SampleFaultTest, TheSavedBlockRestoresTheRunningFault) {
  StepTo(kFaultSecond + 60);
  const std::string block = Facade().SaveBlock();
  ASSERT_GE(block.size(), 49u);
  EXPECT_EQ(block[48], '\0') << "the 49-byte header";
  const size_t events = Faults().ListEvents(255).size();
  ASSERT_GT(events, 1u);

  FaultManagerFacade fresh;
  fresh.Manager().AddEventText(0, "событие до загрузки");
  EXPECT_EQ(fresh.LoadBlock(block), block.size());
  ASSERT_EQ(fresh.Manager().Count(), 1u);
  const BodyFault& f = *fresh.Manager().At(0);
  EXPECT_EQ(f.key, fault_);
  EXPECT_EQ(f.Name(), Faults().At(0)->Name());
  EXPECT_EQ(f.status, kStatusFired);
  EXPECT_EQ(f.objectAddress, Faults().At(0)->objectAddress);
  const auto list = fresh.Manager().ListEvents(255);
  ASSERT_EQ(list.size(), events) << "the event made before the load is gone";
  for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].second.number, static_cast<int32_t>(i + 1));
  ASSERT_EQ(fresh.Processes().Size(), 1u);
  recstore::ObjRec image{};
  FindObjectByName(A("4СП"), &image);
  const auto index = static_cast<uint16_t>(qz::Value(image.HARD_POS));
  EXPECT_TRUE(fresh.Registry().IsObjectHeld(index));
  EXPECT_FALSE(fresh.Registry().IsObjectActionAllowed(index, 0)) << "held occupied";

  // "ver=01.00x": refused with 102, nothing of the running game changes.
  std::string other = block;
  other.insert(other.find("ver=01.00") + 9, "x");
  const std::string before = Facade().SaveBlock().substr(49);
  try {
    Facade().LoadBlock(other);
    ADD_FAILURE() << "another version was taken";
  } catch (const ParseError& e) {
    EXPECT_EQ(e.code, 102);
  }
  EXPECT_EQ(Facade().SaveBlock().substr(49), before);
  EXPECT_TRUE(Facade().Registry().IsObjectHeld(index));
  EXPECT_EQ(Facade().Processes().Size(), 1u);
}

// On the teacher's server a remote caller is a pupil's workstation: it may
// neither make, remove nor complete a fault, and it reports only at a
// station it controls (this pupil has no row in the client table, so no
// station). Each refusal answers the failure value and changes nothing;
// the same calls made on the server itself act.
TEST_F(SampleFaultTest, APupilCannotMakeRemoveOrCompleteAFault) {
  StepTo(kFaultSecond);
  ASSERT_EQ(Faults().FindByKey(fault_)->status, kStatusFired);
  SetExchangeMode(Exchange::Server);
  SeGlobal().SetModelCommandSink(true);
  SetExchangeMode(Exchange::Server);
  rpc::Server server(ModelInterface());
  ASSERT_TRUE(server.Listen(0x7F000001, 0, kModelMaxCalls));
  ASSERT_TRUE(ModelBinding().Bind("127.0.0.1", server.Port()));
  const int32_t section = static_cast<int32_t>(FindObjectByName(A("4СП")));
  const size_t events = Faults().ListEvents(255).size();
  char header[88] = {};

  int32_t made = -5;
  EXPECT_EQ(rpcclient::rpcfaultFind(&made, "Занятость участка", section, 0), 0) << "55 refused";
  EXPECT_EQ(Faults().Count(), 1u);
  for (int32_t status : {6, 7, 9, 4, 0})
    EXPECT_EQ(rpcclient::rpcfaultCreate(fault_, 88, header, "от ученика", status), 0) << "35 with " << status;
  EXPECT_EQ(rpcclient::rpcfaultSetText(fault_, "дописано"), 0) << "56 refused";
  EXPECT_EQ(Faults().FindByKey(fault_)->status, kStatusFired);
  EXPECT_EQ(Faults().ListEvents(255).size(), events);
  EXPECT_EQ(State(A("4СП")) & 1, 1) << "still held";
  ModelBinding().Unbind();
  server.Stop();

  // The teacher's own dialogs call the routines locally.
  EXPECT_EQ(rpcfaultFind(&made, "Занятость участка", section, 0), 1);
  EXPECT_EQ(Faults().Count(), 2u);
  EXPECT_GT(rpcfaultCreate(fault_, 88, header, "Удалена преподавателем", kStatusDeleted), 0);
  EXPECT_EQ(Faults().FindByKey(fault_), nullptr);
  SetExchangeMode(Exchange::Field);
  SetExchangeMode(Exchange::Local);
  SeGlobal().SetModelCommandSink(true);
}

// The lesson's repair: until the pupil calls ШН (procedure 49) the hint
// says who is awaited; the electromechanic arrives, works the template's
// ten minutes, frees 4СП (no unit on it) and the fault is repaired.
TEST_F(SampleFaultTest, TheCalledElectromechanicRepairsTheSection) {
  StepTo(kFaultSecond);
  ASSERT_EQ(Faults().FindByKey(fault_)->status, kStatusFired);
  char hint[64] = {};
  int32_t len = sizeof hint;
  EXPECT_EQ(rpcfaultGetHint(fault_, &len, hint), 1);
  EXPECT_STREQ(hint, " Ожидается вызов ШН");
  int32_t codes[4] = {};
  int32_t n = 4;
  EXPECT_EQ(rpcfaultGetDuties(fault_, &n, codes), 1);
  EXPECT_EQ(codes[0], 8);

  // The pupil's entry: made by the user (code A 2), for ДУ-46 (code B 1).
  char header[88] = {};
  header[0] = 2;
  header[84] = 1;
  EXPECT_EQ(rpcfaultReport(8, fault_, sizeof header, header, "4СП занят без поезда"), 1);
  EXPECT_TRUE(EventSays(fault_, "Сообщено ШН 4СП занят без поезда"));
  EXPECT_TRUE(EventSays(fault_, "Прибыл для устранения"));
  n = 4;
  EXPECT_EQ(rpcfaultGetDuties(fault_, &n, codes), 0);
  EXPECT_EQ(n, 0) << "nobody left to call";
  int32_t total = -1, spent = -1;
  EXPECT_EQ(rpcfaultGetRepairTrain(fault_, 8, &total, &spent), 1);
  EXPECT_EQ(total, 600);
  EXPECT_EQ(spent, 0);

  StepTo(kFaultSecond + 599);
  EXPECT_EQ(State(A("4СП")) & 1, 1) << "held while the crew works";
  StepTo(kFaultSecond + 601);
  EXPECT_EQ(Faults().FindByKey(fault_)->status, kStatusRepaired);
  EXPECT_EQ(State(A("4СП")) & 1, 0) << "freed: no unit stands on it";
  EXPECT_TRUE(EventSays(fault_, "ШН закончил работу"));
  EXPECT_EQ(Facade().Processes().Size(), 0u) << "released at the next tick";
}

// Signing an entry (procedure 90) replaces its header and tells the views
// of fault protocols; a header of another size changes nothing and tells
// nobody.
TEST_F(SampleFaultTest, SigningAnEntryTellsTheFaultsProtocolViews) {
  StepTo(kFaultSecond);
  char header[88] = {};
  header[0] = 2;
  header[84] = 1;
  ASSERT_EQ(rpcfaultReport(8, fault_, sizeof header, header, "4СП занят без поезда"), 1);
  const std::vector<FaultEvent> events = Faults().EventsOf(fault_, 255);
  ASSERT_FALSE(events.empty());
  const int32_t number = events.front().number;

  struct View : TRenewListMess {
    void Renewal(int32_t key) override { heard.push_back(key); }
    std::vector<int32_t> heard;
  } view;
  FaultEventHead signed_{};
  std::memcpy(&signed_, &events.front().head, sizeof signed_);
  signed_.signerPost = 8;
  signed_.signTime = kFaultSecond;
  EXPECT_EQ(rpcfaultApply(number, 87, reinterpret_cast<const char*>(&signed_)), 0);
  EXPECT_TRUE(view.heard.empty());
  FaultEvent kept;
  ASSERT_TRUE(Faults().GetEvent(fault_, number, kept));
  EXPECT_EQ(qz::Value(kept.head.signerPost), 0);

  EXPECT_EQ(rpcfaultApply(number, sizeof signed_, reinterpret_cast<const char*>(&signed_)), 0)
      << "no pupil to tell on a stand-alone workstation";
  EXPECT_EQ(view.heard, std::vector<int32_t>{fault_});
  ASSERT_TRUE(Faults().GetEvent(fault_, number, kept));
  EXPECT_EQ(qz::Value(kept.head.signerPost), 8);
}

// A fault on the haul's approach section Ч4П'3: its protocol records name
// Березино, and the haul's other end, which names no station in the
// sample, gives 0; Березино's haul list (procedure 54 with hauls) has only
// it, its station list both faults (the section is Березино's).
TEST_F(SampleFaultTest, AFaultOnTheHaulIsListedWithTheStationsHauls) {
  StepTo(kFaultSecond);
  const int32_t section = static_cast<int32_t>(FindObjectByName(A("Ч4П'3")));
  ASSERT_NE(section, 0);
  int32_t haul = 0;
  ASSERT_EQ(rpcfaultFind(&haul, "Занятость участка", section, 0), 1);
  ASSERT_NE(haul, 0);
  ASSERT_GT(Faults().AddEventText(haul, "на перегоне"), 0);

  std::vector<FaultListEntry> records(64);
  int32_t filled = 0;
  ASSERT_EQ(rpcfaultGetList(255, static_cast<int32_t>(records.size()), records.data(), &filled), 1);
  int32_t station = 0, other = -1;
  for (int32_t i = 0; i < filled; ++i) {
    FaultListTransferRecord r;
    std::memcpy(&r, &records[static_cast<size_t>(i)], sizeof r);
    if (r.faultKey == haul) {
      station = r.station;
      other = r.otherStation;
    }
  }
  EXPECT_EQ(station, 12340);
  EXPECT_EQ(other, 0);

  for (const auto& [hauls, listed] : {std::pair{1, std::vector<int32_t>{haul}}, std::pair{0, std::vector<int32_t>{fault_, haul}}}) {
    int32_t ids[8] = {};
    int32_t n = 8;
    ASSERT_EQ(rpcfaultGetFullList(&n, ids, 12340, hauls, 0), 1) << hauls;
    EXPECT_EQ(std::vector<int32_t>(ids, ids + n), listed) << hauls;
  }
  int32_t ids[8] = {};
  int32_t n = 8;
  EXPECT_EQ(rpcfaultGetFullList(&n, ids, 12350, 1, 0), 0) << "not a haul of Озёрная";
}

// Two started faults wait on 4СП for its transition into occupied (type 9,
// value 1): one change fires only the first picker in list order, whose
// fault attaches; the second fires at the next such change. A fault whose
// criterion already holds when it starts attaches at once.
TEST_F(SampleFaultTest, OneChangeFiresOnlyTheFirstPickerOfAnObject) {
  const int32_t section = static_cast<int32_t>(FindObjectByName(A("4СП")));
  auto waiting = [&](const char* name, int32_t type, int32_t value, int8_t negate) {
    BlankFault_t b;
    b.names = {name};
    b.objects = {section};
    b.criteria = {FaultCriterion{type, 1, value, 0, negate}};
    const int32_t key = Faults().Add(b);
    Facade().ScheduleStart(kStart + 10, key);
    return key;
  };
  const int32_t first = waiting("первая", 9, 1, 0);
  const int32_t second = waiting("вторая", 9, 1, 0);
  const int32_t already = waiting("уже", 1, 1, 1);  // "!.состояние = <занят>": holds on a free section
  StepTo(kStart + 10);
  EXPECT_EQ(Faults().FindByKey(first)->status, kStatusStarted);
  EXPECT_EQ(Faults().FindByKey(second)->status, kStatusStarted);
  EXPECT_EQ(Faults().FindByKey(already)->status, kStatusFired) << "its criterion held when it started";
  ASSERT_EQ(Facade().Processes().ByKey(first)->Pickers().size(), 1u);
  EXPECT_EQ(Facade().Processes().ByKey(first)->Pickers()[0]->UnmetCount(), 1);

  TheElementEvents().SectionOccupied(static_cast<uint32_t>(section));
  EXPECT_EQ(Faults().FindByKey(first)->status, kStatusFired);
  EXPECT_EQ(Faults().FindByKey(second)->status, kStatusStarted) << "one change, one picker";
  EXPECT_TRUE(Facade().Processes().ByKey(first)->Pickers().empty()) << "its pickers are gone";
  EXPECT_TRUE(EventSays(first, "По критериям объект 4СП"));

  TheElementEvents().SectionFreed(static_cast<uint32_t>(section));
  EXPECT_EQ(Faults().FindByKey(second)->status, kStatusStarted) << "freeing is no transition into occupied";
  TheElementEvents().SectionOccupied(static_cast<uint32_t>(section));
  EXPECT_EQ(Faults().FindByKey(second)->status, kStatusFired);
}

// An object behaviour whose last step is a pause starts again from its
// first step while the fault lasts: 4СП, occupied for 30 s and free for
// 30 s, is occupied again a minute after the fault fired, and its second
// round frees it again; after the fault is repaired nothing drives it.
TEST_F(SampleFaultTest, ABehaviourEndingInAPauseRepeatsWhileTheFaultLasts) {
  ASSERT_TRUE(Faults().EnableFault(fault_, false)) << "the lesson's own fault of 4СП stays off";
  const recstore::DbAddr section = FindObjectByName(A("4СП"));
  const auto control = [](int32_t state) {
    BlankCommonAct step;
    step.states = {state};
    step.targetState = state;
    return step;
  };
  BlankCommonAct pause;
  pause.duration = 30;
  BlankFault_t b;
  b.names = {"мигающий участок"};
  b.kind = kFaultOfObject;
  b.objects = {static_cast<int32_t>(section)};
  b.objectBehaviour = {control(1), pause, control(0), pause};
  const int32_t fired = kStart + 5;
  const int32_t key = Faults().Add(b);
  Facade().ScheduleStart(fired, key);

  const struct {
    int32_t second;
    int occupied;
  } expect[] = {
      {fired, 1}, {fired + 29, 1}, {fired + 30, 0}, {fired + 59, 0}, {fired + 60, 1}, {fired + 90, 0}, {fired + 120, 1},
  };
  for (const auto& e : expect) {
    StepTo(e.second);
    ASSERT_EQ(Faults().FindByKey(key)->status, kStatusFired) << e.second - fired;
    EXPECT_EQ(State(A("4СП")) & 1, e.occupied) << "at " << e.second - fired << " s";
  }
  ASSERT_TRUE(Facade().CompleteFault(key));
  StepTo(fired + 180);
  EXPECT_EQ(State(A("4СП")) & 1, 0) << "repaired and free: no step drives it any more";
}

// The lesson as the program loads it, at its own start 02.09.2024 08:00:
// the scenario input to Березино and the fault on 4СП come at 08:01. An
// unattended run writes the input's box text to the debug trace.
class SampleLessonInputTest : public SampleSinkFixture {
 protected:
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const std::string lesson = std::string(VEL_SAMPLE_DIR) + "/lesson/";
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings() + "[вводные]\r\nшаблоны_неисправности=" + lesson +
                                       "fault_templates.txt\r\nнеисправности=" + lesson + "faults.txt\r\n" +
                                       "файл_вводные=" + lesson + "inputs.txt\r\n"));
    LoadObjectTable(false);
    SetExchangeMode(Exchange::Local);
    SeGlobal().SetModelCommandSink(true);
    SetExchangeMode(Exchange::Local);
    ClearRouteLists();
    TimedCommandQueue::Instance().Clear();
    GameClock::Instance().Set(kLessonStart, 0);
    LastSimulatedSecond() = kLessonStart;
    SimSecond() = kLessonStart;
    CurrentModelSecond() = kLessonStart;
    SetUnattendedRun(true);
    StartFaultService();
    ScenarioInputsLoad();
  }
  void TearDown() override {
    SetUnattendedRun(false);
    ScenarioInputsClear();
    SetExchangeMode(Exchange::Field);
    SampleSinkFixture::TearDown();
    ::unsetenv("TZ");
    ::tzset();
  }
  std::string Trace() {
    FlushTraces();
    return dir_.Read("system.dbg");
  }
  static constexpr int32_t kLessonStart = 1725264000;  // 02.09.2024 08:00 UTC
};

TEST_F(SampleLessonInputTest, TheInputAnnouncesTheFaultAtItsMinute) {
  ASSERT_EQ(GetFaultManager()->Manager().Count(), 1u);
  EXPECT_EQ(GetFaultManager()->Manager().At(0)->start, kLessonStart + 60);
  EXPECT_NE(Trace().find("inputs.txt\": вводных 1, ошибок 0"), std::string::npos) << Trace();
  EXPECT_EQ(ScenarioInputs().NextDueTime, kLessonStart + 60);
  while (LastSimulatedSecond() < kLessonStart + 59) Step();
  EXPECT_EQ(Trace().find("Сработала вводная"), std::string::npos) << "not before its minute";

  Step();
  EXPECT_NE(Trace().find("Сработала вводная: Неисправность рельсовой цепи 4СП: участок занят без поезда"),
            std::string::npos)
      << Trace();
  EXPECT_EQ(State(A("4СП")) & 1, 1) << "the fault holds 4СП at the same second";
  qz_VectorOf<ScenarioInput> inputs(&ScenarioInputs().Inputs);
  ASSERT_EQ(inputs.Count(), 1u);
  EXPECT_EQ(inputs[0].State, kScenarioDone);
  EXPECT_EQ(ScenarioInputs().NextDueId, -1);
}

// A crew's text reaches the operators with every mark filled from the
// fault: the object, its station, the game time, and nothing where this
// system has no value (the kilometre posts).
TEST_F(SampleLessonInputTest, ACrewsTextHasItsMarksFilled) {
  BlankCommonAct say;
  say.text = "!ОБЪЕКТ! !СТАНЦИЯ! [!КМПК_Н!!ПЕ!] !ДЛИНА! !ВРЕМЯ_ТЕК!";
  RepairGroup automatic;
  automatic.duty = "ДС";
  automatic.flag = 1;
  automatic.steps = {say};
  BlankFault_t b;
  b.names = {"текст бригады"};
  b.kind = kFaultOfObject;
  const recstore::DbAddr section = FindObjectByName(A("4СП"));
  b.objects = {static_cast<int32_t>(section)};
  b.repairs = {automatic};
  FaultManagerFacade& faults = *GetFaultManager();
  const int32_t key = faults.Manager().Add(b);
  faults.ScheduleStart(kLessonStart + 1, key);
  Step();
  const std::string length = std::to_string(qz::Value(o_base(section).EXTENT_WAY));
  const std::string trace = Trace();
  EXPECT_NE(trace.find(": 4СП ст." + StationDisplayName(StationCode(1)) + " [] " + length + " 08:00 02.09.2024"),
            std::string::npos)
      << trace;
  EXPECT_EQ(trace.find("!КМПК_Н!"), std::string::npos);
}

// The track a crew names: a station's track by the number its name begins
// with (Березино has one park, so no park is named), a haul section by its
// main track and the haul's two stations, a main track's Roman numeral by
// nothing.
TEST_F(SampleLessonInputTest, ACrewNamesTheTrackOfTheFaultsPlace) {
  const std::string station = "ст." + StationDisplayName(StationCode(1));
  int32_t first = 0, second = 0;
  ASSERT_TRUE(SpanStationsOfObject(FindObjectByName(A("Н3П'2")), first, second));
  const std::string haul = "пер. " + StationDisplayName(first) + "-" + StationDisplayName(second);
  const struct {
    const char* object;
    std::string station, track;
  } cases[] = {
      {"4СП", station, "путь 4"},
      {"3П", station, "путь 3"},
      {"IП", station, ""},
      {"Н3П'2", haul, "1 гл.п."},
  };
  FaultManagerFacade& faults = *GetFaultManager();
  for (const auto& c : cases) {
    BlankCommonAct say;
    say.text = "<!ОБЪЕКТ!|!СТАНЦИЯ!|!ПУТЬ!>";
    RepairGroup automatic;
    automatic.duty = "ДС";
    automatic.flag = 1;
    automatic.steps = {say};
    BlankFault_t b;
    b.names = {std::string("путь бригады ") + c.object};
    b.kind = kFaultOfObject;
    b.objects = {static_cast<int32_t>(FindObjectByName(A(c.object)))};
    b.repairs = {automatic};
    faults.ScheduleStart(LastSimulatedSecond() + 1, faults.Manager().Add(b));
  }
  Step();
  const std::string trace = Trace();
  for (const auto& c : cases) {
    const std::string want = std::string("<") + c.object + "|" + c.station + "|" + c.track + ">";
    EXPECT_NE(trace.find(want), std::string::npos) << want << "\n" << trace;
  }
  EXPECT_EQ(trace.find("!ПУТЬ!"), std::string::npos);
}

}  // namespace
