// Making, auto-saving, saving under a name, recovering and removing games
// through the storage, on real folders with the database stand-in.
#include "fake_reports.h"
#include "test_env.h"

#include "game_record.h"
#include "ini_file.h"
#include "roles_text.h"

#include <cstring>

namespace vaultkeep_test {
namespace {

using com::ComPtr;
using namespace vaultkeep;

constexpr const char* kPolygon = "e8e5eef5-1b6e-40aa-9574-1089210a0db1";
constexpr const char* kLesson = "ce7740d6-7fad-4724-b41d-fb52f76e0faf";
// The game that was being played; kTemp is its auto-saved copy. They share name and saved id, so
// only the GUID tells them apart.
constexpr const char* kPlayed = "728de1cf-0b5f-4e6a-8581-188d7625256c";
constexpr const char* kTemp = "2c82524f-ec6f-4081-85e7-4b5ef1c52615";

// Sunday 3 March 2024, 14:05:00.
std::tm FixedNow() {
  std::tm t{};
  // tm counts years from 1900 and months from 0, hence 124 and 2. The weekday is set by hand
  // because the default game name prints it.
  t.tm_year = 124;
  t.tm_mon = 2;
  t.tm_mday = 3;
  t.tm_hour = 14;
  t.tm_min = 5;
  t.tm_wday = 0;
  return t;
}

int answer = 7;  // what the question box is answered with (6 Yes, 7 No)
// Shared by the whole file because the hook is a plain function and cannot reach the fixture.
// SetUp resets both variables.
std::vector<std::string> questions;
// Notes the text before answering, so a test can check how often the question was asked and how it
// was worded.
int AnswerBox(const char* text, const char*, unsigned) {
  questions.push_back(text);
  return answer;
}

// Three places are kept apart: ws_ is the player's working folder, root_ holds SAVE and CURRENT,
// and db_ records what reaches the database. A save takes its files from the first and may write
// to the other two.
class SaveTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    SetStorageLanguage(kLanguageRussian);
    // Default names and descriptions contain the current time; a fixed clock lets the tests
    // compare them as whole strings.
    SetLocalClock(FixedNow);
    SetMessageBoxHook(AnswerBox);
    questions.clear();
    answer = 7;
    db_ = com::MakeObject<FakeReports>();
    db_->polygon = G(kPolygon);
    db_->lesson = G(kLesson);
    db_->lessons = {G(kLesson)};
    // One section with key 350 and stations 12 and 15. It appears later in game_areas.dat as
    // 350=12-15.
    db_->sections = {{1, 350, "Участок", {{10, 12, 1, "Ст12"}, {11, 15, 1, "Ст15"}}}};
    db_->lessonFiles = {{"ambrin.ini", "[x]\r\n"}, {"vv.pvx", "pvx"}};
    reports_ = db_->Unknown();
    ws_ = dir_ / "ws";
    Put(ws_ / "worksave.hem", "hem");
    Put(ws_ / "game.sav", "sav");
    Put(ws_ / "db_mns.001", "db1");
    wsPath_ = Narrow(ws_) + "/";
  }
  void TearDown() override {
    // Gives the real clock back, so later tests do not run at the fixed time.
    SetLocalClock(nullptr);
    StorageTest::TearDown();
  }

  // Without a database Init is not called at all, so the storage stays in its freshly created
  // state.
  ComPtr<ISimulatorStorage> Storage(bool withDb = true) {
    ComPtr<ISimulatorStorage> s;
    EXPECT_EQ(com::CreateInstance(CLSID_SimulatorStorage, s), S_OK);
    if (withDb) {
      EXPECT_EQ(s->Init(&reports_, nullptr, 0), S_OK);
    }
    return s;
  }
  GUID NewGame(ISimulatorStorage* s) {
    GUID poly = G(kPolygon), les = G(kLesson), made{};
    EXPECT_EQ(s->AddNewGame(&poly, &les, &made), S_OK);
    return made;
  }
  // The texts are taken by value because the interface wants writable bytes. Lengths include the
  // terminator, so an empty name crosses with length 1. The 4 is the speed that the auto-save test
  // reads back as Ускорение.
  HRESULT Save(ISimulatorStorage* s, int32_t autosaving, std::string name = "", std::string descr = "") {
    return s->SaveGame(autosaving, reinterpret_cast<uint8_t*>(wsPath_.data()), 0, 4, nullptr, 0,
                       reinterpret_cast<uint8_t*>(name.data()), static_cast<int32_t>(name.size() + 1),
                       reinterpret_cast<uint8_t*>(descr.data()), static_cast<int32_t>(descr.size() + 1));
  }
  std::vector<std::string> SaveFolders() {
    std::vector<std::string> out;
    std::error_code ec;
    // The error_code overload gives an empty range when SAVE does not exist, so the answer is an
    // empty list and not an exception.
    for (const auto& e : fs::directory_iterator(root_ / "SAVE", ec)) out.push_back(e.path().filename().string());
    return out;
  }

  ComPtr<FakeReports> db_;
  IUnknown* reports_ = nullptr;
  fs::path ws_;
  std::string wsPath_;
};

// A new game is put together from two sources, the files the database delivers and those the
// storage writes itself, and is then the active one.
TEST_F(SaveTest, NewGameGetsItsFolderFilesAndName) {
  ComPtr<ISimulatorStorage> storage = Storage();
  const GUID made = NewGame(storage.Get());
  const fs::path folder = root_ / "SAVE" / GuidText(made);
  const std::string ini = Narrow(folder / "game.ini");
  EXPECT_EQ(IniRead(ini, "GUID", "Identifier"), GuidText(made));
  EXPECT_EQ(IniRead(ini, "Описание", "Ускорение"), "3");
  // The default name is built from the fixed clock: time, weekday, day, month and year.
  EXPECT_EQ(IniRead(ini, "Описание", "Название"), "без названия (14:05 Вс 03:03:2024)");
  EXPECT_EQ(db_->fileCodes, std::vector<I4>(std::begin(kNewGameFileCodes), std::end(kNewGameFileCodes)));
  EXPECT_EQ(db_->fileCodes.size(), 26u);
  EXPECT_EQ(db_->gameFilesFolder, Narrow(folder) + "/");
  EXPECT_EQ(Read(folder / "vv.pvx"), "pvx");
  EXPECT_EQ(IniRead(Narrow(folder / "game_areas.dat"), "GUID", "Identifier"), kPolygon);
  // The section's key becomes the ini key, and its stations are joined by a hyphen.
  EXPECT_EQ(IniRead(Narrow(folder / "game_areas.dat"), "Участки", "350"), "12-15");

  ISimulatorGame* game = nullptr;
  // The pointer is not released here, and the game still ends with storage.Reset() below. It
  // belongs to the storage and must not be used after that.
  ASSERT_EQ(storage->GetActiveGame(&game), S_OK);
  GUID g{};
  ASSERT_EQ(game->GetID(&g), S_OK);
  EXPECT_TRUE(g == made);
  ASSERT_EQ(game->GetCurrentPolygonGuid(&g), S_OK);
  EXPECT_TRUE(g == G(kPolygon));
  ASSERT_EQ(game->GetCurrentLessonGuid(&g), S_OK);
  EXPECT_TRUE(g == G(kLesson));
  int32_t areas = 0;
  ASSERT_EQ(game->GetAreasCount(&areas), S_OK);
  EXPECT_EQ(areas, 1);

  // A null polygon or lesson: E_FAIL and the list is as it was.
  for (bool nullPolygon : {true, false}) {
    // Each round nulls exactly one of the two GUIDs, so either check failing to work would show.
    GUID poly = nullPolygon ? GUID{} : G(kPolygon), les = nullPolygon ? G(kLesson) : GUID{}, other{};
    EXPECT_EQ(storage->AddNewGame(&poly, &les, &other), E_FAIL);
  }
  // The refused calls must leave no half-made folder behind, and the first game must remain the
  // active one.
  EXPECT_EQ(SaveFolders().size(), 1u);
  ASSERT_EQ(storage->GetActiveGame(&game), S_OK);
  game->GetID(&g);
  EXPECT_TRUE(g == made);

  // The storage made the game: its end takes the folder along.
  storage.Reset();
  EXPECT_FALSE(fs::exists(folder));
  // Exactly one clean-up call reaches the database for the one game that was made.
  EXPECT_EQ(db_->Count("CleanUpGameByID"), 1);
}

TEST_F(SaveTest, AutoSaveWritesIntoCurrentWithoutTheDatabase) {
  ComPtr<ISimulatorStorage> storage = Storage();
  const GUID made = NewGame(storage.Get());
  ISimulatorGame* active = nullptr;
  ASSERT_EQ(storage->GetActiveGame(&active), S_OK);
  // The id set on the active game is the one GenerateGameRecord puts into the common record.
  ASSERT_EQ(active->SetGameID(5), S_OK);
  ASSERT_EQ(storage->GenerateGameRecord(GUID{}), S_OK);
  EXPECT_EQ(db_->common.game_id, 5);
  EXPECT_EQ(db_->common.polygon_id, 11);
  EXPECT_EQ(db_->common.lesson_id, 22);
  EXPECT_EQ(db_->common.type, 1);

  // Copies the active game into CURRENT under a new GUID. game_prev.ini keeps the GUID of the
  // original, so a later run can tell which game the copy came from.
  ASSERT_EQ(storage->AddAutoSavedGame(), S_OK);
  const fs::path current = root_ / "CURRENT";
  GUID temp{};
  int32_t maket = 0;
  ASSERT_EQ(storage->GetTempGameInfo(&temp, &maket), S_OK);
  EXPECT_FALSE(IsNullGuid(temp));
  EXPECT_FALSE(temp == made);
  EXPECT_EQ(IniRead(Narrow(current / "game.ini"), "GUID", "Identifier"), GuidText(temp));
  EXPECT_EQ(IniRead(Narrow(root_ / "game_prev.ini"), "GUID", "Identifier"), GuidText(made));
  EXPECT_EQ(Read(current / "vv.pvx"), "pvx");
  // The temporary game now stands beside the played one, and both calls below refuse to work with
  // two.
  EXPECT_EQ(storage->AddAutoSavedGame(), E_FAIL) << "two games listed";
  EXPECT_EQ(storage->GenerateGameRecord(GUID{}), E_FAIL);

  // Forgets the calls made while the games were created, so the list afterwards shows only what
  // the auto-save did.
  db_->calls.clear();
  ASSERT_EQ(Save(storage.Get(), 1), S_OK);
  EXPECT_EQ(Read(current / "worksave.hem"), "hem");
  EXPECT_EQ(Read(current / "game.sav"), "sav");
  EXPECT_EQ(Read(current / "db_mns.001"), "db1");
  EXPECT_TRUE(fs::is_directory(current / "DB_MNS"));
  // The speed passed to SaveGame replaces the 3 a new game starts with.
  EXPECT_EQ(IniRead(Narrow(current / "game.ini"), "Описание", "Ускорение"), "4");
  EXPECT_TRUE(db_->calls.empty()) << "an auto-save never calls the database";

  // One source file is missing, so the whole auto-save has to fail without damaging the files of
  // the previous one.
  fs::remove(ws_ / "game.sav");
  EXPECT_EQ(Save(storage.Get(), 1), E_FAIL);
  EXPECT_EQ(Read(current / "game.sav"), "sav") << "the last auto-save stays whole";

  storage.Reset();
  // The end of the storage removes the temporary game together with the one under SAVE.
  EXPECT_FALSE(fs::exists(current));
  EXPECT_TRUE(SaveFolders().empty());
}

// The order under test is: ask about the name, store the new game completely, and only then remove
// the old one. An interruption at any step must leave a whole game under that name.
TEST_F(SaveTest, NamedSaveReplacesTheOldGameOnlyOnceTheNewOneIsStored) {
  ComPtr<ISimulatorStorage> storage = Storage();
  const GUID active = NewGame(storage.Get());
  const std::string name = "Моя игра";

  ASSERT_EQ(Save(storage.Get(), 0, name, "первое"), S_OK);
  ASSERT_EQ(db_->saved.size(), 1u);
  // Remembers the database key of the first save; later checks use it to tell the old game from
  // its replacement.
  const I4 first = db_->saved.begin()->first;
  EXPECT_EQ(db_->saved[first].name, name) << "the name crosses in the storage's code page";
  EXPECT_EQ(db_->saved[first].descr, "первое");
  EXPECT_EQ(db_->saved[first].gameId, 107) << "the duplicated common game";
  EXPECT_EQ(db_->saved[first].files["worksave.hem"], "hem");
  EXPECT_EQ(db_->saved[first].files["db_mns.001"], "db1");
  // vv.pvx is not in the working folder. It came with the game's own folder, so a save must
  // combine both sources.
  EXPECT_EQ(db_->saved[first].files["vv.pvx"], "pvx");
  EXPECT_TRUE(questions.empty());
  // The save works in a folder of its own and deletes it afterwards; only the active game's folder
  // may remain.
  EXPECT_EQ(SaveFolders(), std::vector<std::string>{GuidText(active)}) << "the fresh folder is gone";
  ISimulatorGame* game = nullptr;
  ASSERT_EQ(storage->GetActiveGame(&game), S_OK);
  GUID g{};
  game->GetID(&g);
  EXPECT_TRUE(g == active) << "the game being played stays active";

  // The name exists; answered No: nothing changes.
  db_->calls.clear();
  ASSERT_EQ(Save(storage.Get(), 0, name, "второе"), S_FALSE);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "Игра с данным именем уже существует. Перезаписать?");
  // The name check is the only call made. The question comes before any record is created, so No
  // leaves nothing to undo.
  EXPECT_EQ(db_->calls, std::vector<std::string>{"GameNameExists"});
  EXPECT_EQ(db_->saved.size(), 1u);
  EXPECT_EQ(SaveFolders().size(), 1u);

  // Answered Yes, with the link breaking in the upload: the old game stays
  // whole and no half game is left under the name.
  answer = 6;
  db_->failUploads = true;
  EXPECT_EQ(Save(storage.Get(), 0, name, "второе"), E_FAIL);
  ASSERT_EQ(db_->saved.size(), 1u);
  // The same key means the old record itself survived, not a new one with equal contents.
  EXPECT_EQ(db_->saved.begin()->first, first);
  EXPECT_EQ(db_->saved[first].files["worksave.hem"], "hem");
  EXPECT_EQ(SaveFolders().size(), 1u);

  // Answered Yes: the old game goes after the new one is stored.
  db_->failUploads = false;
  // New contents, so the final check can tell the second save from the first.
  Put(ws_ / "worksave.hem", "hem2");
  ASSERT_EQ(Save(storage.Get(), 0, name, "третье"), S_OK);
  ASSERT_EQ(db_->saved.size(), 1u);
  // The replacement is a new record, not an overwritten old one.
  EXPECT_NE(db_->saved.begin()->first, first);
  EXPECT_EQ(db_->saved.begin()->second.files["worksave.hem"], "hem2");
  // The last entry belongs to the removal just made; it must find the newer game already complete.
  EXPECT_EQ(db_->newerWholeAtRemoval.back(), true);
  EXPECT_EQ(SaveFolders().size(), 1u);
}

TEST_F(SaveTest, NamedSaveNeedsTheDatabase) {
  ComPtr<ISimulatorStorage> storage = Storage(false);
  // There is no database to store a named game in, and the working folder alone is not enough.
  EXPECT_EQ(Save(storage.Get(), 0, "x"), E_FAIL);
  // Auto-saving with no temporary game: nothing to save into.
  EXPECT_EQ(Save(storage.Get(), 1), E_FAIL);
  // With no temporary game there is nothing to remove, which counts as success.
  EXPECT_EQ(storage->RemoveTempGame(), S_OK);
}

// Recreates the disk after a crash: the played game under SAVE, its newer copy in CURRENT, and
// game_prev.ini pointing from the copy to the original. All of it must exist before a test calls
// Storage(), since the storage is expected to find it there.
class CrashedRunTest : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    played_ = root_ / "SAVE" / kPlayed;
    Put(played_ / "game.ini", std::string("[GUID]\r\nIdentifier=") + kPlayed +
                                  "\r\n[Описание]\r\nНазвание=Игра\r\nИдентификаторИгры=5\r\n");
    // "old" here and "latest" in CURRENT show later which version a recovery kept.
    Put(played_ / "worksave.hem", "old");
    // The auto-save of the crashed run: a copy of the game with its own GUID.
    Put(root_ / "CURRENT" / "game.ini", std::string("[GUID]\r\nIdentifier=") + kTemp +
                                            "\r\n[Описание]\r\nНазвание=Игра\r\nИдентификаторИгры=5\r\n");
    Put(root_ / "CURRENT" / "worksave.hem", "latest");
    Describe(root_ / "game_prev.ini", kPlayed);
  }
  fs::path played_;
};

TEST_F(CrashedRunTest, RecoveryDeletesOnlyAfterTheUpload) {
  ComPtr<ISimulatorStorage> storage = Storage();
  GUID temp{}, prev{};
  int32_t maket = 0;
  ASSERT_EQ(storage->GetTempGameInfo(&temp, &maket), S_OK);
  ASSERT_EQ(storage->GetPrevStartedGameID(&prev), S_OK);
  // Both GUIDs come from disk alone: the temporary one from CURRENT/game.ini, the previous one
  // from game_prev.ini.
  EXPECT_TRUE(temp == G(kTemp));
  EXPECT_TRUE(prev == G(kPlayed));

  std::string name = "Восстановленная";
  db_->failUploads = true;
  // Returns S_OK even though the upload fails, because the recovery on disk succeeded. The result
  // alone does not tell whether the database has the game.
  ASSERT_EQ(storage->RecoverGame(&prev, &temp, reinterpret_cast<uint8_t*>(name.data()),
                                 static_cast<int32_t>(name.size() + 1)),
            S_OK);
  EXPECT_EQ(Read(played_ / "worksave.hem"), "latest");
  // CURRENT's game.ini carries kTemp, but the played folder must keep its own GUID when the newer
  // files are copied over it. Otherwise it could no longer be found under its name.
  EXPECT_EQ(IniRead(Narrow(played_ / "game.ini"), "GUID", "Identifier"), kPlayed);
  EXPECT_EQ(IniRead(Narrow(played_ / "game.ini"), "Описание", "Название"), name);
  EXPECT_TRUE(fs::exists(played_)) << "the upload failed: the folder is the only copy";
  // 5 is the ИдентификаторИгры of the recovered game.
  EXPECT_EQ(db_->currentGame, 5);
  EXPECT_EQ(db_->Count("MakeLog"), 1);

  db_->failUploads = false;
  // Drops what the failed attempt left, so the count below covers only the second one.
  db_->saved.clear();
  ASSERT_EQ(storage->RecoverGame(&prev, &temp, reinterpret_cast<uint8_t*>(name.data()),
                                 static_cast<int32_t>(name.size() + 1)),
            S_OK);
  // Now that the upload went through, the folder is no longer the only copy and may go.
  EXPECT_FALSE(fs::exists(played_));
  ASSERT_EQ(db_->saved.size(), 1u);
  EXPECT_EQ(db_->saved.begin()->second.name, name);
  EXPECT_EQ(db_->saved.begin()->second.files["worksave.hem"], "latest");

  // Recovery leaves CURRENT in place, which is why it could be repeated above. Removing it is a
  // separate step for the caller.
  ASSERT_EQ(storage->RemoveGame(&temp), S_OK);
  EXPECT_FALSE(fs::exists(root_ / "CURRENT"));
  EXPECT_EQ(storage->RemoveGame(&temp), S_FALSE);
}

TEST_F(CrashedRunTest, RemovalFindsFoldersOnlyAtTheirPlace) {
  // The same GUID in a folder elsewhere under the root, and in a lesson
  // folder reached through a link under SAVE: neither is touched.
  Describe(root_ / "lessons" / "copy" / "game.ini", kPlayed);
  // Must be a GUID of its own: the link takes its place under SAVE, beside the real folder of
  // kPlayed.
  const std::string other = "aaaaaaaa-0b5f-4e6a-8581-188d7625256c";
  Describe(dir_ / "outside" / "game.ini", other);
  fs::create_directory_symlink(dir_ / "outside", root_ / "SAVE" / other);

  ComPtr<ISimulatorStorage> storage = Storage();
  GUID played = G(kPlayed), linked = G(other.c_str());
  // This cleans up in the database but leaves the played folder, since RemoveGame still finds it
  // below.
  ASSERT_EQ(storage->CleanUpActiveGame(), S_OK);
  EXPECT_EQ(db_->Count("CleanUpGameByID"), 1);
  ASSERT_EQ(storage->RemoveGame(&played), S_OK);
  EXPECT_FALSE(fs::exists(played_));
  EXPECT_TRUE(fs::exists(root_ / "lessons" / "copy" / "game.ini"));
  // The copy under lessons has the same GUID, yet the game now counts as not found. A search by
  // GUID through the whole root would delete that lesson folder.
  EXPECT_EQ(storage->RemoveGame(&played), S_FALSE);
  // The link is treated as if no game were there, so its target stays.
  EXPECT_EQ(storage->RemoveGame(&linked), S_FALSE);
  EXPECT_TRUE(fs::exists(dir_ / "outside" / "game.ini"));

  ASSERT_EQ(storage->RemoveTempGame(), S_OK);
  EXPECT_FALSE(fs::exists(root_ / "CURRENT"));
  EXPECT_EQ(storage->RemoveTempGame(), S_OK) << "no temporary game any more";
  ComPtr<ISimulatorStorage> bare = Storage(false);
  // Without Init the call fails outright, in contrast to S_FALSE for a game that is merely absent.
  EXPECT_EQ(bare->RemoveGame(&played), E_FAIL);
}

// A stored game is not opened under its own GUID but copied into a new folder with a new one, so
// playing it leaves the record in the database unchanged.
TEST_F(SaveTest, SavedGameIsFetchedIntoAFreshFolder) {
  const GUID saved = G(kPlayed);
  FakeReports::Saved s;
  s.guid = saved;
  s.files = {{"game.ini", std::string("[GUID]\r\nIdentifier=") + kPlayed + "\r\n[Описание]\r\nНазвание=Сохранённая\r\n"},
             {"worksave.hem", "state"}};
  db_->saved[40] = s;
  ComPtr<ISimulatorStorage> storage = Storage();
  GUID g = saved;
  // g goes in as the saved GUID and comes out as the new game's; saved keeps the first value for
  // the comparison.
  ASSERT_EQ(storage->AddSavedGame(&g), S_OK);
  EXPECT_FALSE(g == saved);
  const fs::path folder = root_ / "SAVE" / GuidText(g);
  EXPECT_EQ(Read(folder / "worksave.hem"), "state");
  ISimulatorGame* game = nullptr;
  ASSERT_EQ(storage->GetGame(&g, &game), S_OK);
  uint8_t* name = nullptr;
  int32_t len = 0;
  IUnknown* none = nullptr;
  // No database is passed, so the answer is S_FALSE and the name is checked in the ini file
  // instead.
  EXPECT_EQ(game->GetName(&name, &len, &none), S_FALSE);
  EXPECT_EQ(IniRead(Narrow(folder / "game.ini"), "Описание", "Название"), "Сохранённая");
  ASSERT_EQ(storage->GetActiveGame(&game), S_OK);
  GUID lesson{};
  ASSERT_EQ(game->GetCurrentLessonGuid(&lesson), S_OK);
  // The stored game.ini says nothing about a lesson, so this GUID has to come from the database.
  EXPECT_TRUE(lesson == G(kLesson));
  storage.Reset();
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(SaveTest, AutoSavedGameTexts) {
  ComPtr<ISimulatorStorage> storage = Storage();
  // Junk start values, so null and 0 below must have been written. Having no auto-saved game is a
  // success with an empty answer.
  uint8_t* text = reinterpret_cast<uint8_t*>(1);
  int32_t len = 9;
  ASSERT_EQ(storage->GetAutoSavedGameName(&text, &len), S_OK);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(len, 0);

  const std::time_t played = 1700000000;
  std::tm t{};
  // The expected time goes through the same local conversion, so the test does not depend on the
  // machine's time zone.
  localtime_r(&played, &t);
  char clock[16];
  std::snprintf(clock, sizeof clock, "%.2d:%.2d:%.2d", t.tm_hour, t.tm_min, t.tm_sec);
  ASSERT_EQ(storage->GetAutoSavedGameDescr(&text, &len, played), S_OK);
  // Without an auto-saved game the text is composed from the names of polygon and lesson, the
  // played time passed in and the fixed clock.
  const std::string expected = std::string("Полигон: Полигон\r\nУрок:Урок\r\nТекущее игровое время: ") + clock +
                               "\r\nДата и время сохранения игры: 03.03.2024 14:05:00";
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text)), expected);
  EXPECT_EQ(len, static_cast<int32_t>(expected.size() + 1));
  CoTaskMemFree(text);

  // Once CURRENT holds a game, its own name and comment.txt take the place of the composed texts.
  Describe(root_ / "CURRENT" / "game.ini", kTemp, "Автосохранение");
  Put(root_ / "CURRENT" / "comment.txt", "строка\r\nещё");
  ASSERT_EQ(storage->GetAutoSavedGameName(&text, &len), S_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text)), "Автосохранение");
  CoTaskMemFree(text);
  ASSERT_EQ(storage->GetAutoSavedGameDescr(&text, &len, played), S_OK);
  // The file's CR LF arrives as a single LF, unlike the composed text above, which keeps both
  // characters.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text)), "строка\nещё");
  CoTaskMemFree(text);
}

}  // namespace
}  // namespace vaultkeep_test
