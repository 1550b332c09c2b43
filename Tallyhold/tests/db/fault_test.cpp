// Faults of the current game, their status histories and the lesson's fault
// types.
#include "fixture.h"

#include "com/bstr.h"

#include <ctime>

namespace tallyhold_test {
namespace {

using com::UniqueBstr;

// Exercises the fault interface against a real database: faults and fault types are written
// through `faults_`, then checked both with plain SQL and through the interface's own readers.
// SetGameID on `games_` chooses the current game, and adding faults, looking them up and listing
// them all work within it, so it must be called first. Texts go in as BSTRs that the test keeps in
// UniqueBstr. Texts and arrays that come back belong to the test, which frees the strings first
// and the array after them.
UniqueBstr Bstr(const char8_t* utf8) { return UniqueBstr(com::BstrFromUtf8(U8(utf8))); }
// Makes a copy and leaves `b` alive, so the caller still has to free a BSTR it got from the
// interface.
std::string Utf8(BSTR b) { return com::BstrToUtf8(b); }

// Gives the text the database should hold for an instant, using the process's time zone as the
// stored values do. Its fixed width, with the largest unit first, lets two results be compared as
// strings in time order.
std::string Local(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

class FaultTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // Needed because a skip or failure in the base SetUp does not stop this function by itself.
    if (IsSkipped() || HasFatalFailure()) return;
    lesson = Add("INSERT INTO sim_lesson (GUID, Polygon_ID, Name) VALUES ('7f2e907c-3b4d-4e5f-9a01-c2d3e4f5a6b7', 1, 'L')");
    game = Add("INSERT INTO sim_common_game (Lesson_ID, Polygon_ID) VALUES (" + Id(lesson) + ", 1)");
    // The calls on `faults_` take no game argument that counts, so without this step AddFault
    // would have no game to put its fault in.
    ASSERT_EQ(games_->SetGameID(game), S_OK);
  }
  I4 Add(const std::string& sql) { return static_cast<I4>(Insert(sql)); }
  static std::string Id(int64_t id) { return std::to_string(id); }

  // Adds a fault of the current game with its first status.
  I4 AddFault(I4 program, I4 status, I8 cur_time, const char8_t* name = u8"Fault") {
    // `f` holds bare pointers to these strings, so they must live until AddFaultToDB has returned;
    // they are freed when this function ends.
    UniqueBstr n = Bstr(name), crit = Bstr(u8"crit"), plan = Bstr(u8"plan");
    // Zeroing leaves f.Object null, which is why the tests find "NULL" in the Object column until
    // SetFaultObject is called.
    tagFaultsTable f{};
    f.game_id = 999;  // not used: the fault belongs to the current game
    f.station_id = 5;
    f.Fault_type_ID = 6;
    f.Program_ID = program;
    f.role_ID = 2;
    f.Fault_name = n.get();
    f.Criteries = crit.get();
    f.Planning_Objects = plan.get();
    EXPECT_EQ(faults_->AddFaultToDB(&f, status, cur_time), S_OK);
    I4 id = 0;
    // The new row's id is fetched by program number, so `program` should be unused in the current
    // game. The checks are EXPECT, since ASSERT cannot be used in a function that returns a value;
    // after a failed lookup the result may stay 0.
    EXPECT_EQ(faults_->GetFaultIDByProgID(program, &id), S_OK);
    return id;
  }

  I4 lesson = 0, game = 0;
};

TEST_F(FaultTest, StatusesStoreTheirFixedTexts) {
  const I4 fault = AddFault(1, 0, 0);
  ASSERT_GT(fault, 0);
  // Typos included: the texts are compared elsewhere as they stand.
  const std::vector<std::pair<I4, std::string>> cases = {
      {0, ""},
      {1, U8(u8"Неисправность ожидает времени срабатывания")},
      {2, U8(u8"Неисправность ожидает критериев срабатывания")},
      {3, U8(u8"Неисправность ожидает обнаружения игроком")},
      {4, U8(u8"Неисправность обнаружена, но еще не исправляется")},
      {5, U8(u8"Неисправность исправляется")},
      {6, U8(u8"Неисправность удалена")},
      {7, U8(u8"Неисправность обслужена")},
      {8, ""},
      {9, U8(u8"Неисправность заверешена")},
      {12, U8(u8"мой текст")},
      {-1, U8(u8"мой текст")},
  };
  // Passed in for each status, yet it must be stored for 12 and -1 alone. Statuses 0 to 9 take
  // their fixed text instead, which for 0 and 8 is empty.
  UniqueBstr mine = Bstr(u8"мой текст");
  for (const auto& [status, text] : cases) {
    // Leaves one row per pass, so the SELECTs below need no condition. The first pass also removes
    // the status that AddFault stored.
    Exec("DELETE FROM sim_fault_status");
    tagFaultStatusTable s{};
    s.fault_id = fault;
    s.Status = status;
    s.time = 12345;  // not used: the time of the call is stored
    s.PlayTime = 1700000000;
    s.commentary = mine.get();
    ASSERT_EQ(faults_->AddFaultStatusToDB(&s), S_OK) << status;
    EXPECT_EQ(SelectText("SELECT Commentary FROM sim_fault_status"), text) << status;
    EXPECT_EQ(SelectText("SELECT Play_time FROM sim_fault_status"), Local(1700000000)) << status;
  }

  // Read back through the interface, with the times in seconds.
  tagFaultStatusTable* statuses = nullptr;
  I4 count = 0;
  ASSERT_EQ(faults_->GetFaultStatuses(fault, &statuses, &count), S_OK);
  // The loop cleared the table before each insert, so just the last case, status -1, is left to
  // read.
  ASSERT_EQ(count, 1);
  EXPECT_EQ(statuses[0].Status, -1);
  EXPECT_EQ(statuses[0].PlayTime, 1700000000);
  EXPECT_EQ(Utf8(statuses[0].commentary), U8(u8"мой текст"));
  // The string is reached through the array, so it has to be freed before the array is.
  SysFreeString(statuses[0].commentary);
  CoTaskMemFree(statuses);
}

TEST_F(FaultTest, TheFirstStatusOfAFault) {
  const I8 scheduled = 1600000000;
  // For a first status of 1 the given time is kept as the play time, here 1600000000 in local
  // time.
  const I4 first = AddFault(1, 1, scheduled);
  EXPECT_EQ(SelectText("SELECT Play_time FROM sim_fault_status WHERE Fault_ID = " + Id(first)), Local(scheduled));
  EXPECT_EQ(SelectText("SELECT Commentary FROM sim_fault_status WHERE Fault_ID = " + Id(first)),
            U8(u8"Неисправность ожидает времени срабатывания"));
  // Any other status starts at the current time, not at the given one.
  const int64_t before = std::time(nullptr);
  // Status 3 gets the same scheduled time, which must be ignored. The clock is read before and
  // after the call, and the stored second has to lie between the two readings.
  const I4 second = AddFault(2, 3, scheduled);
  const int64_t after = std::time(nullptr);
  const std::string play = SelectText("SELECT Play_time FROM sim_fault_status WHERE Fault_ID = " + Id(second));
  EXPECT_GE(play, Local(before));
  EXPECT_LE(play, Local(after));
  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM sim_faults WHERE Game_ID = " + Id(game)), 2);
  EXPECT_EQ(SelectText("SELECT Object FROM sim_faults WHERE Fault_ID = " + Id(second)), "NULL");
}

TEST_F(FaultTest, ProgramIdsAreLookedUpInTheCurrentGameOnly) {
  const I4 inFirst = AddFault(7, 1, 0, u8"первая");
  const I4 second = Add("INSERT INTO sim_common_game (Lesson_ID, Polygon_ID) VALUES (" + Id(lesson) + ", 1)");
  ASSERT_EQ(games_->SetGameID(second), S_OK);
  // Starting from -1 shows that the call itself writes 0: a program number unknown in the current
  // game is no error but S_OK with id 0.
  I4 id = -1;
  EXPECT_EQ(faults_->GetFaultIDByProgID(7, &id), S_OK);
  EXPECT_EQ(id, 0);
  // Reuses program number 7, which the first game already has, so the two faults differ by game
  // alone.
  const I4 inSecond = AddFault(7, 1, 0, u8"вторая");
  EXPECT_NE(inSecond, inFirst);

  // The apostrophes must survive being written into the SQL statement.
  UniqueBstr obj = Bstr(u8"Стрелка 5 'Б'");
  ASSERT_EQ(faults_->SetFaultObject(7, obj.get()), S_OK);
  EXPECT_EQ(SelectText("SELECT Object FROM sim_faults WHERE Fault_ID = " + Id(inSecond)), U8(u8"Стрелка 5 'Б'"));
  EXPECT_EQ(SelectText("SELECT Object FROM sim_faults WHERE Fault_ID = " + Id(inFirst)), "NULL");
  // A program number that matches no fault is accepted too: S_OK, with nothing to update.
  EXPECT_EQ(faults_->SetFaultObject(99, obj.get()), S_OK);

  tagFaultsTable* all = nullptr;
  I4 count = 0;
  ASSERT_EQ(faults_->GetAllGameFaults(&all, &count), S_OK);
  ASSERT_EQ(count, 1);
  // The count of 1 and this id show that the fault of the first game is left out. The game_id is
  // the current game's, not the 999 that AddFault put into the structure.
  EXPECT_EQ(all[0].fault_id, inSecond);
  EXPECT_EQ(all[0].game_id, second);
  EXPECT_EQ(all[0].Program_ID, 7);
  EXPECT_EQ(all[0].station_id, 5);
  EXPECT_EQ(all[0].Fault_type_ID, 6);
  EXPECT_EQ(all[0].role_ID, 2);
  EXPECT_EQ(Utf8(all[0].Fault_name), U8(u8"вторая"));
  EXPECT_EQ(Utf8(all[0].Object), U8(u8"Стрелка 5 'Б'"));
  EXPECT_EQ(Utf8(all[0].Criteries), "crit");
  EXPECT_EQ(Utf8(all[0].Planning_Objects), "plan");
  for (BSTR b : {all[0].Fault_name, all[0].Criteries, all[0].Object, all[0].Planning_Objects}) SysFreeString(b);
  CoTaskMemFree(all);

  const I4 empty = Add("INSERT INTO sim_common_game (Lesson_ID, Polygon_ID) VALUES (" + Id(lesson) + ", 1)");
  ASSERT_EQ(games_->SetGameID(empty), S_OK);
  all = nullptr;
  // A count of -1 could not pass for an answer, so the 0 below must have been written by the call.
  count = -1;
  ASSERT_EQ(faults_->GetAllGameFaults(&all, &count), S_OK);
  EXPECT_EQ(count, 0);
  // CoTaskMemFree accepts null, so this holds whether or not an empty list comes with an array.
  CoTaskMemFree(all);
}

TEST_F(FaultTest, AFaultTypeIsAddedToTheLessonOnce) {
  UniqueBstr name = Bstr(u8"Отказ стрелки"), first = Bstr(u8"первый"), second = Bstr(u8"второй");
  tagFaultTypeTable t{};
  t.name = name.get();
  t.commentary = first.get();
  t.faulttype_class = 3;
  t.faulttype_type = 4;
  t.duration = 600;
  ASSERT_EQ(faults_->AddTemplateToDB(&t), S_OK);
  // The caller left lesson_id at 0; the call fills in the lesson of the current game, and DB_ID
  // with the row's id.
  EXPECT_EQ(t.lesson_id, lesson);
  const I4 id = t.DB_ID;
  ASSERT_GT(id, 0);

  tagFaultTypeTable again{};
  again.name = name.get();
  again.commentary = second.get();
  // Same name, but another commentary, class and duration. The second call must return the
  // existing row's id and leave its values alone, as the lookup below confirms with class 3 and
  // duration 600.
  again.faulttype_class = 9;
  again.duration = 1200;
  ASSERT_EQ(faults_->AddTemplateToDB(&again), S_OK);
  EXPECT_EQ(again.DB_ID, id);
  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM sim_fault_types"), 1);

  // Name and lesson_id are the search key; the remaining fields are filled by the call.
  tagFaultTypeTable look{};
  look.name = name.get();
  look.lesson_id = lesson;
  ASSERT_EQ(faults_->GetFaultTypeByLessonIDName(&look), S_OK);
  EXPECT_EQ(look.DB_ID, id);
  EXPECT_EQ(look.faulttype_class, 3);
  EXPECT_EQ(look.faulttype_type, 4);
  // The unary plus yields a plain value, so EXPECT_EQ binds its reference to a temporary and not
  // to the field.
  EXPECT_EQ(+look.duration, 600);
  EXPECT_EQ(Utf8(look.commentary), U8(u8"первый"));
  // The commentary came from the call and is the test's to free; look.name still belongs to `name`
  // and must not be freed here.
  SysFreeString(look.commentary);

  look.lesson_id = lesson + 1;
  // A stale id that the failed lookup has to reset to 0, so a caller cannot mistake it for a
  // match.
  look.DB_ID = 55;
  EXPECT_EQ(faults_->GetFaultTypeByLessonIDName(&look), S_FALSE);
  EXPECT_EQ(look.DB_ID, 0);

  // With game 0 current there is no lesson to add the type to, so the call that worked before now
  // gives S_FALSE.
  ASSERT_EQ(games_->SetGameID(0), S_OK);
  EXPECT_EQ(faults_->AddTemplateToDB(&t), S_FALSE);
}

}  // namespace
}  // namespace tallyhold_test
