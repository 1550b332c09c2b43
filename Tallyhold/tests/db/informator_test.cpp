// The report's data loaded from the database: the polygon's sections and
// stations of the current game, its faults under their stations with their
// statuses in order.
#include "fixture.h"

#include "ReportsDBManager.h"
#include "com/bstr.h"

namespace tallyhold_test {
namespace {

using com::UniqueBstr;

// Fills a polygon with two sections and three stations, makes a game on it current, and checks
// what the report's informator loads from those rows. The informator is reached through the
// painter interface of the same object that the fixture links, so loading, adding a status and
// reading the result share one state. The game has to be made current before loading, and faults
// are inserted first because the loading reads them from the database.
class InformatorTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    polygon = Add("INSERT INTO sim_polygon (GUID, Name) VALUES ('5a1e907c-3b4d-4e5f-9a01-c2d3e4f5a6b7', 'P')");
    east = Add("INSERT INTO sim_section (Polygon_ID, Section_name, ESR_code) VALUES (" + Id(polygon) + ", 'East', 1)");
    west = Add("INSERT INTO sim_section (Polygon_ID, Section_name, ESR_code) VALUES (" + Id(polygon) + ", 'West', 2)");
    a = Add("INSERT INTO sim_station (Section_ID, Station_name, ESR_code) VALUES (" + Id(east) + ", 'A', 11)");
    b = Add("INSERT INTO sim_station (Section_ID, Station_name, ESR_code) VALUES (" + Id(east) + ", 'B', 12)");
    c = Add("INSERT INTO sim_station (Section_ID, Station_name, ESR_code) VALUES (" + Id(west) + ", 'C', 21)");
    const I4 lesson =
        Add("INSERT INTO sim_lesson (GUID, Polygon_ID, Name) VALUES ('7f2e907c-3b4d-4e5f-9a01-c2d3e4f5a6b7', " +
            Id(polygon) + ", 'L')");
    game = Add("INSERT INTO sim_common_game (Lesson_ID, Polygon_ID) VALUES (" + Id(lesson) + ", " + Id(polygon) + ")");
    // Inserting the row by SQL does not tell the object about it. Without this call it would have
    // no current game to load.
    ASSERT_EQ(games_->SetGameID(game), S_OK);
  }
  I4 Add(const std::string& sql) { return static_cast<I4>(Insert(sql)); }
  static std::string Id(int64_t id) { return std::to_string(id); }
  I4 Fault(I4 station, const std::string& name) {
    // The station id is not checked here, which lets a test add a fault at a station that does not
    // exist. The name goes between quotes as it stands, so it must not contain an apostrophe.
    return Add("INSERT INTO sim_faults (Game_ID, Station_ID, Fault_type_ID, Fault_name, Program_ID) VALUES (" +
               Id(game) + ", " + Id(station) + ", 1, '" + name + "', 1)");
  }
  void Status(I4 fault, int status) {
    Exec("INSERT INTO sim_fault_status (Fault_ID, Status, Commentary) VALUES (" + Id(fault) + ", " +
         std::to_string(status) + ", '')");
  }
  const tallyhold::ReportInformator& Info() {
    ComPtr<IDBPainter> painter;
    EXPECT_EQ(common_.As(painter), S_OK);
    // The cast needs the object itself behind the interface pointer, not a proxy. The local
    // pointer is released on return, but the reference stays valid because common_ still holds the
    // object.
    return static_cast<tallyhold::ReportsDBManager*>(painter.Get())->Informator();
  }
  static std::vector<int> Statuses(const tallyhold::ReportInformator::FaultEntry& e) {
    std::vector<int> out;
    for (const tagFaultStatusTable& s : e.statuses) out.push_back(s.Status);
    return out;
  }

  I4 polygon = 0, east = 0, west = 0, a = 0, b = 0, c = 0, game = 0;
};

TEST_F(InformatorTest, ReportInformatorLoadsSectionsStationsAndFaultsWithTheirStatusesInOrder) {
  const I4 onB = Fault(b, "points");
  for (int s : {1, 3, 5}) Status(onB, s);
  // The fault belongs to the current game and has a status, so its unknown station is the one
  // reason for its absence below.
  const I4 lost = Fault(9999, "nowhere");  // its station cannot be read: not loaded
  Status(lost, 1);
  ComPtr<IDBPainter> painter;
  ASSERT_EQ(common_.As(painter), S_OK);
  ASSERT_EQ(painter->InitializeInformator(), S_OK);
  // A reference, not a copy: the checks after the later status and the second loading see the
  // changed data through it.
  const tallyhold::ReportInformator& info = Info();

  ASSERT_EQ(info.Sections().size(), 2u);
  EXPECT_EQ(info.Sections()[0].section, "East");
  EXPECT_EQ(info.Sections()[0].stations, 2);
  EXPECT_EQ(info.Sections()[1].section, "West");
  EXPECT_EQ(info.Sections()[1].stations, 1);
  ASSERT_EQ(info.Stations().size(), 3u);
  const std::vector<std::pair<std::string, std::string>> stations = {{"East", "A"}, {"East", "B"}, {"West", "C"}};
  for (size_t i = 0; i < stations.size(); ++i) {
    EXPECT_EQ(info.Stations()[i].section, stations[i].first);
    EXPECT_EQ(info.Stations()[i].station, stations[i].second);
    // No pupil has entered a station in this game, so the surnames stay empty.
    EXPECT_EQ(info.Stations()[i].surname, "");
  }
  ASSERT_EQ(info.Faults().size(), 1u);
  const auto& [station, entry] = *info.Faults().begin();
  // Faults are keyed by the station's name, not by its id or by the fault's name.
  EXPECT_EQ(station, "B");
  const I4 id = entry.fault.fault_id;
  EXPECT_EQ(id, onB);
  EXPECT_EQ(Statuses(entry), (std::vector<int>{1, 3, 5}));

  // A status added later follows them; a second loading counts the stations
  // afresh and holds each fault twice.
  tagFaultStatusTable later{};
  later.fault_id = onB;
  later.Status = 9;
  // The call stores the status and also appends it to the entry already loaded, so 9 appears
  // without another InitializeInformator.
  ASSERT_EQ(faults_->AddFaultStatusToDB(&later), S_OK);
  EXPECT_EQ(Statuses(info.Faults().begin()->second), (std::vector<int>{1, 3, 5, 9}));
  ASSERT_EQ(painter->InitializeInformator(), S_OK);
  // East still has two stations, where adding to the old count would give four. The fault list is
  // not emptied first, so the one fault on B is there twice.
  EXPECT_EQ(info.Sections()[0].stations, 2);
  EXPECT_EQ(info.Stations().size(), 3u);
  EXPECT_EQ(info.Faults().size(), 2u);
  EXPECT_EQ(info.FaultTypeDuration(12345), 0) << "a fault type never added";
}

}  // namespace
}  // namespace tallyhold_test
