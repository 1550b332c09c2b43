#pragma once
// The interfaces of the reports database server libTallyhold.so: one class,
// "Tallyhold.ReportsDBManager", with seven interfaces, and the records that
// cross them.
//
// Results: S_OK when the request was carried out, S_FALSE when it was not
// (nothing found, a duplicate refused, a statement failed, a link refused),
// E_FAIL when the object is not linked to the database, E_POINTER for a null
// pointer argument. Arrays of records, I4 values and GUIDs come back in one
// CoTaskMemAlloc block (count x record size) that the caller frees with
// CoTaskMemFree, after freeing every BSTR in it with SysFreeString. Byte-buffer
// texts (UI1** with a length) are CoTaskMemAlloc blocks that hold the text
// with its terminating zero byte; the length counts that zero.
//
// Vtable order is the interfaces' own method order below: clients bind the
// methods by their place, never by name (IDBPolygonManager has GetSectionById
// and GetSectionByID, two different methods).
#include "com/com.h"

#include <cstddef>
#include <cstdint>

using I4 = int32_t;
using I8 = int64_t;
using UI1 = uint8_t;
using INT = int32_t;

#include "platform/systemtime.h"

inline constexpr CLSID CLSID_ReportsDBManager = com::GuidLiteral("{942B4C52-8FF7-438F-8CB4-6A5DE0F225A4}");
inline constexpr GUID LIBID_Tallyhold = com::GuidLiteral("{7DCE36D4-B4A3-4A0F-BE59-CB7F92CC8239}");
inline constexpr GUID APPID_Tallyhold = com::GuidLiteral("{AF099ECD-8017-4E83-8C07-2FA072B77065}");
inline constexpr const char* kReportsDBManagerProgId = "Tallyhold.ReportsDBManager.1";
inline constexpr const char* kReportsDBManagerVersionIndependentProgId = "Tallyhold.ReportsDBManager";

// The records are packed: every component of the process uses this one
// definition. A BSTR is a pointer, 8 bytes here; the sizes asserted below are
// those of this 64-bit build (the 32-bit layout, with 4-byte BSTRs, is 44,
// 48, 16, 20, 80, 32, 40 and 32 bytes in the order of the records).
#pragma pack(push, 1)

// A row of "Users".
struct tagNetUserStruct {
  I4 m_pupil_ID;
  BSTR m_Surname;
  BSTR m_Name;
  BSTR m_Patronymic;
  BSTR m_Group;  // column "Cluster"
  BSTR m_Education;
  INT m_Sex;
  SYSTEMTIME m_Birth_time;  // year, month and day; the other fields 0
};

// A row of "sim_events".
struct tagEventsTable {
  I4 game_id;
  I4 event_ID;
  I4 in_out;  // 1 entry, 0 exit
  I4 pupil_ID;
  I4 role_ID;
  I4 place_ID;
  SYSTEMTIME time;
  I8 play_time;  // seconds since 1970
};

// A row of "sim_section".
struct tagSectionTable {
  BSTR sect_name;
  I4 polygon_id;
  I4 section_id;
  I4 ESR_code;
};

// A row of "sim_station".
struct tagStationTable {
  BSTR stat_name;
  I4 section_id;
  I4 ESR_code;
  I4 station_id;
  I4 type;
};

// A row of "sim_common_game".
struct tagCommonGameTable {
  I4 game_id;
  SYSTEMTIME begin_time;
  SYSTEMTIME end_time;
  SYSTEMTIME begin_playtime;
  SYSTEMTIME end_playtime;
  I4 polygon_id;
  I4 lesson_id;
  I4 type;
};

// A row of "sim_fault_types".
struct tagFaultTypeTable {
  I4 DB_ID;
  BSTR name;
  I4 faulttype_class;
  I4 faulttype_type;
  I8 duration;  // seconds
  BSTR commentary;
  I4 lesson_id;
};

// A row of "sim_faults".
struct tagFaultsTable {
  I4 game_id;
  I4 station_id;
  I4 Fault_type_ID;
  I4 fault_id;
  BSTR Fault_name;
  BSTR Criteries;
  BSTR Object;
  I4 role_ID;
  I4 Program_ID;
  BSTR Planning_Objects;
};

// A row of "sim_fault_status".
struct tagFaultStatusTable {
  I4 fault_id;
  I4 Status;
  I8 time;
  I8 PlayTime;
  BSTR commentary;
};

#pragma pack(pop)

static_assert(sizeof(BSTR) == 8, "the record sizes below are those of the 64-bit build");
static_assert(sizeof(tagNetUserStruct) == 64);
static_assert(sizeof(tagEventsTable) == 48);
static_assert(sizeof(tagSectionTable) == 20);
static_assert(sizeof(tagStationTable) == 24);
static_assert(sizeof(tagCommonGameTable) == 80);
static_assert(sizeof(tagFaultTypeTable) == 40);
static_assert(sizeof(tagFaultsTable) == 56);
static_assert(sizeof(tagFaultStatusTable) == 32);

// Pupils, their presence and their entries into games.
struct IDBPupilManager : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{86D553E2-CF5F-4189-9E25-34450C96414E}");
  virtual HRESULT GetAllUsers(I4* num, tagNetUserStruct** cur_users) = 0;
  virtual HRESULT GetUsersCount(I4* count) = 0;
  // S_FALSE also for a null `ret_us`.
  virtual HRESULT GetUserByID(I4 user_id, tagNetUserStruct* ret_us) = 0;
  virtual HRESULT GetPupilState(I4 game_id, I4 client_id, I4* state) = 0;
  virtual HRESULT GetMarkingInterval(I4* msec) = 0;
  virtual HRESULT GetSavedGameUsers(I4 saved_game_id, I4* num, I4** saved_users) = 0;
  virtual HRESULT GetLastInputEventsForUserAndGame(I4 saved_game_id, I4 user_id, I4* num, tagEventsTable** events) = 0;
  virtual HRESULT AddNewUser(tagNetUserStruct new_us, I4* err) = 0;
  virtual HRESULT CheckOutPupil(I4 user_id, I4* res_info) = 0;
  virtual HRESULT CheckInPupil(I4 user_id) = 0;
  virtual HRESULT MarkPupil(I4 user_id) = 0;
  virtual HRESULT PupilsAutoExit() = 0;
  virtual HRESULT DeletePupils(I4 selected_id_num, I4 pup_id_num, I4** pup_id_list, I4* res_info) = 0;
};

// Polygons, sections, stations and lessons; read only.
struct IDBPolygonManager : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{9C7225C0-CF4B-448A-B984-F6936B0537E9}");
  virtual HRESULT GetPolygonIDByGuid(GUID* guid, I4* poly_id) = 0;
  virtual HRESULT GetSectionsByPolyID(I4 poly_id, I4* quan, tagSectionTable** sections) = 0;
  virtual HRESULT GetStationsBySectID(I4 sect_id, I4* quan, tagStationTable** stations) = 0;
  virtual HRESULT GetStatIdByPolyIdEsr(I4 polygon_id, I4 esr, I4* station_id) = 0;
  virtual HRESULT GetSectIdByPolyIdEsr(I4 poly_id, I4 sect_esr, I4* sect_id) = 0;
  virtual HRESULT GetStatIdByGameIdEsr(I4 esr, I4* stat_id) = 0;
  virtual HRESULT GetStationById(I4 iden, tagStationTable* out_stat) = 0;
  virtual HRESULT GetSectionById(I4 iden, tagSectionTable* out_sect) = 0;
  virtual HRESULT GetPolyIDByGameID(I4 game_id, I4* poly_id) = 0;
  virtual HRESULT GetLessonIDByGuid(GUID* guid, I4* num) = 0;
  virtual HRESULT GetLessonIDByGameID(I4 game_id, I4* lesson_id) = 0;
  virtual HRESULT GetAllPolygon(GUID** ppPolyID, I4* pCount) = 0;
  virtual HRESULT GetPolygonID(GUID* guid, I4* id) = 0;
  virtual HRESULT GetPolygonDescription(GUID* polyID, UI1** u8pName, I4* pNLen, UI1** u8pDescr, I4* pDLen) = 0;
  virtual HRESULT GetPolygonLessons(GUID* poly_guid, GUID** ppLess_guids, I4* pCount) = 0;
  virtual HRESULT GetSectionsIDByPolyGuid(GUID* poly_guid, I4** sect_ids, I4* pCount) = 0;
  virtual HRESULT GetSectionByID(I4 sect_id, I4* ESR_code, UI1** name, I4* pLen) = 0;
  virtual HRESULT GetStationsIDBySectID(I4 sect_id, I4** stat_ids, I4* pCount) = 0;
  virtual HRESULT GetStationByID(I4 stat_id, I4* ESR_code, I4* type, UI1** name, I4* pLen) = 0;
  virtual HRESULT GetLessonDescription(GUID* less_guid, I4* num, UI1** u8pName, I4* pNLen, UI1** u8pDescr,
                                       I4* pDLen) = 0;
  virtual HRESULT GetLessonID(GUID* less_guid, I4* less_id) = 0;
  virtual HRESULT GetPolyLessGUIDs(GUID* pPolyGUID, GUID* pLesGUID, GUID* pGameGUID) = 0;
  virtual HRESULT GetCurrentPolygonGUID(GUID* polyGUID) = 0;
  virtual HRESULT GetCurrentLessonGUID(GUID* lessGUID) = 0;
};

// Games: the current game, its times, events, station modes and saved games.
struct IDBGameManager : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{533D4C9A-0F6F-40EF-BEE7-81155B62DFA4}");
  virtual HRESULT GetGameID(I4* game_id) = 0;
  virtual HRESULT GetGameInfo(tagCommonGameTable* cgt) = 0;
  virtual HRESULT GetAllGames(GUID** ppGameID, I4* pCount, I4 is_local) = 0;
  virtual HRESULT GetGameDescrByGUID(GUID* gameID, UI1** pName, I4* pNLen, UI1** pDescr, I4* pDLen) = 0;
  virtual HRESULT GetSavedGameIDByName(UI1** pName, I4* pNLen, I4* save_game_id) = 0;
  virtual HRESULT GameNameExists(UI1* name, I4 len, I4* exist) = 0;
  virtual HRESULT SetGameID(I4 game_id) = 0;
  // With an old game: plays on a copy of it (DuplicateGame), in which the
  // pupils still inside at the old game's end leave at that time. S_FALSE,
  // changing nothing, when the copy cannot be made.
  virtual HRESULT PreInitializeCommonGame(tagCommonGameTable* cgt, I4 old_game_id) = 0;
  virtual HRESULT PostInitializeBeginTime(I8 begin_play_time) = 0;
  virtual HRESULT PostInitializeEndTime(I8 end_play_time) = 0;
  // S_OK with *saved_game_id the new saved game; E_FAIL when the GUID is
  // already saved for the same common game; S_FALSE when the insert failed.
  virtual HRESULT SetSavedGame(GUID* gameGUID, UI1* name, I4 name_len, UI1* descr, I4 descr_len, I4* saved_game_id,
                               I4 common_game_id) = 0;
  virtual HRESULT AddEvent(tagEventsTable* et) = 0;
  virtual HRESULT SetCurrentTime(I8 current_play_time) = 0;
  // Copies the game with its events, faults, statuses and station modes, all
  // or nothing: S_FALSE with *id unchanged when any part fails.
  virtual HRESULT DuplicateGame(I4* id) = 0;
  virtual HRESULT AddStationMode(I4 esr, I4 mode, I8 play_time) = 0;
  virtual HRESULT SaveMaket(I4 len, UI1* name, I4 code) = 0;
  // Writes the game's activity log ("vel_log"); S_FALSE when the log's
  // connection cannot be made.
  virtual HRESULT MakeLog(I4 game_id) = 0;
  virtual HRESULT CompleteRemoveGameByGUID(GUID* game_guid) = 0;
  virtual HRESULT CleanUpGameByID(I4 game_id) = 0;
  virtual HRESULT CompleteRemoveSavedGameByID(I4 sg_id) = 0;
};

// Stored files of polygons, lessons and saved games.
//
// Uploads replace a stored file of the same name only after the new one is
// stored; a file too large for one statement is refused with S_FALSE.
// Stored names that are not plain file names are never written to disk.
struct IDBFileManager : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{F8D7BAA0-BB16-406A-9253-199929D81266}");
  virtual HRESULT UploadSaveGameFile(UI1* name, I4 len, I4 save_game_iden) = 0;
  virtual HRESULT UploadSaveGameDir(UI1* name, I4 len, I4 save_game_iden) = 0;
  virtual HRESULT GetGameFiles(GUID* polyID, GUID* lesID, I4 num_files, I4* file_codes, I4 dir_len,
                               UI1* dir_name) = 0;
  virtual HRESULT GetSaveGameFiles(GUID* old_gameGUID, GUID* new_gameGUID, I4 dir_len, UI1* dir_name) = 0;
  virtual HRESULT GetNSIFiles(I4 dir_len, UI1* dir_name) = 0;
};

// Faults of the current game, their types and status histories.
struct IDBFaultManager : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{6C7C8FE4-2577-49CF-A23C-E537C3E61A59}");
  virtual HRESULT GetFaultTypeByLessonIDName(tagFaultTypeTable* ftt) = 0;
  virtual HRESULT GetFaultIDByProgID(I4 prog_id, I4* fault_id) = 0;
  virtual HRESULT GetAllGameFaults(tagFaultsTable** ft, I4* fCount) = 0;
  virtual HRESULT GetFaultStatuses(I4 fault_id, tagFaultStatusTable** ft, I4* fsCount) = 0;
  virtual HRESULT AddTemplateToDB(tagFaultTypeTable* ftt) = 0;
  virtual HRESULT AddFaultToDB(tagFaultsTable* ft, I4 Status, I8 cur_time) = 0;
  virtual HRESULT AddFaultStatusToDB(tagFaultStatusTable* fst) = 0;
  virtual HRESULT SetFaultObject(I4 prog_id, BSTR obj) = 0;
};

// The players' actions report.
struct IDBPainter : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{1D9A4951-4376-4A64-BF65-1887D0BE54BB}");
  virtual HRESULT DrawReport() = 0;
  virtual HRESULT InitializeInformator() = 0;
};

// The link to the results database.
struct IDBCommon : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{E5C99B39-E2DC-4E43-B639-6DC67E9E1FAA}");
  // *result holds the server's IPv4 address, the first byte in memory being
  // the first number of the dotted form; it is not written. `pass` is the
  // password, zero-terminated; `len` is not used. S_OK when this call
  // connected; S_FALSE when already linked, for address 0, or when the
  // connection failed.
  virtual HRESULT Link(I4* result, UI1* pass, I4 len) = 0;
  virtual HRESULT IsLinked(I4* result) = 0;
};
