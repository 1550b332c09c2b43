// The kept descriptions of the element records on the sample polygon: they
// give what the records hold, follow a write of a record's description,
// and a kept answer leaves the record store's current record alone.
#include <gtest/gtest.h>

#include <string>

#include "qzlib/Packed.h"
#include "Se/Adjacency.h"
#include "Se/ObjectDescription.h"
#include "Se/ObjectTable.h"
#include "Se/o_base.h"
#include "Se/composition/StationLoading.h"
#include "recstore/engine.h"
#include "sample_fixture.h"

namespace {

class ObjectDescriptionTest : public SampleFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings()));
    LoadObjectTable(false);
  }
  static DbAddr A(const std::string& base, int station = 1) {
    return o_base(base + static_cast<char>(station), true).Address();
  }
};

TEST_F(ObjectDescriptionTest, DescriptionsGiveWhatTheRecordsHold) {
  // Березино's way, haul section, switch section, signal and switch, and
  // Озёрная's way.
  const struct {
    const char* name;
    int station;
  } elements[] = {{"IП", 1}, {"Н1П", 1}, {"2СП", 1}, {"Ч", 1}, {"1", 1}, {"IП", 2}};
  for (const auto& [name, station] : elements) {
    const DbAddr at = A(name, station);
    SCOPED_TRACE(std::string(name) + " of station " + std::to_string(station));
    ASSERT_NE(at, 0u);
    obj_rec rec;
    ASSERT_TRUE(ReadObjectRecord(at, rec));
    for (int look = 0; look < 2; ++look) {  // the first look reads, the second is kept
      const ObjectDescription d = DescriptionOf(at);
      EXPECT_TRUE(d.present);
      EXPECT_EQ(d.type, static_cast<uint8_t>(rec.OBJTYPE));
      EXPECT_EQ(d.nature, static_cast<uint8_t>(rec.OBJ_NATURE));
      EXPECT_EQ(d.hardPos, qz::Value(rec.HARD_POS));
      EXPECT_EQ(d.extent, qz::Value(rec.EXTENT_WAY));
      EXPECT_EQ(DescribedType(at), ObjectRecordType(at));
    }
  }
  // No element record: none, also when asked again.
  recstore::PeRec unit{};
  unit.NOMER_PE = 2001;
  ASSERT_EQ(recstore::CreateRecord(unit), recstore::kOk);
  DbAddr unitAt = 0;
  ASSERT_EQ(recstore::GetCurrentRecord(&unitAt), recstore::kOk);
  for (DbAddr none : {DbAddr{0}, unitAt, unitAt}) {
    EXPECT_FALSE(DescriptionOf(none).present) << none;
    EXPECT_EQ(DescribedType(none), -1) << none;
  }
}

TEST_F(ObjectDescriptionTest, AWriteOfTheDescriptionIsSeenAndAKeptAnswerLeavesTheCurrentRecord) {
  const DbAddr way = A("IП"), other = A("Н1П");
  ASSERT_NE(way, 0u);
  ASSERT_TRUE(AdjacencyIsTrack(way));
  // A kept answer: the current record stays the one set before.
  ASSERT_EQ(recstore::SetCurrentRecord(other), recstore::kOk);
  EXPECT_EQ(DescriptionOf(way).nature, 1);
  DbAddr current = 0;
  ASSERT_EQ(recstore::GetCurrentRecord(&current), recstore::kOk);
  EXPECT_EQ(current, other);

  // The way's record written as another nature and type, then back.
  obj_rec rec;
  ASSERT_TRUE(ReadObjectRecord(way, rec));
  const obj_rec original = rec;
  rec.OBJ_NATURE = 2;
  rec.OBJTYPE = 7;
  ASSERT_EQ(recstore::SetCurrentRecord(way), recstore::kOk);
  ASSERT_EQ(recstore::WriteRecord(rec), recstore::kOk);
  EXPECT_EQ(DescriptionOf(way).nature, 2);
  EXPECT_EQ(DescribedType(way), 7);
  EXPECT_FALSE(AdjacencyIsTrack(way));
  ASSERT_EQ(recstore::SetCurrentRecord(way), recstore::kOk);
  ASSERT_EQ(recstore::WriteRecord(original), recstore::kOk);
  EXPECT_EQ(DescriptionOf(way).nature, 1);
  EXPECT_TRUE(AdjacencyIsTrack(way));
}

}  // namespace
