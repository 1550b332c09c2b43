// The repair of a fired fault without a model: its groups wait for their
// duties' calls, run their pauses, messages and synchronisation points,
// and complete the repair when every required group has finished; the
// crew-call messenger wakes the pauses and tells first from repeated calls.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Lgk/FaultManager.h"
#include "Lgk/FaultRecords.h"
#include "Lgk/RepairProcess.h"
#include "Simulate/SimulationClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "wl/msgbox.h"
#include "wl/testing.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kShn = 8, kPd = 16, kDs = 1;

BlankCommonAct Pause(int32_t seconds) {
  BlankCommonAct s;
  s.duration = seconds;
  return s;
}
BlankCommonAct Message(const std::string& text, uint32_t flags, uint32_t kind) {
  BlankCommonAct s;
  s.text = text;
  s.protocolFlags = flags;
  s.messageKind = kind;
  return s;
}
BlankCommonAct Sync(const std::string& point) {
  BlankCommonAct s;
  s.explicitKind = kStepSync;
  s.text = point;
  return s;
}
BlankCommonAct AwaitSignal(const std::string& text) {
  BlankCommonAct s;
  s.explicitKind = kStepWaitSignal;
  s.text = text;
  return s;
}
RepairGroup Group(const std::string& duty, int32_t flag, std::vector<BlankCommonAct> steps) {
  RepairGroup g;
  g.duty = duty;
  g.flag = flag;
  g.steps = std::move(steps);
  return g;
}

// A fault with these repair groups, started and attached (it has no
// object, so only its repair acts) at game second 1000.
class RepairTest : public ::testing::Test {
 protected:
  // The settings in use name no service time: the 300 s default.
  void SetUp() override {
    ASSERT_TRUE(ProfileSetFile(folder_.Write("ambrin.ini", "[ТренажерНастройка]\r\n").c_str()));
    wl::testing::Pump();  // the toolkit is up, as in the program, for the boxes the repair posts
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  }
  // The boxes posted are shown and answered here, not left to the next
  // test's event loop.
  void TearDown() override {
    wl::testing::Pump();
    wl::testing::SetMessageBoxHook(nullptr);
  }
  void Fire(std::vector<RepairGroup> groups) {
    SimSecond() = 1000;
    BlankFault_t blank;
    blank.names = {"Ремонт"};
    blank.repairs = std::move(groups);
    key_ = facade_->Manager().Add(blank);
    facade_->ScheduleStart(1000, key_);
    facade_->Tick(1000);
    ASSERT_NE(Process(), nullptr);
    Process()->Attach(0, 0);
    ASSERT_NE(Repair(), nullptr);
  }
  FaultProcess* Process() { return facade_->Processes().ByKey(key_); }
  BPicker* Repair() { return Process() ? Process()->Repair() : nullptr; }
  void Call(int32_t duty, const std::string& text = "прошу прибыть") {
    facade_->Messenger().ReportCall(duty, key_, FaultEvent(text, kDs, "Иванов", 2, kJournalDu46, 0));
  }
  // Every game second up to `second`, as the simulation step runs them.
  void RunTo(int32_t second) {
    while (SimSecond() < second) {
      ++SimSecond();
      facade_->SecondPassed(SimSecond());
    }
  }
  // The game second of the fault's first protocol entry with the text
  // (open requests included); -1 none.
  int32_t When(const std::string& text) const {
    for (const auto& [key, e] : facade_->Manager().ListEvents(255))
      if (key == key_ && e.message == text) return e.head.gameTime;
    return -1;
  }
  int32_t Status() const { return facade_->Manager().FindByKey(key_)->status; }

  void Reset() { facade_ = std::make_unique<FaultManagerFacade>(); }

  testsupport::TempFolder folder_{"vel-repair"};
  std::unique_ptr<FaultManagerFacade> facade_ = std::make_unique<FaultManagerFacade>();
  int32_t key_ = 0;
};

// A called group runs its message, pause and report; the repair completes
// when the last required group has finished, and the process goes at the
// next tick.
TEST_F(RepairTest, ACalledGroupRunsToTheEndAndCompletesTheRepair) {
  Fire({Group("ШН", 0, {Message("Прибытие на место неисправности", 1, 2), Pause(600), Message("Исправлено", kJournalScreen, 4)})});
  EXPECT_EQ(Status(), kStatusFired);
  EXPECT_EQ(Repair()->StatusText(), " Ожидается вызов ШН");
  EXPECT_EQ(Repair()->DutiesNotStarted(4), std::vector<int32_t>{kShn});

  RunTo(1010);
  Call(kShn);
  EXPECT_EQ(When("Сообщено ШН прошу прибыть"), 1010);
  EXPECT_EQ(When("ШН начинает работу"), 1010) << "the arrival starts the work";
  EXPECT_EQ(When("Прибыл для устранения"), 1010);
  EXPECT_EQ(Repair()->StatusText(), "Работы выполняет: ШН");
  EXPECT_TRUE(Repair()->DutiesNotStarted(4).empty());
  int32_t total = -1, spent = -1;
  RunTo(1110);
  ASSERT_TRUE(Repair()->GroupTimes(kShn, total, spent));
  EXPECT_EQ(total, 600);
  EXPECT_EQ(spent, 100);
  EXPECT_FALSE(Repair()->GroupTimes(kPd, total, spent)) << "no group of that duty";
  EXPECT_EQ(total, 0);

  RunTo(1609);
  EXPECT_EQ(Status(), kStatusFired);
  RunTo(1610);
  EXPECT_EQ(When("ШН закончил работу"), 1610);
  EXPECT_EQ(Status(), kStatusRepaired);
  EXPECT_NE(When("Исправление неисправности заняло 0 час. 00 мин. 00 сек. реального времени."), -1);
  EXPECT_EQ(When("Исправлено"), -1) << "a crew's message goes to the pupils, not into the protocol";
  RunTo(1611);
  EXPECT_EQ(Process(), nullptr);
}

// The first call of a duty reports "Сообщено" and starts its work; a
// second reports "Повторный вызов" and changes nothing.
TEST_F(RepairTest, ARepeatedCallIsReportedAndChangesNothing) {
  Fire({Group("ШН", 0, {Pause(100), Message("Готово", kJournalScreen, 4)})});
  Call(kShn, "первый");
  RunTo(1050);
  Call(kShn, "второй");
  EXPECT_NE(When("Сообщено ШН первый"), -1);
  EXPECT_NE(When("Повторный вызов ШН"), -1);
  EXPECT_EQ(When("Сообщено ШН второй"), -1);
  RunTo(1099);
  EXPECT_EQ(Status(), kStatusFired) << "the pause was not started again";
  RunTo(1100);
  EXPECT_EQ(Status(), kStatusRepaired);
}

// A duty the fault does not list works "ВремяРаботыЛишнихСлужб" (300 s)
// and reports that it has nothing to repair; its group never counts, and a
// required group never called keeps the repair open.
TEST_F(RepairTest, AnUnlistedDutyWorksThePauseAndNeverCountsAndAnUncalledOneBlocks) {
  Fire({Group("ШН", 0, {Pause(10)}), Group("ПД", 0, {Pause(10)})});
  Call(kDs);
  int32_t total = 0, spent = 0;
  ASSERT_TRUE(Repair()->GroupTimes(kDs, total, spent));
  EXPECT_EQ(total, 300);
  EXPECT_EQ(Repair()->Groups().back()->flag, 2);
  EXPECT_EQ(Repair()->Groups().back()->steps.back()->step.text,
            "Неисправностей на объекте !ОБЪЕКТ! по моей службе нет.");
  Call(kShn);
  RunTo(1400);
  EXPECT_EQ(Repair()->Groups().back()->steps.back()->state, 2) << "its message was sent at 1300";
  EXPECT_EQ(Repair()->FinishedCount(), 1);
  EXPECT_EQ(Repair()->RequiredCount(), 2);
  EXPECT_EQ(Repair()->StatusText(), " Ожидается вызов ПД");
  EXPECT_EQ(Status(), kStatusFired);
}

// A required group whose duty the lesson gave no work (no steps), called or
// automatic, counts as done: the repair never waits for it, the status
// texts name only the groups that work, and the repair completes when the
// others have finished.
TEST_F(RepairTest, AnEmptyRequiredGroupCountsAsDone) {
  for (const int32_t flag : {0, 1}) {
    SCOPED_TRACE(flag == 0 ? "called" : "automatic");
    Reset();
    Fire({Group("ПД", flag, {}), Group("ШН", 0, {Pause(10)})});
    EXPECT_EQ(Repair()->RequiredCount(), 1);
    EXPECT_EQ(Repair()->StatusText(), " Ожидается вызов ШН");
    Call(kShn);
    EXPECT_EQ(Repair()->StatusText(), "Работы выполняет: ШН");
    RunTo(1009);
    EXPECT_EQ(Status(), kStatusFired);
    RunTo(1010);
    EXPECT_EQ(Status(), kStatusRepaired);
  }
}

// Two duties meeting at a point: the first waits (" ожидает "), the second
// releases both (" начинают работу").
TEST_F(RepairTest, TheLastToArriveAtAPointReleasesTheOthers) {
  Fire({Group("ШН", 0, {Sync("на месте"), Pause(30)}), Group("ПД", 0, {Sync("на месте"), Pause(20)})});
  Call(kShn);
  EXPECT_EQ(When("ШН ожидает "), 1000);
  EXPECT_EQ(Repair()->StatusText(), " Ожидается вызов ПД");
  RunTo(1005);
  Call(kPd);
  EXPECT_EQ(When("ШН ,ПД  начинают работу"), 1005);
  EXPECT_EQ(Repair()->StatusText(), "Работы выполняет: ШН, ПД");
  RunTo(1025);
  EXPECT_EQ(When("ПД закончил работу"), 1025);
  RunTo(1035);
  EXPECT_EQ(When("ШН закончил работу"), 1035) << "its pause began when it was released";
  EXPECT_EQ(Status(), kStatusRepaired);
}

// Pauses ending at 1100, 1050 and 1070 wake the process at 1050, 1070,
// 1100, one wake-up pending at a time.
TEST_F(RepairTest, PausesWakeTheProcessInTheOrderOfTheirEnds) {
  Fire({Group("ШН", 0, {Pause(100)}), Group("ПД", 0, {Pause(50)}), Group("ДС", 0, {Pause(70)})});
  Call(kShn);
  Call(kPd);
  Call(kDs);
  ASSERT_EQ(facade_->Messenger().Pending().size(), 1u);
  EXPECT_EQ(facade_->Messenger().Pending().begin()->second, 1050);
  RunTo(1200);
  EXPECT_EQ(When("ПД закончил работу"), 1050);
  EXPECT_EQ(When("ДС закончил работу"), 1070);
  EXPECT_EQ(When("ШН закончил работу"), 1100);
  EXPECT_TRUE(facade_->Messenger().Pending().empty());
}

// Automatic groups begin at once and finish silently; the completion names
// the notified duties that were never told, one or several.
TEST_F(RepairTest, TheCompletionNamesTheDutiesNeverTold) {
  struct Case {
    std::vector<RepairGroup> groups;
    std::string text;
  };
  const Case cases[] = {
      {{Group("ШН", 1, {Pause(10)}), Group("ПД", 2, {Message("Извещение получено", 4, 4)})}, "Не был извещен ПД"},
      {{Group("ШН", 1, {Pause(10)}), Group("ПД", 2, {Message("x", 4, 4)}), Group("ДС", 2, {Message("y", 4, 4)})},
       "Не были извещены: ПД, ДС"},
  };
  for (const Case& c : cases) {
    FaultManagerFacade fresh;
    Reset();
    Fire(c.groups);
    EXPECT_EQ(Repair()->StatusText(), " Ожидается вызов ПД") << c.text;
    RunTo(1010);
    EXPECT_EQ(When(c.text), 1010);
    EXPECT_EQ(When("ШН закончил работу"), -1) << "an automatic group finishes silently";
    EXPECT_EQ(Status(), kStatusRepaired);
  }
}

// A step waiting for a repair text that had already arrived goes on at
// once; one that arrives later resumes it; the awaited texts are asked.
TEST_F(RepairTest, AnAwaitedTextCompletesItsStepWhenEverItArrives) {
  Fire({Group("ШН", 0, {AwaitSignal("НВП+")}), Group("ПД", 0, {AwaitSignal("готово")})});
  facade_->SendRepairText("НВП+", key_, 0);
  EXPECT_TRUE(facade_->IsRepairTextAwaited("готово", key_));
  EXPECT_FALSE(facade_->IsRepairTextAwaited("готово ", key_)) << "byte for byte";
  Call(kShn);
  EXPECT_EQ(Repair()->FinishedCount(), 1);
  Call(kPd);
  EXPECT_EQ(Repair()->FinishedCount(), 1);
  facade_->SendRepairText("готово", 0, 0);
  EXPECT_EQ(Status(), kStatusRepaired);
}

// A saved repair resumes its pause for the game time it had left, and a
// pause whose time passed fires a second after the load.
TEST_F(RepairTest, ARestoredPauseResumesForItsTimeLeft) {
  struct Case {
    int32_t loadedAt;
    int32_t finishes;
  };
  for (const Case c : {Case{1100, 1300}, Case{1400, 1401}}) {
    Reset();
    Fire({Group("ШН", 0, {Pause(300)})});
    Call(kShn);
    RunTo(1100);
    const std::string block = facade_->SaveBlock();

    FaultManagerFacade restored;
    SimSecond() = c.loadedAt;
    ASSERT_EQ(restored.LoadBlock(block), block.size());
    const BPicker* repair = restored.Processes().ByKey(key_)->Repair();
    ASSERT_NE(repair, nullptr);
    EXPECT_EQ(repair->StatusText(), "Работы выполняет: ШН");
    ASSERT_EQ(restored.Messenger().Pending().size(), 1u);
    EXPECT_EQ(restored.Messenger().Pending().begin()->second, c.finishes) << c.loadedAt;
    while (SimSecond() < c.finishes) restored.SecondPassed(++SimSecond());
    EXPECT_EQ(restored.Manager().FindByKey(key_)->status, kStatusRepaired) << c.loadedAt;
    SimSecond() = 1100;
  }
}

// A duty waiting at a meeting point when the game was saved waits there
// again after the restore, and the other's arrival releases both.
TEST_F(RepairTest, ARestoredMeetingPointStillReleasesWhoWaitsThere) {
  Fire({Group("ШН", 0, {Sync("на месте"), Pause(30)}), Group("ПД", 0, {Sync("на месте"), Pause(20)})});
  Call(kShn);
  const std::string block = facade_->SaveBlock();

  FaultManagerFacade restored;
  ASSERT_EQ(restored.LoadBlock(block), block.size());
  BPicker& repair = *restored.Processes().ByKey(key_)->Repair();
  EXPECT_EQ(repair.StatusText(), " Ожидается вызов ПД");
  restored.Messenger().ReportCall(kPd, key_, FaultEvent("прошу", kDs, "Иванов", 2, kJournalDu46, 0));
  EXPECT_EQ(repair.StatusText(), "Работы выполняет: ШН, ПД");
  while (SimSecond() < 1030) restored.SecondPassed(++SimSecond());
  EXPECT_EQ(restored.Manager().FindByKey(key_)->status, kStatusRepaired);
}

// The crew a saved repair holds is held again in the restored game's pool:
// no other duty is given it, and the repair's completion frees that crew
// and no other.
TEST_F(RepairTest, ARestoredRepairHoldsItsCrewInThePool) {
  Fire({Group("ШН", 0, {Pause(300)})});
  Call(kShn);
  ASSERT_NE(Repair()->CrewOf("ШН"), nullptr);
  const std::string name = Repair()->CrewOf("ШН")->name;
  const std::string block = facade_->SaveBlock();

  FaultManagerFacade restored;
  ASSERT_EQ(restored.LoadBlock(block), block.size());
  auto poolCrew = [&](const std::string& n) -> const RepairCrew* {
    for (const RepairCrew& c : restored.Crews().Crews())
      if (c.name == n) return &c;
    return nullptr;
  };
  const RepairCrew* held = poolCrew(name);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->busy, 1);
  EXPECT_EQ(held->duty, kShn);
  const BPicker& repair = *restored.Processes().ByKey(key_)->Repair();
  ASSERT_NE(repair.CrewOf("ШН"), nullptr);
  EXPECT_EQ(repair.CrewOf("ШН")->id, held->id);

  const RepairCrew other = restored.Crews().Allocate(kPd, kCrewAssignment);
  EXPECT_NE(other.name, name);
  while (SimSecond() < 1300) restored.SecondPassed(++SimSecond());
  ASSERT_EQ(restored.Manager().FindByKey(key_)->status, kStatusRepaired);
  EXPECT_EQ(poolCrew(name)->busy, 0);
  EXPECT_EQ(poolCrew(other.name)->busy, 1) << "the completion frees only the repair's own crew";
}

// The document of a step goes to the desktop's opener (xdg-open, found on
// PATH; here one that writes down its arguments) as the one argument after
// its name, however the name reads; a name that is not an existing file
// inside the lesson's or the program's folder is refused, logged, and
// nothing is started.
TEST_F(RepairTest, AStepsDocumentOpensOnlyInsideTheLessonAndAsOneArgument) {
  testsupport::TempFolder outside("vel-outside");
  const fs::path bin = folder_ / "bin";
  const fs::path args = bin / "args";
  folder_.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + args.string() + "'\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  testsupport::ScopedEnv path("PATH");
  path.Set(bin.string() + ":" + std::getenv("PATH"));
  const std::string errors = ErrorFolder();
  SetErrorFolder(folder_.path().string());

  const std::string odd = folder_.Write("docs/план $(touch pwned); x.txt", "документ");
  outside.Write("doc.txt", "x");
  const std::string prefixSibling = folder_.path().string() + "2";
  testsupport::WriteFile(fs::path(prefixSibling) / "doc.txt", "x");
  const std::string refused[] = {
      "",
      "нет такого.txt",
      "docs",
      "../" + outside.path().filename().string() + "/doc.txt",
      (outside / "doc.txt").string(),
      prefixSibling + "/doc.txt",
  };
  auto step = [](const std::string& name) {
    BlankCommonAct s;
    s.explicitKind = kStepOpenDocument;
    s.argument = name;
    return s;
  };
  for (const std::string& name : refused) {
    EXPECT_FALSE(facade_->OpenStepDocument(step(name))) << name;
    EXPECT_NE(testsupport::ReadFile(folder_ / "serious.err").find("Документ шага неисправности \"" + name + "\" не открыт"),
              std::string::npos)
        << name;
  }
  EXPECT_FALSE(fs::exists(args)) << "nothing was started";

  ASSERT_TRUE(facade_->OpenStepDocument(step("docs/план $(touch pwned); x.txt")));
  const std::string expected = "1\n" + fs::weakly_canonical(odd).string() + "\n";
  std::string got;
  for (int i = 0; i < 2000 && got != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    got = testsupport::ReadFile(args);
  }
  EXPECT_EQ(got, expected);
  EXPECT_FALSE(folder_.Exists("pwned"));
  EXPECT_FALSE(fs::exists("pwned")) << "no shell read the name";

  fs::remove_all(prefixSibling);
  SetErrorFolder(errors);
}

}  // namespace
