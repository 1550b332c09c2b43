// The depot helpers on the sample model: which units a depot may take, a
// unit entering a yard by its name, the units and objects a depot holds,
// and the saved block of the depots.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Se/o_base.h"
#include "movement/DepotHelpers.h"
#include "qzlib/ByteImage.h"
#include "recstore/engine.h"
#include "sample_fixture.h"
#include "unit_fixture.h"

namespace {

using recstore::DbAddr;

// A yard of another kind that counts the units offered to it.
class CountingYard : public Twilight {
 public:
  // Files itself in the yard list, which then holds a pointer to this object. The test that
  // creates one must unfile it before it goes out of scope.
  CountingYard(std::string_view name, int32_t kind) : Twilight(name, kind) { FileYard(this); }
  // Answers that the unit entered, so a wrong call would show both in the count and in the result
  // of DepotUnitEnter.
  bool EnterYard(int32_t, int32_t) override {
    ++asked;
    return true;
  }
  int asked = 0;
};

class DepotHelpers : public SampleUnitsFixture {
 protected:
  void TearDown() override {
    ClearLocomotiveYards();
    SampleUnitsFixture::TearDown();
  }
  // A depot of station 3 (which the sample does not have) on one section.
  static LocomotiveYard& Depot(const std::string& name, int capacity) {
    // The section's record is created before the depot line is loaded, because the line refers to
    // it by name. The last byte of the key, 3, matches the station in "d:3".
    recstore::ObjRec rec{};
    const std::string key = "1Д\x03";
    std::memcpy(rec.OBJNAME, key.data(), key.size());
    rec.OBJTYPE = 3;
    EXPECT_EQ(recstore::CreateRecord(rec), recstore::kOk);
    EXPECT_TRUE(LoadDepotLine("d:3," + name + "," + std::to_string(capacity) + ",2,30,1Д"));
    return *DepotByName(name);
  }
  DbAddr Unit(int32_t number, const std::string& kinds) { return UnitOfMembers(number, kinds, A("3П")); }
};

TEST_F(DepotHelpers, ADepotTakesOnlyALoneLocomotiveWhileItHasRoom) {
  LocomotiveYard& depot = Depot("ТЧ-1", 1);
  const struct {
    const char* kinds;
    bool takes;
  } cases[] = {{"L", true}, {"LW", false}, {"LWW", false}, {"W", false}, {"LL", false}, {"", false}};
  // Raised before each use, so the cases get 61 to 66 and stay clear of 70 and 71 below.
  int32_t number = 60;
  // DepotCanTake only asks. The depot has room for one, yet after the accepted "L" here unit 70
  // can still enter.
  for (const auto& c : cases) EXPECT_EQ(DepotCanTake(depot, static_cast<int32_t>(Unit(++number, c.kinds))), c.takes) << c.kinds;
  const auto lone = static_cast<int32_t>(Unit(70, "L"));
  ASSERT_EQ(DepotUnitEnter("ТЧ-1", lone), 1);
  EXPECT_FALSE(DepotCanTake(depot, static_cast<int32_t>(Unit(71, "L")))) << "the depot is full";
}

TEST_F(DepotHelpers, AUnitEntersOnlyTheFirstYardOfTheNameWhenItIsADepot) {
  CountingYard hump("Горка", kYardHump);
  const auto lone = static_cast<int32_t>(Unit(70, "L"));
  EXPECT_EQ(DepotUnitEnter("Горка", lone), 0);
  EXPECT_EQ(hump.asked, 0) << "a yard of another kind is not asked";
  EXPECT_EQ(DepotUnitEnter("нет такого", lone), 0);
  LocomotiveYard& depot = Depot("ТЧ-1", 2);
  EXPECT_EQ(DepotUnitEnter("ТЧ-1", lone), 1);
  EXPECT_EQ(DepotUnitCount(depot), 1);
  // The yard is a local object, so it leaves the list before its lifetime ends; otherwise the list
  // would keep a dangling pointer into the teardown.
  UnfileYard(&hump);
}

TEST_F(DepotHelpers, TheUnitsAndObjectsOfADepotByIndex) {
  LocomotiveYard& depot = Depot("ТЧ-1", 7);
  std::vector<int32_t> units;
  for (int32_t n = 0; n < 7; ++n) {
    units.push_back(static_cast<int32_t>(Unit(80 + n, "L")));
    ASSERT_EQ(DepotUnitEnter("ТЧ-1", units.back()), 1) << n;
  }
  EXPECT_EQ(DepotUnitCount(depot), 7);
  // A caller with room for five takes the first five in order.
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(DepotUnitAt(depot, i), units[static_cast<size_t>(i)]);
  // Seven units fill the indexes 0 to 6, so 7 is the first one past the end. Indexes outside the
  // range answer 0, for units and for objects alike.
  EXPECT_EQ(DepotUnitAt(depot, 7), 0);
  EXPECT_EQ(DepotUnitAt(depot, -1), 0);
  EXPECT_EQ(DepotObjectCount(depot), 1);
  EXPECT_NE(DepotObjectAt(depot, 0), 0);
  EXPECT_EQ(DepotObjectAt(depot, 1), 0);
  EXPECT_EQ(DepotObjectAt(depot, -1), 0);
}

TEST_F(DepotHelpers, AnEmptyDepotWritesNoUnitsAndAFailedWriteIsReported) {
  LocomotiveYard& depot = Depot("ТЧ-1", 2);
  qz::ByteWriter out;
  WriteDepots(out);
  const std::string block = out.Take();
  // The fields are read in the order they are written, so a field added, dropped or moved in
  // WriteDepots shifts every later value. The first number is the count of depots.
  qz::ByteReader in(block);
  EXPECT_EQ(in.I32(), 1);
  EXPECT_EQ(in.I32(), 2);  // capacity
  const int32_t stands = in.I32();
  EXPECT_EQ(stands, 2);
  // Each stand takes one byte in the block, so the count just read is also the number of bytes to
  // pass over.
  in.Skip(static_cast<size_t>(stands));
  EXPECT_EQ(in.I32(), depot.TimeValue);
  EXPECT_EQ(in.I32(), 0) << "no units";
  // The name is stored in a fixed field of 35 bytes, whatever its length, and the kind follows
  // right after it.
  char name[35];
  in.Bytes(name, sizeof name);
  EXPECT_EQ(std::string(name, strnlen(name, sizeof name)), "ТЧ-1") << "the yard base follows at once";
  EXPECT_EQ(in.I32(), kYardLocomotiveDepot);
  EXPECT_EQ(in.I32(), 1);
  // The entry of the depot's one section is read only to move past it; its value is not compared.
  in.I32();
  // One check at the end covers the reads above, and together with the next line it fixes the
  // exact length of the block.
  EXPECT_TRUE(in.ok());
  EXPECT_FALSE(in.Has(1)) << "nothing after the depot";

  EXPECT_FALSE(WriteDepots(static_cast<std::FILE*>(nullptr)));
  // The block is small enough to wait in the stream's buffer, so a full device may show only when
  // the buffer is flushed; the result has to take that into account. Where the device file cannot
  // be opened, this part is skipped.
  if (std::FILE* full = std::fopen("/dev/full", "wb")) {
    EXPECT_FALSE(WriteDepots(full)) << "a device without room";
    std::fclose(full);
  }
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(WriteDepots(file));
  // The file form must write as many bytes as the in-memory form: 69 for this depot, with its 2
  // stand bytes, 35 name bytes and eight 4-byte numbers.
  EXPECT_EQ(std::ftell(file), static_cast<long>(block.size()));
  std::fclose(file);
}

}  // namespace
