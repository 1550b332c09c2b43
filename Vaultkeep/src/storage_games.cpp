// The storage's games: making a new game or opening a saved one, the
// auto-save into CURRENT, saving under a name, recovery after a crash,
// removal, and the common-game records of the results database.
#include "error_log.h"
#include "game_record.h"
#include "ini_file.h"
#include "mapped_block.h"
#include "polygon_lesson.h"
#include "roles_text.h"
#include "storage.h"

#include "Vaultkeep/message_box.h"
#include "com/Tallyhold.h"
#include "platform/codepage.h"
#include "platform/files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace fs = std::filesystem;

namespace vaultkeep {
namespace {

// SaveGame passes these flags with its question about overwriting and goes on only when the answer
// equals kAnswerYes. Any other return value, a failed box included, therefore counts as a refusal.
constexpr unsigned kYesNoWarning = 0x4 | 0x30;
constexpr int kAnswerYes = 6;

// The fixed part of a game object's record, from the block it hands out.
bool GameInfoOf(ISimulatorGame* game, GameRecord& record) {
  uint8_t* bytes = nullptr;
  int32_t length = 0;
  // The sign of length is tested before the cast, since a negative value turned into size_t would
  // become a huge length. The block is freed below on failure too; CoTaskMemFree accepts null, so
  // a call that handed out nothing needs no case of its own.
  const bool read = game->GetGameInfo(&bytes, &length) == S_OK && length >= 0 &&
                    ReadInfoBlock(bytes, static_cast<size_t>(length), record);
  CoTaskMemFree(bytes);
  return read;
}

// The lesson's name and description are asked for as the database expects
// of a new game; the game keeps only the lesson's GUID.
void AskLessonDescription(IDBPolygonManager* polygons, GUID* lesson) {
  I4 number = 0;
  UI1 *name = nullptr, *descr = nullptr;
  I4 nameLen = 0, descrLen = 0;
  polygons->GetLessonDescription(lesson, &number, &name, &nameLen, &descr, &descrLen);
  CoTaskMemFree(name);
  CoTaskMemFree(descr);
}

// The polygon of a game as the results database describes it: identity,
// lessons and one area per section with its stations.
void BuildPolygonFromDatabase(IDBPolygonManager* polygons, const GUID& polyId, PolygonRecord& polygon) {
  polygon = PolygonRecord{};
  // The GUID is set from the argument before anything is asked of the database, so it says nothing
  // about whether the polygon was found. A caller that tests polygon.guid for null is testing the
  // id it passed in.
  polygon.guid = polyId;
  GUID id = polyId;
  UI1 *name = nullptr, *descr = nullptr;
  I4 nameLen = 0, descrLen = 0;
  if (polygons->GetPolygonDescription(&id, &name, &nameLen, &descr, &descrLen) == S_OK) {
    polygon.name = DatabaseText(name, nameLen);
    // One byte of kNameRoom is kept for the terminator: a name of exactly kNameRoom bytes loses
    // its last one, a name one byte shorter stays whole.
    if (polygon.name.size() >= kNameRoom) polygon.name.resize(kNameRoom - 1);
  }
  CoTaskMemFree(name);
  CoTaskMemFree(descr);
  GUID* lessons = nullptr;
  I4 lessonCount = 0;
  if (polygons->GetPolygonLessons(&id, &lessons, &lessonCount) == S_OK && lessons && lessonCount > 0)
    polygon.lessons.assign(lessons, lessons + lessonCount);
  CoTaskMemFree(lessons);

  I4* sections = nullptr;
  I4 sectionCount = 0;
  polygons->GetSectionsIDByPolyGuid(&id, &sections, &sectionCount);
  // The status of the call is not looked at; the loop relies on the pointer and the count instead.
  // Both start as null and 0, so a call that sets neither leaves the polygon without areas. The
  // station loop below works the same way.
  for (I4 i = 0; sections && i < sectionCount; ++i) {
    PolygonArea area;
    UI1* title = nullptr;
    I4 titleLen = 0;
    polygons->GetSectionByID(sections[i], &area.code, &title, &titleLen);
    area.title = BoundedText(title, titleLen, 100);
    CoTaskMemFree(title);
    I4* stations = nullptr;
    I4 stationCount = 0;
    polygons->GetStationsIDBySectID(sections[i], &stations, &stationCount);
    for (I4 j = 0; stations && j < stationCount; ++j) {
      AreaStation station;
      I4 type = 0;
      UI1* stationName = nullptr;
      I4 stationNameLen = 0;
      polygons->GetStationByID(stations[j], &station.esr, &type, &stationName, &stationNameLen);
      station.type = static_cast<EnumStationType>(type);
      station.title = BoundedText(stationName, stationNameLen, 40);
      station.number = 0;
      CoTaskMemFree(stationName);
      area.stations.push_back(std::move(station));
    }
    CoTaskMemFree(stations);
    polygon.areas.push_back(std::move(area));
  }
  CoTaskMemFree(sections);
}

// A path text in a buffer of its own, for the database calls that take a
// writable byte pointer and, for GetGameFiles, read up to 260 bytes of it.
struct PathBuffer {
  // The array is zeroed before this body runs and at most kMaxPath bytes are copied, so the text
  // in it stays terminated. The length counts the terminator: a path of 10 bytes gives 11.
  explicit PathBuffer(const std::string& path) : length(static_cast<I4>(path.size() + 1)) {
    std::memcpy(bytes, path.data(), std::min(path.size(), sizeof bytes - 1));
  }
  UI1 bytes[kMaxPath + 1] = {};
  I4 length;
};

// Makes <save>/<GUID text>/ with its "game.ini", fetches the polygon's and
// lesson's files into it and names the game. False when no folder was made.
bool CreateNewGameFolder(GameRecord& record, const PolygonRecord& polygon, const GUID& lessonId,
                         const std::string& saveFolder, IUnknown* reports) {
  if (IsNullGuid(record.guid)) record.guid = NewGuid();
  const std::string folder = BoundedPathJoin(saveFolder, GuidText(record.guid));
  std::error_code ec;
  // create_directory returns false without an error when the folder already exists, so an existing
  // folder is refused as well. The files of a new game thus never land among those of another.
  if (folder.empty() || !fs::create_directory(DiskPath(folder), ec) || ec) return false;
  record.folder = folder + "/";
  record.descriptionFile = BoundedPathJoin(folder, "game.ini");
  record.dbMnsFolder = BoundedPathJoin(folder, "DB_MNS");
  WriteIdentifier(record.descriptionFile, record.guid);
  IniWrite(record.descriptionFile, "Описание", "Ускорение", "3");
  // The same value as was just written to "game.ini", so that the record and the file agree.
  record.speedUp = 3;

  com::ComPtr<IDBFileManager> files;
  if (reports) reports->QueryInterface(IDBFileManager::iid, files.PutVoid());
  // The folder and its "game.ini" exist by now, which is what the result reports. Without a file
  // manager the steps below are skipped, among them setting the name and the lesson GUID in the
  // record.
  if (!files) return true;
  GUID polyId = polygon.guid, lesId = lessonId;
  // GetGameFiles takes a writable pointer, hence a copy of the constant table. The copy runs for
  // the table's own length, so the array size and the count of 26 in the call must change together
  // with kNewGameFileCodes.
  I4 codes[26];
  std::copy(std::begin(kNewGameFileCodes), std::end(kNewGameFileCodes), codes);
  PathBuffer dir(record.folder);
  files->GetGameFiles(&polyId, &lesId, 26, codes, static_cast<I4>(kMaxPath), dir.bytes);
  files.Reset();

  WriteGameIdentifier(polygon, BoundedPathJoin(folder, "game_areas.dat"));
  const std::string name = NewGameName(LocalNow());
  SetRecordName(record, reinterpret_cast<const uint8_t*>(name.c_str()), static_cast<int32_t>(name.size() + 1));
  record.lessonGuid = lessonId;
  LoadGameFixedDetails(record);
  return true;
}

}  // namespace

// The lock covers just the reading of the pointer. Calls into the reports object run after it is
// released, so they cannot block other users of mutex_ or deadlock on it.
IUnknown* SimulatorStorage::ReportsObject() {
  std::lock_guard<std::mutex> lock(mutex_);
  return reports_;
}

// For callers that do not hold mutex_: it is not recursive, so calling this with the lock held
// would deadlock. Code already inside a locked block calls FindGame directly. The pointer is used
// without being released, so the entry in games_ must outlive that use.
ISimulatorGame* SimulatorStorage::FindGameLocked(const GUID& guid) {
  std::lock_guard<std::mutex> lock(mutex_);
  return FindGame(guid);
}

// Success with a null object is turned into E_UNEXPECTED. That is why callers may use the game
// after testing nothing but FAILED.
HRESULT SimulatorStorage::CreateGame(com::ComPtr<ISimulatorGame>& game) {
  const HRESULT hr = com::CreateInstance(CLSID_SimulatorGame, game);
  if (FAILED(hr)) return hr;
  return game ? S_OK : E_UNEXPECTED;
}

// Hands the caller's reference over to games_ and leaves the caller's pointer empty, so the game
// must have its info set before this call. The active GUID changes under the same lock as the
// list, so no other thread sees an active game that is not listed yet. With makeActive, catalogue_
// must exist; the public methods test it first.
void SimulatorStorage::AddToList(const GUID& guid, com::ComPtr<ISimulatorGame>& game, bool makeActive) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (makeActive) catalogue_->activeGame = guid;
  games_.emplace_back(guid, game.Detach());
}

// Builds the list that AnswersFor consults. Null GUIDs and those already known are skipped: {A,
// null, A} adds A once. A null array or a count of 0 or less adds nothing.
void SimulatorStorage::RememberSavedGames(const GUID* ids, int32_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (int32_t i = 0; ids && i < count; ++i)
    if (!IsNullGuid(ids[i]) && std::find(savedGames_.begin(), savedGames_.end(), ids[i]) == savedGames_.end())
      savedGames_.push_back(ids[i]);
}

// A null GUID is refused first, because tempGame is itself null when there is no temporary game
// and would match it. The checks in memory come before the one on disk, and the lock is released
// before the file is read.
bool SimulatorStorage::AnswersFor(const GUID& guid) {
  if (IsNullGuid(guid)) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& entry : games_)
      if (entry.first == guid) return true;
    if (catalogue_ && catalogue_->tempGame == guid) return true;
    if (std::find(savedGames_.begin(), savedGames_.end(), guid) != savedGames_.end()) return true;
  }
  // The previous run's game as the file names it now: the participant server
  // discards a crashed run's game by this GUID.
  std::string root;
  GUID previous{};
  return ReadStorageRoot(root) && ReadIdentifier(BoundedPathJoin(root, "game_prev.ini"), previous) &&
         previous == guid;
}

// ---- making games ----------------------------------------------------------

HRESULT SimulatorStorage::AddNewGame(GUID* polyID, GUID* lesID, GUID* pGameID) {
  if (!polyID || !lesID || !pGameID) return E_POINTER;
  if (!catalogue_) return E_FAIL;
  // The game object is made before anything is written to disk, so a failure here leaves no folder
  // behind. The caller's pGameID is written just before success is returned; on an error it keeps
  // its old value.
  com::ComPtr<ISimulatorGame> game;
  if (const HRESULT hr = CreateGame(game); FAILED(hr)) return hr;

  GameRecord record;
  record.speedUp = 3;
  std::string root;
  auto polygons = Reports<IDBPolygonManager>();
  if (!ReadStorageRoot(root) || !polygons) return E_FAIL;
  PolygonRecord polygon;
  BuildPolygonFromDatabase(polygons.Get(), *polyID, polygon);
  GUID lesson = *lesID;
  AskLessonDescription(polygons.Get(), &lesson);
  polygons.Reset();
  if (IsNullGuid(polygon.guid) || IsNullGuid(*lesID)) return E_FAIL;
  const std::string save = BoundedPathJoin(root, "SAVE");
  std::error_code ec;
  // The error code is ignored on purpose of the next test: it is enough that SAVE is a folder
  // afterwards, whether it was made now or existed before.
  fs::create_directory(DiskPath(save), ec);
  if (!IsFolder(save) || !CreateNewGameFolder(record, polygon, *lesID, save, ReportsObject())) return E_FAIL;

  GameInfoBlock block = ToInfoBlock(record);
  // Must come before AddToList, which empties the pointer. It also means that a game found through
  // the list already has its record.
  game->SetGameInfo(reinterpret_cast<uint8_t*>(&block));
  *pGameID = record.guid;
  AddToList(record.guid, game, true);
  return S_OK;
}

// Opens a saved game as a new one: its files are fetched into SAVE under a fresh GUID, and on
// success *g changes from the saved game's GUID to the fresh one. The database's saved game keeps
// its own GUID, and the opened copy becomes the active game.
HRESULT SimulatorStorage::AddSavedGame(GUID* g) {
  if (!g) return E_POINTER;
  if (!catalogue_) return E_FAIL;
  com::ComPtr<ISimulatorGame> game;
  if (const HRESULT hr = CreateGame(game); FAILED(hr)) return hr;
  std::string root;
  if (!ReadStorageRoot(root)) return E_FAIL;
  auto files = Reports<IDBFileManager>();
  if (!files) return E_FAIL;
  const GUID fresh = NewGuid();
  const std::string save = BoundedPathJoin(root, "SAVE");
  const std::string folder = BoundedPathJoin(save, GuidText(fresh));
  std::error_code ec;
  fs::create_directory(DiskPath(save), ec);
  fs::create_directory(DiskPath(folder), ec);
  if (folder.empty() || !IsFolder(folder)) return E_FAIL;
  {
    // The calls take writable GUID pointers, so they get copies. *g stays as it was until the new
    // game is known to be usable.
    GUID old = *g, made = fresh;
    PathBuffer dir(folder);
    files->GetSaveGameFiles(&old, &made, dir.length, dir.bytes);
  }
  files.Reset();

  GUID polyId{}, lesId{}, saved = *g;
  // The polygon and lesson are looked up by the saved game's GUID, not by the fresh one. Both
  // start null, so a lookup that fills neither leaves lesId null and the game is not made.
  GetPolyLessGUIDs(&polyId, &lesId, &saved);

  GameRecord record;
  bool made = false;
  if (auto polygons = Reports<IDBPolygonManager>()) {
    PolygonRecord polygon;
    BuildPolygonFromDatabase(polygons.Get(), polyId, polygon);
    AskLessonDescription(polygons.Get(), &lesId);
    if (!IsNullGuid(polygon.guid) && !IsNullGuid(lesId)) {
      LoadIdentifiedRecord(record, fresh, "game.ini");
      record.lessonGuid = lesId;
      LoadGameFixedDetails(record);
      // Only the folder fetched just now becomes the game's.
      made = record.folder == folder + "/";
    }
  }
  if (!made) {
    // Without a record the game could do nothing and could not delete the
    // folder fetched for it: the storage, which made the folder, removes it,
    // lists nothing and leaves the active game and the caller's GUID alone.
    DeleteStorageFolder(folder);
    return E_FAIL;
  }
  // Has to come before the next line overwrites *g. The saved game's own GUID is what lets
  // RemoveGame delete it from the database later.
  RememberSavedGames(g, 1);
  *g = fresh;
  GameInfoBlock block = ToInfoBlock(record);
  game->SetGameInfo(reinterpret_cast<uint8_t*>(&block));
  AddToList(fresh, game, true);
  return S_OK;
}

// Copies the single listed game into CURRENT under a GUID of its own and lists the copy as the
// temporary game, while the source stays active. The list then holds two games, so another call
// fails until it is back to one.
HRESULT SimulatorStorage::AddAutoSavedGame() {
  if (!catalogue_) return E_FAIL;
  com::ComPtr<ISimulatorGame> game;
  if (const HRESULT hr = CreateGame(game); FAILED(hr)) return hr;
  ISimulatorGame* source = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (games_.size() != 1) return E_FAIL;
    source = games_.front().second;
  }
  GameRecord record;
  if (!source || !GameInfoOf(source, record)) return E_FAIL;
  const GUID sourceGuid = record.guid;
  // The record is a copy of the source's, so clearing the lesson and the saved id here does not
  // touch the source game.
  record.lessonGuid = GUID{};
  record.savedGameId = 0;
  GUID temp;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    temp = catalogue_->tempGame;
  }
  std::string root;
  if (!IsNullGuid(sourceGuid) && ReadStorageRoot(root)) {
    const std::string current = BoundedPathJoin(root, "CURRENT");
    // CURRENT is emptied before the copy, otherwise files of an earlier auto-save with no
    // counterpart in the source would remain among the new ones.
    DeleteStorageFolder(current);
    std::error_code ec;
    fs::create_directory(DiskPath(current), ec);
    CopyFolderTree(record.folder, current);
    // The record still names the source folder up to here, because the copy reads from it.
    // Redirecting it earlier would make CURRENT both source and target.
    record.folder = current + "/";
    record.descriptionFile = BoundedPathJoin(current, "game.ini");
    record.guid = NewGuid();
    // The copied "game.ini" still carries the source game's identity. Writing the new GUID after
    // the copy is what tells the two folders apart.
    WriteIdentifier(record.descriptionFile, record.guid);
    LoadGameFixedDetails(record);
    temp = record.guid;
    // Records the source game, not the temporary one. AnswersFor reads this file, so a later run
    // can still discard this game by its GUID.
    WriteIdentifier(BoundedPathJoin(root, "game_prev.ini"), sourceGuid);
    std::lock_guard<std::mutex> lock(mutex_);
    catalogue_->tempGame = temp;
    catalogue_->activeGame = sourceGuid;
  }
  GameInfoBlock block = ToInfoBlock(record);
  game->SetGameInfo(reinterpret_cast<uint8_t*>(&block));
  AddToList(temp, game, false);
  return S_OK;
}

// Reads the active game's polygon and lesson, has AddNewGame make a game from them and then fills
// in name, description and id. The lock is not held across AddNewGame, which takes mutex_ itself.
HRESULT SimulatorStorage::SaveGameRecord(int32_t game_id, uint8_t* name, int32_t nameLen, uint8_t* descr,
                                         int32_t descrLen, GUID* newGame) {
  if (!newGame) return E_POINTER;
  if (!catalogue_) return E_FAIL;
  GUID active;
  ISimulatorGame* game = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    active = catalogue_->activeGame;
    game = FindGame(active);
  }
  if (!game) return E_FAIL;
  GameRecord info;
  if (!GameInfoOf(game, info)) return E_FAIL;

  GUID polyId = info.polygonGuid, lesId = info.lessonGuid;
  const HRESULT hr = AddNewGame(&polyId, &lesId, newGame);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // AddNewGame makes the new game active when it succeeds, so the remembered GUID is put back.
    // This runs before the result is tested and is harmless after a failure, as the value is then
    // the same.
    catalogue_->activeGame = active;
  }
  if (hr != S_OK) return hr;
  ISimulatorGame* fresh = FindGameLocked(*newGame);
  if (!fresh) return E_FAIL;
  fresh->SetName(name, nameLen);
  fresh->SetDescription(descr, descrLen);
  fresh->SetGameID(game_id);
  return S_OK;
}

// ---- saving ----------------------------------------------------------------

HRESULT SimulatorStorage::SaveGame(int32_t autosaving, uint8_t* path, int32_t, int32_t speed_up, uint8_t*, int32_t,
                                   uint8_t* nameText, int32_t nameSize, uint8_t* descrText, int32_t descr_size) {
  if (!catalogue_) return E_FAIL;
  const std::string folder = BoundedText(path, 0, kMaxPath);

  // The workstation's files are opened first: a save that cannot read them
  // changes nothing.
  struct File {
    com::ComPtr<IMemoryBlock> block;
    std::string path;
  };
  auto open = [&folder](const std::string& name) {
    File f;
    f.path = BoundedPathJoin(folder, name);
    IMemoryBlock* block = nullptr;
    // Adopt takes over the reference that OpenMappedFile handed out. A file that could not be
    // opened leaves the block null, which is how the code below tells a missing file.
    if (!f.path.empty() && OpenMappedFile(f.path, &block)) f.block = com::ComPtr<IMemoryBlock>::Adopt(block);
    return f;
  };
  File hem = open("worksave.hem");
  if (!hem.block) return E_FAIL;
  File sav = open("game.sav");
  if (!sav.block) return E_FAIL;
  File db[10];
  // The digit is appended to two zeros, so 7 gives "db_mns.007". These ten files are optional,
  // unlike the two above: a missing one is skipped when writing.
  for (int num = 0; num < 10; ++num) db[num] = open("db_mns.00" + std::to_string(num));

  IUnknown* reports = ReportsObject();
  GUID target;
  GUID fresh{};
  int32_t id = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // An auto-save writes straight into the temporary game. For a save under a name this value is
    // replaced by the fresh game made below, so the active game's own folder is not written to.
    target = autosaving != 0 ? catalogue_->tempGame : catalogue_->activeGame;
  }
  if (autosaving == 0) {
    auto games = Reports<IDBGameManager>();
    if (!games) return E_FAIL;
    // Asked in the form in which SaveMostFiles stores the name.
    std::string name = BoundedText(nameText, nameSize, kNameRoom);
    I4 exists = 0;
    games->GameNameExists(reinterpret_cast<UI1*>(name.data()), static_cast<I4>(name.size() + 1), &exists);
    // Without an answer of Yes nothing is overwritten.
    if (exists != 0 &&
        ShowMessageBox("Игра с данным именем уже существует. Перезаписать?", "Предупреждение", kYesNoWarning) !=
            kAnswerYes)
      return S_FALSE;
    games->GetGameID(&id);
    // The id goes in by address, so the value left here after the call is the one that both the
    // fresh game and the upload use.
    games->DuplicateGame(&id);
    games.Reset();
    const HRESULT made = SaveGameRecord(id, nameText, nameSize, descrText, descr_size, &fresh);
    // S_FALSE is this method's answer for a save the user declined. Any other success code is
    // therefore turned into E_FAIL, so that a save that did not happen is not reported in a
    // misleading way.
    if (made != S_OK) return FAILED(made) ? made : E_FAIL;
    target = fresh;
  }

  ISimulatorGame* game = FindGameLocked(target);
  if (!game) {
    if (autosaving == 0) RemoveGameFolders(fresh);
    return E_FAIL;
  }
  game->SetSpeedUp(speed_up);

  // The workstation's files go into the game's folder, each written to a
  // temporary name and renamed. For a save under a name that folder is then
  // uploaded whole, and only after that upload succeeded does the older
  // saved game of the name go: at every moment one of the two is whole.
  HRESULT result = S_OK;
  // Anything but S_OK counts as a failure, S_FALSE included. The failure sticks, but the remaining
  // files are still written, so one bad file does not keep the others out of the folder.
  auto write = [&](HRESULT hr) {
    if (hr != S_OK && result == S_OK) result = E_FAIL;
  };
  auto text = [](File& f) { return reinterpret_cast<uint8_t*>(f.path.data()); };
  auto size = [](const File& f) { return static_cast<int32_t>(f.path.size() + 1); };
  write(game->SetHEMGraphic(hem.block.Get(), &reports, text(hem), size(hem), 1));
  write(game->SetSaveData(sav.block.Get(), &reports, text(sav), size(sav), 1));
  for (int num = 0; num < 10; ++num) {
    // A number without a file is skipped before RemoveDBFile, so the game's existing file of that
    // number stays. With just 000 and 002 present, those two are replaced and the other eight are
    // left alone.
    if (!db[num].block) continue;
    game->RemoveDBFile(num);
    write(game->AddDBFile(num, db[num].block.Get(), &reports, text(db[num]), size(db[num]), 1));
  }
  // An auto-save ends here: nothing is uploaded, and its folder must stay, since it is what a
  // recovery starts from.
  if (autosaving != 0) return result;

  // Uploads only when each file was written, so an incomplete folder never reaches the database.
  // The fresh game's folder served the upload alone and is removed afterwards, whether or not that
  // succeeded.
  if (result == S_OK) result = game->SaveMostFiles(&reports, id) == S_OK ? S_OK : E_FAIL;
  RemoveGameFolders(fresh);
  return result;
}

// ---- recovery and removal --------------------------------------------------

HRESULT SimulatorStorage::RecoverGame(GUID* saved_game, GUID* auto_saved_game, uint8_t* recov_name, int32_t count) {
  // Works in two stages: the auto-saved folder is copied over the saved game's folder, then that
  // folder is registered and uploaded as a saved game. A game without a valid auto-save skips the
  // copy and goes on with the files it has.
  if (!saved_game || !auto_saved_game) return E_POINTER;
  {
    IdentifiedRecord autoSaved, saved;
    LoadIdentifiedRecord(autoSaved, *auto_saved_game, "game.ini");
    LoadIdentifiedRecord(saved, *saved_game, "game.ini");
    // The copy brings the auto-saved game's "game.ini" with it. The saved game's GUID is written
    // back afterwards, because the second stage loads the record by that GUID.
    if (autoSaved.Valid() && !autoSaved.folder.empty() && !saved.folder.empty() &&
        CopyFolderTree(autoSaved.folder, saved.folder))
      WriteIdentifier(saved.descriptionFile, *saved_game);
  }
  auto games = Reports<IDBGameManager>();
  auto files = Reports<IDBFileManager>();
  // Without the database the recovery stops after the copy on disk and still reports success.
  if (!games || !files) return S_OK;

  GameRecord record;
  LoadIdentifiedRecord(record, *saved_game, "game.ini");
  SetRecordName(record, recov_name, count);
  // A missing or non-numeric entry gives 0, as atoi does for text without leading digits.
  const int32_t id = std::atoi(IniRead(record.descriptionFile, "Описание", "ИдентификаторИгры").c_str());
  games->SetGameID(id);
  games->MakeLog(id);
  // In the storage's code page, as SaveMostFiles stores them.
  std::string name = record.name;
  std::string descr = DescriptionText(record);
  // Starts at 0 so that a call that assigns no id leads to neither an upload nor the deletion of
  // the folder.
  I4 savedId = 0;
  games->SetSavedGame(saved_game, reinterpret_cast<UI1*>(name.data()), static_cast<I4>(name.size() + 1),
                      reinterpret_cast<UI1*>(descr.data()), static_cast<I4>(descr.size() + 1), &savedId, id);
  // The folder is the game's only copy until the database holds it.
  if (savedId != 0 && !record.folder.empty()) {
    PathBuffer dir(record.folder);
    if (files->UploadSaveGameDir(dir.bytes, dir.length, savedId) == S_OK) DeleteGameFolder(*saved_game);
  }
  return S_OK;
}

// Removes the game from the database, the list and the disk, in that order. S_OK means that a
// folder existed and is gone; a game that had no folder gives S_FALSE even if it was removed from
// the database or the list.
HRESULT SimulatorStorage::RemoveGame(GUID* gameID) {
  if (!gameID) return E_POINTER;
  auto games = Reports<IDBGameManager>();
  if (!games) return E_FAIL;
  GUID id = *gameID;
  // The database deletes a saved game's stored files and its common game for
  // whatever GUID it is given: only a game of this storage goes there.
  if (AnswersFor(id)) games->CompleteRemoveGameByGUID(&id);
  games.Reset();

  // Has to be asked before the release below, which may already delete the folder.
  const bool hadFolder = !OwnedGameFolders(id).empty();
  ISimulatorGame* released = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [g, game] : games_)
      if (g == id) {
        released = game;
        break;
      }
    // Matched by GUID and object, so another object listed under the same GUID stays. The
    // reference is dropped after the lock ends, because the last release runs the game's own
    // cleanup, which should not hold up or re-enter mutex_.
    if (released)
      std::erase_if(games_, [&](const auto& entry) { return entry.first == id && entry.second == released; });
  }
  if (released) released->Release();  // a game the storage made takes its folder with it
  RemoveGameFolders(id);
  return hadFolder && OwnedGameFolders(id).empty() ? S_OK : S_FALSE;
}

// No temporary game counts as success. The GUID is cleared even when the folder could not be
// deleted, so a first call may return E_FAIL and the next one S_OK.
HRESULT SimulatorStorage::RemoveTempGame() {
  if (!catalogue_) return E_FAIL;
  GUID temp;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    temp = catalogue_->tempGame;
  }
  if (IsNullGuid(temp)) return S_OK;
  const bool deleted = RemoveGameFolders(temp);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    catalogue_->tempGame = GUID{};
  }
  return deleted ? S_OK : E_FAIL;
}

// ---- common-game records ---------------------------------------------------

HRESULT SimulatorStorage::CleanUpActiveGame() {
  auto games = Reports<IDBGameManager>();
  if (!games || !catalogue_) return S_OK;
  GUID active;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    active = catalogue_->activeGame;
  }
  // Only the identity and the id are read: nothing here can log errors.
  IdentifiedRecord record;
  LoadIdentifiedRecord(record, active, "game.ini");
  const int32_t id = std::atoi(IniRead(record.descriptionFile, "Описание", "ИдентификаторИгры").c_str());
  games->CleanUpGameByID(id);
  return S_OK;
}

// The GUID argument is not used: polygon and lesson are taken from the game itself. Exactly one
// game must be listed, so the call fails for an empty list and also after AddAutoSavedGame has
// added the temporary game.
HRESULT SimulatorStorage::GenerateGameRecord(GUID) {
  if (!catalogue_) return E_FAIL;
  ISimulatorGame* game = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (games_.size() != 1) return E_FAIL;
    game = FindGame(games_.back().first);
  }
  if (!game) return E_FAIL;
  int32_t oldId = 0;
  game->GetGameID(&oldId);
  auto polygons = Reports<IDBPolygonManager>();
  auto games = Reports<IDBGameManager>();
  if (!polygons || !games) return E_FAIL;
  GUID polyId{}, lesId{};
  game->GetCurrentPolygonGuid(&polyId);
  game->GetCurrentLessonGuid(&lesId);
  I4 polygonId = 0, lessonId = 0;
  polygons->GetPolygonIDByGuid(&polyId, &polygonId);
  polygons->GetLessonIDByGuid(&lesId, &lessonId);
  // Value-initialised, so the fields not set below are zero. The game's id goes in twice, in the
  // table and as the second argument: for id 12 both are 12.
  tagCommonGameTable table{};
  table.game_id = oldId;
  table.polygon_id = polygonId;
  table.lesson_id = lessonId;
  table.type = 1;
  games->PreInitializeCommonGame(&table, oldId);
  return S_OK;
}

// ---- the auto-saved game's texts -------------------------------------------

HRESULT SimulatorStorage::GetAutoSavedGameName(uint8_t** pName, int32_t* pLen) {
  // The outputs are cleared before anything can fail, so S_OK with a null name means that no name
  // was found. The length includes the terminator: a name of 5 bytes gives 6.
  if (!pName || !pLen) return E_POINTER;
  *pName = nullptr;
  *pLen = 0;
  std::string root, name;
  if (!ReadStorageRoot(root)) return S_OK;
  const std::string file = BoundedPathJoin(BoundedPathJoin(root, "CURRENT"), "game.ini");
  if (PathExists(file) && ReadItemName(file, name)) {
    *pName = TaskText(name);
    if (*pName) *pLen = static_cast<int32_t>(name.size() + 1);
  }
  return S_OK;
}

namespace {

// Converts by way of UTF-8 into whatever page ConversionCodePage returns at the time of the call.
// The labels need this because they are joined with database texts into one string.
std::string InConversionPage(const char* label1251) {
  return plat::FromUtf8(plat::ToUtf8(label1251), static_cast<plat::CodePage>(ConversionCodePage()));
}

}  // namespace

// Prefers the stored "comment.txt" of CURRENT. Only if that cannot be read is a description put
// together from the current polygon, the current lesson and the two times; without a polygon
// manager the outputs stay null and 0 with S_OK.
HRESULT SimulatorStorage::GetAutoSavedGameDescr(uint8_t** pDescr, int32_t* pLen, int64_t game_time) {
  if (!pDescr || !pLen) return E_POINTER;
  *pDescr = nullptr;
  *pLen = 0;
  std::string root;
  if (ReadStorageRoot(root)) {
    const std::string comment = BoundedPathJoin(BoundedPathJoin(root, "CURRENT"), "comment.txt");
    std::string bytes;
    if (PathExists(comment) && plat::ReadWholeFile(DiskPath(comment), bytes)) {
      std::string text;
      // Drops a carriage return only when a line feed follows, so the 4 bytes "a\r\nb" become 3
      // and the reported length is 4. A lone one, also as the last byte, is kept; the bound is
      // tested before the next byte is read.
      for (size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
      *pDescr = TaskText(text);
      if (*pDescr) *pLen = static_cast<int32_t>(text.size() + 1);
      return S_OK;
    }
  }
  auto polygons = Reports<IDBPolygonManager>();
  if (!polygons) return S_OK;
  GUID polyId{}, lesId{};
  polygons->GetCurrentPolygonGUID(&polyId);
  polygons->GetCurrentLessonGUID(&lesId);
  UI1 *pName = nullptr, *pDescrDb = nullptr, *lName = nullptr, *lDescr = nullptr;
  I4 pNameLen = 0, pDescrLen = 0, lNameLen = 0, lDescrLen = 0, number = 0;
  polygons->GetPolygonDescription(&polyId, &pName, &pNameLen, &pDescrDb, &pDescrLen);
  polygons->GetLessonDescription(&lesId, &number, &lName, &lNameLen, &lDescr, &lDescrLen);
  const std::string polygonName = DatabaseText(pName, pNameLen);
  const std::string lessonName = DatabaseText(lName, lNameLen);
  // Freed only now, since the two std::string values above were built from these buffers. The
  // descriptions were fetched just because the calls return them along with the names.
  CoTaskMemFree(pName);
  CoTaskMemFree(pDescrDb);
  CoTaskMemFree(lName);
  CoTaskMemFree(lDescr);

  // game_time is taken as a point in time in seconds and shown as local clock time, not as a
  // duration.
  const std::time_t played = static_cast<std::time_t>(game_time);
  std::tm g{};
  localtime_r(&played, &g);
  const std::tm now = LocalNow();
  char gameTime[32], saveTime[64];
  std::snprintf(gameTime, sizeof gameTime, "%.2d:%.2d:%.2d", g.tm_hour, g.tm_min, g.tm_sec);
  // tm_mon counts from 0 and tm_year from 1900, so 3 and 124 print as 04 and 2024. The precision
  // in %.2d pads with a zero: 7 becomes 07.
  std::snprintf(saveTime, sizeof saveTime, "%.2d.%.2d.%d %.2d:%.2d:%.2d", now.tm_mday, now.tm_mon + 1,
                now.tm_year + 1900, now.tm_hour, now.tm_min, now.tm_sec);
  const std::string text = InConversionPage("Полигон: ") + polygonName + "\r\n" + InConversionPage("Урок:") +
                           lessonName + "\r\n" + InConversionPage("Текущее игровое время: ") + gameTime + "\r\n" +
                           InConversionPage("Дата и время сохранения игры: ") + saveTime;
  *pDescr = TaskText(text);
  if (*pDescr) *pLen = static_cast<int32_t>(text.size() + 1);
  return S_OK;
}

}  // namespace vaultkeep
