// IDBGameManager: the current game and the games of the results database —
// common games ("sim_common_game"), saved games ("sim_saved_games"), pupils'
// entries and exits ("sim_events"), station modes ("sim_station_modes") and
// the polygon's layout file.
//
// Names and descriptions arrive as zero-terminated texts in the session's
// character set; the separate length arguments are not used.
#include "ReportsDBManager.h"
#include "com_memory.h"
#include "sql_text.h"

#include "platform/codepage.h"
#include "platform/files.h"

#include <cstdio>
#include <vector>

namespace tallyhold {

namespace {

// Null gives an empty text, which GameNameExists and SetSavedGame rely on: they pass name and
// descr on without a check.
std::string Narrow(const UI1* text) { return text ? std::string(reinterpret_cast<const char*>(text)) : std::string(); }

// Writes a stored date-time into the six calendar fields of `t`; a NULL
// column gives zeros. Day of week and milliseconds keep the caller's values.
void FillTime(const mysqlpp::Row& row, const char* column, SYSTEMTIME& t) {
  if (!ReadDateTime(Text(row, column), t)) t.wYear = t.wMonth = t.wDay = t.wHour = t.wMinute = t.wSecond = 0;
}

}  // namespace

HRESULT ReportsDBManager::GetGameID(I4* game_id) {
  if (!game_id) return E_POINTER;
  Lock lock(mutex_);
  *game_id = game_id_;
  return S_OK;
}

// The id is taken as given, without looking for the game. Statements on the current game follow it
// from here on; 0 stands for no game, and the PostInitialize methods answer it with S_FALSE.
HRESULT ReportsDBManager::SetGameID(I4 game_id) {
  Lock lock(mutex_);
  game_id_ = game_id;
  return S_OK;
}

// Reads the game named by cgt->game_id, which need not be the current one. Failures of Ready() or
// the query come back as E_FAIL here, not as S_FALSE, and leave cgt as it was.
HRESULT ReportsDBManager::GetGameInfo(tagCommonGameTable* cgt) {
  if (!cgt) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return E_FAIL;
  mysqlpp::Query q = NewQuery();
  q << "SELECT * FROM sim_common_game WHERE Game_ID = " << cgt->game_id;
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows) || rows.num_rows() != 1) return E_FAIL;
  const mysqlpp::Row& row = rows[0];
  FillTime(row, "Begin_play_time", cgt->begin_playtime);
  FillTime(row, "Begin_time", cgt->begin_time);
  FillTime(row, "End_play_time", cgt->end_playtime);
  FillTime(row, "End_time", cgt->end_time);
  cgt->lesson_id = Int32(row, "Lesson_ID");
  cgt->polygon_id = Int32(row, "Polygon_ID");
  cgt->type = Int32(row, "Type");
  return S_OK;
}

// Lists the GUIDs of saved games whose common game has Type equal to is_local; a common game saved
// twice appears twice.
HRESULT ReportsDBManager::GetAllGames(GUID** ppGameID, I4* pCount, I4 is_local) {
  if (!ppGameID || !pCount) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  mysqlpp::Query q = NewQuery();
  q << "SELECT sim_saved_games.GUID AS GUID FROM sim_saved_games, sim_common_game"
       " WHERE sim_saved_games.Game_ID = sim_common_game.Game_ID AND sim_common_game.Type = "
    << is_local;
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows)) return S_FALSE;
  // No match is a success with count 0 and a null array, so callers must not take S_OK as a sign
  // that there is an array.
  if (rows.num_rows() == 0) {
    *pCount = 0;
    *ppGameID = nullptr;
    return S_OK;
  }
  return HandOutArray(GuidColumn(rows, "GUID"), ppGameID, pCount);
}

HRESULT ReportsDBManager::GetGameDescrByGUID(GUID* gameID, UI1** pName, I4* pNLen, UI1** pDescr, I4* pDLen) {
  if (!gameID || !pName || !pNLen || !pDescr || !pDLen) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  mysqlpp::Query q = NewQuery();
  q << "SELECT Name, Descr FROM sim_saved_games WHERE GUID = " << mysqlpp::quote << GuidText(*gameID);
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows) || rows.num_rows() == 0) return S_FALSE;
  return HandOutNameAndDescription(Text(rows[0], "Name"), pName, pNLen, Text(rows[0], "Descr"), pDescr, pDLen);
}

HRESULT ReportsDBManager::GetSavedGameIDByName(UI1** pName, I4* /*pNLen*/, I4* save_game_id) {
  if (!pName || !save_game_id) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  *save_game_id = 0;
  mysqlpp::Query q = NewQuery();
  q << "SELECT SavedGame_ID FROM sim_saved_games WHERE Name = " << mysqlpp::quote << Narrow(*pName);
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows) || rows.num_rows() == 0) return S_FALSE;
  *save_game_id = Int32(rows[0], "SavedGame_ID");
  return S_OK;
}

// S_OK comes back whether the name exists or not; *exist holds the answer and is not written on
// failure.
HRESULT ReportsDBManager::GameNameExists(UI1* name, I4 /*len*/, I4* exist) {
  if (!exist) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  mysqlpp::Query q = NewQuery();
  q << "SELECT SavedGame_ID FROM sim_saved_games WHERE Name = " << mysqlpp::quote << Narrow(name);
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows)) return S_FALSE;
  *exist = rows.num_rows() > 0 ? 1 : 0;
  return S_OK;
}

// Prepares the row a game will play on and makes it current. old_game_id 0 inserts a new row;
// another value copies that game and lets the pupils still inside leave. If game 40 is continued
// as copy 57, such a pupil gets an exit event in 57 at game 40's end time, game 40 stays
// unchanged, and cgt->game_id and the current game become 57. The second path takes no lock
// itself, since methods it calls, such as DuplicateGame and AddEvent, lock for themselves.
HRESULT ReportsDBManager::PreInitializeCommonGame(tagCommonGameTable* cgt, I4 old_game_id) {
  if (!cgt) return E_POINTER;
  if (old_game_id == 0) {
    Lock lock(mutex_);
    if (HRESULT hr = Ready(); hr != S_OK) return hr;
    mysqlpp::Query q = NewQuery();
    // The time columns are left out; PostInitializeBeginTime reads a NULL Begin_time as the game's
    // first start.
    q << "INSERT INTO sim_common_game (Lesson_ID, Polygon_ID, Type) VALUES (" << cgt->lesson_id << ", "
      << cgt->polygon_id << ", " << cgt->type << ")";
    uint64_t id = 0;
    if (!Insert(q, &id)) return S_FALSE;
    cgt->game_id = static_cast<I4>(id);
    game_id_ = cgt->game_id;
    return S_OK;
  }

  // A game continued from a saved one plays on a copy. When the copy cannot
  // be made nothing else happens: the pupils' exits below must not land in
  // the saved game itself.
  I4 new_id = old_game_id;
  if (HRESULT hr = DuplicateGame(&new_id); hr != S_OK) return hr;

  // Pupils who were inside when the old game stopped leave it at its end.
  I4 count = 0;
  I4* inside = nullptr;
  const HRESULT pupils = GetSavedGameUsers(old_game_id, &count, &inside);
  tagCommonGameTable old{};
  old.game_id = old_game_id;
  GetGameInfo(&old);
  if (pupils == S_OK) {
    for (I4 i = 0; i < count; ++i) {
      tagEventsTable exit{};
      exit.game_id = new_id;
      exit.in_out = 0;
      exit.pupil_ID = inside[i];
      exit.role_ID = 0;
      exit.place_ID = 0;
      exit.time = old.end_time;
      exit.play_time = SecondsFromLocal(old.end_playtime);
      AddEvent(&exit);
    }
    CoTaskMemFree(inside);
  }
  cgt->game_id = new_id;
  SetGameID(new_id);
  return S_OK;
}

// Call it after PreInitializeCommonGame, which sets the current game. A NULL Begin_time marks a
// first start and stores both play times; otherwise the stored play times stay while the wall
// times restart. If a copy began at play time 08:00 and is continued with 11:30, Begin_play_time
// remains 08:00 and the informator is given 08:00.
HRESULT ReportsDBManager::PostInitializeBeginTime(I8 begin_play_time) {
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  if (game_id_ == 0) return S_FALSE;
  mysqlpp::Query q = NewQuery();
  q << "SELECT Begin_time, Begin_play_time FROM sim_common_game WHERE Game_ID = " << game_id_;
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows) || rows.num_rows() == 0) return S_FALSE;

  const std::string now = NowText();
  mysqlpp::Query update = NewQuery();
  SYSTEMTIME start{};
  if (IsNull(rows[0], "Begin_time")) {
    // The game's first start.
    const std::string play = LocalTimeText(begin_play_time);
    // End times start equal to the begin times, so a game that never reaches PostInitializeEndTime
    // still has an end, of zero length.
    update << "UPDATE sim_common_game SET Begin_time = " << mysqlpp::quote << now << ", End_time = "
           << mysqlpp::quote << now << ", Begin_play_time = " << mysqlpp::quote << play
           << ", End_play_time = " << mysqlpp::quote << play << " WHERE Game_ID = " << game_id_;
    ReadDateTime(play, start);
  } else {
    // Started before (a continued copy): the play time it began with stays.
    update << "UPDATE sim_common_game SET Begin_time = " << mysqlpp::quote << now << ", End_time = "
           << mysqlpp::quote << now << " WHERE Game_ID = " << game_id_;
    // A row without a begin play time falls back on the argument for the informator; the row
    // itself is not filled in.
    if (!ReadDateTime(Text(rows[0], "Begin_play_time"), start)) ReadDateTime(LocalTimeText(begin_play_time), start);
  }
  if (!Execute(update)) return S_FALSE;
  informator_->SetStartTime(start);
  return S_OK;
}

// A repeated call overwrites the two end times and leaves the begin times alone.
HRESULT ReportsDBManager::PostInitializeEndTime(I8 end_play_time) {
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  if (game_id_ == 0) return S_FALSE;
  mysqlpp::Query q = NewQuery();
  q << "UPDATE sim_common_game SET End_time = " << mysqlpp::quote << NowText() << ", End_play_time = "
    << mysqlpp::quote << LocalTimeText(end_play_time) << " WHERE Game_ID = " << game_id_;
  return Execute(q) ? S_OK : S_FALSE;
}

// Adds a saved-game row for common_game_id, which is not looked up here. If the row found for the
// GUID belongs to that same game, the answer is E_FAIL and nothing is written. With the GUID saved
// for game 10, saving game 10 again is refused, while saving game 11 under it adds a second row.
HRESULT ReportsDBManager::SetSavedGame(GUID* gameGUID, UI1* name, I4 /*name_len*/, UI1* descr, I4 /*descr_len*/,
                                       I4* saved_game_id, I4 common_game_id) {
  if (!gameGUID || !saved_game_id) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  const std::string guid = GuidText(*gameGUID);
  mysqlpp::Query q = NewQuery();
  q << "SELECT Game_ID FROM sim_saved_games WHERE GUID = " << mysqlpp::quote << guid;
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows)) return S_FALSE;
  if (rows.num_rows() > 0 && Int32(rows[0], "Game_ID") == common_game_id) return E_FAIL;

  mysqlpp::Query ins = NewQuery();
  ins << "INSERT INTO sim_saved_games (Game_ID, GUID, Name, Descr) VALUES (" << common_game_id << ", "
      << mysqlpp::quote << guid << ", " << mysqlpp::quote << Narrow(name) << ", " << mysqlpp::quote << Narrow(descr)
      << ")";
  // The new row's own key: another saved game may carry the same GUID.
  uint64_t id = 0;
  if (!Insert(ins, &id)) return S_FALSE;
  *saved_game_id = static_cast<I4>(id);
  return S_OK;
}

// Stores the event and then reports it. ReportEvent runs after the block has released the lock,
// because it takes the lock itself, and it runs even when the insert failed; `inserted` keeps that
// result for the answer.
HRESULT ReportsDBManager::AddEvent(tagEventsTable* et) {
  if (!et) return E_POINTER;
  bool inserted = false;
  {
    Lock lock(mutex_);
    if (HRESULT hr = Ready(); hr != S_OK) return hr;
    mysqlpp::Query q = NewQuery();
    q << "INSERT INTO sim_events (Game_ID, IN_OUT, Pupil_ID, Role_ID, Place_ID, Time, Play_time) VALUES ("
      << et->game_id << ", " << et->in_out << ", " << et->pupil_ID << ", " << et->role_ID << ", " << et->place_ID
      << ", " << mysqlpp::quote << SystemTimeText(et->time) << ", " << mysqlpp::quote << LocalTimeText(et->play_time)
      << ")";
    inserted = Execute(q);
  }
  ReportEvent(*et);
  return inserted ? S_OK : S_FALSE;
}

// Turns the event's ids into names for the informator. An entry (in_out not 0) passes the place's
// name, an exit passes empty names with the surname. A pupil, section or station that cannot be
// found ends the method quietly, except that a station whose section is missing is reported with
// an empty section name. The lock is taken just for the informator call, after the lookups.
void ReportsDBManager::ReportEvent(const tagEventsTable& event) {
  tagNetUserStruct pupil{};
  if (GetUserByID(event.pupil_ID, &pupil) != S_OK) return;
  const std::string surname = SessionText(pupil.m_Surname);
  // The record's texts are freed here, used or not, so the returns further down owe no cleanup for
  // the pupil.
  SysFreeString(pupil.m_Surname);
  SysFreeString(pupil.m_Name);
  SysFreeString(pupil.m_Patronymic);
  SysFreeString(pupil.m_Group);
  SysFreeString(pupil.m_Education);
  const bool entry = event.in_out != 0;

  // Role 1 reads place_ID as a section id; other roles read it as a station id.
  if (event.role_ID == 1) {
    // A dispatcher's place is a section.
    tagSectionTable section{};
    if (GetSectionById(event.place_ID, &section) != S_OK) return;
    const std::string name = entry ? SessionText(section.sect_name) : std::string();
    SysFreeString(section.sect_name);
    Lock lock(mutex_);
    informator_->OccupySection(surname, name);
    return;
  }
  tagStationTable station{};
  if (GetStationById(event.place_ID, &station) != S_OK) return;
  tagSectionTable section{};
  const bool sectionFound = GetSectionById(station.section_id, &section) == S_OK;
  std::string stationName, sectionName;
  if (entry) {
    stationName = SessionText(station.stat_name);
    if (sectionFound) sectionName = SessionText(section.sect_name);
  }
  SysFreeString(station.stat_name);
  if (sectionFound) SysFreeString(section.sect_name);
  Lock lock(mutex_);
  informator_->OccupyStation(surname, stationName, sectionName);
}

HRESULT ReportsDBManager::SetCurrentTime(I8 current_play_time) {
  {
    Lock lock(mutex_);
    informator_->SetPlayTime(current_play_time);
  }
  // Every game second the report shows the new time.
  RefreshReportWindow();
  return S_OK;
}

// *id is the game to copy on entry and the copy on success; on failure it keeps its value. Takes
// the lock and checks the connection, which DuplicateGameLocked expects to be done already.
HRESULT ReportsDBManager::DuplicateGame(I4* id) {
  if (!id) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  return DuplicateGameLocked(id);
}

// Copies the game row, its events, its faults with their statuses and its station modes;
// saved-game rows are not copied. Game 40 with faults 8 and 9 may become game 57 with faults 101
// and 102, where 101 holds the statuses of 8 and 102 those of 9.
HRESULT ReportsDBManager::DuplicateGameLocked(I4* id) {
  const I4 old = *id;
  mysqlpp::Query read = NewQuery();
  read << "SELECT Game_ID FROM sim_common_game WHERE Game_ID = " << old;
  mysqlpp::StoreQueryResult rows;
  if (!Store(read, rows) || rows.num_rows() == 0) return S_FALSE;

  // One transaction: either the whole copy is made or none of it. Rows are
  // copied by the server, so texts and NULL times stay exactly as stored.
  if (!Statement("START TRANSACTION")) return S_FALSE;
  auto copy = [&]() -> I4 {
    mysqlpp::Query game = NewQuery();
    game << "INSERT INTO sim_common_game (Begin_time, End_time, Begin_play_time, End_play_time, Lesson_ID,"
            " Polygon_ID, Type) SELECT Begin_time, End_time, Begin_play_time, End_play_time, Lesson_ID,"
            " Polygon_ID, Type FROM sim_common_game WHERE Game_ID = "
         << old;
    uint64_t newGame = 0;
    if (!Insert(game, &newGame) || newGame == 0) return 0;

    mysqlpp::Query events = NewQuery();
    events << "INSERT INTO sim_events (Game_ID, IN_OUT, Pupil_ID, Role_ID, Place_ID, Time, Play_time) SELECT "
           << newGame << ", IN_OUT, Pupil_ID, Role_ID, Place_ID, Time, Play_time FROM sim_events WHERE Game_ID = "
           << old << " ORDER BY Event_ID";
    if (!Execute(events)) return 0;

    mysqlpp::Query faults = NewQuery();
    faults << "SELECT Fault_ID FROM sim_faults WHERE Game_ID = " << old << " ORDER BY Fault_ID";
    mysqlpp::StoreQueryResult faultRows;
    if (!Store(faults, faultRows)) return 0;
    // Faults go one at a time because each new key is needed for the statuses below; a single
    // copying statement, as used for the events, would not tell which new fault belongs to which
    // old one.
    for (const mysqlpp::Row& row : faultRows) {
      const int64_t oldFault = Int(row, "Fault_ID");
      mysqlpp::Query fault = NewQuery();
      fault << "INSERT INTO sim_faults (Game_ID, Station_ID, Fault_type_ID, Program_ID, Fault_name,"
               " Planning_objects, Object, Criteries, Role_ID) SELECT "
            << newGame
            << ", Station_ID, Fault_type_ID, Program_ID, Fault_name, Planning_objects, Object, Criteries, Role_ID"
               " FROM sim_faults WHERE Fault_ID = "
            << oldFault;
      uint64_t newFault = 0;
      if (!Insert(fault, &newFault) || newFault == 0) return 0;
      mysqlpp::Query statuses = NewQuery();
      statuses << "INSERT INTO sim_fault_status (Fault_ID, Status, Time, Play_time, Commentary) SELECT " << newFault
               << ", Status, Time, Play_time, Commentary FROM sim_fault_status WHERE Fault_ID = " << oldFault;
      if (!Execute(statuses)) return 0;
    }

    mysqlpp::Query modes = NewQuery();
    modes << "INSERT INTO sim_station_modes (Game_ID, Station_ID, Mode, Time, Play_time) SELECT " << newGame
          << ", Station_ID, Mode, Time, Play_time FROM sim_station_modes WHERE Game_ID = " << old;
    if (!Execute(modes)) return 0;
    return static_cast<I4>(newGame);
  };
  const I4 newGame = copy();
  // COMMIT is sent only after a complete copy; a failed COMMIT is rolled back like a failed copy.
  if (newGame == 0 || !Statement("COMMIT")) {
    Statement("ROLLBACK");
    return S_FALSE;
  }
  *id = newGame;
  return S_OK;
}

// Records changes of mode only. Reports of modes 1, 1, 2, 1 for a station leave the rows 1, 2, 1;
// the repeated 1 answers S_FALSE. The station is looked up before the lock is taken, and of its
// failures E_FAIL passes through while others become S_FALSE.
HRESULT ReportsDBManager::AddStationMode(I4 esr, I4 mode, I8 play_time) {
  I4 station = 0;
  if (HRESULT hr = GetStatIdByGameIdEsr(esr, &station); hr != S_OK) return hr == E_FAIL ? E_FAIL : S_FALSE;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  mysqlpp::Query q = NewQuery();
  q << "SELECT Mode FROM sim_station_modes WHERE Game_ID = " << game_id_ << " AND Station_ID = " << station
    << " ORDER BY Time DESC";
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows)) return S_FALSE;
  if (rows.num_rows() > 0 && Int32(rows[0], "Mode") == mode) return S_FALSE;
  mysqlpp::Query ins = NewQuery();
  ins << "INSERT INTO sim_station_modes (Game_ID, Station_ID, Mode, Time, Play_time) VALUES (" << game_id_ << ", "
      << station << ", " << mode << ", " << mysqlpp::quote << NowText() << ", " << mysqlpp::quote
      << LocalTimeText(play_time) << ")";
  return Execute(ins) ? S_OK : S_FALSE;
}

// Keeps one stored file per code for the current game's polygon. If one is there, its content is
// replaced and its stored name and id stay; otherwise the file is inserted and linked. Surplus
// files are removed before the new one is read, so that happens even if the name is refused later.
// A file that cannot be read ends the call with S_OK and the kept content as it was.
HRESULT ReportsDBManager::SaveMaket(I4 /*len*/, UI1* name, I4 code) {
  if (!name) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return E_FAIL;
  mysqlpp::Query game = NewQuery();
  game << "SELECT Polygon_ID FROM sim_common_game WHERE Game_ID = " << game_id_;
  mysqlpp::StoreQueryResult gameRows;
  if (!Store(game, gameRows) || gameRows.num_rows() == 0) return E_FAIL;
  const I4 polygon = Int32(gameRows[0], "Polygon_ID");

  // Only the newest stored file of the code is kept; older ones go.
  mysqlpp::Query files = NewQuery();
  files << "SELECT File_ID FROM sim_polygon_content WHERE Polygon_ID = " << polygon << " AND File_Code = " << code
        << " ORDER BY File_ID";
  mysqlpp::StoreQueryResult fileRows;
  if (!Store(files, fileRows)) return S_FALSE;
  int64_t kept = 0;
  for (const mysqlpp::Row& row : fileRows) {
    const int64_t id = Int(row, "File_ID");
    // The ids rise, so a repeated link to the same file is skipped here and does not get that file
    // deleted. For ids 5, 9, 9, 12 the loop deletes 5 and 9 and keeps 12; with no rows `kept`
    // stays 0.
    if (id <= kept) continue;
    if (kept != 0) {
      mysqlpp::Query drop = NewQuery();
      drop << "DELETE FROM sim_files_storage WHERE File_ID = " << kept;
      Execute(drop);
    }
    kept = id;
  }

  const std::string path = Narrow(name);
  const std::string stored = StoredFileName(path);
  if (stored.empty() || stored.size() > kMaxStoredName) return S_FALSE;
  std::string bytes;
  if (!plat::ReadWholeFile(plat::NormalizePath(plat::ToUtf8(path)), bytes)) return S_OK;
  if (!FitsOneStatement(stored, bytes.size())) return S_FALSE;

  if (kept != 0) {
    mysqlpp::Query update = NewQuery();
    update << "UPDATE sim_files_storage SET File = " << BlobLiteral(bytes) << " WHERE File_ID = " << kept;
    return Execute(update) ? S_OK : S_FALSE;
  }
  // The blob and its link belong together: without the transaction a failed link would leave a
  // stored file that this polygon does not point to.
  if (!Statement("START TRANSACTION")) return S_FALSE;
  uint64_t fileId = 0;
  bool ok = InsertStoredFile(stored, bytes, &fileId);
  if (ok) {
    mysqlpp::Query link = NewQuery();
    link << "INSERT INTO sim_polygon_content (Polygon_ID, File_Code, File_ID) VALUES (" << polygon << ", " << code
         << ", " << fileId << ")";
    ok = Execute(link);
  }
  if (!ok || !Statement("COMMIT")) {
    Statement("ROLLBACK");
    return S_FALSE;
  }
  return S_OK;
}

// Removes the files of the saved games with this GUID, then the common games behind them. The
// files come first because they are found through the saved-game rows; without those rows nothing
// would lead to them. S_FALSE also covers a GUID that matches no game.
HRESULT ReportsDBManager::CompleteRemoveGameByGUID(GUID* game_guid) {
  if (!game_guid) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  const std::string guid = GuidText(*game_guid);
  mysqlpp::Query files = NewQuery();
  files << "DELETE FROM sim_files_storage WHERE File_ID IN (SELECT sim_saved_games_files.File_ID"
           " FROM sim_saved_games_files, sim_saved_games WHERE sim_saved_games.GUID = "
        << mysqlpp::quote << guid << " AND sim_saved_games_files.SavedGame_ID = sim_saved_games.SavedGame_ID)";
  if (!Execute(files)) return S_FALSE;
  mysqlpp::Query game = NewQuery();
  game << "DELETE FROM sim_common_game WHERE Game_ID IN (SELECT Game_ID FROM sim_saved_games WHERE GUID = "
       << mysqlpp::quote << guid << ")";
  uint64_t deleted = 0;
  if (!Execute(game, &deleted)) return S_FALSE;
  return deleted > 0 ? S_OK : S_FALSE;
}

// The log comes first, since it reads the game's events, and before the lock, since MakeLog takes
// it too. Its result is not tested: deletion goes on without a log. A game that has a saved game
// is kept and answered with S_FALSE, though its log has been attempted by then.
HRESULT ReportsDBManager::CleanUpGameByID(I4 game_id) {
  MakeLog(game_id);
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  mysqlpp::Query saved = NewQuery();
  saved << "SELECT SavedGame_ID FROM sim_saved_games WHERE Game_ID = " << game_id;
  mysqlpp::StoreQueryResult rows;
  if (!Store(saved, rows) || rows.num_rows() > 0) return S_FALSE;
  mysqlpp::Query game = NewQuery();
  game << "DELETE FROM sim_common_game WHERE Game_ID = " << game_id;
  uint64_t deleted = 0;
  if (!Execute(game, &deleted)) return S_FALSE;
  return deleted > 0 ? S_OK : S_FALSE;
}

// Takes the saved game's key, yet deletes the common game it was saved from. As in
// CompleteRemoveGameByGUID the files go first, while the link rows can still be followed.
HRESULT ReportsDBManager::CompleteRemoveSavedGameByID(I4 sg_id) {
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  mysqlpp::Query files = NewQuery();
  files << "DELETE FROM sim_files_storage WHERE File_ID IN (SELECT File_ID FROM sim_saved_games_files"
           " WHERE SavedGame_ID = "
        << sg_id << ")";
  if (!Execute(files)) return S_FALSE;
  mysqlpp::Query game = NewQuery();
  game << "DELETE FROM sim_common_game WHERE Game_ID IN (SELECT Game_ID FROM sim_saved_games WHERE SavedGame_ID = "
       << sg_id << ")";
  uint64_t deleted = 0;
  if (!Execute(game, &deleted)) return S_FALSE;
  return deleted > 0 ? S_OK : S_FALSE;
}

}  // namespace tallyhold
