// The fault manager's answers to the model interface: the protocol as the
// list views take it, a fault's entries and an object's current fault.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Lgk/FaultManager.h"
#include "Lgk/FaultService.h"
#include "Lgk/RepairProcess.h"
#include "Net/ModelInterface.h"
#include "Se/SeGlobal.h"
#include "Simulate/SimulationClock.h"
#include "qzlib/Packed.h"

namespace {

// Every test starts with one derailment fault on unit 900 that holds two protocol entries, and the
// tests then query it through the rpcfault calls as a list view would.
class FaultRemoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SimSecond() = 1000;
    // The service has to be running before its manager is fetched, since heaven points into the
    // manager that the service provides.
    StartFaultService();
    heaven = &GetFaultManager()->Manager();
    key = heaven->RaiseFault("СХОД", BlankFault_t("", "Сход поезда", 0, 0), 900);
    ASSERT_NE(key, 0);
    heaven->AddEventText(key, "Неисправность на экране");
    // The entry belongs to two journals at once, and its 1100 repeated letters make it longer than
    // the 1024 bytes a list record keeps.
    FaultEvent journal("Запись в ДУ-46: " + std::string(1100, 'ж'), 3, "Иванов", 2, kJournalDu46 | kJournalVt100, 0);
    heaven->AddEvent(key, journal);
  }
  // Borrowed from the fault service, not owned by the fixture.
  Heaven* heaven = nullptr;
  int32_t key = 0;
};

TEST_F(FaultRemoteTest, TheProtocolListCarriesEachEntryWithItsFault) {
  int32_t count = -1;
  // One shared journal bit is enough for a match: the entry marked both kJournalDu46 and
  // kJournalVt100 is counted here, and the plain one is not.
  ASSERT_EQ(rpcfaultGetListCount(kJournalDu46, &count), 1);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(rpcfaultGetListCount(255, &count), 1);
  EXPECT_EQ(count, 2);

  std::vector<FaultListEntry> out(3);
  // The buffer is filled with a non-zero pattern so that zeros found later in the third record
  // must have been written by the call.
  std::memset(out.data(), 0x5A, sizeof(FaultListEntry) * out.size());
  int32_t filled = -1;
  ASSERT_EQ(rpcfaultGetList(255, 3, out.data(), &filled), 1);
  ASSERT_EQ(filled, 2);
  FaultListTransferRecord rec[3];
  // The copy relies on both record types having the same size; otherwise the second and third
  // records would be read from the wrong offsets.
  std::memcpy(rec, out.data(), sizeof rec);
  const std::string name = "СХОД(" + std::to_string(key) + ")";
  EXPECT_EQ(std::string(rec[0].faultName), name);
  EXPECT_EQ(qz::Value(rec[0].faultKey), key);
  EXPECT_EQ(std::string(rec[0].message), "Неисправность на экране");
  EXPECT_LT(qz::Value(rec[0].number), qz::Value(rec[1].number)) << "in event-number order";
  EXPECT_EQ(JournalTexts(rec[1].journal), "ДУ-46, ВТ-100");
  // A text that fills the field leaves no room for a closing zero, so the string is built from the
  // field's size and not as a C string.
  EXPECT_EQ(std::string(rec[1].message, sizeof rec[1].message), ("Запись в ДУ-46: " + std::string(1100, 'ж')).substr(0, 1024));
  EXPECT_EQ(std::string(rec[1].authorSurname), "Иванов");
  const FaultListTransferRecord zero{};
  EXPECT_EQ(std::memcmp(&rec[2], &zero, sizeof zero), 0) << "the room beyond is zero-filled";

  ASSERT_EQ(rpcfaultGetList(255, 1, out.data(), &filled), 1);
  EXPECT_EQ(filled, 1) << "no more than the room";
  // Room for no entries is refused with 0, not answered as an empty list.
  EXPECT_EQ(rpcfaultGetList(255, 0, out.data(), &filled), 0);
}

TEST_F(FaultRemoteTest, AFaultsEntriesAndAUnitsCurrentFault) {
  // Starting at -1 shows whether a call really wrote its result.
  int32_t count = -1, fault = -1;
  ASSERT_EQ(rpcfaultGetEventCount(key, &count), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(rpcfaultGetEventCount(key + 1, &count), 0);
  ASSERT_EQ(rpcfaultGetObjectFault(900, &fault), 1);
  EXPECT_EQ(fault, key);
  heaven->SetFaultStatus(key, kStatusRepaired);
  EXPECT_EQ(rpcfaultGetObjectFault(900, &fault), 0) << "a repaired fault is no current fault";
  // The failed query also overwrites the key left by the earlier answer with 0.
  EXPECT_EQ(fault, 0);
}

TEST_F(FaultRemoteTest, APupilsWorkstationAnswersNothing) {
  SetExchangeMode(Exchange::Pupil);
  SeGlobal().SetModelCommandSink(false);
  int32_t count = -1, filled = -1;
  FaultListEntry entry;
  EXPECT_EQ(rpcfaultGetListCount(255, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(rpcfaultGetList(255, 1, &entry, &filled), 0);
  EXPECT_EQ(filled, 0);
  // The exchange mode outlives the test and SetUp does not reset it, so it is put back here for
  // the tests that follow.
  SetExchangeMode(Exchange::Field);
  SeGlobal().SetModelCommandSink(false);
}

// A locomotive that brings its fault into a depot hands the fault's repair
// the depot's arrival, which a step of the repair waits for.
TEST_F(FaultRemoteTest, ADepotArrivalReachesTheFaultsRepair) {
  BlankCommonAct arrival;
  arrival.explicitKind = kStepWaitSignal;
  arrival.text = "прибытие_депо";
  RepairGroup group;
  group.duty = "ШН";
  group.steps = {arrival};
  BlankFault_t blank;
  blank.names = {"Ремонт в депо"};
  blank.repairs = {group};
  FaultManagerFacade* facade = GetFaultManager();
  const int32_t repair = facade->Manager().Add(blank);
  // Add alone schedules nothing here, so the start is entered by hand. Tick(1000) then makes the
  // process that ByKey looks up.
  facade->ScheduleStart(1000, repair);
  facade->Tick(1000);
  FaultProcess* process = facade->Processes().ByKey(repair);
  ASSERT_NE(process, nullptr);
  process->Attach(0, 0);
  // The track fitter is called and waits for the locomotive.
  facade->Messenger().ReportCall(8, repair, FaultEvent("прошу прибыть", 1, "Иванов", 2, kJournalDu46, 0));
  // The repair exists once duty 8, whose short name is "ШН", has been called; that name matches
  // the group's duty, and the group's only step now waits for the arrival text.
  ASSERT_NE(process->Repair(), nullptr);
  ASSERT_TRUE(facade->IsRepairTextAwaited("прибытие_депо", repair));

  SetExchangeMode(Exchange::Pupil);
  SeGlobal().SetModelCommandSink(false);
  EXPECT_FALSE(rpcsetDepotLoco(repair, "прибытие_депо")) << "a pupil's workstation hands nothing over";
  SetExchangeMode(Exchange::Field);
  SeGlobal().SetModelCommandSink(false);
  EXPECT_FALSE(rpcsetDepotLoco(repair + 1000, "прибытие_депо")) << "no process of that fault";
  EXPECT_FALSE(rpcsetDepotLoco(0, "прибытие_депо"));
  // None of the three refused calls moved the repair on, so the single finished step below comes
  // from the accepted call alone.
  EXPECT_EQ(process->Repair()->FinishedCount(), 0);
  EXPECT_TRUE(rpcsetDepotLoco(repair, "прибытие_депо"));
  EXPECT_FALSE(facade->IsRepairTextAwaited("прибытие_депо", repair));
  EXPECT_EQ(process->Repair()->FinishedCount(), 1) << "the step waiting for the arrival went on";
}

}  // namespace
