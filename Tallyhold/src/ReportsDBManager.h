#pragma once
// The reports object: one link to the results database and the current game.
//
// COM here has no apartments, so the object serialises its callers itself:
// every method holds the object's lock while it talks to the server. The
// presence check (GetPresenceTime), which waits up to two marking intervals,
// takes the lock only for each of its reads, so that the presence-marking
// thread's MarkPupil gets through meanwhile.
#include "ReportInformator.h"
#include "com/Tallyhold.h"
#include "platform/codepage.h"

#include <mysql++/mysql++.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tallyhold {

class CReportWnd;

class ReportsDBManager : public com::ComObject<IDBPupilManager, IDBPolygonManager, IDBGameManager, IDBFileManager,
                                               IDBFaultManager, IDBPainter, IDBCommon> {
 public:
  ReportsDBManager();
  ~ReportsDBManager() override;

  // IDBPupilManager
  HRESULT GetAllUsers(I4* num, tagNetUserStruct** cur_users) override;
  HRESULT GetUsersCount(I4* count) override;
  HRESULT GetUserByID(I4 user_id, tagNetUserStruct* ret_us) override;
  HRESULT GetPupilState(I4 game_id, I4 client_id, I4* state) override;
  HRESULT GetMarkingInterval(I4* msec) override;
  HRESULT GetSavedGameUsers(I4 saved_game_id, I4* num, I4** saved_users) override;
  HRESULT GetLastInputEventsForUserAndGame(I4 saved_game_id, I4 user_id, I4* num, tagEventsTable** events) override;
  HRESULT AddNewUser(tagNetUserStruct new_us, I4* err) override;
  HRESULT CheckOutPupil(I4 user_id, I4* res_info) override;
  HRESULT CheckInPupil(I4 user_id) override;
  HRESULT MarkPupil(I4 user_id) override;
  HRESULT PupilsAutoExit() override;
  HRESULT DeletePupils(I4 selected_id_num, I4 pup_id_num, I4** pup_id_list, I4* res_info) override;

  // Watches a pupil's heartbeat for up to two marking intervals: *stale 1
  // when it stood still, 0 when it moved; *seen the first value read. E_FAIL
  // when not linked or the pupil has not exactly one presence row, S_FALSE
  // when a read failed.
  virtual HRESULT GetPresenceTime(I4 pupil, I4* stale, I8* seen);

  // IDBPolygonManager
  HRESULT GetPolygonIDByGuid(GUID* guid, I4* poly_id) override;
  HRESULT GetSectionsByPolyID(I4 poly_id, I4* quan, tagSectionTable** sections) override;
  HRESULT GetStationsBySectID(I4 sect_id, I4* quan, tagStationTable** stations) override;
  HRESULT GetStatIdByPolyIdEsr(I4 polygon_id, I4 esr, I4* station_id) override;
  HRESULT GetSectIdByPolyIdEsr(I4 poly_id, I4 sect_esr, I4* sect_id) override;
  HRESULT GetStatIdByGameIdEsr(I4 esr, I4* stat_id) override;
  HRESULT GetStationById(I4 iden, tagStationTable* out_stat) override;
  HRESULT GetSectionById(I4 iden, tagSectionTable* out_sect) override;
  HRESULT GetPolyIDByGameID(I4 game_id, I4* poly_id) override;
  HRESULT GetLessonIDByGuid(GUID* guid, I4* num) override;
  HRESULT GetLessonIDByGameID(I4 game_id, I4* lesson_id) override;
  HRESULT GetAllPolygon(GUID** ppPolyID, I4* pCount) override;
  HRESULT GetPolygonID(GUID* guid, I4* id) override;
  HRESULT GetPolygonDescription(GUID* polyID, UI1** u8pName, I4* pNLen, UI1** u8pDescr, I4* pDLen) override;
  HRESULT GetPolygonLessons(GUID* poly_guid, GUID** ppLess_guids, I4* pCount) override;
  HRESULT GetSectionsIDByPolyGuid(GUID* poly_guid, I4** sect_ids, I4* pCount) override;
  HRESULT GetSectionByID(I4 sect_id, I4* ESR_code, UI1** name, I4* pLen) override;
  HRESULT GetStationsIDBySectID(I4 sect_id, I4** stat_ids, I4* pCount) override;
  HRESULT GetStationByID(I4 stat_id, I4* ESR_code, I4* type, UI1** name, I4* pLen) override;
  HRESULT GetLessonDescription(GUID* less_guid, I4* num, UI1** u8pName, I4* pNLen, UI1** u8pDescr,
                               I4* pDLen) override;
  HRESULT GetLessonID(GUID* less_guid, I4* less_id) override;
  HRESULT GetPolyLessGUIDs(GUID* pPolyGUID, GUID* pLesGUID, GUID* pGameGUID) override;
  HRESULT GetCurrentPolygonGUID(GUID* polyGUID) override;
  HRESULT GetCurrentLessonGUID(GUID* lessGUID) override;

  // IDBGameManager
  HRESULT GetGameID(I4* game_id) override;
  HRESULT GetGameInfo(tagCommonGameTable* cgt) override;
  HRESULT GetAllGames(GUID** ppGameID, I4* pCount, I4 is_local) override;
  HRESULT GetGameDescrByGUID(GUID* gameID, UI1** pName, I4* pNLen, UI1** pDescr, I4* pDLen) override;
  HRESULT GetSavedGameIDByName(UI1** pName, I4* pNLen, I4* save_game_id) override;
  HRESULT GameNameExists(UI1* name, I4 len, I4* exist) override;
  HRESULT SetGameID(I4 game_id) override;
  HRESULT PreInitializeCommonGame(tagCommonGameTable* cgt, I4 old_game_id) override;
  HRESULT PostInitializeBeginTime(I8 begin_play_time) override;
  HRESULT PostInitializeEndTime(I8 end_play_time) override;
  HRESULT SetSavedGame(GUID* gameGUID, UI1* name, I4 name_len, UI1* descr, I4 descr_len, I4* saved_game_id,
                       I4 common_game_id) override;
  HRESULT AddEvent(tagEventsTable* et) override;
  HRESULT SetCurrentTime(I8 current_play_time) override;
  HRESULT DuplicateGame(I4* id) override;
  HRESULT AddStationMode(I4 esr, I4 mode, I8 play_time) override;
  HRESULT SaveMaket(I4 len, UI1* name, I4 code) override;
  HRESULT MakeLog(I4 game_id) override;
  HRESULT CompleteRemoveGameByGUID(GUID* game_guid) override;
  HRESULT CleanUpGameByID(I4 game_id) override;
  HRESULT CompleteRemoveSavedGameByID(I4 sg_id) override;

  // IDBFileManager
  HRESULT UploadSaveGameFile(UI1* name, I4 len, I4 save_game_iden) override;
  HRESULT UploadSaveGameDir(UI1* name, I4 len, I4 save_game_iden) override;
  HRESULT GetGameFiles(GUID* polyID, GUID* lesID, I4 num_files, I4* file_codes, I4 dir_len, UI1* dir_name) override;
  HRESULT GetSaveGameFiles(GUID* old_gameGUID, GUID* new_gameGUID, I4 dir_len, UI1* dir_name) override;
  HRESULT GetNSIFiles(I4 dir_len, UI1* dir_name) override;

  // IDBFaultManager
  HRESULT GetFaultTypeByLessonIDName(tagFaultTypeTable* ftt) override;
  HRESULT GetFaultIDByProgID(I4 prog_id, I4* fault_id) override;
  HRESULT GetAllGameFaults(tagFaultsTable** ft, I4* fCount) override;
  HRESULT GetFaultStatuses(I4 fault_id, tagFaultStatusTable** ft, I4* fsCount) override;
  HRESULT AddTemplateToDB(tagFaultTypeTable* ftt) override;
  HRESULT AddFaultToDB(tagFaultsTable* ft, I4 Status, I8 cur_time) override;
  HRESULT AddFaultStatusToDB(tagFaultStatusTable* fst) override;
  HRESULT SetFaultObject(I4 prog_id, BSTR obj) override;

  // IDBPainter
  HRESULT DrawReport() override;
  HRESULT InitializeInformator() override;
  // The report's data, as the report reads them.
  const ReportInformator& Informator() const { return *informator_; }
  // Lays the open report window out again (after the play time moved).
  void RefreshReportWindow();
  // The players' report window, when one is open.
  CReportWnd* ReportWindow() const { return report_open_ ? report_wnd_.get() : nullptr; }

  // IDBCommon
  HRESULT Link(I4* result, UI1* pass, I4 len) override;
  HRESULT IsLinked(I4* result) override;

 protected:
  using Lock = std::unique_lock<std::mutex>;

  // S_OK when linked and the connection answers (a lost connection is made
  // again here), E_FAIL when not linked, S_FALSE when the server cannot be
  // reached. Called with the lock held.
  HRESULT Ready();
  // A fresh query on the connection; the connection must exist.
  mysqlpp::Query NewQuery() { return connection_->query(); }
  // Runs a statement that returns rows; false when it failed.
  static bool Store(mysqlpp::Query& query, mysqlpp::StoreQueryResult& rows);
  // Runs a statement without rows; false when it failed. *affected: the
  // number of rows it changed.
  static bool Execute(mysqlpp::Query& query, uint64_t* affected = nullptr);
  // Runs an insert; false when it failed. *id: the row's new key.
  static bool Insert(mysqlpp::Query& query, uint64_t* id);
  // One fixed statement (START TRANSACTION, COMMIT, ROLLBACK).
  bool Statement(const char* sql);
  // Texts of the program's code page, which is the session's character set
  // (cp1251 or cp1257, fixed at Link), to and from BSTR.
  std::string SessionText(const OLECHAR* text) const;
  BSTR SessionBstr(std::string_view text) const;

 private:
  // A connection with the session's options, connected to the server that
  // Link was given; null when the connection failed.
  std::unique_ptr<mysqlpp::Connection> Connect(std::string& error) const;

  // The pupil manager's steps that others call with the lock held.
  bool MarkPupilLocked(I4 user_id);
  bool CheckInPupilLocked(I4 user_id);
  // One read of the pupil's heartbeat: S_OK with *value, E_FAIL when the
  // pupil has not exactly one presence row, S_FALSE when the read failed.
  HRESULT ReadPresenceTime(I4 pupil, I8* value);
  // The polygon or lesson id of a GUID, newest row first: S_OK, S_FALSE when
  // none (or the statement failed).
  HRESULT PolygonIdLocked(const GUID& guid, I4* id);
  HRESULT LessonIdLocked(const GUID& guid, I4* id);
  HRESULT StatIdByPolyIdEsrLocked(I4 polygon_id, I4 esr, I4* station_id);
  HRESULT CurrentGuidLocked(const char* statementHead, GUID* out);

  // The game manager's copy of a game, all or nothing: S_OK with *id the new
  // game, S_FALSE with *id unchanged.
  HRESULT DuplicateGameLocked(I4* id);
  // Records a pupil's entry or exit in the report (takes the lock itself).
  void ReportEvent(const tagEventsTable& event);

  // The file manager's steps. The largest statement the server takes, in
  // bytes (0 when it cannot be read).
  uint64_t MaxStatementBytes();
  // Whether a file of `size` bytes fits one statement; a file that does not
  // is refused, with a message on the standard error.
  bool FitsOneStatement(const std::string& name, uint64_t size);
  // Writes the stored file `file_id` into `folder` under its stored name;
  // false when there is no such file, its name is not a plain file name or
  // the file cannot be written.
  bool WriteStoredFile(const std::filesystem::path& folder, int64_t file_id, std::string* name = nullptr);
  // Stores a file's bytes under its stored name; false when the insert
  // failed. *id: the stored file's new key, for the row that links it.
  bool InsertStoredFile(const std::string& name, const std::string& bytes, uint64_t* id);
  HRESULT UploadSaveGameFileLocked(const std::string& path, I4 save_game_iden);

  std::mutex mutex_;
  std::unique_ptr<mysqlpp::Connection> connection_;
  char host_[64] = {};  // dotted-decimal address of the server; the event logger connects to it too
  std::string password_;  // kept to make a lost connection again; never logged
  plat::CodePage code_page_ = plat::CodePage::Cp1251;  // of the texts and of the session
  bool linked_ = false;
  I4 marking_interval_;
  I4 game_id_ = 0;
  std::unique_ptr<ReportInformator> informator_ = std::make_unique<ReportInformator>();
  // The players' report window while one has been made; open until the
  // user closes it (held as shared so that its type stays the painter's).
  bool report_open_ = false;
  std::shared_ptr<CReportWnd> report_wnd_;
};

}  // namespace tallyhold
