// The distribution table and the Neman link's state messages over the
// sample polygon's real objects (Березино is station 1, code 12340).
#include <gtest/gtest.h>

#include <filesystem>

#include "../../NetGame/ModelInterface/tests/sample_model.h"
#include "ExtIo/ExtNeman.h"
#include "ExtIo/ExtScatter.h"
#include "Se/ModelMemory.h"
#include "Se/SimulationServices.h"
#include "qzlib/GameSlots.h"
#include "qzlib/OrdEsr.h"
#include "qzlib/Packed.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "testsupport/support.h"

namespace {

using Field = ExtScatterRow::Field;

class ExtScatterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    ASSERT_TRUE(testsupport::CopySample(dir_ / "model"));
    ASSERT_TRUE(LoadSampleModel(dir_ / "model"));
    // The station numbers and codes as the loading pass converts them.
    RegisterOrdEsrCreator();
  }
  void TearDown() override {
    SetOrdEsrCreator(nullptr);
    recstore::Close();
    StationTable().clear();
    ResetStationIdentityCaches();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }
  // The model-memory index of a Березино object.
  static int32_t Index(const std::string& name) {
    return ObjectMemoryIndex(FindObjectRecordByName(name + '\x01'));
  }
  static void Append(const std::vector<ExtScatterRow>& rows) {
    std::string bytes;
    for (const ExtScatterRow& r : rows) bytes += ExtScatterEncodeRow(r);
    ExtScatterTableAppendRows(reinterpret_cast<const uint8_t*>(bytes.data()), rows.size());
  }
  static ExtScatterRow Row(const char* object, uint8_t singleBit, Field a, Field b = {}, Field c = {}) {
    ExtScatterRow r;
    r.object = object;
    r.singleBit = singleBit;
    r.station = 1;
    r.fields[0] = a;
    r.fields[1] = b;
    r.fields[2] = c;
    return r;
  }
  GameSlots game_;
  testsupport::TempFolder dir_{"extscatter"};
};

TEST(ExtScatterRow, DecodesWhatItEncodes) {
  ExtScatterRow r;
  r.object = "4СП";
  r.singleBit = 1;
  r.station = 12340;
  r.fields[0] = {1, 0x0203};
  r.fields[2] = {12350, 65535};
  const std::string bytes = ExtScatterEncodeRow(r);
  ASSERT_EQ(bytes.size(), kExtScatterRowSize);
  const ExtScatterRow back = ExtScatterDecodeRow(reinterpret_cast<const uint8_t*>(bytes.data()));
  EXPECT_EQ(back.object, "4СП");
  EXPECT_EQ(back.singleBit, 1);
  EXPECT_EQ(back.station, 12340);
  EXPECT_EQ(back.fields[0].position, 0x0203);
  EXPECT_FALSE(back.fields[1].Filled());
  EXPECT_EQ(back.fields[2].station, 12350);
  EXPECT_EQ(back.fields[2].position, 65535);
}

TEST_F(ExtScatterTest, RowsBecomeOneRecordPerFilledPosition) {
  EXPECT_TRUE(ExtScatterTableIsEmpty()) << "the sample's composition has no table";
  EXPECT_TRUE(ExtScatterTableNeedsBuild());
  Append({Row("IП", 0, {1, 5}),
          // A row naming an object Березино lacks is skipped, logged with
          // the row; the rows after it still count.
          Row("нет такого", 0, {1, 6}),
          Row("1", 0, {1, 7}, {12350, 8}, {1, 9}),
          Row("1", 1, {1, 3}),
          // An empty field (no station or no position) gives nothing.
          Row("2СП", 0, {0, 4}, {1, 0})});
  EXPECT_FALSE(ExtScatterTableIsEmpty());
  EXPECT_FALSE(ExtScatterTableNeedsBuild()) << "rows wait";
  const std::vector<ExtScatterRecord>& records = ExtScatterTableRecords();
  struct Want {
    const char* object;
    uint32_t mask;
    uint8_t offFlashing, offSteady;
    uint32_t position;
    int32_t station;
  } want[] = {
      {"IП", 2, 0, 0, 5, 12340},  // alone: lit steady or flashing
      {"1", 2, 1, 0, 7, 12340},   // the first of three: steady only
      {"1", 2, 1, 0, 8, 12350},   // the second: steady only, its station converted
      {"1", 2, 0, 1, 9, 12340},   // the third: flashing only
      {"1", 1, 0, 0, 3, 12340},   // the single-bit flag: mask 1 on a width-2 object
  };
  ASSERT_EQ(records.size(), std::size(want));
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    const ExtScatterRecord r = records[i];
    EXPECT_EQ(qz::Value(r.object), Index(want[i].object));
    EXPECT_EQ(qz::Value(r.mask), want[i].mask);
    EXPECT_EQ(r.offWhenFlashing, want[i].offFlashing);
    EXPECT_EQ(r.offWhenSteady, want[i].offSteady);
    EXPECT_EQ(qz::Value(r.position), want[i].position);
    EXPECT_EQ(qz::Value(r.station), want[i].station);
  }
  EXPECT_TRUE(ExtScatterTableNeedsBuild());
  EXPECT_NE(testsupport::ReadFile(dir_ / "model" / "serious.err").find("нет объекта \"нет такого\""),
            std::string::npos);
  EXPECT_EQ(StationCodeOfNumber(1), 12340);
  EXPECT_EQ(StationNumberOfCode(12350), 2);
}

TEST_F(ExtScatterTest, NemanMessageLightsAnElementWhenAnyOfItsRecordsIsLit) {
  ASSERT_TRUE(ProfileSetFile(dir_.Write("neman.ini", "[Неман]\r\nСтанции=123401\r\n").c_str()));
  const int32_t section = Index("IП"), other = Index("3П");
  // Element 5 (position 6) from two objects, one lit and one not, in both
  // orders; element 2 (position 3) only flashing, element 3 (position 4)
  // only steady.
  Append({Row("IП", 0, {1, 6}), Row("3П", 0, {1, 6}), Row("3П", 0, {1, 1}, {0, 0}, {1, 3}),
          Row("IП", 0, {1, 4}, {1, 2}), Row("3П", 0, {1, 7}), Row("IП", 0, {1, 7})});
  ModelMemory& m = ModelMemory::Instance();
  struct Case {
    uint8_t sectionState, otherState;
    int element5, element6, element2, element3;
  } cases[] = {
      {0x02, 0x00, 3, 3, 2, 3},  // IП lit steady
      {0x00, 0x02, 3, 3, 2, 2},  // 3П lit steady (its position 3 is flashing only)
      {0x82, 0x82, 3, 3, 3, 2},  // both flashing
      {0x00, 0x00, 2, 2, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.sectionState) * 256 + c.otherState);
    m.StateView()[static_cast<size_t>(section)] = c.sectionState;
    m.StateView()[static_cast<size_t>(other)] = c.otherState;
    const std::unique_ptr<NemanStateMessage> message = NemanBuildMessage(12340);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->Esr(), 123401);
    EXPECT_EQ(message->Get(5), c.element5);
    EXPECT_EQ(message->Get(6), c.element6);
    EXPECT_EQ(message->Get(2), c.element2);
    EXPECT_EQ(message->Get(3), c.element3);
  }
  // Озёрная is no Neman station: no message, by number or by code.
  EXPECT_EQ(NemanBuildMessage(12350), nullptr);
  EXPECT_EQ(NemanBuildMessage(2), nullptr);
  EXPECT_NE(NemanBuildMessage(1), nullptr);
}

}  // namespace
