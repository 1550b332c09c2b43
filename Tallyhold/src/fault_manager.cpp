// IDBFaultManager: the faults of the current game ("sim_faults"), their
// status histories ("sim_fault_status") and the fault types of the game's
// lesson ("sim_fault_types"). Texts cross as BSTR and are stored in the
// program's code page (the session's: 1251, or 1257 for Latvian); durations
// and play times are seconds since 1970, stored as local date-times.
#include "ReportsDBManager.h"
#include "com_memory.h"
#include "sql_text.h"

#include <ctime>
#include <vector>

namespace tallyhold {

namespace {

// The commentary stored with statuses 0 to 9, whatever the caller gave.
// These texts are stored and compared as they stand.
const char* const kStatusTexts[10] = {
    "",
    "Неисправность ожидает времени срабатывания",
    "Неисправность ожидает критериев срабатывания",
    "Неисправность ожидает обнаружения игроком",
    "Неисправность обнаружена, но еще не исправляется",
    "Неисправность исправляется",
    "Неисправность удалена",
    "Неисправность обслужена",
    "",
    "Неисправность заверешена",
};

// The four BSTRs made here belong to the record. FreeFault releases the same four, so a text field
// added here needs its release there.
tagFaultsTable FaultFromRow(const mysqlpp::Row& row, plat::CodePage cp) {
  tagFaultsTable f{};
  f.fault_id = Int32(row, "Fault_ID");
  f.Fault_name = BstrFromCodePage(Text(row, "Fault_name"), cp);
  f.Criteries = BstrFromCodePage(Text(row, "Criteries"), cp);
  f.Object = BstrFromCodePage(Text(row, "Object"), cp);
  f.Planning_Objects = BstrFromCodePage(Text(row, "Planning_objects"), cp);
  f.Fault_type_ID = Int32(row, "Fault_type_ID");
  f.game_id = Int32(row, "Game_ID");
  f.Program_ID = Int32(row, "Program_ID");
  f.role_ID = Int32(row, "Role_ID");
  f.station_id = Int32(row, "Station_ID");
  return f;
}

// commentary is the one BSTR of the record; GetFaultStatuses passes the matching release to
// HandOutRecords.
tagFaultStatusTable StatusFromRow(const mysqlpp::Row& row, plat::CodePage cp) {
  tagFaultStatusTable s{};
  s.fault_id = Int32(row, "Fault_ID");
  s.Status = Int32(row, "Status");
  s.commentary = BstrFromCodePage(Text(row, "Commentary"), cp);
  s.time = SecondsFromLocalText(Text(row, "Time"));
  s.PlayTime = SecondsFromLocalText(Text(row, "Play_time"));
  return s;
}

void FreeFault(tagFaultsTable& f) {
  SysFreeString(f.Fault_name);
  SysFreeString(f.Criteries);
  SysFreeString(f.Object);
  SysFreeString(f.Planning_Objects);
}

}  // namespace

// Looks up by ftt->name and ftt->lesson_id and fills the other fields. DB_ID is cleared before the
// query, so a type that is not found leaves DB_ID 0 with S_FALSE and the remaining fields as the
// caller set them.
HRESULT ReportsDBManager::GetFaultTypeByLessonIDName(tagFaultTypeTable* ftt) {
  if (!ftt) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  ftt->DB_ID = 0;
  mysqlpp::Query q = NewQuery();
  q << "SELECT * FROM sim_fault_types WHERE Name = " << mysqlpp::quote << SessionText(ftt->name)
    << " AND LessID = " << ftt->lesson_id;
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows) || rows.num_rows() == 0) return S_FALSE;
  const mysqlpp::Row& row = rows[0];
  ftt->DB_ID = Int32(row, "Fault_type_ID");
  ftt->faulttype_class = Int32(row, "Class");
  ftt->faulttype_type = Int32(row, "Type");
  ftt->duration = SecondsFromLocalText(Text(row, "Duration"));
  ftt->commentary = SessionBstr(Text(row, "Commentary"));
  return S_OK;
}

// S_OK with *fault_id 0 means that the current game has no fault with this Program_ID; S_FALSE
// means that the statement failed.
HRESULT ReportsDBManager::GetFaultIDByProgID(I4 prog_id, I4* fault_id) {
  if (!fault_id) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  *fault_id = 0;
  mysqlpp::Query q = NewQuery();
  q << "SELECT Fault_ID FROM sim_faults WHERE Game_ID = " << game_id_ << " AND Program_ID = " << prog_id;
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows)) return S_FALSE;
  if (rows.num_rows() > 0) *fault_id = Int32(rows[0], "Fault_ID");
  return S_OK;
}

HRESULT ReportsDBManager::GetAllGameFaults(tagFaultsTable** ft, I4* fCount) {
  if (!ft || !fCount) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  mysqlpp::Query q = NewQuery();
  q << "SELECT * FROM sim_faults WHERE Game_ID = " << game_id_;
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows)) return S_FALSE;
  std::vector<tagFaultsTable> faults = RecordsFromRows(rows, [this](const mysqlpp::Row& r) { return FaultFromRow(r, code_page_); });
  return HandOutRecords(faults, ft, fCount, FreeFault);
}

// Takes any fault's id, not just one of the current game. The statement sets no order, so callers
// must not read the array as a timeline.
HRESULT ReportsDBManager::GetFaultStatuses(I4 fault_id, tagFaultStatusTable** ft, I4* fsCount) {
  if (!ft || !fsCount) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  mysqlpp::Query q = NewQuery();
  q << "SELECT * FROM sim_fault_status WHERE Fault_ID = " << fault_id;
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows)) return S_FALSE;
  std::vector<tagFaultStatusTable> statuses = RecordsFromRows(rows, [this](const mysqlpp::Row& r) { return StatusFromRow(r, code_page_); });
  return HandOutRecords(statuses, ft, fsCount, [](tagFaultStatusTable& s) { SysFreeString(s.commentary); });
}

// Makes sure the current game's lesson has a type of this name and returns its ids in lesson_id
// and DB_ID. The insert's result is not tested, because the query after it decides: it finds the
// row whether it was just added or was there before. If lesson 7 already holds the name as type
// 12, the insert adds nothing and the caller gets 7 and 12, with the stored row unchanged.
HRESULT ReportsDBManager::AddTemplateToDB(tagFaultTypeTable* ftt) {
  if (!ftt) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  if (game_id_ == 0) return S_FALSE;
  const std::string name = SessionText(ftt->name);

  // The type is added to the game's lesson only when the lesson has none of
  // that name; the row is written whole in the one statement.
  mysqlpp::Query ins = NewQuery();
  // INSERT ... SELECT takes Lesson_ID from the game's own row and yields no row when the game is
  // missing or NOT EXISTS fails.
  ins << "INSERT INTO sim_fault_types (LessID, Name, Commentary, Class, Type, Duration) SELECT Lesson_ID, "
      << mysqlpp::quote << name << ", " << mysqlpp::quote << SessionText(ftt->commentary) << ", "
      << ftt->faulttype_class << ", " << ftt->faulttype_type << ", " << mysqlpp::quote << LocalTimeText(ftt->duration)
      << " FROM sim_common_game WHERE Game_ID = " << game_id_
      << " AND NOT EXISTS (SELECT * FROM sim_fault_types WHERE sim_fault_types.LessID = sim_common_game.Lesson_ID"
         " AND sim_fault_types.Name = "
      << mysqlpp::quote << name << ")";
  Execute(ins);

  mysqlpp::Query q = NewQuery();
  q << "SELECT sim_fault_types.LessID AS Lesson_ID, sim_fault_types.Fault_type_ID AS Fault_type_ID"
       " FROM sim_fault_types, sim_common_game WHERE sim_common_game.Game_ID = "
    << game_id_ << " AND sim_fault_types.LessID = sim_common_game.Lesson_ID AND sim_fault_types.Name = "
    << mysqlpp::quote << name;
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows) || rows.num_rows() == 0) return S_FALSE;
  ftt->lesson_id = Int32(rows[0], "Lesson_ID");
  ftt->DB_ID = Int32(rows[0], "Fault_type_ID");
  // Reached for an existing type too; the informator then gets the caller's class, type and
  // duration, not the stored ones.
  informator_->AddFaultType(*ftt);
  return S_OK;
}

// Stores the fault, then its first status. Object is not part of the insert; SetFaultObject fills
// it. The block releases the lock before AddFaultStatusToDB, which takes it for itself. That
// second result is not tested, so S_OK speaks for the fault row alone.
HRESULT ReportsDBManager::AddFaultToDB(tagFaultsTable* ft, I4 Status, I8 cur_time) {
  if (!ft) return E_POINTER;
  uint64_t faultId = 0;
  {
    Lock lock(mutex_);
    if (HRESULT hr = Ready(); hr != S_OK) return hr;
    mysqlpp::Query q = NewQuery();
    q << "INSERT INTO sim_faults (Game_ID, Station_ID, Fault_type_ID, Program_ID, Fault_name, Planning_objects,"
         " Criteries, Role_ID) VALUES ("
      << game_id_ << ", " << ft->station_id << ", " << ft->Fault_type_ID << ", " << ft->Program_ID << ", "
      << mysqlpp::quote << SessionText(ft->Fault_name) << ", " << mysqlpp::quote << SessionText(ft->Planning_Objects)
      << ", " << mysqlpp::quote << SessionText(ft->Criteries) << ", " << ft->role_ID << ")";
    if (!Insert(q, &faultId)) return S_FALSE;
  }
  tagFaultStatusTable first{};
  first.fault_id = static_cast<I4>(faultId);
  first.Status = Status;
  // Status 1 records cur_time; for other statuses the argument is ignored and the machine's clock
  // is taken, as seconds since 1970.
  first.PlayTime = Status == 1 ? cur_time : static_cast<I8>(std::time(nullptr));
  AddFaultStatusToDB(&first);
  return S_OK;
}

// Statuses 0 to 9 index kStatusTexts, and the bounds test guards that access. Status 5 stores the
// fixed text at index 5 whatever the caller sent; status 12 stores fst->commentary. The informator
// hears of the status only after the row is in.
HRESULT ReportsDBManager::AddFaultStatusToDB(tagFaultStatusTable* fst) {
  if (!fst) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  const bool fixed = fst->Status >= 0 && fst->Status <= 9;
  const std::string commentary = fixed ? std::string(kStatusTexts[fst->Status]) : SessionText(fst->commentary);
  mysqlpp::Query q = NewQuery();
  q << "INSERT INTO sim_fault_status (Fault_ID, Status, Time, Play_time, Commentary) VALUES (" << fst->fault_id
    << ", " << fst->Status << ", " << mysqlpp::quote << NowText() << ", " << mysqlpp::quote
    << LocalTimeText(fst->PlayTime) << ", ";
  // The fixed texts are Russian (1251) whatever the session speaks.
  if (fixed) q << "_cp1251";
  // The introducer must stand directly before the quoted literal, since it tells the server which
  // character set those bytes are in.
  q << mysqlpp::quote << commentary << ")";
  if (!Execute(q)) return S_FALSE;
  // A copy, so that the caller's commentary pointer stays untouched. Its own BSTR is freed right
  // after AddStatus, which therefore must not keep the pointer.
  tagFaultStatusTable stored = *fst;
  stored.commentary = fixed ? com::BstrFrom1251(commentary) : SessionBstr(commentary);
  informator_->AddStatus(stored);
  SysFreeString(stored.commentary);
  return S_OK;
}

// S_OK means that the statement ran, even if no fault of the current game carries prog_id. Faults
// that share the Program_ID all get the object.
HRESULT ReportsDBManager::SetFaultObject(I4 prog_id, BSTR obj) {
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  mysqlpp::Query q = NewQuery();
  q << "UPDATE sim_faults SET Object = " << mysqlpp::quote << SessionText(obj) << " WHERE Game_ID = " << game_id_
    << " AND Program_ID = " << prog_id;
  return Execute(q) ? S_OK : S_FALSE;
}

}  // namespace tallyhold
