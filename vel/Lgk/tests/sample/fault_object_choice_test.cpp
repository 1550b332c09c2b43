// What the choice of a faulty object offers at the sample's stations: their
// objects with the key of the lesson's fault on Березино's 4СП, and the
// search of a typed part of a name.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "qzlib/Packed.h"
#include "Lgk/FaultObjectChoice.h"
#include "Se/o_base.h"
#include "platform/codepage.h"
#include "recstore/engine.h"
#include "sample_fault_fixture.h"

namespace {

std::string U(const std::string& cp1251) { return plat::ToUtf8(cp1251); }

TEST(SelectFaultObjSearch, APartIsFoundInAnyLetterCase) {
  constexpr size_t npos = std::string_view::npos;
  struct Case {
    const char* text;
    const char* part;
    size_t at;
  } cases[] = {
      {"4СП", "сп", 1},   {"4СП", "СП", 1}, {"4сп", "СП", 1}, {"Ёлка", "ёл", 0},   {"ёлка", "ЁЛК", 0},
      {"Н1П", "н1п", 0},  {"abc", "B", 1},  {"abc", "", 0},   {"abc", "x", npos}, {"СП", "4СП", npos},
      {"ЯЮЭ", "яюэ", 0},  {"АБВ", "бв", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U(c.text) + " / " + U(c.part));
    EXPECT_EQ(FindTextIgnoringCase(c.text, c.part), c.at);
  }
}

TEST_F(SampleFaultTest, SelectFaultObjOffersAStationsObjectsWithTheirFaults) {
  StepTo(kFaultSecond + 2);  // the fault has started on its object
  for (const int32_t station : {1, 2}) {
    SCOPED_TRACE(station);
    const std::vector<FaultPlaceRecord> objects = StationFaultObjects(station);
    ASSERT_FALSE(objects.empty());
    std::map<std::string, int32_t> faults;
    std::set<int32_t> addresses;
    for (const FaultPlaceRecord& r : objects) {
      EXPECT_TRUE(addresses.insert(qz::Value(r.object)).second) << "an object twice: " << U(r.objectName);
      faults[r.objectName] = r.value;
      const o_base o(static_cast<recstore::DbAddr>(r.object));
      EXPECT_EQ(o.StationNumber(), station) << U(r.objectName);
      const int kind = static_cast<uint8_t>(o.OBJ_NATURE);
      EXPECT_TRUE(kind == 1 || kind == 2 || kind == 4) << U(r.objectName) << " of kind " << kind;
    }
    if (station == 1) {
      // Sections, switches and signals; not the lamps (kind 8).
      ASSERT_TRUE(faults.count("4СП") && faults.count("1") && faults.count("Н1") && faults.count("Н1П"));
      EXPECT_EQ(faults["4СП"], fault_);
      EXPECT_EQ(faults["1"], 0);
      EXPECT_EQ(faults.count("ОН"), 0u);
    } else {
      ASSERT_TRUE(faults.count("ПБП") && faults.count("1СП"));
      EXPECT_EQ(faults["1СП"], 0);
    }
  }
  EXPECT_TRUE(StationFaultObjects(99).empty());
}

}  // namespace
