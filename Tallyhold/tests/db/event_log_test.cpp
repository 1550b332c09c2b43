// The event log: one activity document per pupil of a game in "vel_log".
#include "fixture.h"

#include <algorithm>

namespace tallyhold_test {
namespace {

// Builds a small school database in SetUp, feeds it rows of sim_events, calls MakeLog for one game
// and compares the documents it leaves in vel_log with their exact expected text. The ids kept as
// fields are filled in order, since later inserts refer to earlier ones: polygon, then lessons,
// then games. Tests add events through Event and read the result back through LogTexts, over the
// fixture's own connection. The account set with SetLogAccount lives outside the fixture, so
// TearDown puts the empty one back for the next test.
class EventLogTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // A skip or fatal failure in the base SetUp ends that function only; without this return the
    // inserts below would run with no database ready.
    if (IsSkipped() || HasFatalFailure()) return;
    Exec("INSERT INTO sim_roles (Role_ID, Description) VALUES (1, " + Quote(U8(u8"ДНЦ")) + "), (2, " +
         Quote(U8(u8"ДСП")) + ")");
    polygon = Add("INSERT INTO sim_polygon (GUID, Name) VALUES ('5d0c7e5a-1f2b-4c3d-9e8f-a0b1c2d3e4f5', " +
                  Quote(U8(u8"Узел")) + ")");
    lesson = Add("INSERT INTO sim_lesson (GUID, Polygon_ID, Name) VALUES ('7f2e907c-3b4d-4e5f-9a01-c2d3e4f5a6b7', " +
                 Id(polygon) + ", " + Quote(U8(u8"Урок")) + ")");
    // The markup in this name ends up as element text, where the document must show it as
    // &lt;b&gt;.
    lesson2 = Add("INSERT INTO sim_lesson (GUID, Polygon_ID, Name) VALUES ('8f2e907c-3b4d-4e5f-9a01-c2d3e4f5a6b7', " +
                  Id(polygon) + ", " + Quote(U8(u8"Урок 2 <b>")) + ")");
    game = Add("INSERT INTO sim_common_game (Lesson_ID, Polygon_ID) VALUES (" + Id(lesson) + ", " + Id(polygon) + ")");
    game2 = Add("INSERT INTO sim_common_game (Lesson_ID, Polygon_ID) VALUES (" + Id(lesson2) + ", " + Id(polygon) +
                ")");
    // This game never gets an event, which makes it the case where MakeLog succeeds and adds no
    // document.
    empty = Add("INSERT INTO sim_common_game (Lesson_ID, Polygon_ID) VALUES (" + Id(lesson) + ", " + Id(polygon) + ")");
    // The surname carries an apostrophe, an ampersand and double quotes, so it tests the escaping
    // of an XML attribute; Quote has to bring it through the SQL first.
    pupil = Add("INSERT INTO Users (Surname, Name, Patronymic, Cluster, Sex, Birth_time, Education) VALUES (" +
                Quote(U8(u8"O'Брайен & \"Ко\"")) + ", " + Quote(U8(u8"Иван")) + ", " + Quote(U8(u8"Петрович")) +
                ", " + Quote(U8(u8"Г-1")) + ", true, '1990-05-01 00:00:00', " + Quote(U8(u8"высшее")) + ")");
  }
  void TearDown() override {
    tallyhold::SetLogAccount({});
    DbTest::TearDown();
  }

  I4 Add(const std::string& sql) { return static_cast<I4>(Insert(sql)); }
  static std::string Id(int64_t id) { return std::to_string(id); }
  // `inOut` is 1 for an entry and 0 for an exit. `time` goes between quotes as it is, so it must
  // be a plain date-time text.
  void Event(I4 g, I4 who, int inOut, int role, const std::string& time) {
    Exec("INSERT INTO sim_events (Game_ID, Pupil_ID, IN_OUT, Role_ID, Place_ID, Time) VALUES (" + Id(g) + ", " +
         Id(who) + ", " + std::to_string(inOut) + ", " + std::to_string(role) + ", 0, '" + time + "')");
  }
  // The search is limited to the current database, so a table of the same name elsewhere on the
  // server does not count.
  bool LogTableExists() {
    return SelectInt("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE()"
                     " AND table_name = 'vel_log'") == 1;
  }
  std::vector<std::string> LogTexts() {
    std::vector<std::string> texts;
    // Each text is built from pointer and length, so its bytes are taken whole instead of ending
    // at a first zero byte.
    for (const mysqlpp::Row& row : Select("SELECT log_text FROM vel_log ORDER BY id"))
      texts.emplace_back(row[0].data(), row[0].length());
    return texts;
  }

  I4 polygon = 0, lesson = 0, lesson2 = 0, game = 0, game2 = 0, empty = 0, pupil = 0;
};

TEST_F(EventLogTest, OneDocumentPerPupilOfTheGame) {
  // Two entries closed by one exit make one stretch; an entry of another
  // game counts too, and without an exit it lasts until NOW().
  Event(game, pupil, 1, 2, "2024-03-05 10:00:00");
  Event(game, pupil, 1, 2, "2024-03-05 10:05:00");
  Event(game, pupil, 0, 2, "2024-03-05 10:10:00");
  // This event has its own lesson and role, so the second stretch must name "Урок 2 <b>" and role
  // 1 although the log is made for `game`.
  Event(game2, pupil, 1, 1, "2024-03-05 10:20:00");
  // A pupil number without a register entry.
  const I4 stranger = pupil + 100;
  // The document for this pupil must show local_id 0, not the number used here.
  Event(game, stranger, 1, 2, "2024-03-05 11:00:00");
  Event(game, stranger, 0, 2, "2024-03-05 11:30:00");
  const fs::path stray = fs::current_path() / "act.xml";
  // A file left by an earlier run would make the check for act.xml below fail for the wrong
  // reason.
  fs::remove(stray);

  // Together with the check after the call, this shows that MakeLog itself creates the table.
  ASSERT_FALSE(LogTableExists());
  ASSERT_EQ(games_->MakeLog(game), S_OK);
  ASSERT_TRUE(LogTableExists());
  std::vector<std::string> texts = LogTexts();
  ASSERT_EQ(texts.size(), 2u);
  // Brings the registered pupil's document to the front, whatever order the rows were written in.
  // A text without local_id="0" yields true and one with it false; true > false holds, so the
  // former sorts first, and equal values compare as false, as std::sort requires.
  std::sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
    return (a.find("local_id=\"0\"") == std::string::npos) > (b.find("local_id=\"0\"") == std::string::npos);
  });
  // The surname stands in single quotes and the other attributes in double quotes, yet both kinds
  // of quote are escaped. The runs of spaces belong to the document, which has no line breaks. An
  // open stretch ends with the literal text NOW(), not with a time.
  EXPECT_EQ(texts[0],
            U8(u8"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"
               u8"<Student surname='O&apos;Брайен &amp; &quot;Ко&quot;' first_name=\"Иван\" second_name=\"Петрович\""
               u8" birth_date=\"1990-05-01 00:00:00\" sex=\"1\" education=\"высшее\" local_id=\"") +
                Id(pupil) +
                U8(u8"\" group=\"Г-1\" speciality=\"-\">"
                   u8"    <VelActivity start=\"2024-03-05 10:00:00\" end=\"2024-03-05 10:10:00\">"
                   u8"        <Polygon>Узел</Polygon>        <Role>ДСП</Role>        <Game>Урок</Game>"
                   u8"    </VelActivity>"
                   u8"    <VelActivity start=\"2024-03-05 10:20:00\" end=\"NOW()\">"
                   u8"        <Polygon>Узел</Polygon>        <Role>ДНЦ</Role>        <Game>Урок 2 &lt;b&gt;</Game>"
                   u8"    </VelActivity></Student>"));
  // Without a register entry the names are empty, the birth date is the literal NOW(), sex is 1,
  // and the speciality is empty instead of "-".
  EXPECT_EQ(texts[1],
            U8(u8"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"
               u8"<Student surname=\"\" first_name=\"\" second_name=\"\" birth_date=\"NOW()\" sex=\"1\""
               u8" education=\"\" local_id=\"0\" group=\"\" speciality=\"\">"
               u8"    <VelActivity start=\"2024-03-05 11:00:00\" end=\"2024-03-05 11:30:00\">"
               u8"        <Polygon>Узел</Polygon>        <Role>ДСП</Role>        <Game>Урок</Game>"
               u8"    </VelActivity></Student>"));
  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM vel_log WHERE date > NOW() - INTERVAL 1 DAY"), 2);
  EXPECT_FALSE(fs::exists(stray)) << "the document is built in memory";

  // The table is made once; a game without events adds nothing.
  ASSERT_EQ(games_->MakeLog(empty), S_OK);
  EXPECT_EQ(LogTexts().size(), 2u);
}

TEST_F(EventLogTest, TheLogIsWrittenWithTheAccountItIsGiven) {
  // Gives MakeLog something to write, so the refusal below cannot come from a game without events.
  Event(game, pupil, 1, 2, "2024-03-05 10:00:00");
  // `games_` is already linked with a working account; the failure shows that the log is written
  // with the separate one set here.
  tallyhold::SetLogAccount({"sim_no_such_account", "wrong"});
  EXPECT_EQ(games_->MakeLog(game), S_FALSE);
  EXPECT_FALSE(LogTableExists());

  // An object that never linked knows no server: nothing is written.
  tallyhold::SetLogAccount({});
  // NewObject does not link; that takes a separate Link call. The account was reset just before,
  // so the wrong one cannot be the cause of this S_FALSE.
  ComPtr<IDBCommon> unlinked = NewObject();
  ComPtr<IDBGameManager> games;
  ASSERT_EQ(unlinked.As(games), S_OK);
  EXPECT_EQ(games->MakeLog(game), S_FALSE);
  EXPECT_FALSE(LogTableExists());
}

}  // namespace
}  // namespace tallyhold_test
