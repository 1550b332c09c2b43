// Polygons, sections, stations and lessons, looked up by GUID, ESR code and id.
#include "fixture.h"

#include <algorithm>

namespace tallyhold_test {
namespace {

// Each value stands for one case. kPolygon and kLesson are stored in two rows each, so that a
// lookup has to choose between them, and kUnknown is never inserted, so that a lookup for it has
// to miss.
constexpr GUID kPolygon = com::GuidLiteral("5d0c7e5a-1f2b-4c3d-9e8f-a0b1c2d3e4f5");
constexpr GUID kRiga = com::GuidLiteral("6e1d8f6b-2a3c-4d4e-8f90-b1c2d3e4f5a6");
constexpr GUID kLesson = com::GuidLiteral("7f2e907c-3b4d-4e5f-9a01-c2d3e4f5a6b7");
constexpr GUID kSavedGame = com::GuidLiteral("80301a8d-4c5e-4f60-8b12-d3e4f5a6b7c8");
constexpr GUID kUnknown = com::GuidLiteral("00000000-1111-2222-3333-444444444444");

// The GUID as it goes into the SQL text. The cut drops the first character and whatever follows
// the next 36, which are the 32 hex digits and 4 hyphens. The lambda takes an unsigned char
// because std::tolower is undefined for negative values.
std::string Text(const GUID& g) {
  std::string s = com::GuidToString(g).substr(1, 36);
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// A null BSTR reads as an empty text, since SysStringLen gives 0 for it. The string is only
// copied, so the caller still has to free the BSTR.
std::u16string Str(BSTR b) { return std::u16string(b ? b : u"", SysStringLen(b)); }

// Two versions of one polygon (the newer has the sections), a Latvian one
// without sections, two versions of a lesson, a game and its saved game.
class PolygonTest : public DbTest {
 protected:
  // The rows go in from parent to child, because each insert needs the id that the one before it
  // returned.
  void SetUp() override {
    DbTest::SetUp();
    // A skip or a fatal failure ends only the function that raised it, so the base SetUp still
    // returns here. Without this check the inserts would run on a database that was not prepared.
    if (IsSkipped() || HasFatalFailure()) return;
    // This row has to go in before the next one: the tests expect the later of two rows with the
    // same GUID to win. It gets no sections, so a lookup that took it by mistake would find none.
    oldPolygon = Add("INSERT INTO sim_polygon (GUID, Name, Descr) VALUES ('" + Text(kPolygon) + "', 'old', '')");
    polygon = Add("INSERT INTO sim_polygon (GUID, Name, Descr) VALUES ('" + Text(kPolygon) + "', " +
                  Quote(U8(u8"Узел")) + ", 'new')");
    riga = Add("INSERT INTO sim_polygon (GUID, Name, Descr) VALUES ('" + Text(kRiga) + "', " +
               Quote(U8(u8"Rīga")) + ", " + Quote(U8(u8"Šķirotava – Zasulauks")) + ")");
    sectionA = Add("INSERT INTO sim_section (Polygon_ID, Section_name, ESR_code) VALUES (" + Id(polygon) + ", " +
                   Quote(U8(u8"Узловая")) + ", 100)");
    sectionB = Add("INSERT INTO sim_section (Polygon_ID, Section_name, ESR_code) VALUES (" + Id(polygon) +
                   ", 'B', 200)");
    // Two ESR codes are used twice. Code 5001 belongs to a type 2 station and a type 0 one in
    // different sections, and 6000 to a type 0 and a type 1 station in the same section.
    stationA = Station(sectionA, u8"Аист", 5000, 0);
    stationHidden = Station(sectionA, u8"Блок-пост", 5001, 2);
    stationC = Station(sectionB, u8"Вяз", 5001, 0);
    stationD = Station(sectionB, u8"Дуб", 6000, 0);
    stationE = Station(sectionB, u8"Ель", 6000, 1);
    // The two lesson rows differ in LessonNum, 1 and 3, so the number shows which row was read.
    // The newer one also has an empty description for the length check.
    oldLesson = Add("INSERT INTO sim_lesson (GUID, Polygon_ID, Name, Descr, LessonNum) VALUES ('" + Text(kLesson) +
                    "', " + Id(polygon) + ", 'old', 'old', 1)");
    lesson = Add("INSERT INTO sim_lesson (GUID, Polygon_ID, Name, Descr, LessonNum) VALUES ('" + Text(kLesson) +
                 "', " + Id(polygon) + ", " + Quote(U8(u8"Приём поезда")) + ", '', 3)");
    // The game points at the newer lesson and polygon. The saved game leads to them only through
    // its Game_ID.
    game = Add("INSERT INTO sim_common_game (Lesson_ID, Polygon_ID) VALUES (" + Id(lesson) + ", " + Id(polygon) + ")");
    Add("INSERT INTO sim_saved_games (Game_ID, GUID, Name) VALUES (" + Id(game) + ", '" + Text(kSavedGame) +
        "', 'save')");
  }

  // Insert returns a 64-bit id, while the interface takes and returns I4, so the id is narrowed
  // once here.
  I4 Add(const std::string& sql) { return static_cast<I4>(Insert(sql)); }
  static std::string Id(I4 id) { return std::to_string(id); }
  I4 Station(I4 section, const char8_t* name, int esr, int type) {
    return Add("INSERT INTO sim_station (Section_ID, Station_name, ESR_code, Type) VALUES (" + Id(section) + ", " +
               Quote(U8(name)) + ", " + std::to_string(esr) + ", " + std::to_string(type) + ")");
  }

  I4 oldPolygon = 0, polygon = 0, riga = 0, sectionA = 0, sectionB = 0;
  I4 stationA = 0, stationHidden = 0, stationC = 0, stationD = 0, stationE = 0;
  I4 oldLesson = 0, lesson = 0, game = 0;
};

TEST_F(PolygonTest, GuidLookupsTakeTheNewestRow) {
  GUID g = kPolygon;
  I4 id = -1;
  ASSERT_EQ(polygons_->GetPolygonIDByGuid(&g, &id), S_OK);
  EXPECT_EQ(id, polygon);
  // Both calls should give the same id, so the old value is cleared; otherwise a second call that
  // wrote nothing would pass.
  id = -1;
  ASSERT_EQ(polygons_->GetPolygonID(&g, &id), S_OK);
  EXPECT_EQ(id, polygon);
  g = kLesson;
  ASSERT_EQ(polygons_->GetLessonIDByGuid(&g, &id), S_OK);
  EXPECT_EQ(id, lesson);
  id = -1;
  ASSERT_EQ(polygons_->GetLessonID(&g, &id), S_OK);
  EXPECT_EQ(id, lesson);

  // Two misses in a row share one id: it must still be -1 after both, which shows that S_FALSE
  // leaves the output alone.
  g = kUnknown;
  id = -1;
  EXPECT_EQ(polygons_->GetPolygonIDByGuid(&g, &id), S_FALSE);
  EXPECT_EQ(polygons_->GetLessonID(&g, &id), S_FALSE);
  EXPECT_EQ(id, -1);

  ASSERT_EQ(polygons_->GetPolyIDByGameID(game, &id), S_OK);
  EXPECT_EQ(id, polygon);
  ASSERT_EQ(polygons_->GetLessonIDByGameID(game, &id), S_OK);
  EXPECT_EQ(id, lesson);
  // SetUp adds a single game, so the id after it has no row.
  EXPECT_EQ(polygons_->GetPolyIDByGameID(game + 1, &id), S_FALSE);
  EXPECT_EQ(polygons_->GetLessonIDByGameID(game + 1, &id), S_FALSE);
}

TEST_F(PolygonTest, StationByEsrCode) {
  // In the rows that expect S_FALSE, the station of -1 is the value the variable starts with, so
  // they also check that a failed lookup writes nothing. Code 6000 fails because types 0 and 1
  // both count, which leaves two candidates.
  const struct {
    I4 polygon;
    I4 esr;
    HRESULT hr;
    I4 station;
  } cases[] = {
      {polygon, 5000, S_OK, stationA},
      {polygon, 5001, S_OK, stationC},  // the other 5001 is of type 2
      {polygon, 6000, S_FALSE, -1},     // two stations
      {polygon, 7000, S_FALSE, -1},
      {riga, 5000, S_FALSE, -1},        // no sections
      {oldPolygon, 5000, S_FALSE, -1},
  };
  for (const auto& c : cases) {
    I4 station = -1;
    EXPECT_EQ(polygons_->GetStatIdByPolyIdEsr(c.polygon, c.esr, &station), c.hr) << c.esr;
    EXPECT_EQ(station, c.station) << c.esr;
  }

  I4 id = -1;
  // This call takes no game id but uses the one given to SetGameID. Once that is set, the station
  // is found through the game's polygon, and an ambiguous code such as 6000 is refused here too.
  EXPECT_EQ(polygons_->GetStatIdByGameIdEsr(5000, &id), S_FALSE) << "no current game";
  ASSERT_EQ(games_->SetGameID(game), S_OK);
  ASSERT_EQ(polygons_->GetStatIdByGameIdEsr(5000, &id), S_OK);
  EXPECT_EQ(id, stationA);
  EXPECT_EQ(polygons_->GetStatIdByGameIdEsr(6000, &id), S_FALSE);

  ASSERT_EQ(polygons_->GetSectIdByPolyIdEsr(polygon, 200, &id), S_OK);
  EXPECT_EQ(id, sectionB);
  // No section has code 300. Code 100 in the next call does exist, but under another polygon, so
  // the search must stay within the polygon it is given.
  EXPECT_EQ(polygons_->GetSectIdByPolyIdEsr(polygon, 300, &id), S_FALSE);
  EXPECT_EQ(polygons_->GetSectIdByPolyIdEsr(riga, 100, &id), S_FALSE);
}

TEST_F(PolygonTest, SectionAndStationRecords) {
  I4 quan = -1;
  tagSectionTable* sections = nullptr;
  // The caller owns the array and every name in it. The names are freed first because their
  // pointers are stored in the array.
  ASSERT_EQ(polygons_->GetSectionsByPolyID(polygon, &quan, &sections), S_OK);
  ASSERT_EQ(quan, 2);
  EXPECT_EQ(Str(sections[0].sect_name), u"Узловая");
  EXPECT_EQ(sections[0].polygon_id, polygon);
  EXPECT_EQ(sections[0].section_id, sectionA);
  EXPECT_EQ(sections[0].ESR_code, 100);
  EXPECT_EQ(sections[1].section_id, sectionB);
  for (int i = 0; i < quan; ++i) SysFreeString(sections[i].sect_name);
  CoTaskMemFree(sections);
  // A polygon without sections is a success with a count of 0 here, whereas
  // GetSectionsIDByPolyGuid answers S_FALSE for the same polygon.
  ASSERT_EQ(polygons_->GetSectionsByPolyID(riga, &quan, &sections), S_OK);
  EXPECT_EQ(quan, 0);
  CoTaskMemFree(sections);

  tagStationTable* stations = nullptr;
  ASSERT_EQ(polygons_->GetStationsBySectID(sectionA, &quan, &stations), S_OK);
  ASSERT_EQ(quan, 2);
  // The list includes the type 2 station that the lookup by ESR code passes over.
  EXPECT_EQ(Str(stations[1].stat_name), u"Блок-пост");
  EXPECT_EQ(stations[1].section_id, sectionA);
  EXPECT_EQ(stations[1].ESR_code, 5001);
  EXPECT_EQ(stations[1].station_id, stationHidden);
  EXPECT_EQ(stations[1].type, 2);
  for (int i = 0; i < quan; ++i) SysFreeString(stations[i].stat_name);
  CoTaskMemFree(stations);

  tagStationTable st{};
  // GetStationById fills a record with a BSTR name, while GetStationByID, used further down,
  // returns a byte buffer. The names differ only in the case of the last letter, and so does the
  // section pair.
  ASSERT_EQ(polygons_->GetStationById(stationE, &st), S_OK);
  EXPECT_EQ(Str(st.stat_name), u"Ель");
  EXPECT_EQ(st.type, 1);
  EXPECT_EQ(st.section_id, sectionB);
  SysFreeString(st.stat_name);
  EXPECT_EQ(polygons_->GetStationById(9999, &st), S_FALSE);

  // The record method and the byte-buffer method of one section.
  tagSectionTable sect{};
  ASSERT_EQ(polygons_->GetSectionById(sectionA, &sect), S_OK);
  EXPECT_EQ(Str(sect.sect_name), u"Узловая");
  EXPECT_EQ(sect.ESR_code, 100);
  SysFreeString(sect.sect_name);
  EXPECT_EQ(polygons_->GetSectionById(9999, &sect), S_FALSE);

  I4 esr = 0, len = 0, type = -1;
  UI1* name = nullptr;
  // The buffer holds 1251 bytes, and its length includes the closing zero: the seven letters of
  // this name give a length of 8.
  ASSERT_EQ(polygons_->GetSectionByID(sectionA, &esr, &name, &len), S_OK);
  const std::string section1251 = std::string("Узловая") + '\0';
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name), len), section1251);
  EXPECT_EQ(esr, 100);
  CoTaskMemFree(name);
  ASSERT_EQ(polygons_->GetStationByID(stationC, &esr, &type, &name, &len), S_OK);
  const std::string station1251 = std::string("Вяз") + '\0';
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name), len), station1251);
  EXPECT_EQ(esr, 5001);
  EXPECT_EQ(type, 0);
  CoTaskMemFree(name);
  // The name buffer was freed just above and these calls must miss, so nothing is left to free
  // after them.
  EXPECT_EQ(polygons_->GetSectionByID(9999, &esr, &name, &len), S_FALSE);
  EXPECT_EQ(polygons_->GetStationByID(9999, &esr, &type, &name, &len), S_FALSE);
}

TEST_F(PolygonTest, IdAndGuidLists) {
  GUID g = kPolygon;
  I4 count = -1;
  I4* ids = nullptr;
  // The GUID matches two polygons, and the sections listed are those of the newer one.
  ASSERT_EQ(polygons_->GetSectionsIDByPolyGuid(&g, &ids, &count), S_OK);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(ids[0], sectionA);
  EXPECT_EQ(ids[1], sectionB);
  CoTaskMemFree(ids);
  ASSERT_EQ(polygons_->GetStationsIDBySectID(sectionB, &ids, &count), S_OK);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(ids[0], stationC);
  EXPECT_EQ(ids[2], stationE);
  CoTaskMemFree(ids);
  // Both variables are cleared so that the checks below can show that S_FALSE writes neither the
  // pointer nor the count.
  ids = nullptr;
  count = -1;
  GUID r = kRiga;
  EXPECT_EQ(polygons_->GetSectionsIDByPolyGuid(&r, &ids, &count), S_FALSE);
  EXPECT_EQ(polygons_->GetStationsIDBySectID(9999, &ids, &count), S_FALSE);
  EXPECT_EQ(ids, nullptr);
  EXPECT_EQ(count, -1);

  GUID* lessons = nullptr;
  // Lessons are listed row by row: the two versions share a GUID, so it comes back twice.
  ASSERT_EQ(polygons_->GetPolygonLessons(&g, &lessons, &count), S_OK);
  ASSERT_EQ(count, 2);
  EXPECT_TRUE(lessons[0] == kLesson && lessons[1] == kLesson);
  CoTaskMemFree(lessons);
  EXPECT_EQ(polygons_->GetPolygonLessons(&r, &lessons, &count), S_FALSE);

  // A text that is not a GUID reads as the zero GUID.
  Insert("INSERT INTO sim_polygon (GUID, Name) VALUES ('not a guid', 'x')");
  GUID* all = nullptr;
  ASSERT_EQ(polygons_->GetAllPolygon(&all, &count), S_OK);
  // The table now has four rows, but kPolygon is listed once for its two versions, which leaves
  // three. Unlike the lessons, polygons are listed without repeats, and the checks below don't
  // depend on their order.
  ASSERT_EQ(count, 3);
  std::vector<GUID> got(all, all + count);
  CoTaskMemFree(all);
  for (const GUID& want : {kPolygon, kRiga, GUID{}})
    EXPECT_EQ(std::count(got.begin(), got.end(), want), 1) << com::GuidToString(want);
}

TEST_F(PolygonTest, DescriptionsAreUtf8WithTheirZero) {
  GUID r = kRiga;
  UI1 *name = nullptr, *descr = nullptr;
  I4 nameLen = 0, descrLen = 0;
  ASSERT_EQ(polygons_->GetPolygonDescription(&r, &name, &nameLen, &descr, &descrLen), S_OK);
  // The zero is appended as a character so that it counts in the comparison. In UTF-8 the first
  // name takes 5 bytes, because its second letter needs two, so nameLen has to be 6.
  const std::string wantName = U8(u8"Rīga") + '\0', wantDescr = U8(u8"Šķirotava – Zasulauks") + '\0';
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name), nameLen), wantName);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(descr), descrLen), wantDescr);
  CoTaskMemFree(name);
  CoTaskMemFree(descr);

  GUID l = kLesson;
  I4 num = -1;
  ASSERT_EQ(polygons_->GetLessonDescription(&l, &num, &name, &nameLen, &descr, &descrLen), S_OK);
  EXPECT_EQ(num, 3);
  const std::string wantLesson = U8(u8"Приём поезда") + '\0';
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name), nameLen), wantLesson);
  // An empty description still comes back as a buffer of one byte, the zero, and has to be freed
  // like any other.
  EXPECT_EQ(descrLen, 1);
  EXPECT_EQ(descr[0], 0);
  CoTaskMemFree(name);
  CoTaskMemFree(descr);

  GUID u = kUnknown;
  // The pointer still holds the address freed above, so it is cleared before the check that a miss
  // leaves it alone.
  name = nullptr;
  EXPECT_EQ(polygons_->GetPolygonDescription(&u, &name, &nameLen, &descr, &descrLen), S_FALSE);
  EXPECT_EQ(polygons_->GetLessonDescription(&u, &num, &name, &nameLen, &descr, &descrLen), S_FALSE);
  EXPECT_EQ(name, nullptr);
}

TEST_F(PolygonTest, GuidsOfTheSavedAndTheCurrentGame) {
  GUID poly = kUnknown, less = kUnknown, saved = kSavedGame;
  // The saved game's GUID is the input here; it leads to the game and from there to the polygon
  // and the lesson.
  ASSERT_EQ(polygons_->GetPolyLessGUIDs(&poly, &less, &saved), S_OK);
  EXPECT_TRUE(poly == kPolygon);
  EXPECT_TRUE(less == kLesson);
  poly = less = kUnknown;
  GUID other = kRiga;
  // A polygon's GUID matches no saved game, yet the call returns S_OK. A caller can notice the
  // miss only by filling the outputs beforehand and comparing them.
  ASSERT_EQ(polygons_->GetPolyLessGUIDs(&poly, &less, &other), S_OK);
  EXPECT_TRUE(poly == kUnknown && less == kUnknown) << "unknown saved game: outputs untouched";

  // Without a current game these two also return S_OK and write nothing, while
  // GetStatIdByGameIdEsr returns S_FALSE in the same state.
  ASSERT_EQ(polygons_->GetCurrentPolygonGUID(&poly), S_OK);
  ASSERT_EQ(polygons_->GetCurrentLessonGUID(&less), S_OK);
  EXPECT_TRUE(poly == kUnknown && less == kUnknown) << "no current game: outputs untouched";
  ASSERT_EQ(games_->SetGameID(game), S_OK);
  ASSERT_EQ(polygons_->GetCurrentPolygonGUID(&poly), S_OK);
  ASSERT_EQ(polygons_->GetCurrentLessonGUID(&less), S_OK);
  EXPECT_TRUE(poly == kPolygon);
  EXPECT_TRUE(less == kLesson);
}

}  // namespace
}  // namespace tallyhold_test
