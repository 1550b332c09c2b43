// The place record the fault journals fill from a station object of the
// sample polygon.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qzlib/Packed.h"
#include "Lgk/FaultPlaceRecord.h"
#include "Se/ObjectTable.h"
#include "interlocking/ElementAccess.h"
#include "qzlib/Exchange.h"
#include "recstore/engine.h"
// after the headers it uses
#include "sample_fixture.h"

namespace {

class FaultPlaceRecordTest : public SampleFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings()));
    LoadObjectTable(false);
  }
  void TearDown() override {
    recstore::Close();
    SampleFixture::TearDown();
  }
  static std::string Text(const char* field, size_t size) {
    EXPECT_EQ(field[size - 1], '\0');
    return std::string(field, strnlen(field, size));
  }
};

TEST_F(FaultPlaceRecordTest, TheObjectsNameLosesItsStationByteAndAnApproachNamesItsStation) {
  struct Case {
    const char* object;   // Березино's
    const char* station;  // the station name the record carries
  } cases[] = {
      {"Н1П", "Березино"},  // a track section of the haul's approach
      {"Ч2П", "Березино"},
      {"4СП", ""},  // a station's section
      {"1", ""},    // a switch
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    const recstore::DbAddr at = FindObjectByName(std::string(c.object) + '\x01');
    ASSERT_NE(at, 0u);
    FaultPlaceRecord r;
    r.Fill(at, 77);
    EXPECT_EQ(r.object, static_cast<int32_t>(at));
    EXPECT_EQ(Text(r.objectName, sizeof r.objectName), c.object);
    EXPECT_EQ(Text(r.stationName, sizeof r.stationName), c.station);
    EXPECT_EQ(qz::Value(r.value), 77);
  }
}

TEST_F(FaultPlaceRecordTest, WithoutAnObjectEveryFieldIsZero) {
  for (const uint32_t address : {0u, 0x7FFFFFF0u}) {
    SCOPED_TRACE(address);
    FaultPlaceRecord r;
    std::memset(static_cast<void*>(&r), 'x', sizeof r);
    r.Fill(address, 5);
    const FaultPlaceRecord zero{};
    EXPECT_EQ(std::memcmp(&r, &zero, sizeof r), 0);
  }
}

}  // namespace
