// IDBPolygonManager: polygons, their sections and stations, and lessons, as
// the results database knows them. Read only.
//
// Section and station names arrive in the session's character set (the
// program's code page); polygon and lesson names and descriptions are read
// as UTF-8.
#include "ReportsDBManager.h"
#include "com_memory.h"
#include "sql_text.h"

#include <vector>

namespace tallyhold {

namespace {

// Builds one record from a full sim_section row. The name becomes a newly allocated BSTR that
// belongs to whoever ends up with the record; the other fields are plain numbers. The columns are
// looked up by name, so a query feeding this function has to select all four of them.
tagSectionTable SectionFromRow(const mysqlpp::Row& row, plat::CodePage cp) {
  tagSectionTable s{};
  s.sect_name = BstrFromCodePage(Text(row, "Section_name"), cp);
  s.polygon_id = Int32(row, "Polygon_ID");
  s.section_id = Int32(row, "Section_ID");
  s.ESR_code = Int32(row, "ESR_code");
  return s;
}

// The station counterpart of SectionFromRow, with the same ownership: stat_name is a BSTR the
// final holder releases with SysFreeString, as InitializeInformator does after copying the text.
tagStationTable StationFromRow(const mysqlpp::Row& row, plat::CodePage cp) {
  tagStationTable s{};
  s.stat_name = BstrFromCodePage(Text(row, "Station_name"), cp);
  s.section_id = Int32(row, "Section_ID");
  s.ESR_code = Int32(row, "ESR_code");
  s.station_id = Int32(row, "Station_ID");
  s.type = Int32(row, "Type");
  return s;
}

}  // namespace

// Turns a polygon's GUID into its numeric id. The caller already holds mutex_ and has had S_OK
// from Ready(), since neither is checked here. Several rows may share a GUID; the descending order
// makes rows[0] the highest id, so with ids 3 and 8 the answer is 8. On S_FALSE *id keeps its old
// value.
HRESULT ReportsDBManager::PolygonIdLocked(const GUID& guid, I4* id) {
  mysqlpp::Query q = NewQuery();
  // The quote manipulator applies to the next item streamed, so it has to stand directly before
  // the GUID text.
  q << "SELECT Polygon_ID FROM sim_polygon WHERE GUID=" << mysqlpp::quote << GuidText(guid)
    << " ORDER BY Polygon_ID DESC;";
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows) || rows.num_rows() == 0) return S_FALSE;
  *id = Int32(rows[0], "Polygon_ID");
  return S_OK;
}

// Works like PolygonIdLocked, for lessons: same locking precondition, and the highest LessID wins
// among rows with the same GUID.
HRESULT ReportsDBManager::LessonIdLocked(const GUID& guid, I4* id) {
  mysqlpp::Query q = NewQuery();
  q << "SELECT LessID FROM sim_lesson WHERE GUID=" << mysqlpp::quote << GuidText(guid) << " ORDER BY LessID DESC;";
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows) || rows.num_rows() == 0) return S_FALSE;
  *id = Int32(rows[0], "LessID");
  return S_OK;
}

// The public methods below share this frame: reject null pointers, take the lock, pass on whatever
// Ready() returns if it is not S_OK, then query. S_FALSE stands for a failed query as well as for
// a missing row, so callers can't tell the two apart.
HRESULT ReportsDBManager::GetPolygonIDByGuid(GUID* guid, I4* poly_id) {
  if (!guid || !poly_id) return E_POINTER;
  // The lock is held until the return, covering both the Ready() check and the query. The Locked
  // helpers rely on this and take no lock of their own.
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  return PolygonIdLocked(*guid, poly_id);
}

HRESULT ReportsDBManager::GetPolygonID(GUID* guid, I4* id) { return GetPolygonIDByGuid(guid, id); }

// Hands the caller an array of section records. The caller frees each sect_name with SysFreeString
// and then the array with CoTaskMemFree; InitializeInformator shows the pattern, and also tests
// the pointer besides S_OK before using it.
HRESULT ReportsDBManager::GetSectionsByPolyID(I4 poly_id, I4* quan, tagSectionTable** sections) {
  if (!quan || !sections) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  mysqlpp::Query q = NewQuery();
  // There is no ORDER BY, so the order of the sections is up to the server and callers can't rely
  // on it.
  q << "SELECT * FROM sim_section WHERE Polygon_ID=" << poly_id;
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows)) return S_FALSE;
  std::vector<tagSectionTable> list = RecordsFromRows(rows, [this](const mysqlpp::Row& r) { return SectionFromRow(r, code_page_); });
  // The lambda tells HandOutRecords how to release what a record owns. If tagSectionTable gains
  // another allocated field, it has to be released here too.
  return HandOutRecords(list, sections, quan, [](tagSectionTable& s) { SysFreeString(s.sect_name); });
}

// Same contract as GetSectionsByPolyID, with stat_name as the string to free in each record.
HRESULT ReportsDBManager::GetStationsBySectID(I4 sect_id, I4* quan, tagStationTable** stations) {
  if (!quan || !stations) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  mysqlpp::Query q = NewQuery();
  q << "SELECT * FROM sim_station WHERE Section_ID=" << sect_id;
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows)) return S_FALSE;
  std::vector<tagStationTable> list = RecordsFromRows(rows, [this](const mysqlpp::Row& r) { return StationFromRow(r, code_page_); });
  return HandOutRecords(list, stations, quan, [](tagStationTable& s) { SysFreeString(s.stat_name); });
}

// Finds the one station with a given ESR code anywhere in a polygon. sim_station is searched by
// section, so it first collects the polygon's section ids and then looks among their stations. The
// caller holds mutex_ and has checked Ready().
HRESULT ReportsDBManager::StatIdByPolyIdEsrLocked(I4 polygon_id, I4 esr, I4* station_id) {
  mysqlpp::Query sections = NewQuery();
  sections << "SELECT Section_ID FROM sim_section WHERE Polygon_ID=" << polygon_id;
  mysqlpp::StoreQueryResult sectionRows;
  // A polygon without sections must stop here: the list below would otherwise be empty, and MySQL
  // rejects "IN ()" as a syntax error.
  if (!Store(sections, sectionRows) || sectionRows.num_rows() == 0) return S_FALSE;
  mysqlpp::Query q = NewQuery();
  // Stations of type 2 are left out, so one of them sharing the code with another station doesn't
  // make the result ambiguous. A row whose Type is NULL is dropped as well, because the comparison
  // isn't true for it.
  q << "SELECT Station_ID FROM sim_station WHERE ESR_code=" << esr << " AND Type <> 2 AND Section_ID IN (";
  // The separator is empty for the first id and a comma afterwards: sections 4, 7 and 9 give "IN
  // (4, 7, 9)".
  const char* separator = "";
  for (I4 id : Int32Column(sectionRows, "Section_ID")) {
    q << separator << id;
    separator = ", ";
  }
  q << ")";
  mysqlpp::StoreQueryResult rows;
  // Only a unique match counts. Two stations with the same code in the polygon give S_FALSE, just
  // like none, rather than an arbitrary one of them.
  if (!Store(q, rows) || rows.num_rows() != 1) return S_FALSE;
  *station_id = Int32(rows[0], "Station_ID");
  return S_OK;
}

HRESULT ReportsDBManager::GetStatIdByPolyIdEsr(I4 polygon_id, I4 esr, I4* station_id) {
  if (!station_id) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  return StatIdByPolyIdEsrLocked(polygon_id, esr, station_id);
}

// ESR codes are looked up within one polygon, and the match has to be unique: zero or several
// sections give S_FALSE and leave *sect_id alone.
HRESULT ReportsDBManager::GetSectIdByPolyIdEsr(I4 poly_id, I4 sect_esr, I4* sect_id) {
  if (!sect_id) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  mysqlpp::Query q = NewQuery();
  q << "SELECT Section_ID FROM sim_section WHERE Polygon_ID=" << poly_id << " AND ESR_code=" << sect_esr << ";";
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows) || rows.num_rows() != 1) return S_FALSE;
  *sect_id = Int32(rows[0], "Section_ID");
  return S_OK;
}

// Resolves an ESR code within the polygon of the current game: game_id_ leads to the polygon id,
// and the shared helper does the rest under the lock already taken here.
HRESULT ReportsDBManager::GetStatIdByGameIdEsr(I4 esr, I4* stat_id) {
  if (!stat_id) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  // A game id of zero is taken as no current game, so no query is sent.
  if (game_id_ == 0) return S_FALSE;
  mysqlpp::Query q = NewQuery();
  q << "SELECT Polygon_ID FROM sim_common_game WHERE Game_ID=" << game_id_;
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows) || rows.num_rows() != 1) return S_FALSE;
  return StatIdByPolyIdEsrLocked(Int32(rows[0], "Polygon_ID"), esr, stat_id) == S_OK ? S_OK : S_FALSE;
}

// Fills a record the caller supplies, so only stat_name has to be freed afterwards, not the
// record. The old contents are overwritten without being released. Not to be confused with
// GetStationByID, which differs in the last letter's case and returns separate values with the
// name as bytes.
HRESULT ReportsDBManager::GetStationById(I4 iden, tagStationTable* out_stat) {
  if (!out_stat) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  mysqlpp::Query q = NewQuery();
  q << "SELECT * FROM sim_station WHERE Station_ID=" << iden;
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows) || rows.num_rows() != 1) return S_FALSE;
  *out_stat = StationFromRow(rows[0], code_page_);
  return S_OK;
}

// Like GetStationById, but the first row is accepted even if there were several. The caller frees
// sect_name.
HRESULT ReportsDBManager::GetSectionById(I4 iden, tagSectionTable* out_sect) {
  if (!out_sect) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  mysqlpp::Query q = NewQuery();
  q << "SELECT * FROM sim_section WHERE Section_ID=" << iden;
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows) || rows.num_rows() == 0) return S_FALSE;
  *out_sect = SectionFromRow(rows[0], code_page_);
  return S_OK;
}

// Takes the game id as an argument and doesn't look at game_id_, so it works for games other than
// the current one.
HRESULT ReportsDBManager::GetPolyIDByGameID(I4 game_id, I4* poly_id) {
  if (!poly_id) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  mysqlpp::Query q = NewQuery();
  q << "SELECT Polygon_ID FROM sim_common_game WHERE Game_ID=" << game_id;
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows) || rows.num_rows() != 1) return S_FALSE;
  *poly_id = Int32(rows[0], "Polygon_ID");
  return S_OK;
}

HRESULT ReportsDBManager::GetLessonIDByGameID(I4 game_id, I4* lesson_id) {
  if (!lesson_id) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  mysqlpp::Query q = NewQuery();
  q << "SELECT Lesson_ID FROM sim_common_game WHERE Game_ID=" << game_id << ";";
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows) || rows.num_rows() != 1) return S_FALSE;
  *lesson_id = Int32(rows[0], "Lesson_ID");
  return S_OK;
}

HRESULT ReportsDBManager::GetLessonID(GUID* less_guid, I4* less_id) {
  if (!less_guid || !less_id) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  return LessonIdLocked(*less_guid, less_id);
}

HRESULT ReportsDBManager::GetLessonIDByGuid(GUID* guid, I4* num) { return GetLessonID(guid, num); }

// Lists each distinct polygon GUID once, even if several rows carry it; PolygonIdLocked later
// settles such a GUID on its highest id.
HRESULT ReportsDBManager::GetAllPolygon(GUID** ppPolyID, I4* pCount) {
  if (!ppPolyID || !pCount) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  mysqlpp::Query q = NewQuery();
  q << "SELECT DISTINCT GUID FROM sim_polygon;";
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows)) return S_FALSE;
  // An empty table counts as success and both out parameters stay untouched, so callers should set
  // them to null and zero beforehand.
  if (rows.num_rows() == 0) return S_OK;
  return HandOutArray(GuidColumn(rows, "GUID"), ppPolyID, pCount);
}

HRESULT ReportsDBManager::GetPolygonDescription(GUID* polyID, UI1** u8pName, I4* pNLen, UI1** u8pDescr, I4* pDLen) {
  if (!polyID || !u8pName || !pNLen || !u8pDescr || !pDLen) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  I4 id = 0;
  if (PolygonIdLocked(*polyID, &id) != S_OK) return S_FALSE;
  mysqlpp::Query q = NewQuery();
  // The values are read back below as Name and Descr, so the expressions from Utf8Column have to
  // keep those column names.
  q << "SELECT " << Utf8Column("Name") << ", " << Utf8Column("Descr") << " FROM sim_polygon WHERE Polygon_ID=" << id
    << ";";
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows) || rows.num_rows() == 0) return S_FALSE;
  return HandOutNameAndDescription(Text(rows[0], "Name"), u8pName, pNLen, Text(rows[0], "Descr"), u8pDescr, pDLen);
}

// Only lessons tied to the id chosen by PolygonIdLocked are listed. If a GUID has polygon rows 3
// and 8, lessons with Polygon_ID 3 don't appear. An unknown polygon and one without lessons both
// give S_FALSE, unlike the empty case in GetAllPolygon.
HRESULT ReportsDBManager::GetPolygonLessons(GUID* poly_guid, GUID** ppLess_guids, I4* pCount) {
  if (!poly_guid || !ppLess_guids || !pCount) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  I4 id = 0;
  if (PolygonIdLocked(*poly_guid, &id) != S_OK) return S_FALSE;
  mysqlpp::Query q = NewQuery();
  q << "SELECT GUID FROM sim_lesson WHERE Polygon_ID=" << id << ";";
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows) || rows.num_rows() == 0) return S_FALSE;
  return HandOutArray(GuidColumn(rows, "GUID"), ppLess_guids, pCount);
}

HRESULT ReportsDBManager::GetSectionsIDByPolyGuid(GUID* poly_guid, I4** sect_ids, I4* pCount) {
  if (!poly_guid || !sect_ids || !pCount) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  I4 id = 0;
  if (PolygonIdLocked(*poly_guid, &id) != S_OK) return S_FALSE;
  mysqlpp::Query q = NewQuery();
  q << "SELECT Section_ID FROM sim_section WHERE Polygon_ID=" << id << ";";
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows) || rows.num_rows() == 0) return S_FALSE;
  return HandOutArray(Int32Column(rows, "Section_ID"), sect_ids, pCount);
}

// A section without stations gives S_FALSE here, the same as an unknown section id.
HRESULT ReportsDBManager::GetStationsIDBySectID(I4 sect_id, I4** stat_ids, I4* pCount) {
  if (!stat_ids || !pCount) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  mysqlpp::Query q = NewQuery();
  q << "SELECT Station_ID FROM sim_station WHERE Section_ID=" << sect_id << ";";
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows) || rows.num_rows() == 0) return S_FALSE;
  return HandOutArray(Int32Column(rows, "Station_ID"), stat_ids, pCount);
}

HRESULT ReportsDBManager::GetSectionByID(I4 sect_id, I4* ESR_code, UI1** name, I4* pLen) {
  if (!ESR_code || !name || !pLen) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  mysqlpp::Query q = NewQuery();
  q << "SELECT Section_name, ESR_code FROM sim_section WHERE Section_ID=" << sect_id << ";";
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows) || rows.num_rows() == 0) return S_FALSE;
  // The name goes first because it is the step that can fail; *ESR_code is written only once it
  // has succeeded.
  if (HRESULT hr = HandOutText(Text(rows[0], "Section_name"), name, pLen); hr != S_OK) return hr;
  *ESR_code = Int32(rows[0], "ESR_code");
  return S_OK;
}

// Returns the station's fields separately, with the name as a byte buffer and its length instead
// of a BSTR. As in GetSectionByID, the numbers are set only after the name was handed out.
HRESULT ReportsDBManager::GetStationByID(I4 stat_id, I4* ESR_code, I4* type, UI1** name, I4* pLen) {
  if (!ESR_code || !type || !name || !pLen) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  mysqlpp::Query q = NewQuery();
  q << "SELECT Station_name, ESR_code, Type FROM sim_station WHERE Station_ID=" << stat_id << ";";
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows) || rows.num_rows() == 0) return S_FALSE;
  if (HRESULT hr = HandOutText(Text(rows[0], "Station_name"), name, pLen); hr != S_OK) return hr;
  *ESR_code = Int32(rows[0], "ESR_code");
  *type = Int32(rows[0], "Type");
  return S_OK;
}

HRESULT ReportsDBManager::GetLessonDescription(GUID* less_guid, I4* num, UI1** u8pName, I4* pNLen, UI1** u8pDescr,
                                               I4* pDLen) {
  if (!less_guid || !num || !u8pName || !pNLen || !u8pDescr || !pDLen) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  I4 id = 0;
  if (LessonIdLocked(*less_guid, &id) != S_OK) return S_FALSE;
  mysqlpp::Query q = NewQuery();
  q << "SELECT " << Utf8Column("Name") << ", " << Utf8Column("Descr") << ", LessonNum FROM sim_lesson WHERE LessID="
    << id << ";";
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows)) return S_FALSE;
  // The lesson id was found: S_OK also when its row went meanwhile.
  if (rows.num_rows() == 0) return S_OK;
  // *num is filled last, so it changes only when both texts were handed out.
  const HRESULT hr =
      HandOutNameAndDescription(Text(rows[0], "Name"), u8pName, pNLen, Text(rows[0], "Descr"), u8pDescr, pDLen);
  if (hr != S_OK) return hr;
  *num = Int32(rows[0], "LessonNum");
  return S_OK;
}

// Starts from a saved game's GUID, not from game_id_: sim_saved_games gives the Game_ID, whose
// sim_common_game row points to the polygon and the lesson.
HRESULT ReportsDBManager::GetPolyLessGUIDs(GUID* pPolyGUID, GUID* pLesGUID, GUID* pGameGUID) {
  if (!pPolyGUID || !pLesGUID || !pGameGUID) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  const std::string game = GuidText(*pGameGUID);
  mysqlpp::Query poly = NewQuery();
  // The joined tables each have a GUID column, so it is qualified here, and the alias gives the
  // result column the plain name read below.
  poly << "SELECT sim_polygon.GUID AS GUID FROM sim_polygon, sim_saved_games, sim_common_game"
          " WHERE sim_saved_games.GUID = "
       << mysqlpp::quote << game
       << " AND sim_saved_games.Game_ID = sim_common_game.Game_ID"
          " AND sim_common_game.Polygon_ID = sim_polygon.Polygon_ID";
  mysqlpp::StoreQueryResult polyRows;
  if (!Store(poly, polyRows)) return S_FALSE;
  mysqlpp::Query lesson = NewQuery();
  lesson << "SELECT sim_lesson.GUID AS GUID FROM sim_lesson, sim_saved_games, sim_common_game"
            " WHERE sim_saved_games.GUID = "
         << mysqlpp::quote << game
         << " AND sim_saved_games.Game_ID = sim_common_game.Game_ID"
            " AND sim_common_game.Lesson_ID = sim_lesson.LessID";
  mysqlpp::StoreQueryResult lessonRows;
  if (!Store(lesson, lessonRows)) return S_FALSE;
  // Both queries have run before either result is written, so a failure of the second leaves both
  // outputs unchanged. A missing row isn't a failure: S_OK can come with one GUID or neither
  // filled in.
  if (polyRows.num_rows() > 0) *pPolyGUID = GuidFromText(Text(polyRows[0], "GUID"));
  if (lessonRows.num_rows() > 0) *pLesGUID = GuidFromText(Text(lessonRows[0], "GUID"));
  return S_OK;
}

// Shared by the two current-game lookups. statementHead goes into the SQL as it is, so it has to
// be fixed program text that ends inside an open subquery and selects a column named GUID. With
// game_id_ 12 the text is completed by "12);". No matching row still gives S_OK with *out
// unchanged.
HRESULT ReportsDBManager::CurrentGuidLocked(const char* statementHead, GUID* out) {
  mysqlpp::Query q = NewQuery();
  q << statementHead << game_id_ << ");";
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows)) return S_FALSE;
  if (rows.num_rows() > 0) *out = GuidFromText(Text(rows[0], "GUID"));
  return S_OK;
}

// Unlike GetStatIdByGameIdEsr, this doesn't test game_id_ for zero; the query simply runs with it.
// A caller that presets the GUID can tell from it whether a polygon was found.
HRESULT ReportsDBManager::GetCurrentPolygonGUID(GUID* polyGUID) {
  if (!polyGUID) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  return CurrentGuidLocked(
      "SELECT GUID FROM sim_polygon WHERE Polygon_ID = (SELECT Polygon_ID FROM sim_common_game WHERE Game_ID = ",
      polyGUID);
}

HRESULT ReportsDBManager::GetCurrentLessonGUID(GUID* lessGUID) {
  if (!lessGUID) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  return CurrentGuidLocked(
      "SELECT GUID FROM sim_lesson WHERE LessID = (SELECT Lesson_ID FROM sim_common_game WHERE Game_ID = ", lessGUID);
}

}  // namespace tallyhold
