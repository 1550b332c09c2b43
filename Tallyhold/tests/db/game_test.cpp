// Games: new and continued games, their times, saved games, station modes,
// the layout file and the removals.
#include "fixture.h"

#include <ctime>

namespace tallyhold_test {
namespace {

// Drives the game calls of the reports object through games_ and then reads the rows back with SQL
// on the test's own connection, so results are judged by what the database holds. The base fixture
// creates the database and the linked object, and GameTest adds the rows a game refers to. The
// object keeps a current game: creating or continuing one sets it, and the start, end, station
// mode and layout calls work on it, so a test makes a game before using them. The layout file
// tests add a temporary folder on top of the same rows.
constexpr GUID kPolygon = com::GuidLiteral("5d0c7e5a-1f2b-4c3d-9e8f-a0b1c2d3e4f5");
constexpr GUID kSaved = com::GuidLiteral("80301a8d-4c5e-4f60-8b12-d3e4f5a6b7c8");
constexpr GUID kOther = com::GuidLiteral("91412b9e-5d6f-4071-9c23-e4f5a6b7c8d9");
// The text form of kSaved as the GUID column holds it: lower case, without braces. The two must be
// changed together.
const char* const kSavedText = "80301a8d-4c5e-4f60-8b12-d3e4f5a6b7c8";

// "YYYY-MM-DD HH:MM:SS" of an instant in local time.
std::string Local(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // The result follows the time zone of the test process. 1700000000 gives 2023-11-14 22:13:20 in
  // UTC and another text elsewhere, so expected times are computed here instead of being written
  // out.
  localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

// Gives a SYSTEMTIME the same layout as Local, so that the two can be compared as strings. The day
// of the week and the milliseconds are left out. Six numbers of up to five digits, five separators
// and the final zero take 36 bytes at most, which fits the buffer.
std::string Fields(const SYSTEMTIME& t) {
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", unsigned{t.wYear}, unsigned{t.wMonth},
                unsigned{t.wDay}, unsigned{t.wHour}, unsigned{t.wMinute}, unsigned{t.wSecond});
  return text;
}

// A polygon with one section and station, a lesson, and one pupil.
class GameTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns from that function alone. Without this
    // check the inserts below would run with no connection or on a half-built fixture.
    if (IsSkipped() || HasFatalFailure()) return;
    // The order follows the references: the section needs the polygon's id, the station the
    // section's, and the lesson the polygon's again.
    polygon = Add("INSERT INTO sim_polygon (GUID, Name) VALUES ('5d0c7e5a-1f2b-4c3d-9e8f-a0b1c2d3e4f5', 'P')");
    section = Add("INSERT INTO sim_section (Polygon_ID, Section_name, ESR_code) VALUES (" + Id(polygon) +
                  ", 'S', 100)");
    station = Add("INSERT INTO sim_station (Section_ID, Station_name, ESR_code) VALUES (" + Id(section) +
                  ", 'A', 5000)");
    lesson = Add("INSERT INTO sim_lesson (GUID, Polygon_ID, Name) VALUES ('7f2e907c-3b4d-4e5f-9a01-c2d3e4f5a6b7', " +
                 Id(polygon) + ", 'L')");
    pupil = Add("INSERT INTO Users (Surname, Name) VALUES ('Petrov', 'Ivan')");
  }

  // Narrows the 64-bit insert id to the I4 that the interfaces take. The ids of a fresh database
  // are small enough for that.
  I4 Add(const std::string& sql) { return static_cast<I4>(Insert(sql)); }
  static std::string Id(int64_t id) { return std::to_string(id); }

  I4 NewGame(I4 type = 0) {
    tagCommonGameTable cgt{};
    cgt.lesson_id = lesson;
    cgt.polygon_id = polygon;
    cgt.type = type;
    // The second argument is the game to continue, and 0 asks for a new one. The call writes the
    // new id into cgt. EXPECT is used because ASSERT cannot return from a function that yields a
    // value.
    EXPECT_EQ(games_->PreInitializeCommonGame(&cgt, 0), S_OK);
    return cgt.game_id;
  }

  // Every row of a game's own tables as text, for before-and-after checks.
  std::string Snapshot(I4 game) {
    std::string out;
    auto dump = [&](const std::string& sql) {
      for (const mysqlpp::Row& row : Select(sql)) {
        // NULL is spelled out, so that a column changing between NULL and an empty string shows
        // up. A row of 7 and NULL becomes "7|NULL|".
        for (size_t i = 0; i < row.size(); ++i) out += (row[i].is_null() ? "NULL" : std::string(row[i].data(), row[i].length())) + "|";
        out += "\n";
      }
      out += "--\n";
    };
    dump("SELECT * FROM sim_common_game WHERE Game_ID = " + Id(game));
    dump("SELECT * FROM sim_events WHERE Game_ID = " + Id(game) + " ORDER BY Event_ID");
    dump("SELECT * FROM sim_faults WHERE Game_ID = " + Id(game) + " ORDER BY Fault_ID");
    // A status row has no game id of its own, so it is found through its fault. The sort order
    // matters here as in the other queries: without it, equal rows could come back in another
    // order and the strings would differ.
    dump("SELECT s.* FROM sim_fault_status s, sim_faults f WHERE s.Fault_ID = f.Fault_ID AND f.Game_ID = " +
         Id(game) + " ORDER BY s.Fault_ID, s.Status");
    dump("SELECT * FROM sim_station_modes WHERE Game_ID = " + Id(game) + " ORDER BY Mode");
    return out;
  }

  // The default condition 1 is true for every row in MySQL. COUNT yields one row even for an empty
  // table, which meets SelectInt's demand for exactly one value.
  int64_t Count(const std::string& table, const std::string& where = "1") {
    return SelectInt("SELECT COUNT(*) FROM " + table + " WHERE " + where);
  }

  I4 polygon = 0, section = 0, station = 0, lesson = 0, pupil = 0;
};

TEST_F(GameTest, NewGameStartAndEnd) {
  const I4 game = NewGame(3);
  ASSERT_GT(game, 0);
  I4 current = 0;
  EXPECT_EQ(games_->GetGameID(&current), S_OK);
  EXPECT_EQ(current, game);
  // Creating a game does not start it, so the real start time is still NULL here.
  EXPECT_EQ(SelectText("SELECT Begin_time FROM sim_common_game WHERE Game_ID = " + Id(game)), "NULL");

  const int64_t start = 1700000000, later = 1700003600;
  ASSERT_EQ(games_->PostInitializeBeginTime(start), S_OK);
  EXPECT_EQ(SelectText("SELECT Begin_play_time FROM sim_common_game WHERE Game_ID = " + Id(game)), Local(start));
  // The start writes the same instant to both play times, so the end is filled in before the game
  // has ended.
  EXPECT_EQ(SelectText("SELECT End_play_time FROM sim_common_game WHERE Game_ID = " + Id(game)), Local(start));
  EXPECT_NE(SelectText("SELECT Begin_time FROM sim_common_game WHERE Game_ID = " + Id(game)), "NULL");

  // A second start stamps the real times only.
  Exec("UPDATE sim_common_game SET Begin_time = '2001-01-01 00:00:00', End_time = '2001-01-01 00:00:00'");
  // The real times were set back to 2001 because two starts within one second would otherwise
  // leave equal text and hide a missing stamp. The call passes an instant one hour later, which
  // must not reach the play times.
  ASSERT_EQ(games_->PostInitializeBeginTime(later), S_OK);
  EXPECT_NE(SelectText("SELECT Begin_time FROM sim_common_game WHERE Game_ID = " + Id(game)), "2001-01-01 00:00:00");
  EXPECT_NE(SelectText("SELECT End_time FROM sim_common_game WHERE Game_ID = " + Id(game)), "2001-01-01 00:00:00");
  EXPECT_EQ(SelectText("SELECT Begin_play_time FROM sim_common_game WHERE Game_ID = " + Id(game)), Local(start));
  EXPECT_EQ(SelectText("SELECT End_play_time FROM sim_common_game WHERE Game_ID = " + Id(game)), Local(start));

  ASSERT_EQ(games_->PostInitializeEndTime(later), S_OK);
  tagCommonGameTable info{};
  info.game_id = game;
  // Filled with marks beforehand to show that GetGameInfo leaves these two fields as the caller
  // set them. The remaining fields of the time come from the database.
  info.begin_playtime.wDayOfWeek = 5;
  info.begin_playtime.wMilliseconds = 123;
  ASSERT_EQ(games_->GetGameInfo(&info), S_OK);
  EXPECT_EQ(Fields(info.begin_playtime), Local(start));
  EXPECT_EQ(Fields(info.end_playtime), Local(later));
  EXPECT_EQ(info.begin_playtime.wDayOfWeek, 5);  // not the database's business
  EXPECT_EQ(info.begin_playtime.wMilliseconds, 123);
  EXPECT_EQ(info.lesson_id, lesson);
  EXPECT_EQ(info.polygon_id, polygon);
  EXPECT_EQ(info.type, 3);

  info.game_id = game + 100;
  EXPECT_EQ(games_->GetGameInfo(&info), E_FAIL);
  // Zero leaves the object without a current game, and both time calls then answer S_FALSE. That
  // is a success code in COM, so a SUCCEEDED test would not notice it; the exact value is
  // compared.
  ASSERT_EQ(games_->SetGameID(0), S_OK);
  EXPECT_EQ(games_->PostInitializeBeginTime(start), S_FALSE);
  EXPECT_EQ(games_->PostInitializeEndTime(start), S_FALSE);
}

TEST_F(GameTest, ContinuingAGameCopiesItAndLetsThePupilsInsideLeave) {
  const I4 old = NewGame();
  const int64_t begin = 1700000000, end = 1700007200;
  ASSERT_EQ(games_->PostInitializeBeginTime(begin), S_OK);
  ASSERT_EQ(games_->PostInitializeEndTime(end), S_OK);
  // A fixed end time replaces the real one, because the exit event added to the copy must carry
  // exactly this value.
  Exec("UPDATE sim_common_game SET End_time = '2024-03-05 10:20:30' WHERE Game_ID = " + Id(old));
  const I4 other = Add("INSERT INTO Users (Surname) VALUES ('Sidorov')");
  // Petrov is still inside at the end; Sidorov came and went.
  Exec("INSERT INTO sim_events (Game_ID, Pupil_ID, IN_OUT, Role_ID, Place_ID, Time, Play_time) VALUES (" + Id(old) +
       ", " + Id(pupil) + ", 1, 2, " + Id(station) + ", '2024-03-05 10:00:00', '2023-11-14 22:13:20'), (" + Id(old) +
       ", " + Id(other) + ", 1, 1, " + Id(section) + ", '2024-03-05 10:01:00', NULL), (" + Id(old) + ", " +
       Id(other) + ", 0, 1, " + Id(section) + ", '2024-03-05 10:02:00', NULL)");
  const I4 fault = Add("INSERT INTO sim_faults (Game_ID, Station_ID, Program_ID, Fault_name, Object) VALUES (" +
                       Id(old) + ", " + Id(station) + ", 7, " + Quote(U8(u8"Излом рельса")) + ", 'obj')");
  // Statuses hang on the fault's id, not on the game's. Two of them show that the copy carries
  // them over to the new fault and does not stop after the first.
  Exec("INSERT INTO sim_fault_status (Fault_ID, Status, Time, Play_time, Commentary) VALUES (" + Id(fault) +
       ", 1, '2024-03-05 10:00:05', NULL, 'one'), (" + Id(fault) + ", 2, '2024-03-05 10:00:06', NULL, 'two')");
  Exec("INSERT INTO sim_station_modes (Game_ID, Station_ID, Mode, Time) VALUES (" + Id(old) + ", " + Id(station) +
       ", 2, '2024-03-05 10:00:07')");
  // Taken once the old game has its events, fault, statuses and mode, and before the copy, so that
  // the later comparison covers them.
  const std::string before = Snapshot(old);

  tagCommonGameTable cgt{};
  ASSERT_EQ(games_->PreInitializeCommonGame(&cgt, old), S_OK);
  const I4 copy = cgt.game_id;
  ASSERT_NE(copy, old);
  I4 current = 0;
  games_->GetGameID(&current);
  // Continuing switches the object to the copy; later calls would write to it and leave the old
  // game as it was.
  EXPECT_EQ(current, copy);
  EXPECT_EQ(Snapshot(old), before);

  // The copy: same times and lesson, the three events plus Petrov's exit.
  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM sim_common_game a, sim_common_game b WHERE a.Game_ID = " + Id(old) +
                      " AND b.Game_ID = " + Id(copy) +
                      " AND a.Begin_time = b.Begin_time AND a.End_time = b.End_time AND a.Begin_play_time ="
                      " b.Begin_play_time AND a.End_play_time = b.End_play_time AND a.Lesson_ID = b.Lesson_ID"),
            1);
  EXPECT_EQ(Count("sim_events", "Game_ID = " + Id(copy)), 4);
  // Sidorov's entry and exit have no play time and stay NULL in the copy. Petrov's entry has one,
  // and his added exit gets the end of the play, so the count is 2 of 4.
  EXPECT_EQ(Count("sim_events", "Game_ID = " + Id(copy) + " AND Play_time IS NULL"), 2);
  // The added exit is written after the copied events and so has the highest id.
  mysqlpp::StoreQueryResult exit = Select("SELECT * FROM sim_events WHERE Game_ID = " + Id(copy) +
                                          " ORDER BY Event_ID DESC LIMIT 1");
  ASSERT_EQ(exit.num_rows(), 1u);
  EXPECT_EQ(std::string(exit[0]["Pupil_ID"].c_str()), Id(pupil));
  EXPECT_EQ(std::string(exit[0]["IN_OUT"].c_str()), "0");
  // The exit does not repeat the role 2 and the station of Petrov's entry; both are zero. Its two
  // times are the old game's real end and play end.
  EXPECT_EQ(std::string(exit[0]["Role_ID"].c_str()), "0");
  EXPECT_EQ(std::string(exit[0]["Place_ID"].c_str()), "0");
  EXPECT_EQ(std::string(exit[0]["Time"].c_str()), "2024-03-05 10:20:30");
  EXPECT_EQ(std::string(exit[0]["Play_time"].c_str()), Local(end));

  // The fault with its statuses under the new fault's id, and the mode.
  const int64_t newFault = SelectInt("SELECT Fault_ID FROM sim_faults WHERE Game_ID = " + Id(copy));
  EXPECT_NE(newFault, fault);
  EXPECT_EQ(SelectText("SELECT Fault_name FROM sim_faults WHERE Fault_ID = " + Id(newFault)), U8(u8"Излом рельса"));
  EXPECT_EQ(SelectText("SELECT Object FROM sim_faults WHERE Fault_ID = " + Id(newFault)), "obj");
  // Sorting inside GROUP_CONCAT fixes the order of the joined text, so one string checks both the
  // number of statuses and their order.
  EXPECT_EQ(SelectText("SELECT GROUP_CONCAT(Commentary ORDER BY Status) FROM sim_fault_status WHERE Fault_ID = " +
                       Id(newFault)),
            "one,two");
  EXPECT_EQ(Count("sim_station_modes", "Game_ID = " + Id(copy) + " AND Mode = 2"), 1);
}

TEST_F(GameTest, AFailedCopyChangesNeitherGame) {
  const I4 old = NewGame();
  Exec("INSERT INTO sim_events (Game_ID, Pupil_ID, IN_OUT, Role_ID, Place_ID, Time) VALUES (" + Id(old) + ", " +
       Id(pupil) + ", 1, 2, " + Id(station) + ", '2024-03-05 10:00:00')");
  // A copy of this row differs in its game id but has the same station, mode and time. The key
  // added below leaves out the game id, so the copied row counts as a duplicate.
  Exec("INSERT INTO sim_station_modes (Game_ID, Station_ID, Mode, Time) VALUES (" + Id(old) + ", " + Id(station) +
       ", 2, '2024-03-05 10:00:07')");
  // A key the copy of the station mode cannot satisfy: the last step fails.
  Exec("ALTER TABLE sim_station_modes ADD UNIQUE KEY one_mode (Station_ID, Mode, Time)");
  const std::string before = Snapshot(old);
  // Snapshot sees the old game alone. The totals also catch rows of a half-made copy, whose id the
  // test would not know.
  const int64_t games = Count("sim_common_game"), events = Count("sim_events");

  I4 id = old;
  EXPECT_EQ(games_->DuplicateGame(&id), S_FALSE);
  EXPECT_EQ(id, old);
  tagCommonGameTable cgt{};
  // No game has this id, so finding it unchanged after the call proves that a failed copy writes
  // nothing into the caller's structure.
  cgt.game_id = -5;
  ASSERT_EQ(games_->SetGameID(old), S_OK);
  EXPECT_EQ(games_->PreInitializeCommonGame(&cgt, old), S_FALSE);
  EXPECT_EQ(cgt.game_id, -5);
  I4 current = 0;
  games_->GetGameID(&current);
  EXPECT_EQ(current, old);
  EXPECT_EQ(Snapshot(old), before);
  EXPECT_EQ(Count("sim_common_game"), games);
  EXPECT_EQ(Count("sim_events"), events);

  // A game that does not exist gives the same answer as a failed copy, and the id passed in stays
  // as it was.
  id = old + 1000;
  EXPECT_EQ(games_->DuplicateGame(&id), S_FALSE);
  EXPECT_EQ(id, old + 1000);
}

TEST_F(GameTest, SavedGames) {
  // The two games differ in type, 1 and 0, which the list at the end of the test filters by.
  const I4 game = NewGame(1), local = NewGame(0);
  GUID guid = kSaved;
  // The apostrophes would end an SQL string early if the name were put into the statement
  // unquoted.
  UI1 name[] = "Урок 1 'вечер'";  // 1251 bytes, as the program hands them over
  UI1 descr[] = "опис";
  I4 saved = 0;
  ASSERT_EQ(games_->SetSavedGame(&guid, name, 0, descr, 0, &saved, game), S_OK);
  EXPECT_EQ(saved, SelectInt("SELECT SavedGame_ID FROM sim_saved_games WHERE Game_ID = " + Id(game)));
  EXPECT_EQ(SelectText("SELECT GUID FROM sim_saved_games WHERE SavedGame_ID = " + Id(saved)), kSavedText);
  EXPECT_EQ(SelectText("SELECT Name FROM sim_saved_games WHERE SavedGame_ID = " + Id(saved)),
            U8(u8"Урок 1 'вечер'"));

  // The same GUID for the same game is refused; for another game it is a
  // saved game of its own, and the call names that one.
  I4 again = -1;
  EXPECT_EQ(games_->SetSavedGame(&guid, name, 0, descr, 0, &again, game), E_FAIL);
  EXPECT_EQ(again, -1);
  UI1 second[] = "second";
  ASSERT_EQ(games_->SetSavedGame(&guid, second, 0, descr, 0, &again, local), S_OK);
  EXPECT_NE(again, saved);
  EXPECT_EQ(SelectInt("SELECT Game_ID FROM sim_saved_games WHERE SavedGame_ID = " + Id(again)), local);

  I4 exists = -1;
  // The call succeeds whether or not the name is found; the answer is in the last argument, 1 or
  // 0.
  EXPECT_EQ(games_->GameNameExists(name, 0, &exists), S_OK);
  EXPECT_EQ(exists, 1);
  UI1 missing[] = "nope";
  EXPECT_EQ(games_->GameNameExists(missing, 0, &exists), S_OK);
  EXPECT_EQ(exists, 0);
  UI1* namePtr = name;
  I4 found = -1;
  EXPECT_EQ(games_->GetSavedGameIDByName(&namePtr, nullptr, &found), S_OK);
  EXPECT_EQ(found, saved);
  namePtr = missing;
  // Here a missing name is told by S_FALSE, and the id is set to 0 instead of keeping its earlier
  // value.
  EXPECT_EQ(games_->GetSavedGameIDByName(&namePtr, nullptr, &found), S_FALSE);
  EXPECT_EQ(found, 0);

  UI1 *n = nullptr, *d = nullptr;
  I4 nLen = 0, dLen = 0;
  // Two saved games share this GUID by now, and the first one's name is expected. Both lengths
  // include the final zero, as sizeof does for the arrays. The buffers belong to the caller and
  // are released with CoTaskMemFree.
  ASSERT_EQ(games_->GetGameDescrByGUID(&guid, &n, &nLen, &d, &dLen), S_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(n)), reinterpret_cast<char*>(name));
  EXPECT_EQ(nLen, static_cast<I4>(sizeof name));
  EXPECT_EQ(dLen, static_cast<I4>(sizeof descr));
  CoTaskMemFree(n);
  CoTaskMemFree(d);
  GUID other = kOther;
  EXPECT_EQ(games_->GetGameDescrByGUID(&other, &n, &nLen, &d, &dLen), S_FALSE);

  // The list by the kind of game.
  GUID* guids = nullptr;
  I4 count = -1;
  ASSERT_EQ(games_->GetAllGames(&guids, &count, 1), S_OK);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(guids[0], kSaved);
  CoTaskMemFree(guids);
  // A type without saved games is not an error: the call returns S_OK with a count of 0.
  ASSERT_EQ(games_->GetAllGames(&guids, &count, 7), S_OK);
  EXPECT_EQ(count, 0);
}

TEST_F(GameTest, AStationModeIsRecordedWhenItChanges) {
  NewGame();
  const int64_t play = 1700000000;
  // 5000 is the station's ESR code from SetUp, not its row id. A code that no station has, such as
  // 9999 below, is answered with S_FALSE.
  EXPECT_EQ(games_->AddStationMode(5000, 2, play), S_OK);
  EXPECT_EQ(games_->AddStationMode(5000, 2, play + 1), S_FALSE);
  EXPECT_EQ(Count("sim_station_modes"), 1);
  EXPECT_EQ(SelectText("SELECT Play_time FROM sim_station_modes"), Local(play));
  EXPECT_EQ(games_->AddStationMode(9999, 2, play), S_FALSE);
  // The newest mode counts: an older row with the new mode is no reason to refuse.
  Exec("UPDATE sim_station_modes SET Time = '2001-01-01 00:00:00'");
  Exec("INSERT INTO sim_station_modes (Game_ID, Station_ID, Mode, Time) SELECT Game_ID, Station_ID, 3,"
       " '2002-01-01 00:00:00' FROM sim_station_modes");
  // Mode 3 of 2002 is now newer than mode 2 of 2001, so mode 2 is a change again. One original
  // row, one inserted above and this one make three.
  EXPECT_EQ(games_->AddStationMode(5000, 2, play), S_OK);
  EXPECT_EQ(Count("sim_station_modes"), 3);
}

TEST_F(GameTest, AnEventIsStoredWithItsTimes) {
  const I4 game = NewGame();
  tagEventsTable e{};
  e.game_id = game;
  // The id passed in is ignored and the database assigns its own, as checked below.
  e.event_ID = 999;
  e.in_out = 1;
  e.pupil_ID = pupil;
  e.role_ID = 2;
  e.place_ID = station;
  // The third value is the day of the week and the fourth the day of the month, so this is
  // Tuesday, 5 March. The 999 milliseconds are dropped without rounding: the stored time ends in
  // 12, not 13.
  e.time = SYSTEMTIME{2024, 3, 2, 5, 10, 11, 12, 999};
  e.play_time = 1700000000;
  ASSERT_EQ(games_->AddEvent(&e), S_OK);
  mysqlpp::StoreQueryResult rows = Select("SELECT * FROM sim_events");
  ASSERT_EQ(rows.num_rows(), 1u);
  EXPECT_NE(std::string(rows[0]["Event_ID"].c_str()), "999");
  EXPECT_EQ(std::string(rows[0]["Time"].c_str()), "2024-03-05 10:11:12");
  EXPECT_EQ(std::string(rows[0]["Play_time"].c_str()), Local(1700000000));
  EXPECT_EQ(std::string(rows[0]["Place_ID"].c_str()), Id(station));
}

class LayoutFileTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    temp.emplace("vel-tallyhold-maket");
    folder = temp->path();
  }
  void TearDown() override {
    // The folder goes before the base fixture is taken down. This also runs after a skipped SetUp,
    // when the optional is empty and reset does nothing.
    temp.reset();
    GameTest::TearDown();
  }
  I4 StoreFile(const std::string& name, const std::string& bytes, int code) {
    // Written as a hex literal, the bytes need no escaping. The name goes between quotes as it
    // stands and must not contain an apostrophe.
    const I4 id = Add("INSERT INTO sim_files_storage (File_Name, File) VALUES ('" + name + "', 0x" + ToHex(bytes) + ")");
    Exec("INSERT INTO sim_polygon_content (Polygon_ID, File_Code, File_ID) VALUES (" + Id(polygon) + ", " +
         std::to_string(code) + ", " + Id(id) + ")");
    return id;
  }
  HRESULT SaveMaket(const std::string& path, int code) {
    // The call takes a byte string ending in zero, so the path is copied and the zero appended.
    // The vector keeps the bytes alive until the call returns.
    std::vector<UI1> name(path.begin(), path.end());
    name.push_back(0);
    return games_->SaveMaket(0, name.data(), code);
  }
  std::optional<testsupport::TempFolder> temp;
  fs::path folder;
};

TEST_F(LayoutFileTest, TheNewestFileOfTheCodeIsKeptAndRewritten) {
  EXPECT_EQ(SaveMaket((folder / "x").string(), 39), E_FAIL);  // no current game
  NewGame();
  // Declarators are evaluated from left to right, so c gets the highest id and is the newest file
  // of code 39.
  const I4 a = StoreFile("maket.dat", "one", 39), b = StoreFile("maket.dat", "two", 39),
           c = StoreFile("maket.dat", "three", 39);
  const I4 unrelated = StoreFile("other.dat", "keep", 40);
  // The length is given because the first byte is zero and would otherwise end the string at once:
  // three bytes plus the seven of " layout" make 10.
  const std::string bytes("\x00\x01\xff layout", 10);
  ASSERT_TRUE(plat::WriteFileAtomic(folder / "maket.dat", bytes));
  ASSERT_EQ(SaveMaket((folder / "maket.dat").string(), 39), S_OK);
  EXPECT_EQ(Count("sim_files_storage", "File_ID IN (" + Id(a) + ", " + Id(b) + ")"), 0);
  EXPECT_EQ(SelectText("SELECT File FROM sim_files_storage WHERE File_ID = " + Id(c)), bytes);
  EXPECT_EQ(SelectText("SELECT File FROM sim_files_storage WHERE File_ID = " + Id(unrelated)), "keep");

  // A code without a file gets one, named by the last part of the path
  // (written with backslashes as on Windows).
  ASSERT_TRUE(plat::WriteFileAtomic(folder / "transit.bin", "t"));
  // On Linux a backslash is an ordinary character in a file name. The stored name shows that the
  // object treats it as a separator; otherwise the name would include part of the folder.
  ASSERT_EQ(SaveMaket(folder.string() + "\\transit.bin", 41), S_OK);
  EXPECT_EQ(SelectText("SELECT s.File_Name FROM sim_files_storage s, sim_polygon_content c WHERE c.File_Code = 41"
                       " AND c.Polygon_ID = " + Id(polygon) + " AND s.File_ID = c.File_ID"),
            "transit.bin");
  // An unreadable file stores nothing.
  const int64_t files = Count("sim_files_storage");
  // A missing file still gives S_OK, so the return value tells nothing here and the number of
  // stored files is compared instead.
  EXPECT_EQ(SaveMaket((folder / "missing.bin").string(), 42), S_OK);
  EXPECT_EQ(Count("sim_files_storage"), files);
}

TEST_F(GameTest, Removals) {
  // Both start as ordinary games; the first becomes a saved one through SetSavedGame below, and
  // that alone makes the clean-up treat them differently.
  const I4 saved = NewGame(), plain = NewGame();
  GUID guid = kSaved;
  UI1 name[] = "n";
  I4 sg = 0;
  ASSERT_EQ(games_->SetSavedGame(&guid, name, 0, name, 0, &sg, saved), S_OK);
  const I4 file = Add("INSERT INTO sim_files_storage (File_Name, File) VALUES ('game.ini', 0x41)");
  Exec("INSERT INTO sim_saved_games_files (SavedGame_ID, File_ID) VALUES (" + Id(sg) + ", " + Id(file) + ")");
  Exec("INSERT INTO sim_events (Game_ID, Pupil_ID, IN_OUT, Role_ID, Place_ID, Time) VALUES (" + Id(saved) + ", " +
       Id(pupil) + ", 1, 2, 0, '2024-03-05 10:00:00')");

  // A saved game's common game is not cleaned up, but its log is written.
  EXPECT_EQ(games_->CleanUpGameByID(saved), S_FALSE);
  EXPECT_EQ(Count("sim_common_game", "Game_ID = " + Id(saved)), 1);
  EXPECT_EQ(Count("vel_log"), 1);
  EXPECT_EQ(games_->CleanUpGameByID(plain), S_OK);
  EXPECT_EQ(Count("sim_common_game", "Game_ID = " + Id(plain)), 0);
  EXPECT_EQ(games_->CleanUpGameByID(plain), S_FALSE);

  GUID other = kOther;
  EXPECT_EQ(games_->CompleteRemoveGameByGUID(&other), S_FALSE);
  // Removing by GUID reaches beyond the saved game's own row: its common game and the linked file
  // go too.
  EXPECT_EQ(games_->CompleteRemoveGameByGUID(&guid), S_OK);
  EXPECT_EQ(Count("sim_common_game", "Game_ID = " + Id(saved)), 0);
  EXPECT_EQ(Count("sim_files_storage", "File_ID = " + Id(file)), 0);

  const I4 third = NewGame();
  // Inserted directly with a GUID text that is not a valid GUID, so this removal depends on the
  // row id alone.
  const I4 sg2 = Add("INSERT INTO sim_saved_games (Game_ID, GUID, Name) VALUES (" + Id(third) + ", 'g', 'x')");
  const I4 file2 = Add("INSERT INTO sim_files_storage (File_Name, File) VALUES ('a', 0x41)");
  Exec("INSERT INTO sim_saved_games_files (SavedGame_ID, File_ID) VALUES (" + Id(sg2) + ", " + Id(file2) + ")");
  EXPECT_EQ(games_->CompleteRemoveSavedGameByID(sg2), S_OK);
  EXPECT_EQ(Count("sim_common_game", "Game_ID = " + Id(third)), 0);
  EXPECT_EQ(Count("sim_files_storage", "File_ID = " + Id(file2)), 0);
  EXPECT_EQ(games_->CompleteRemoveSavedGameByID(sg2), S_FALSE);
}

}  // namespace
}  // namespace tallyhold_test
