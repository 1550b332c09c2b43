// The siding description read on the sample polygon as the program reads
// it: the registry it fills, the yards' standard layout, the lookups, and
// the faults of a description with the sidings that still get registered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Se/ObjectTable.h"
#include "Se/o_base.h"
#include "TrnFreight/CargoDescription.h"
#include "TrnYards/ShipYard.h"
#include "TrnYards/SidingDescription.h"
#include "TrnYards/SidingRegistry.h"
#include "platform/codepage.h"
#include "qzlib/parse_error.h"
#include "qzlib/Packed.h"
#include "recstore/engine.h"
#include "recstore/schema.h"
#include "sample_fixture.h"

namespace {

using recstore::DbAddr;

constexpr int32_t kBerezino = 12340;
const std::string kGoodSiding =
    "ПНП: Лесопилка\r\n*объект 8П  // the dead end\r\n*кнопка ПНП1\r\n*лампа_локомотив ЛЛ1\r\n*лампа_вагоны ЛВ1\r\n";

std::string Utf8(const std::string& text) { return plat::ToUtf8(text); }

class SidingDescription : public SampleFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings()));
    LoadObjectTable(false);
    const CargoDescriptionReader catalogue("");
    ASSERT_FALSE(catalogue.Error().has_value());
  }
  static int32_t Object(const std::string& base) {
    return static_cast<int32_t>(o_base(base + static_cast<char>(1), true).Address());
  }
  std::vector<std::string> Read(const std::string& text) {
    const std::string path = dir_.Write("pnp_priv.qzm", text);
    const SidingDescriptionReader reader(plat::FromUtf8(path));
    return reader.Messages();
  }
  static std::vector<std::string> Registered() {
    std::vector<std::string> names;
    for (const auto& [code, station] : SidingRegistry())
      for (const auto& [name, yard] : station.sidings) names.push_back(std::to_string(code) + " " + name);
    return names;
  }
};

TEST_F(SidingDescription, TheSampleSidingIsRegisteredWithItsObjectsAndTheStandardLayout) {
  ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", StoreSettings() + "[вводные]\r\nфайл_ПНП=" +
                                                          std::string(VEL_SAMPLE_DIR) + "/lesson/pnp_priv.qzm\r\n")
                                 .c_str()));
  const SidingDescriptionReader reader;
  EXPECT_TRUE(reader.Messages().empty()) << Utf8(reader.Messages().front());
  ASSERT_EQ(Registered(), std::vector<std::string>{"12340 Лесопилка"});

  const std::string key = std::string("ПНП1") + static_cast<char>(1);
  TDescrShipYard* yard = FindShipYardByName(key, true);
  ASSERT_NE(yard, nullptr);
  EXPECT_EQ(yard->name, "Лесопилка");
  EXPECT_EQ(yard->Name(), "Лесопилка");
  EXPECT_EQ(yard->YardNumber, kYardCargo);
  EXPECT_EQ(yard->stationCode, kBerezino);
  EXPECT_EQ(yard->Members, std::vector<int32_t>{Object("8П")});
  EXPECT_EQ(yard->locomotiveLamp, Object("ЛЛ1"));
  EXPECT_EQ(yard->wagonsLamp, Object("ЛВ1"));
  EXPECT_TRUE(yard->IsComplete());
  // The movement finds the registry's copy by its join section.
  EXPECT_EQ(FindYardBySection(Object("8П")), yard);

  // Every lookup reaches the same yard; the others find none.
  EXPECT_EQ(FindShipYardForObject(Object("8П"), true), yard);
  EXPECT_EQ(FindShipYardForObject(Object("В8П"), false), nullptr);
  for (int32_t used : {Object("8П"), Object("ЛЛ1"), Object("ЛВ1"),
                       static_cast<int32_t>(ButtonRecord::FindByName(key, true).Address)})
    EXPECT_EQ(FindSidingUsingObject(used), yard);
  EXPECT_EQ(FindSidingUsingObject(Object("В8П")), nullptr);
  // Another station's number in the key: that station has no siding.
  EXPECT_EQ(FindShipYardByName(std::string("ПНП1") + static_cast<char>(2), false), nullptr);
  EXPECT_EQ(FindShipYardByName("ПНП1", false), nullptr);
  EXPECT_EQ(FindShipYardByName("", false), nullptr);

  // The standard layout.
  ASSERT_EQ(yard->exhibitTracks.size(), 1u);
  EXPECT_EQ(yard->FindExhibitTrack(0)->capacity, 500);
  ASSERT_EQ(yard->fronts.size(), 5u);
  const int32_t wagonTypes[] = {2, 4, 6, 7, 9}, frontTypes[] = {1, 2, 2, 3, 1};
  for (int32_t n = 1; n <= 5; ++n) {
    const TShippingFront* front = yard->FindFront(n);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->capacity, 5);
    EXPECT_EQ(front->loadTime, 1800);
    EXPECT_EQ(front->unloadTime, 1800);
    EXPECT_EQ(front->frontType, frontTypes[n - 1]);
    EXPECT_EQ(front->kinds, std::set<int32_t>{wagonTypes[n - 1]});
    EXPECT_FALSE(front->cargos.empty());
  }
  EXPECT_EQ(yard->CommonInfoText(),
            "Вагонов: погружено 0, выгружено 0 - всего 0\r\nВагонов: подано    0, убрано    0 \r\n"
            "Вагоно-часы простоя: 0\r\n");
}

TEST_F(SidingDescription, AFaultLosesItsSidingAndTheReadingGoesOn) {
  const std::string station = "СТАНЦИЯ: 12340\r\n";
  const std::string bad = station + "ПНП: Плохой\r\n";
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> messages;  // a part of each message, in order
    bool registered;                    // Лесопилка in the end
  } const cases[] = {
      {"siding before a station", "ПНП: Рано\r\n" + station + kGoodSiding,
       {std::string(ParseErrorTableText(808)) }, true},
      {"two stations in a row", station + station, {" Строка 2.", ParseErrorTableText(805)}, false},
      {"a station described again", station + kGoodSiding + "СТАНЦИЯ: 12350\r\n" + station,
       {" Строка 8.", ParseErrorTableText(802)}, true},
      {"a second word after the code", "СТАНЦИЯ: 12 34\r\n", {ParseErrorTableText(5)}, false},
      {"a code read by its leading digits", "СТАНЦИЯ: 12abc\r\n", {ParseErrorTableText(809)}, false},
      {"a switch as join object", bad + "*объект 1\r\n" + kGoodSiding, {" Строка 3.", ParseErrorTableText(828)}, true},
      {"a section with two neighbours", bad + "*объект IП\r\n" + kGoodSiding, {ParseErrorTableText(827)}, true},
      {"no such object", bad + "*объект НетТакого\r\n" + kGoodSiding, {ParseErrorTableText(9)}, true},
      {"a blank inside a name", bad + "*объект 8 П\r\n" + kGoodSiding, {ParseErrorTableText(7)}, true},
      {"a lamp of one bit for the locomotive", bad + "*лампа_локомотив ОН\r\n" + kGoodSiding,
       {ParseErrorTableText(828)}, true},
      {"the button twice", bad + "*кнопка ПНП1\r\n*кнопка ПНП1\r\n" + kGoodSiding,
       {" Строка 4.", ParseErrorTableText(800)}, true},
      {"one object for two sidings", station + kGoodSiding + "ПНП: Второй\r\n*объект 8П\r\n",
       {ParseErrorTableText(829)}, true},
      {"a statement outside a siding", station + "*объект 8П\r\n" + kGoodSiding, {ParseErrorTableText(810)}, true},
      {"no keyword", station + "объект 8П\r\n" + kGoodSiding, {ParseErrorTableText(5)}, true},
      // An incomplete siding ends at the next "ПНП:", whose siding is
      // skipped; the station is then reported too and not registered.
      {"a siding without its wagons lamp", bad + "*объект 7П\r\n" + kGoodSiding,
       {"ПНП \"Плохой\" на ст.", ParseErrorTableText(807), "ПНП на ст."}, false},
      // A station that cannot be finished is dropped and the next one
      // begins on the line that ended it.
      {"a faulty station before a good one", "СТАНЦИЯ: 12350\r\nПНП: Неполный\r\n" + station + kGoodSiding,
       {"(12350)", ParseErrorTableText(807)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SidingRegistry().clear();
    const std::vector<std::string> messages = Read(c.text);
    // The parts of one message are listed one after another; each message
    // names the file.
    std::string all;
    for (const std::string& m : messages) {
      EXPECT_NE(m.find("pnp_priv.qzm"), std::string::npos) << Utf8(m);
      all += m + "\n";
    }
    size_t at = 0;
    for (const std::string& part : c.messages) {
      const size_t found = all.find(part, at);
      EXPECT_NE(found, std::string::npos) << Utf8(part) << " in\n" << Utf8(all);
      if (found != std::string::npos) at = found + part.size();
    }
    EXPECT_EQ(FindShipYardByName(std::string("ПНП1") + static_cast<char>(1), true) != nullptr, c.registered)
        << Utf8(all);
  }
}

TEST_F(SidingDescription, AMissingOrUnnamedFileDescribesNothing) {
  EXPECT_TRUE(SidingDescriptionReader("").Messages().empty());
  EXPECT_TRUE(SidingDescriptionReader(plat::FromUtf8((dir_ / "absent.qzm").string())).Messages().empty());
  EXPECT_TRUE(SidingRegistry().empty());
  // A long line is one line: its comment is not cut into a statement.
  EXPECT_TRUE(Read("СТАНЦИЯ: 12340 //" + std::string(3000, 'x') + "*объект 8П\r\n" + kGoodSiding).empty());
  EXPECT_EQ(Registered(), std::vector<std::string>{"12340 Лесопилка"});
}

TEST_F(SidingDescription, TheWagonSummaryCountsLoadedAndEmptyWagonsByType) {
  EXPECT_EQ(WagonSummaryText(nullptr), "");
  const std::vector<int32_t> none;
  EXPECT_EQ(WagonSummaryText(&none), "");
  std::vector<int32_t> wagons;
  auto add = [&](int32_t number, int netto) {
    recstore::WagRec w{};
    w.NOMER_WAG = number;
    w.NETTO_WAG = static_cast<char>(netto);
    ASSERT_EQ(recstore::CreateRecord(w), recstore::kOk);
    DbAddr at = 0;
    recstore::GetCurrentRecord(&at);
    wagons.push_back(static_cast<int32_t>(at));
  };
  add(40000001, 0);
  add(20000101, 60);
  add(20000102, 60);
  add(20000103, 60);
  EXPECT_EQ(WagonSummaryText(&wagons), "3/0 кр, 0/1 пл, всего 3/1");
  // A type the catalogue lacks is a return wagon; a record that is no
  // wagon is left out.
  add(30000001, 0);
  wagons.push_back(Object("8П"));
  wagons.push_back(0x7FFFFFF0);
  EXPECT_EQ(WagonSummaryText(&wagons), "3/0 кр, 0/1 пл, 0/1 возврат, всего 3/2");
}

}  // namespace
