// Areas, roles and rights of a polygon record from its composition,
// "game_areas.dat", "esn_nam.xml" and "right.ini".
#include "composition_writer.h"
#include "test_env.h"

#include "ini_file.h"
#include "records.h"
#include "roles_text.h"

namespace vaultkeep_test {
namespace {

using namespace vaultkeep;

// Makes the headers ParseAreaStations expects without writing or reading a composition file.
std::vector<StationHeader> Stations(const std::vector<TestStation>& list) {
  std::vector<StationHeader> out;
  for (const TestStation& s : list) {
    StationHeader h;
    const std::string bytes = Header(s);
    std::memcpy(h.bytes.data(), bytes.data(), bytes.size());
    // Header stores the name in code page 866, so it has to be set again after the bytes are
    // copied.
    h.SetName(s.name);  // already 1251, as read
    out.push_back(h);
  }
  return out;
}

// Gives one "esr:type " per entry, with a space after each, so an area without stations gives the
// empty text.
std::string Types(const PolygonArea& a) {
  std::string out;
  for (const AreaStation& s : a.stations) out += std::to_string(s.esr) + ":" + std::to_string(s.type) + " ";
  return out;
}

// Supplies the path of the areas file but does not create it; each test puts its own content there
// first. The language is set because the tests compare Russian log texts.
class AreasTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    SetStorageLanguage(kLanguageRussian);
    areas_ = Narrow(root_ / "game_areas.dat");
  }
  std::string areas_;
};

// In a chain '-' joins stations of type 1, while a station set off by ".." gets type 2.
// "12..15-16..17" therefore gives 12 and 17 type 2, and 15 and 16 type 1. The area's own entry
// comes first, with type 0 for 350, 3 for 705 and 4 for 560.
TEST_F(AreasTest, ParsesStationChains) {
  Put(root_ / "game_areas.dat", "[Станции]\r\n17=Дальняя\r\n");
  const auto stations = Stations({{"Ст12", 12}, {"Ст15", 15}, {"Ст16", 16}, {"Узел", 705}, {"Сорт", 560}});
  const struct {
    int32_t code;
    const char* chain;
    const char* types;  // esr:type of each entry, "" when the area is refused
  } cases[] = {
      {350, "12..15-16..17", "350:0 12:2 15:1 16:1 17:2 "},
      {350, "12-15..17-18", "350:0 12:1 15:1 17:2 18:2 "},
      {350, "12 15", ""},
      {350, "  12", "350:0 12:1 "},
      {350, "", "350:0 "},
      {705, "12-15", "705:3 12:1 15:1 "},
      {560, "12-15", "560:4 12:1 15:1 "},
      {13, "12-15", ""},  // below 300
      {250, "12", ""},
      {500, "12", ""},  // no composition station 500 and not 300..399
      {350, "12.15", ""},
      {350, "12-0", ""},
      {350, "12-12345678901", ""},  // a code longer than ten digits is refused, not cut
  };
  for (const auto& c : cases) {
    PolygonArea a;
    const bool ok = ParseAreaStations(a, c.code, c.chain, stations, areas_);
    // For a refused chain the expected text is empty, so this also checks that a failed parse
    // leaves no stations in the area.
    EXPECT_EQ(Types(a), c.types) << c.code << "=" << c.chain;
    EXPECT_EQ(ok, *c.types != '\0') << c.chain;
  }
  PolygonArea a;
  ASSERT_TRUE(ParseAreaStations(a, 705, "12..17", stations, areas_));
  EXPECT_EQ(a.title, "Узел");
  // Numbers are places in the composition counted from 1: 705 is the fourth station of the list.
  // Station 17 is not in the composition and so gets 0 below.
  EXPECT_EQ(a.stations[0].number, 4);
  EXPECT_EQ(a.stations[1].title, "Ст12");
  EXPECT_EQ(a.stations[1].number, 1);
  EXPECT_EQ(a.stations[2].title, "Дальняя");  // from "Станции"
  EXPECT_EQ(a.stations[2].number, 0);
}

TEST_F(AreasTest, WritesAndReadsBackTheAreasFile) {
  PolygonRecord r;
  ParseGuidText("e8e5eef5-1b6e-40aa-9574-1089210a0db1", r.guid);
  PolygonArea area;
  area.code = 350;
  for (auto [esr, type] : {std::pair{21, STAT_APPROACH}, {22, STAT_TIPICAL}, {23, STAT_TIPICAL}, {24, STAT_APPROACH}})
    area.stations.push_back({"Станция " + std::to_string(esr), esr, 0, type});
  area.stations[1].title = "имя\r\n[GUID]";  // cannot break out of its line
  r.areas.push_back(area);
  ASSERT_TRUE(WriteGameIdentifier(r, areas_));
  IniFile ini;
  ASSERT_TRUE(ini.Load(areas_));
  // The two approach stations at the ends are written with "..", the two between them with '-'.
  EXPECT_EQ(ini.Value("Участки", "350").value_or(""), "21..22-23..24");
  EXPECT_EQ(ini.Value("GUID", "Identifier").value_or(""), "e8e5eef5-1b6e-40aa-9574-1089210a0db1");
  // The line break is dropped from the title and the rest kept, so "[GUID]" stays part of a value
  // and starts no section.
  EXPECT_EQ(ini.Value("Станции", "22").value_or(""), "имя[GUID]");

  PolygonRecord back;
  ASSERT_TRUE(ReadPolygonAreas(back, areas_));
  ASSERT_EQ(back.areas.size(), 1u);
  // The record had no entry for the area itself; reading adds "350:0" in front, which is why
  // station 24 is found at index 4.
  EXPECT_EQ(Types(back.areas[0]), "350:0 21:2 22:1 23:1 24:2 ");
  EXPECT_EQ(back.areas[0].stations[4].title, "Станция 24");

  EXPECT_FALSE(WriteGameIdentifier(PolygonRecord{}, areas_));
}

TEST_F(AreasTest, LogsBadAreaKeys) {
  Put(root_ / "game_areas.dat", "[Участки]\r\n0=12\r\nabc=12\r\n350=12\r\nнет равенства\r\n" + std::string(120, '3') +
                                    "=12\r\n");
  PolygonRecord r;
  ASSERT_TRUE(ReadPolygonAreas(r, areas_));
  // Only 350 gives an area. The bad keys are logged, yet reading goes on and succeeds.
  EXPECT_EQ(r.areas.size(), 1u);
  EXPECT_EQ(StorageErrorCount(), 3);
  // Three errors are counted but one box is shown.
  ASSERT_EQ(Boxes().size(), 1u);
  std::string log;
  plat::ReadWholeFile(root_ / "game.err", log);
  EXPECT_NE(log.find("Раздел: [Участки].\n Параметр: [abc].\nОжидался код ЕСР"), std::string::npos) << log;
}

// A polygon folder: composition, areas and names files, built per test.
class RolesTest : public AreasTest {
 protected:
  // Must run before Roles, which works on the stations and areas loaded into record_ here.
  void Build(const std::vector<TestStation>& stations, const std::string& areasText) {
    Put(root_ / "p.mnc", Composition(stations));
    Put(root_ / "game_areas.dat", areasText);
    record_.compositionPath = Narrow(root_ / "p.mnc");
    record_.folder = Narrow(root_) + "/";
    LoadStationsAndAreas(record_, areas_, Narrow(root_ / "esn_nam.xml"));
  }
  // An empty text means no rights file: the path stays empty and the default rights apply.
  bool Roles(const std::string& rightsText = "") {
    std::string rights;
    if (!rightsText.empty()) {
      Put(root_ / "right.ini", rightsText);
      rights = Narrow(root_ / "right.ini");
    }
    bool loaded = false;
    const bool ok = BuildPolygonRoles(record_, rights, loaded);
    EXPECT_EQ(loaded, record_.rightsLoaded);
    return ok;
  }
  // Writes each role as "name@esr#number ", in the order of the record.
  std::string RoleList() {
    std::string out;
    for (const PolygonRole& r : record_.roles)
      out += r.roleName + "@" + std::to_string(r.stationEsr) + "#" + std::to_string(r.stationNumber) + " ";
    return out;
  }
  // Writes each right as "esr{right,type_for_hem} ". at() throws when the role is missing, so the
  // test fails instead of reading past the list.
  std::string Rights(size_t role) {
    std::string out;
    for (const tagStatRightInfo& i : record_.roles.at(role).rights)
      out += std::to_string(i.StationESR) + "{" + std::to_string(i.right) + "," + std::to_string(i.type_for_hem) + "} ";
    return out;
  }
  PolygonRecord record_;
};

TEST_F(RolesTest, BuildsRolesFromStationFlagsAndAreas) {
  Put(root_ / "esn_nam.xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ESN_name><station ESR=\"12\"><name code_page=\"25\">"
      "\xD0\x9B\xD0\xB5\xD1\x81</name></station></ESN_name>");  // "Лес" in UTF-8
  // The third value holds the role flags: 1 for ДНЦ, 2 for ДСП, 3 for both. With 0 the area
  // decides: 705, whose code the area bears, becomes a ДНЦ, and 14, a station in the chain, a ДСП.
  Build({{"Ст12", 12, 3}, {"Узел", 705, 0}, {"Ст13", 13, 2}, {"Вне", 99, 2}, {"Ст14", 14, 0}},
        "[Участки]\r\n705=12-13-14\r\n");
  EXPECT_EQ(record_.stations.at(0).Name(), "Лес");
  ASSERT_TRUE(Roles());
  // The station outside every area is dropped; numbers count what remains.
  EXPECT_EQ(RoleList(), "ДНЦ@12#1 ДСП@12#1 ДНЦ@705#2 ДСП@13#3 ДСП@14#4 ");
  EXPECT_TRUE(record_.rightsLoaded);

  // Default rights: a ДНЦ of the area's code gets the whole area, a ДСП its
  // neighbours, never the area's own entry. The station 13 names the ДСП
  // only: the ДНЦ may view it, no more.
  EXPECT_EQ(Rights(2), "705{3,0} 12{3,0} 13{1,0} 14{3,0} ");
  EXPECT_EQ(Rights(1), "12{3,0} 13{1,2} ");
  EXPECT_EQ(record_.roles[1].options & 1, 1) << "fewer than three stations: no train graph";
  // The second number tells the side: 1 for the neighbour before the role's own station, 2 for the
  // one after it.
  EXPECT_EQ(Rights(3), "12{1,1} 13{3,0} 14{1,2} ");
  EXPECT_EQ(record_.roles[3].options & 1, 0);
  EXPECT_EQ(Rights(0), "") << "no area has the code of the ДНЦ's station 12";

  tagGameRole* roles = nullptr;
  int32_t count = 0;
  ASSERT_TRUE(AllRolesOf(record_, &roles, &count));
  ASSERT_EQ(count, 5);
  EXPECT_EQ(roles[3].type, 2);
  EXPECT_STREQ(roles[3].RoleName, "ДСП");
  EXPECT_STREQ(roles[3].StationName, "Ст13");
  tagStatRightInfo* rights = nullptr;
  // Takes an element of the roles array, so that array may be freed only after this call. Both
  // arrays are the caller's to release with CoTaskMemFree.
  ASSERT_TRUE(RightsOfRole(record_, roles[3], &rights, &count));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(rights[1].StationNum, 3);
  CoTaskMemFree(rights);
  CoTaskMemFree(roles);
}

TEST_F(RolesTest, ReadsTheRightsFile) {
  Build({{"Ст11", 11, 2}, {"Ст12", 12, 2}, {"Ст13", 13, 2}, {"Ст14", 14, 2}, {"Ст15", 15, 1}, {"Узел", 705, 1}},
        "[Участки]\r\n705=11-12-13-14-15\r\n");
  // The key ДСПП(12) creates a role that the station flags alone would not give, and
  // ГИД_отсутствует takes the train graph from ДСП(13).
  ASSERT_TRUE(Roles("[Права]\r\nДСП(13)=11..12-13-14..15\r\nДНЦ(705)=11-12;\r\nГИД_отсутствует=ДСП(13)\r\n"
                    "ДСПП(12)=12\r\n[ГИД]\r\nДНЦ(705)=список\r\n"));
  // Described roles come first in the order of the keys; undescribed ones go.
  EXPECT_EQ(RoleList(), "ДСП@13#3 ДНЦ@705#6 ДСПП@12#2 ");
  EXPECT_EQ(Rights(0), "11{1,1} 12{2,0} 13{2,0} 14{2,0} 15{1,2} ");
  EXPECT_EQ(record_.roles[0].options & 1, 1);
  // The ДНЦ's own station first; the ДСП stations give it the view only.
  EXPECT_EQ(Rights(1), "705{2,0} 11{1,0} 12{1,8} ");
  tagGameRole dnc = ToGameRole(record_.roles[1]);
  uint8_t* hem = nullptr;
  int32_t len = 0;
  ASSERT_TRUE(HemListOfRole(record_, dnc, &hem, &len));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(hem)), "список");
  // Six letters of one byte each and the terminating zero, which the string built above relies on.
  EXPECT_EQ(len, 7);
  CoTaskMemFree(hem);
  EXPECT_FALSE(HemListOfRole(record_, ToGameRole(record_.roles[0]), &hem, &len)) << "no train graph";
}

// In a ДСП line, stations joined by '-' get right 2 and those set off by ".." get right 1 with
// side 1 or 2. A ',' adds 4 to the station before it and a ';' adds 8, so 14 in "13..14;21" has 2
// + 8 = 10. An empty line gives a ДСП nothing, but a ДНЦ still gets its own station.
TEST_F(RolesTest, RightsLines) {
  Build({{"Ст13", 13, 2}}, "[Участки]\r\n350=13\r\n");
  PolygonRole dsp{2, "ДСП", 1, 13, "Ст13", 0, false, {}, ""};
  PolygonRole dnc{1, "ДНЦ", 1, 13, "Ст13", 0, false, {}, ""};
  const struct {
    PolygonRole role;
    const char* line;
    bool ok;
    const char* rights;
  } cases[] = {
      {dsp, "11..12-13-14..15", true, "11{1,1} 12{2,0} 13{2,0} 14{2,0} 15{1,2} "},
      {dsp, "11..12-13..14;21..22-23..24", true,
       "11{1,1} 12{2,0} 13{2,0} 14{1,10} 21{1,1} 22{2,0} 23{2,0} 24{1,2} "},
      {dsp, "12-13; 99-98", true, "12{2,0} 13{2,8} "},
      {dsp, "12-13,", true, "12{2,0} 13{2,4} "},
      {dsp, "13", true, "13{2,0} "},
      {dsp, "", true, ""},
      {dnc, "", true, "13{2,0} "},
      {dsp, "123456", false, ""},  // five digits, then a sixth as its own item
      {dsp, "12/ДСП-13", true, "12{2,0} 13{2,0} "},
      {dsp, "12/ДСПП", false, ""},     // a role word of the second table names no station
      {dsp, "12/ДСПДСПДСП", false, ""},  // too long for a role word
      {dsp, "x", false, ""},
      {dsp, "12-x", false, ""},
  };
  for (const auto& c : cases) {
    // Parsing fills the role, so each case works on a copy.
    PolygonRole role = c.role;
    StorageErrorContext ctx("right.ini");
    EXPECT_EQ(ParseRightsLine(role, ctx, "ключ", c.line), c.ok) << c.line;
    if (c.ok) {
      record_.roles = {role};
      EXPECT_EQ(Rights(0), c.rights) << c.line;
    }
  }
}

TEST_F(RolesTest, RightsFileFaultsAreLogged) {
  Build({{"Ст12", 12, 2}, {"Ст12", 12, 1}, {"Ст13", 13, 2}}, "[Участки]\r\n350=12-13\r\n");
  // Each line has a fault of its own: an unknown role, a station 77 that does not exist, and a
  // chain with the ambiguous 12 and the absent 44. Building the roles still succeeds.
  ASSERT_TRUE(Roles("[Права]\r\nXYZ(12)=12\r\nДСП(77)=12\r\nДСП(13)=12-13-44\r\n"));
  std::string log;
  plat::ReadWholeFile(root_ / "game.err", log);
  EXPECT_NE(log.find("Роль XYZ отсутствует в списке допустимых должностей: ДСЦ, ДСПП, ДСПГ, ДСПФ, ДСПО, ТЧД"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Для роли ДСП отсутствует станция"), std::string::npos);
  EXPECT_NE(log.find("станция с кодом 44 для роли роль не указана отсутствует в композиции"), std::string::npos)
      << log;
  // Two stations 12 and an item that names no role: which one is meant?
  EXPECT_NE(log.find("неправильно описаны права для роли ДСП(13) - \nстанция с кодом 12 не единственная"),
            std::string::npos);
  EXPECT_EQ(Boxes().size(), 1u);

  // Without the section every role goes.
  record_ = PolygonRecord{};
  Build({{"Ст12", 12, 2}}, "[Участки]\r\n350=12\r\n");
  // A rights file without its section fails, whereas no file at all gives the default rights.
  EXPECT_FALSE(Roles("[Другое]\r\nx=1\r\n"));
  EXPECT_TRUE(record_.roles.empty());
}

}  // namespace
}  // namespace vaultkeep_test
