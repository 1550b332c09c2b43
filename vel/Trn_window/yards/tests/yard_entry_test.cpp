// A unit at the siding's dead end offered to the cargo yard through the
// movement's yard list: refused with its journal line and message when it
// does not bring exactly one locomotive, and refused without either while a
// locomotive is in the yard.
#include <gtest/gtest.h>

#include <string>

#include "Se/ObjectTable.h"
#include "Se/o_base.h"
#include "TrnFreight/CargoDescription.h"
#include "TrnYards/SidingDescription.h"
#include "TrnYards/SidingOperators.h"
#include "TrnYards/SidingRegistry.h"
#include "movement/Yards.h"
#include "platform/codepage.h"
#include "recstore/engine.h"
#include "recstore/schema.h"
#include "sample_fixture.h"
#include "siding_message_log.h"

namespace {

using recstore::DbAddr;

class YardEntry : public SampleFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings()));
    LoadObjectTable(false);
    const CargoDescriptionReader catalogue("");
    const SidingDescriptionReader sidings(std::string(VEL_SAMPLE_DIR) + "/lesson/pnp_priv.qzm");
    ASSERT_TRUE(sidings.Messages().empty());
    yard = FindShipYardByName(std::string("ПНП1") + static_cast<char>(1), true);
    ASSERT_NE(yard, nullptr);
  }
  // A unit of that kind and number with its locomotives and wagons.
  static DbAddr Unit(int kind, int32_t number, int locomotives, int wagons) {
    recstore::PeRec pe{};
    pe.NOMER_PE = number;
    pe.TIP_PE = static_cast<char>(kind);
    EXPECT_EQ(recstore::CreateRecord(pe), recstore::kOk);
    DbAddr unit = 0;
    recstore::GetCurrentRecord(&unit);
    auto member = [unit](int type, const void* image, size_t size) {
      ASSERT_EQ(recstore::CreateRecord(type, image, size), recstore::kOk);
      DbAddr at = 0;
      recstore::GetCurrentRecord(&at);
      ASSERT_EQ(recstore::SetCurrentOwner(recstore::WL_SET, unit), recstore::kOk);
      recstore::LastMember(recstore::WL_SET);
      ASSERT_EQ(recstore::SetCurrentRecord(at), recstore::kOk);
      ASSERT_EQ(recstore::Connect(recstore::WL_SET), recstore::kOk);
    };
    for (int i = 0; i < locomotives; ++i) {
      recstore::LokRec lok{};
      lok.NOMER_LOK = 1000 + i;
      member(recstore::LokRec::kType, &lok, sizeof lok);
    }
    for (int i = 0; i < wagons; ++i) {
      recstore::WagRec wagon{};
      wagon.NOMER_WAG = 20000101 + i;
      member(recstore::WagRec::kType, &wagon, sizeof wagon);
    }
    return unit;
  }
  static int32_t Section(const char* base) {
    return static_cast<int32_t>(o_base(std::string(base) + static_cast<char>(1), true).Address());
  }
  TDescrShipYard* yard = nullptr;
};

TEST_F(YardEntry, AUnitWithoutExactlyOneLocomotiveIsRefusedWithItsJournalLine) {
  struct Case {
    int kind;
    int32_t number;
    int locomotives;
    std::string text;
  } const cases[] = {
      {0, 1234, 2, "Попытка заезда поезда 1234, имеющего в составе 2 локомотива."},
      {1, 52, 0, "Попытка заезда ман.   52, имеющего в составе 0 локомотива."},
      {8, 7, 3, "Попытка заезда поезда    7, имеющего в составе 3 локомотива."},
  };
  size_t entries = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const size_t sent = SentSidingMessages().size();
    const DbAddr unit = Unit(c.kind, c.number, c.locomotives, 3);
    // The movement offers the unit to the yard of the section it reached.
    Twilight* place = FindYardBySection(Section("8П"));
    ASSERT_EQ(place, yard);
    EXPECT_FALSE(place->EnterYard(static_cast<int32_t>(unit), 0));
    ASSERT_EQ(yard->entries.size(), ++entries);
    EXPECT_EQ(yard->entries.back().text, c.text);
    EXPECT_EQ(yard->entries.back().kind, 2);
    EXPECT_EQ(yard->entries.back().wagons, "");
    EXPECT_EQ(yard->entries.back().number, static_cast<int32_t>(entries));
    // The journal windows first, then the siding's state.
    ASSERT_EQ(SentSidingMessages().size(), sent + 2);
    EXPECT_EQ(SentSidingMessages()[sent].kind, 7);
    EXPECT_EQ(SentSidingMessages()[sent + 1].kind, 2);
    EXPECT_EQ(SentSidingMessages()[sent + 1].value, 0);
  }
  EXPECT_EQ(yard->supplied, 0) << "no wagon came in";
  TExhibitPath* arrival = yard->FindExhibitTrack(0);
  arrival->Reload();
  EXPECT_TRUE(arrival->wagons.empty()) << "the arrival track took nothing";

  // While a locomotive stands in the yard nobody may enter, and nothing is
  // written.
  yard->FindFront(3)->locomotiveCount = 1;
  EXPECT_FALSE(yard->TrainTriesToEnter(static_cast<int32_t>(Unit(0, 1234, 2, 0))));
  EXPECT_EQ(yard->entries.size(), entries);
}

TEST_F(YardEntry, ARecordThatIsNoUnitIsRefusedWithoutAJournalLine) {
  EXPECT_FALSE(yard->TrainTriesToEnter(Section("8П")));
  EXPECT_FALSE(yard->TrainTriesToEnter(0));
  EXPECT_FALSE(yard->TrainTriesToEnter(0x7FFFFFF0)) << "no such record";
  EXPECT_TRUE(yard->entries.empty());
}

}  // namespace
