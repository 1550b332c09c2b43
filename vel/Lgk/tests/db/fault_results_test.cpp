// The fault manager records its faults and their status changes in the
// results database of a classroom game, through the real reports component
// on the private test server.
#include "../../../../Tallyhold/tests/db/fixture.h"

#include "Lgk/FaultManager.h"
#include "Lgk/FaultService.h"
#include "Simulate/SimulationClock.h"

namespace {

using tallyhold_test::U8;

class FaultResultsTest : public tallyhold_test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const uint64_t lesson = Insert("INSERT INTO sim_lesson (GUID, Polygon_ID, Name) VALUES ('7f2e907c-3b4d-4e5f-9a01-c2d3e4f5a6b7', 1, 'L')");
    game = Insert("INSERT INTO sim_common_game (Lesson_ID, Polygon_ID) VALUES (" + std::to_string(lesson) + ", 1)");
    ASSERT_EQ(games_->SetGameID(static_cast<I4>(game)), S_OK);
    SimSecond() = 1000;
    StartFaultService(common_.Get());
  }
  std::string Fault(int32_t key, const char* column) {
    return SelectText(std::string("SELECT ") + column + " FROM sim_faults WHERE Game_ID = " + std::to_string(game) +
                      " AND Program_ID = " + std::to_string(key));
  }
  uint64_t game = 0;
};

TEST_F(FaultResultsTest, ARaisedFaultAndItsStatusChangesAreRecorded) {
  Heaven& heaven = GetFaultManager()->Manager();
  BlankFault_t crash("", "Крушение поезда", 4242, 0);
  crash.criteriaText = "\tскорость > 10\nтупик\n";
  const int32_t key = heaven.RaiseFault("КРУШЕНИЕ", crash, 9001);
  ASSERT_NE(key, 0);
  EXPECT_EQ(Fault(key, "Fault_name"), U8(u8"КРУШЕНИЕ(") + std::to_string(key) + ")");
  EXPECT_EQ(Fault(key, "Criteries"), U8(u8"скорость > 10,тупик"));
  EXPECT_EQ(Fault(key, "Role_ID"), "2");
  const std::string id = Fault(key, "Fault_ID");
  auto statuses = [&] {
    return SelectText("SELECT GROUP_CONCAT(Status ORDER BY Status) FROM sim_fault_status WHERE Fault_ID = " + id);
  };
  EXPECT_EQ(statuses(), "1") << "one first status, no row for a fault not recorded yet";

  SimSecond() = 1100;
  heaven.SetFaultStatus(key, kStatusFired);
  heaven.SetFaultStatus(key, kStatusRepaired);
  EXPECT_EQ(statuses(), "1,3,7");
  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM sim_fault_status WHERE Fault_ID = 0"), 0);

  // A fault with no objects is never made, nor recorded.
  EXPECT_EQ(heaven.CreateFault(BlankFault_t(), "КРУШЕНИЕ", 0), 0);
  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM sim_faults"), 1);
}

}  // namespace
