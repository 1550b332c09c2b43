// The train graph's identification reaching the unit's record: the train
// data of a unit's thread are written into its record, in the record's own
// form of the out-of-gauge marks, and the number boards over the unit show
// the new number.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemIdentity.h"
#include "Hem/HemIntake.h"
#include "Hem/HemReport.h"
#include "Spy/SpyIdentity.h"
#include "Spy/SpyUnit.h"
#include "frame/ModelHooks.h"
#include "qzlib/Packed.h"
#include "spy_sample.h"

namespace {

class SpyTrainDataTest : public SpySampleTest {
 protected:
  void SetUp() override {
    SpySampleTest::SetUp();
    InstallModelHooks();
    const HemIntakeServices& services = HemServices();
    HEM_global().SetupStationAxis(services.wayRecords ? services.wayRecords() : std::vector<HemWayRecord>{});
    ASSERT_TRUE(HEM_global().graphOn);
  }
  // Gives the unit the out-of-gauge field (marks' bits, then the code)
  // and starts its thread by a stop on IIП; the thread's id (0 for none).
  uint16_t StartThread(uint8_t marks, const char* code) {
    SpyUnitRecord u;
    EXPECT_TRUE(u.Read(unit_));
    std::memset(u.Edit().LITER_PE, 0, sizeof u.Edit().LITER_PE);
    u.Edit().LITER_PE[0] = static_cast<char>(marks);
    std::memcpy(u.Edit().LITER_PE + 1, code, std::strlen(code));
    u.Edit().MASSA_PE = 3150;
    EXPECT_TRUE(u.WriteBack());
    HemEventIntake(ha_STOP, static_cast<int32_t>(unit_), track_, kTen - 60, 0);
    const int32_t index = HEM_global().vReal.IndexOfPe(static_cast<int32_t>(unit_));
    return index < 0 ? 0 : HEM_global().vReal.At(index)->ThId;
  }
  recstore::PeRec Record() const {
    SpyUnitRecord u;
    EXPECT_TRUE(u.Read(unit_));
    return u.Image();
  }
  static std::string Field(const char* data, size_t size) { return std::string(data, strnlen(data, size)); }
};

TEST_F(SpyTrainDataTest, TheThreadTakesTheUnitsMarksAndItsTrainDataGoBackInTheRecordsForm) {
  const uint16_t id = StartThread(0x04 | 0x08, "1234");  // long, out of gauge 1234
  ASSERT_NE(id, 0);
  HemThread& t = *HEM_global().vReal.At(HEM_global().vReal.IndexOf(id));
  EXPECT_EQ(t.GetCaption(32, true, false), "2ДН1234");
  EXPECT_EQ(qz::Value(t.ident.WeightBrutto), 3150) << "the gross weight is the unit's mass";
  // The thread's own data written back change nothing in the record.
  EXPECT_FALSE(HemWriteIdentToUnit(t));

  BoardTextTable::Instance().Clear();
  ASSERT_TRUE(HemSetUnitTrainData(HEM_global(), id, 2002, 10, "0001 002 0003", "5678"));
  const recstore::PeRec r = Record();
  EXPECT_EQ(qz::Value(r.NOMER_PE), 2002);
  EXPECT_EQ(r.TIP_PE, 10);
  EXPECT_EQ(Field(r.INDEX_PE, sizeof r.INDEX_PE), "0001 002 0003");
  EXPECT_EQ(static_cast<uint8_t>(r.LITER_PE[0]), 0x0C) << "the marks stay bits, never letters";
  EXPECT_EQ(Field(r.LITER_PE + 1, sizeof r.LITER_PE - 1), "5678");
  EXPECT_EQ(ShownBoards()["№2"].rfind("2002", 0), 0u) << ShownBoards()["№2"];
}

TEST_F(SpyTrainDataTest, AUnitWithoutMarksKeepsItsFieldAndALongIndexBeginningWithTheThreadsStays) {
  const uint16_t id = StartThread(0x40, "");  // a bit of the field that is no mark
  ASSERT_NE(id, 0);
  SpyUnitRecord u;
  ASSERT_TRUE(u.Read(unit_));
  std::memcpy(u.Edit().INDEX_PE, "0001 002 00034", 14);
  ASSERT_TRUE(u.WriteBack());
  ASSERT_TRUE(HemSetUnitTrainData(HEM_global(), id, 7, 0, "0001 002 0003", nullptr));
  const recstore::PeRec r = Record();
  EXPECT_EQ(qz::Value(r.NOMER_PE), 7);
  EXPECT_EQ(static_cast<uint8_t>(r.LITER_PE[0]), 0x40);
  EXPECT_EQ(Field(r.INDEX_PE, sizeof r.INDEX_PE), "0001 002 00034");
  ASSERT_TRUE(HemSetUnitTrainData(HEM_global(), id, 7, 0, "0009 002 0003", nullptr));
  EXPECT_EQ(Field(Record().INDEX_PE, sizeof r.INDEX_PE), "0009 002 0003");
}

}  // namespace

namespace {

// The identification read from a unit for its thread: the train's own
// number (without the mark of a unit held at its signal), its index, kind,
// length and weight; nothing (and result 0) for an address that is no
// unit's or whose record cannot be read.
TEST_F(SpyTrainDataTest, TheUnitsIdentificationForItsThreadComesFromItsRecord) {
  SpyUnitRecord u;
  ASSERT_TRUE(u.Read(unit_));
  u.Edit().NOMER_PE = 2 | 0x100000;
  u.Edit().TIP_PE = 8;
  u.Edit().LEN_PE = 57;
  u.Edit().MASSA_PE = 4200;
  std::memcpy(u.Edit().INDEX_PE, "0001 002 00034", 14);
  ASSERT_TRUE(u.WriteBack());
  HemTrainIdent ident{};
  ASSERT_EQ(SpyThreadUnitInfo(unit_, ident), 1);
  EXPECT_EQ(qz::Value(ident.numberTrain), 2);
  EXPECT_EQ(qz::Value(ident.type_pe), 8);
  EXPECT_EQ(Field(ident.index, sizeof ident.index), "0001 002 0003");
  EXPECT_EQ(qz::Value(ident.CondLen), 57);
  EXPECT_EQ(qz::Value(ident.WeightBrutto), 4200);

  for (const uint32_t address : {0u, 0x10000000u, 0x80000001u, 0x0FFFFFF0u}) {
    SCOPED_TRACE(address);
    ident.numberTrain = 99;
    EXPECT_EQ(SpyThreadUnitInfo(address, ident), 0);
    EXPECT_EQ(qz::Value(ident.numberTrain), 0) << "the block is zeroed";
  }
}

}  // namespace
