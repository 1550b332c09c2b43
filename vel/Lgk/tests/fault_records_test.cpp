// The fault list record and the event record as the fault windows read
// them, and the duty table's callable duties.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Lgk/FaultManager.h"
#include "Lgk/FaultRecords.h"
#include "qzlib/Packed.h"

namespace {

// A train fault whose unit is gone names no number and no index; a fault
// that more than four units joined gives the full count and the first
// four addresses.
TEST(FaultListItems, AGoneUnitAndMoreThanFourUnits) {
  FaultManagerFacade facade;
  BlankFault_t train;
  train.names = {"Поезд стоит"};
  BlankCommonAct stop;
  stop.unitFlag = 1;
  stop.states = {0};
  stop.targetState = 0;
  train.unitBehaviour = {stop};
  train.start = 3600;
  const int32_t key = facade.Manager().Add(train, 0x4242);
  const BodyFault& f = *facade.Manager().FindByKey(key);
  FaultListItem item = MakeFaultListItem(f, &facade.Processes());
  EXPECT_EQ(item.target, 2);
  EXPECT_EQ(item.address, 0x4242);
  EXPECT_STREQ(item.trainNumber, "номер неизвестен");
  EXPECT_EQ(item.trainIndex[0], '\0');
  EXPECT_EQ(item.statusClass, 1);
  EXPECT_EQ(item.unitCount, 0);

  facade.ScheduleStart(3600, key);
  facade.Tick(3600);
  ASSERT_NE(facade.Processes().ByKey(key), nullptr);
  const std::vector<int32_t> units = {101, 102, 103, 104, 105};
  for (int32_t u : units) facade.SendRepairText("НВП+", key, u);
  facade.SendRepairText("ПД+", key, 106);  // not the recovery train
  item = MakeFaultListItem(f, &facade.Processes());
  EXPECT_EQ(item.unitCount, 5);
  EXPECT_EQ(std::vector<int32_t>(item.units, item.units + 4), std::vector<int32_t>(units.begin(), units.begin() + 4));
  EXPECT_EQ(item.statusClass, 2);
}

TEST(FaultEventRecords, DutiesOfSenderAndRecipient) {
  struct Case {
    int32_t sender, recipient;
    int32_t senderCode, recipientCode;
    const char* senderName;
  } cases[] = {
      {8, 0, 8, 0, "ШН"},      // no recipient: its record has code 0
      {77, 16, 0, 16, ""},     // an unknown sender: the empty record
      {130, 128, 130, 128, "ДСП"},
  };
  for (const Case& c : cases) {
    FaultEvent e("текст", c.sender, "Иванов", 2, kJournalDu46, 1);
    e.head.signerPost = c.recipient;
    e.number = 9;
    const FaultEventRecord r = MakeFaultEventRecord(e);
    EXPECT_EQ(r.sender.code, c.senderCode) << c.sender;
    EXPECT_STREQ(r.sender.shortName, c.senderName) << c.sender;
    EXPECT_EQ(qz::Value(r.recipient.code), c.recipientCode) << c.sender;
    EXPECT_EQ(std::string(r.senderName, strnlen(r.senderName, sizeof r.senderName)), "Иванов");
    EXPECT_EQ(r.codeB, kJournalDu46);
    EXPECT_EQ(r.codeC, 1);
    EXPECT_EQ(qz::Value(r.number), 9);
  }
}

// The journal's duty list: every known duty but 0 and 128 to 130.
TEST(DutyTable, TheCallableDutiesLeaveOutTheEmptyRecordAndTheTrainAndStationCrews) {
  std::vector<int32_t> callable;
  for (size_t i = 0; i < kDutyCount; ++i) {
    DutyRecord d;
    DutyByIndex(i, d);
    if (IsCallableDuty(d.code)) callable.push_back(d.code);
  }
  EXPECT_EQ(callable, (std::vector<int32_t>{1, 2, 3, 8, 9, 16, 17, 64, 65, 66}));
  DutyRecord d;
  EXPECT_FALSE(DutyByCode(5, d));
  EXPECT_EQ(d.code, 0);
  ASSERT_TRUE(DutyByName("ШН", d));
  EXPECT_EQ(DutyLabel(d), "ШН - электромеханик");
}

}  // namespace
