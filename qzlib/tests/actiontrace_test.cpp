/*
 * Checks the text that ActionTrace writes for traced objects and for actions of rolling units. The
 * fixture installs hooks that stand for a tiny model with a fixed game time, so the expected
 * output can be compared character by character. Each test gives ActionTrace a D_Xprintf on a file
 * in folder_ and reads that file back after the dumps.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "qzlib/trace.h"
#include "test_support.h"

namespace {

// Index 5 leads to 0x1005, which CurrentRecord maps to 0x2005, and MemoryIndex gives 9 for that.
// Other indexes yield 0, meaning no object.
uint32_t DbaByIndex(uint16_t index) { return index == 5 ? 0x1005 : index == 9 ? 0x2005 : 0; }
uint32_t CurrentRecord(uint32_t dba) { return dba == 0x1005 ? 0x2005 : dba; }  // 5 was moved to 9
uint16_t MemoryIndex(uint32_t dba) { return dba == 0x2005 ? 9 : 0; }
std::string Name(uint32_t dba) { return dba == 0x2005 ? "Стр1" : "?"; }
// 43205 seconds, shown as 12:00:05 in the expected texts.
int32_t GameSecond() { return 12 * 3600 + 5; }

class ActionTraceTest : public ErrorFolderTest {
 protected:
  void SetUp() override {
    ErrorFolderTest::SetUp();
    ActionTrace::Hooks hooks;
    hooks.objectDbaByIndex = DbaByIndex;
    hooks.findCurrentRecord = CurrentRecord;
    hooks.objectMemoryIndex = MemoryIndex;
    hooks.objectName = Name;
    hooks.currentGameSecond = GameSecond;
    ActionTrace::SetHooks(hooks);
  }
  void TearDown() override {
    // SetHooks is static, so the hooks outlive the test's own trace object and are put back to
    // defaults here.
    ActionTrace::SetHooks(ActionTrace::Hooks{});
    ErrorFolderTest::TearDown();
  }
};

}  // namespace

TEST_F(ActionTraceTest, TracedObjectsGetAHeadingEveryThirteenChanges) {
  const std::string path = (folder_ / "action.dbg").string();
  D_Xprintf sink(path.c_str(), 1 << 20);
  ActionTrace trace(&sink);
  trace.TraceObject(3);  // no object at that index
  EXPECT_FALSE(trace.Active());
  trace.TraceObject(5);
  EXPECT_EQ(trace.Traced(), std::vector<uint32_t>{9}) << "followed to the current record";
  EXPECT_TRUE(trace.Active());
  trace.SetNote("проба");

  trace.DumpObjects(4, 1, "objdraw");  // not traced
  EXPECT_EQ(Read("action.dbg"), "");
  trace.DumpObjects(9, 0x1A, "objdraw");
  const std::string expected =
      "\nпроба\n"
      "     hp= :       9     .\n"
      "    dba= :      2005   .\n"
      "objname= :      Стр1   .\n"
      "======== :     -----   .\n"
      "12:00:05 :    objdraw  .\n"
      "         :       1A    .\n";
  EXPECT_EQ(Read("action.dbg"), expected) << "written at once";
  // With the dump above these make 13 under one heading; the fourteenth, below, must bring the
  // second.
  for (int i = 0; i < 12; ++i) trace.DumpObjects(9, i, "od-reread");
  EXPECT_EQ(CountOf(Read("action.dbg"), "========"), 1u);
  trace.DumpObjects(9, 0, "objdr.x");
  EXPECT_EQ(CountOf(Read("action.dbg"), "========"), 2u);
}

TEST_F(ActionTraceTest, ActionsOfTracedRollingUnits) {
  const std::string path = (folder_ / "hem.dbg").string();
  D_Xprintf sink(path.c_str(), 1 << 20);
  ActionTrace trace(&sink);
  // Here the traced number is a rolling unit's dba, which is compared with record.rollingUnitDba.
  trace.TraceObject(0x123456);
  HemActionRecord record;
  record.rollingUnitDba = 0x654321;
  trace.DumpActions(record);
  EXPECT_EQ(Read("hem.dbg"), "") << "not traced";

  record.rollingUnitDba = 0x123456;
  record.action = 16;
  // Forty days after 1 January is 10 February, and 3600 seconds more make it 01:00.
  record.time = 86400 * 40 + 3600;  // 10 February 1970 01:00
  record.relatedDba = 0xAB;
  record.secondRelatedDba = 0xCD;
  trace.DumpActions(record);
  record.action = 34;
  record.comment = "стоянка";
  trace.DumpActions(record);
  // A code without a name is expected as ha_?(200), and a null comment as an empty column.
  record.action = 200;
  record.comment = nullptr;
  trace.DumpActions(record);
  EXPECT_EQ(Read("hem.dbg"),
            "01.01 12:00:05  10.02 01:00:00 PeDBA=123456 ha_LOKOMOTIVE_HOOK   IU_dba=AB ToFrom_dba=CD\n"
            "01.01 12:00:05  10.02 01:00:00 PeDBA=123456 ha_STOP            стоянка  IU_dba=AB ToFrom_dba=CD\n"
            "01.01 12:00:05  10.02 01:00:00 PeDBA=123456 ha_?(200)            IU_dba=AB ToFrom_dba=CD\n");
}
