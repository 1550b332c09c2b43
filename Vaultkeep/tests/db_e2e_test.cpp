// The storage over the real reports database: libTallyhold.so, libVaultkeep.so
// and libBlockview.so registered with regsvr in a temporary config folder,
// the reports object linked to a throw-away database of the private test
// server, real game folders on disk. Skipped without the server.
#include "../../Tallyhold/tests/db/fixture.h"
#include "test_env.h"

#include "ini_file.h"
#include "storage_paths.h"

#include "Vaultkeep/message_box.h"
#include "com/Vaultkeep.h"
#include "platform/registry.h"

#include <algorithm>
#include <cstring>

namespace vaultkeep_test {
namespace {

using com::ComPtr;
using tallyhold_test::U8;

constexpr const char* kPolygon = "3f1d2c4b-5a69-4788-9a0b-1c2d3e4f5061";
constexpr const char* kLesson = "9e8d7c6b-5a49-4382-8170-6f5e4d3c2b1a";

// A file's bytes: a zero, line ends, and bytes that are no text in 1251
// or UTF-8.
std::string Binary(const std::string& tag) { return tag + std::string("\x00\r\n\x1a\x98\xc0\xff'\\", 9); }

int answer = 7;  // the answer to the overwrite question: 6 Yes, 7 No
std::vector<std::string> questions;
int AnswerBox(const char* text, const char*, unsigned) {
  questions.push_back(text);
  return answer;
}

class StorageDbTest : public tallyhold_test::DbTest {
 protected:
  // The three libraries as the program registers them.
  void RegisterServers() override {
    ASSERT_EQ(RunRegsvr(VEL_TALLYHOLD_PATH), 0);
    ASSERT_EQ(RunRegsvr(VEL_BLOCKVIEW_PATH), 0);
    ASSERT_EQ(RunRegsvr(VEL_VAULTKEEP_PATH), 0);
  }

  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    root_ = dir_ / "root";
    fs::create_directories(root_);
    {
      plat::RegKey key;
      ASSERT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, vaultkeep::kPathsKey, key), plat::RegOk);
      ASSERT_EQ(key.SetString(vaultkeep::kRootValue, Narrow(root_) + "/"), plat::RegOk);
    }
    vaultkeep::SetMessageBoxHook(AnswerBox);
    answer = 7;
    questions.clear();

    // A polygon with one lesson, one section of two stations and a stored
    // file of each source.
    polygonId_ = static_cast<I4>(Insert("INSERT INTO sim_polygon (GUID, Name, Descr) VALUES ('" + std::string(kPolygon) +
                                        "', " + Quote(U8(u8"Полигон Ёлкино")) + ", 'd')"));
    lessonId_ = static_cast<I4>(Insert("INSERT INTO sim_lesson (GUID, Polygon_ID, Name, Descr, LessonNum) VALUES ('" +
                                       std::string(kLesson) + "', " + std::to_string(polygonId_) + ", " +
                                       Quote(U8(u8"Урок первый")) + ", 'd', 1)"));
    const uint64_t section = Insert("INSERT INTO sim_section (Polygon_ID, Section_name, ESR_code) VALUES (" +
                                    std::to_string(polygonId_) + ", " + Quote(U8(u8"Участок")) + ", 350)");
    Insert("INSERT INTO sim_station (Section_ID, Station_name, ESR_code, Type) VALUES (" + std::to_string(section) +
           ", " + Quote(U8(u8"Ёлкино")) + ", 12, 1)");
    Insert("INSERT INTO sim_station (Section_ID, Station_name, ESR_code, Type) VALUES (" + std::to_string(section) +
           ", " + Quote(U8(u8"Берёзки")) + ", 15, 1)");
    Link("sim_lesson_content", "LessID", lessonId_, 3, "vv.pvx", Binary("pvx"));
    Link("sim_polygon_content", "Polygon_ID", polygonId_, 2, "topo.dat", Binary("topo"));
    const uint64_t common = StoreFile(U8(u8"справка.txt"), Binary("common"));
    Exec("INSERT INTO sim_common_files (File_Code, File_ID) VALUES (13, " + std::to_string(common) + ")");

    // The running workstation's files that a save passes on.
    ws_ = dir_ / "ws";
    Put(ws_ / "worksave.hem", Binary("hem"));
    Put(ws_ / "game.sav", Binary("sav"));
    Put(ws_ / "db_mns.001", Binary("db1"));
    wsPath_ = Narrow(ws_) + "/";
  }

  void TearDown() override {
    storage_.Reset();
    vaultkeep::SetMessageBoxHook(nullptr);
    DbTest::TearDown();
  }

  uint64_t StoreFile(const std::string& utf8Name, const std::string& bytes) {
    return Insert("INSERT INTO sim_files_storage (File_Name, File) VALUES (" + Quote(utf8Name) + ", 0x" +
                  tallyhold_test::ToHex(bytes) + ")");
  }
  void Link(const std::string& table, const std::string& owner, I4 ownerId, int code, const std::string& name,
            const std::string& bytes) {
    const uint64_t file = StoreFile(name, bytes);
    Exec("INSERT INTO " + table + " (" + owner + ", File_Code, File_ID) VALUES (" + std::to_string(ownerId) + ", " +
         std::to_string(code) + ", " + std::to_string(file) + ")");
  }

  ComPtr<ISimulatorStorage>& Storage() {
    if (!storage_) {
      EXPECT_EQ(com::CreateInstance(CLSID_SimulatorStorage, storage_), S_OK);
      IUnknown* reports = common_.Get();
      EXPECT_EQ(storage_->Init(&reports, nullptr, 0), S_OK);
    }
    return storage_;
  }
  GUID NewGame() {
    GUID poly = G(kPolygon), les = G(kLesson), made{};
    EXPECT_EQ(Storage()->AddNewGame(&poly, &les, &made), S_OK);
    return made;
  }
  // A save under a name (1251 texts) from the workstation's folder.
  HRESULT Save(std::string name, std::string descr) {
    return Storage()->SaveGame(0, reinterpret_cast<uint8_t*>(wsPath_.data()), 0, 4, nullptr, 0,
                               reinterpret_cast<uint8_t*>(name.data()), static_cast<int32_t>(name.size() + 1),
                               reinterpret_cast<uint8_t*>(descr.data()), static_cast<int32_t>(descr.size() + 1));
  }
  // The bytes stored under `name` for a saved game; "NULL" when none.
  std::string SavedFile(int64_t saved, const std::string& name) {
    const std::string sql =
        "SELECT sim_files_storage.File FROM sim_files_storage, sim_saved_games_files"
        " WHERE sim_saved_games_files.SavedGame_ID = " +
        std::to_string(saved) + " AND sim_files_storage.File_ID = sim_saved_games_files.File_ID" +
        " AND sim_files_storage.File_Name = " + Quote(name);
    mysqlpp::StoreQueryResult r = Select(sql);
    if (r.num_rows() != 1) return "rows: " + std::to_string(r.num_rows());
    return std::string(r[0][0].data(), r[0][0].length());
  }
  int64_t Count(const std::string& table, const std::string& where = "1") {
    return SelectInt("SELECT COUNT(*) FROM " + table + " WHERE " + where);
  }
  I4 SavedIdByName(std::string name) {
    UI1* p = reinterpret_cast<UI1*>(name.data());
    I4 len = static_cast<I4>(name.size() + 1), id = -1;
    EXPECT_NE(games_->GetSavedGameIDByName(&p, &len, &id), E_FAIL);
    return id;
  }
  I4 NameExists(std::string name) {
    I4 exists = -1;
    EXPECT_EQ(games_->GameNameExists(reinterpret_cast<UI1*>(name.data()), static_cast<I4>(name.size() + 1), &exists),
              S_OK);
    return exists;
  }
  std::vector<std::string> SaveFolders() {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root_ / "SAVE", ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  testsupport::TempFolder dir_{"vel-vault-db"};
  fs::path root_, ws_;
  std::string wsPath_;
  I4 polygonId_ = 0, lessonId_ = 0;
  ComPtr<ISimulatorStorage> storage_;
};

TEST_F(StorageDbTest, NewGameIsFilledFromTheDatabaseAndGetsItsCommonGame) {
  const GUID made = NewGame();
  const fs::path folder = root_ / "SAVE" / vaultkeep::GuidText(made);
  const std::string ini = Narrow(folder / "game.ini");
  EXPECT_EQ(vaultkeep::IniRead(ini, "GUID", "Identifier"), vaultkeep::GuidText(made));
  EXPECT_EQ(vaultkeep::IniRead(ini, "Описание", "Ускорение"), "3");
  EXPECT_EQ(Read(folder / "vv.pvx"), Binary("pvx"));
  EXPECT_EQ(Read(folder / "topo.dat"), Binary("topo"));
  EXPECT_EQ(Read(folder / U8(u8"справка.txt")), Binary("common")) << "a Cyrillic file name reaches the disk";
  const std::string areas = Narrow(folder / "game_areas.dat");
  EXPECT_EQ(vaultkeep::IniRead(areas, "GUID", "Identifier"), kPolygon);
  EXPECT_EQ(vaultkeep::IniRead(areas, "Участки", "350"), "12-15");

  // The play's common game: a row of this polygon and lesson, made current.
  ASSERT_EQ(Storage()->GenerateGameRecord(GUID{}), S_OK);
  I4 game = 0;
  ASSERT_EQ(games_->GetGameID(&game), S_OK);
  ASSERT_NE(game, 0);
  EXPECT_EQ(Count("sim_common_game", "Game_ID = " + std::to_string(game) + " AND Polygon_ID = " +
                                         std::to_string(polygonId_) + " AND Lesson_ID = " + std::to_string(lessonId_) +
                                         " AND Type = 1"),
            1);

  storage_.Reset();
  EXPECT_FALSE(fs::exists(folder)) << "the storage's own game takes its folder with it";
}

TEST_F(StorageDbTest, ACyrillicNameIsSavedFoundAndReplacedOnlyAfterTheNewGameIsStored) {
  const GUID active = NewGame();
  ASSERT_EQ(Storage()->GenerateGameRecord(GUID{}), S_OK);
  I4 played = 0;
  games_->GetGameID(&played);

  const std::string name = "Урок Ёлкино";  // 1251, as the program hands it over
  const std::string descr = "Итоги: всё исправно";
  ASSERT_EQ(Save(name, descr), S_OK);
  ASSERT_EQ(Count("sim_saved_games"), 1);
  const int64_t first = SelectInt("SELECT SavedGame_ID FROM sim_saved_games");
  // Stored as letters, not as the bytes of another code page.
  EXPECT_EQ(SelectText("SELECT Name FROM sim_saved_games"), U8(u8"Урок Ёлкино"));
  EXPECT_EQ(SelectText("SELECT Descr FROM sim_saved_games"), U8(u8"Итоги: всё исправно"));
  const int64_t copy = SelectInt("SELECT Game_ID FROM sim_saved_games");
  EXPECT_NE(copy, played) << "a save names a copy of the common game";
  EXPECT_EQ(Count("sim_common_game", "Game_ID = " + std::to_string(copy)), 1);
  EXPECT_EQ(SavedFile(first, "worksave.hem"), Binary("hem"));
  EXPECT_EQ(SavedFile(first, "game.sav"), Binary("sav"));
  EXPECT_EQ(SavedFile(first, "db_mns.001"), Binary("db1"));
  EXPECT_EQ(SavedFile(first, "vv.pvx"), Binary("pvx"));
  EXPECT_EQ(SavedFile(first, U8(u8"справка.txt")), Binary("common"));
  EXPECT_EQ(SaveFolders(), std::vector<std::string>{vaultkeep::GuidText(active)}) << "the fresh folder is gone";

  // Found by its name in the form the program has it, and named back so.
  EXPECT_EQ(NameExists(name), 1);
  EXPECT_EQ(SavedIdByName(name), first);
  GUID saved{};
  ASSERT_TRUE(vaultkeep::ParseGuidText(SelectText("SELECT GUID FROM sim_saved_games"), saved));
  uint8_t* text = nullptr;
  int32_t length = 0;
  ASSERT_EQ(Storage()->GetGameName(&saved, &text, &length), S_OK);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text)), name);
  EXPECT_EQ(length, static_cast<int32_t>(name.size() + 1));
  CoTaskMemFree(text);
  ASSERT_EQ(Storage()->GetGameDescription(&saved, &text, &length), S_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text)), descr);
  CoTaskMemFree(text);

  // Onto the same name, answered No: nothing changes.
  ASSERT_EQ(Save(name, "второе"), S_FALSE);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(Count("sim_saved_games"), 1);
  EXPECT_EQ(SavedFile(first, "worksave.hem"), Binary("hem"));

  // Answered Yes, twice: each time the game saved before goes once the new
  // one holds every file, and only the newest is found under the name.
  answer = 6;
  int64_t previous = first;
  for (const char* tag : {"hem2", "hem3"}) {
    Put(ws_ / "worksave.hem", Binary(tag));
    ASSERT_EQ(Save(name, "новое"), S_OK) << tag;
    const I4 newest = SavedIdByName(name);
    EXPECT_NE(newest, previous) << tag;
    EXPECT_EQ(SavedFile(newest, "worksave.hem"), Binary(tag));
    EXPECT_EQ(SavedFile(newest, "vv.pvx"), Binary("pvx"));
    EXPECT_EQ(Count("sim_saved_games", "SavedGame_ID = " + std::to_string(previous)), 0) << tag;
    EXPECT_EQ(Count("sim_saved_games_files", "SavedGame_ID = " + std::to_string(previous)), 0) << tag;
    EXPECT_EQ(Count("sim_saved_games", "Name = " + Quote(U8(u8"Урок Ёлкино"))), 1) << tag;
    GUID* guids = nullptr;
    int32_t count = 0;
    ASSERT_EQ(Storage()->GetAllGames(&guids, &count, 1), S_OK);
    EXPECT_EQ(count, 1) << tag;
    CoTaskMemFree(guids);
    previous = newest;
  }
  EXPECT_EQ(questions.size(), 3u);
  const int64_t kept = Count("sim_saved_games_files", "SavedGame_ID = " + std::to_string(previous));
  EXPECT_GE(kept, 5);
  EXPECT_EQ(Count("sim_files_storage"), 3 + kept) << "the polygon's, lesson's and common files and one saved game's";
}

TEST_F(StorageDbTest, ARecoveredGameComesBackByteForByteAndIsRemovedWhole) {
  // The crashed run: its game folder under SAVE, its auto-save in CURRENT.
  GUID played = NewGame();
  ASSERT_EQ(Storage()->GenerateGameRecord(GUID{}), S_OK);
  I4 game = 0;
  games_->GetGameID(&game);
  ISimulatorGame* active = nullptr;
  ASSERT_EQ(Storage()->GetActiveGame(&active), S_OK);
  ASSERT_EQ(active->SetGameID(game), S_OK);
  const fs::path folder = root_ / "SAVE" / vaultkeep::GuidText(played);
  ASSERT_EQ(Storage()->AddAutoSavedGame(), S_OK);
  ASSERT_EQ(Storage()->SaveGame(1, reinterpret_cast<uint8_t*>(wsPath_.data()), 0, 2, nullptr, 0, nullptr, 0,
                                nullptr, 0),
            S_OK);
  // The run crashes: its storage never ends (it is released only at the end
  // of the test), and the next run's storage finds what it left.
  ComPtr<ISimulatorStorage> crashed = std::move(storage_);
  GUID temp{}, prev{};
  int32_t maket = 0;
  ASSERT_EQ(Storage()->GetTempGameInfo(&temp, &maket), S_OK);
  ASSERT_EQ(Storage()->GetPrevStartedGameID(&prev), S_OK);
  EXPECT_TRUE(prev == played);
  ASSERT_FALSE(temp == GUID{});

  std::string name = "Восстановленная игра Ёлкино";
  ASSERT_EQ(Storage()->RecoverGame(&played, &temp, reinterpret_cast<uint8_t*>(name.data()),
                                   static_cast<int32_t>(name.size() + 1)),
            S_OK);
  EXPECT_FALSE(fs::exists(folder)) << "uploaded: the folder is no longer the only copy";
  ASSERT_EQ(Count("sim_saved_games"), 1);
  EXPECT_EQ(SelectText("SELECT Name FROM sim_saved_games"), U8(u8"Восстановленная игра Ёлкино"));
  EXPECT_EQ(SelectInt("SELECT Game_ID FROM sim_saved_games"), game);
  EXPECT_EQ(NameExists(name), 1);

  // Opened again: every stored file back in a new folder, byte for byte,
  // game.ini naming the new game.
  GUID opened = played;
  ASSERT_EQ(Storage()->AddSavedGame(&opened), S_OK);
  EXPECT_FALSE(opened == played);
  const fs::path back = root_ / "SAVE" / vaultkeep::GuidText(opened);
  EXPECT_EQ(Read(back / "worksave.hem"), Binary("hem"));
  EXPECT_EQ(Read(back / "game.sav"), Binary("sav"));
  EXPECT_EQ(Read(back / "db_mns.001"), Binary("db1"));
  EXPECT_EQ(Read(back / "vv.pvx"), Binary("pvx"));
  EXPECT_EQ(Read(back / "topo.dat"), Binary("topo"));
  EXPECT_EQ(Read(back / U8(u8"справка.txt")), Binary("common"));
  EXPECT_EQ(vaultkeep::IniRead(Narrow(back / "game.ini"), "GUID", "Identifier"), vaultkeep::GuidText(opened));
  EXPECT_EQ(vaultkeep::IniRead(Narrow(back / "game.ini"), "Описание", "Название"), name);

  // Removed: its stored files, its common game and its name go; the folder
  // opened from it goes with its own removal.
  ASSERT_EQ(Storage()->RemoveGame(&played), S_FALSE) << "no folder of the saved game's GUID is left";
  EXPECT_EQ(Count("sim_common_game", "Game_ID = " + std::to_string(game)), 0);
  EXPECT_EQ(Count("sim_saved_games"), 0);
  EXPECT_EQ(Count("sim_saved_games_files"), 0);
  EXPECT_EQ(Count("sim_files_storage"), 3) << "only the polygon's, lesson's and common files stay";
  EXPECT_EQ(NameExists(name), 0);
  ASSERT_EQ(Storage()->RemoveGame(&temp), S_OK);
  EXPECT_FALSE(fs::exists(root_ / "CURRENT"));
  ASSERT_EQ(Storage()->RemoveGame(&opened), S_OK);
  EXPECT_FALSE(fs::exists(back));
  crashed.Reset();
}

TEST_F(StorageDbTest, AddSavedGameWithoutALessonFailsAndLeavesNothing) {
  const GUID active = NewGame();
  ASSERT_EQ(Storage()->GenerateGameRecord(GUID{}), S_OK);
  ASSERT_EQ(Save("Урок без урока", "d"), S_OK);
  GUID saved{};
  ASSERT_TRUE(vaultkeep::ParseGuidText(SelectText("SELECT GUID FROM sim_saved_games"), saved));
  const std::string savedGame = "Game_ID = (SELECT Game_ID FROM sim_saved_games)";
  ISimulatorGame* before = nullptr;
  ASSERT_EQ(Storage()->GetActiveGame(&before), S_OK);

  // Its common game names no lesson of the database: no record can be made.
  Exec("UPDATE sim_common_game SET Lesson_ID = " + std::to_string(lessonId_ + 1000) + " WHERE " + savedGame);
  GUID g = saved;
  EXPECT_EQ(Storage()->AddSavedGame(&g), E_FAIL);
  EXPECT_TRUE(g == saved) << "the caller's GUID is left as it was";
  ISimulatorGame* after = nullptr;
  ASSERT_EQ(Storage()->GetActiveGame(&after), S_OK);
  EXPECT_EQ(after, before) << "the active game stays";
  EXPECT_EQ(SaveFolders(), std::vector<std::string>{vaultkeep::GuidText(active)}) << "no folder is left under SAVE";

  // The whole saved game opens as a new game that becomes the active one.
  Exec("UPDATE sim_common_game SET Lesson_ID = " + std::to_string(lessonId_) + " WHERE " + savedGame);
  ASSERT_EQ(Storage()->AddSavedGame(&g), S_OK);
  EXPECT_FALSE(g == saved);
  ASSERT_EQ(Storage()->GetActiveGame(&after), S_OK);
  EXPECT_NE(after, before);
  ISimulatorGame* listed = nullptr;
  EXPECT_EQ(Storage()->GetGame(&g, &listed), S_OK);
  EXPECT_EQ(listed, after);
  EXPECT_TRUE(fs::exists(root_ / "SAVE" / vaultkeep::GuidText(g) / "worksave.hem"));
}

TEST_F(StorageDbTest, RemoveGameDeletesDatabaseRowsOnlyForGamesTheStorageAnswersFor) {
  NewGame();
  ASSERT_EQ(Storage()->GenerateGameRecord(GUID{}), S_OK);
  ASSERT_EQ(Save("Первая", "d"), S_OK);
  ASSERT_EQ(Save("Вторая", "d"), S_OK);
  auto savedGuid = [&](const char* utf8Name) {
    GUID out{};
    EXPECT_TRUE(vaultkeep::ParseGuidText(
        SelectText("SELECT GUID FROM sim_saved_games WHERE Name = " + Quote(utf8Name)), out));
    return out;
  };
  const GUID first = savedGuid(U8(u8"Первая").c_str()), second = savedGuid(U8(u8"Вторая").c_str());
  auto rowsOf = [&](const GUID& saved) {
    const std::string guid = Quote(vaultkeep::GuidText(saved));
    return std::vector<int64_t>{
        Count("sim_saved_games", "GUID = " + guid),
        Count("sim_saved_games_files", "SavedGame_ID IN (SELECT SavedGame_ID FROM sim_saved_games WHERE GUID = " +
                                           guid + ")"),
        Count("sim_common_game", "Game_ID IN (SELECT Game_ID FROM sim_saved_games WHERE GUID = " + guid + ")")};
  };
  const std::vector<int64_t> whole = rowsOf(first);
  ASSERT_EQ(whole[0], 1);
  ASSERT_GE(whole[1], 5);
  ASSERT_EQ(whole[2], 1);
  const int64_t files = Count("sim_files_storage");

  // The next run's storage: it has neither listed nor offered these games,
  // and no previous run's game names them.
  storage_.Reset();
  GUID id = first;
  EXPECT_EQ(Storage()->RemoveGame(&id), S_FALSE);
  EXPECT_EQ(rowsOf(first), whole) << "a game the storage does not answer for keeps its rows";
  EXPECT_EQ(Count("sim_files_storage"), files);

  // Named by "game_prev.ini" as a crashed run leaves it: discarded whole.
  ASSERT_TRUE(vaultkeep::WriteIdentifier(Narrow(root_ / "game_prev.ini"), first));
  EXPECT_EQ(Storage()->RemoveGame(&id), S_FALSE) << "no folder of it is left";
  EXPECT_EQ(rowsOf(first), (std::vector<int64_t>{0, 0, 0}));
  EXPECT_EQ(Count("sim_files_storage"), files - whole[1]) << "only its own stored files go";

  // Offered by the game list, as the wizard deletes a saved game.
  id = second;
  GUID* guids = nullptr;
  int32_t count = 0;
  ASSERT_EQ(Storage()->GetAllGames(&guids, &count, 1), S_OK);
  CoTaskMemFree(guids);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(Storage()->RemoveGame(&id), S_FALSE);
  EXPECT_EQ(rowsOf(second), (std::vector<int64_t>{0, 0, 0}));
}

}  // namespace
}  // namespace vaultkeep_test
