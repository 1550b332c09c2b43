// IDBPupilManager: the register of pupils ("Users"), their presence
// ("sim_users_presence") and their entries into games ("sim_events").
#include "ReportsDBManager.h"
#include "com_memory.h"
#include "sql_text.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace tallyhold {

namespace {

// The longest text, in UTF-8 bytes, that a pupil's record may carry.
constexpr size_t kMaxUserText = 259;

// The pupil's columns, names and other texts as UTF-8 bytes.
std::string UsersSelect() {
  return "SELECT Pupil_ID, " + Utf8Column("Surname") + ", " + Utf8Column("Name") + ", " + Utf8Column("Patronymic") +
         ", " + Utf8Column("Cluster") + ", Sex, Birth_time, " + Utf8Column("Education") + " FROM Users";
}

// Builds a record whose five strings are new BSTRs owned by whoever receives it. With sexAsFlag a
// nonzero Sex becomes 1, so a stored 2 reads as 1 in GetUserByID, while GetAllUsers passes the 2
// on.
tagNetUserStruct UserFromRow(const mysqlpp::Row& row, bool sexAsFlag) {
  tagNetUserStruct u{};
  u.m_pupil_ID = Int32(row, "Pupil_ID");
  u.m_Surname = com::BstrFromUtf8(Text(row, "Surname"));
  u.m_Name = com::BstrFromUtf8(Text(row, "Name"));
  u.m_Patronymic = com::BstrFromUtf8(Text(row, "Patronymic"));
  u.m_Group = com::BstrFromUtf8(Text(row, "Cluster"));
  u.m_Education = com::BstrFromUtf8(Text(row, "Education"));
  const int64_t sex = Int(row, "Sex");
  u.m_Sex = sexAsFlag ? (sex != 0 ? 1 : 0) : static_cast<INT>(sex);
  u.m_Birth_time = DateFromText(Text(row, "Birth_time"));
  return u;
}

// Releases the strings UserFromRow allocates; SysFreeString accepts null. A BSTR field added there
// has to be freed here as well, or it leaks.
void FreeUser(tagNetUserStruct& u) {
  SysFreeString(u.m_Surname);
  SysFreeString(u.m_Name);
  SysFreeString(u.m_Patronymic);
  SysFreeString(u.m_Group);
  SysFreeString(u.m_Education);
}

// Local wall-clock time as seconds since 1970: the heartbeat's unit.
int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

// A text of an insert: UTF-8 bytes, quoted and escaped by the library, and
// marked as UTF-8 for the server whatever the session's character set.
void WriteUtf8(mysqlpp::Query& q, const std::string& utf8) { q << "_utf8mb4" << mysqlpp::quote << utf8; }

}  // namespace

HRESULT ReportsDBManager::GetAllUsers(I4* num, tagNetUserStruct** cur_users) {
  if (!num || !cur_users) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  mysqlpp::Query q = NewQuery();
  q << UsersSelect() << " ORDER BY Pupil_ID";
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows)) return S_FALSE;
  std::vector<tagNetUserStruct> users =
      RecordsFromRows(rows, [](const mysqlpp::Row& row) { return UserFromRow(row, false); });
  return HandOutRecords(users, cur_users, num, FreeUser);
}

HRESULT ReportsDBManager::GetUsersCount(I4* count) {
  if (!count) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  mysqlpp::Query q = NewQuery();
  q << "SELECT COUNT(*) AS n FROM Users";
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows) || rows.num_rows() != 1) return S_FALSE;
  *count = Int32(rows[0], "n");
  return S_OK;
}

HRESULT ReportsDBManager::GetUserByID(I4 user_id, tagNetUserStruct* ret_us) {
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  if (!ret_us) return S_FALSE;
  mysqlpp::Query q = NewQuery();
  q << UsersSelect() << " WHERE Pupil_ID = " << user_id;
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows) || rows.num_rows() == 0) return S_FALSE;
  *ret_us = UserFromRow(rows[0], true);
  return S_OK;
}

HRESULT ReportsDBManager::GetPupilState(I4 game_id, I4 client_id, I4* state) {
  if (!state) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  mysqlpp::Query assigned = NewQuery();
  assigned << "SELECT Game_ID FROM sim_particular_game WHERE Game_ID=" << game_id << " AND User_ID=" << client_id;
  mysqlpp::StoreQueryResult rows;
  if (!Store(assigned, rows)) return S_FALSE;
  mysqlpp::Query events = NewQuery();
  events << "SELECT IN_OUT FROM sim_events WHERE Game_ID=" << game_id << " AND Pupil_ID=" << client_id
         << " ORDER BY Event_ID";
  mysqlpp::StoreQueryResult eventRows;
  if (!Store(events, eventRows)) return S_FALSE;
  // An assignment to the game alone gives state 1, and the latest event overrides it with its own
  // IN_OUT. So an assigned pupil who has left reads 0, one without events reads 1, and with
  // neither an assignment nor an event *state keeps the caller's value.
  if (rows.num_rows() > 0) *state = 1;
  if (eventRows.num_rows() > 0) *state = Int32(eventRows[eventRows.num_rows() - 1], "IN_OUT");
  return S_OK;
}

HRESULT ReportsDBManager::GetMarkingInterval(I4* msec) {
  if (!msec) return E_POINTER;
  // The interval is a member, so no query and no Ready() check is needed; the mutex still guards
  // the read.
  Lock lock(mutex_);
  *msec = marking_interval_;
  return S_OK;
}

HRESULT ReportsDBManager::GetSavedGameUsers(I4 saved_game_id, I4* num, I4** saved_users) {
  if (!num || !saved_users) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  mysqlpp::Query q = NewQuery();
  // Event_ID order stands for time order: the highest id per pupil is his latest event. With
  // events 10 (in), 12 (out) and 15 (in) the loop below reads row 15, and the pupil counts as
  // inside.
  q << "SELECT Pupil_ID, MAX(Event_ID) AS Last_event FROM sim_events WHERE Game_ID=" << saved_game_id
    << " GROUP BY Pupil_ID;";
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows)) return S_FALSE;
  std::vector<I4> inside;
  for (const mysqlpp::Row& row : rows) {
    mysqlpp::Query last = NewQuery();
    last << "SELECT IN_OUT FROM sim_events WHERE Event_ID =  " << Int(row, "Last_event") << ";";
    mysqlpp::StoreQueryResult lastRows;
    if (!Store(last, lastRows)) return S_FALSE;
    if (lastRows.num_rows() != 1) return E_FAIL;
    if (Int(lastRows[0], "IN_OUT") == 1) inside.push_back(Int32(row, "Pupil_ID"));
  }
  return HandOutArray(inside, saved_users, num);
}

HRESULT ReportsDBManager::GetLastInputEventsForUserAndGame(I4 saved_game_id, I4 user_id, I4* num,
                                                           tagEventsTable** events) {
  if (!num || !events) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  mysqlpp::Query q = NewQuery();
  q << "SELECT IN_OUT, Role_ID, Place_ID FROM sim_events WHERE Game_ID=" << saved_game_id
    << " AND Pupil_ID=" << user_id << " ORDER BY Event_ID;";
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows)) return S_FALSE;
  // The roles and places the pupil held when the game stopped: his entries
  // after his last exit.
  std::vector<tagEventsTable> held;
  // One exit ends all roles held so far, so an entry appends and any other event clears. Entries
  // for roles 1 and 2, an exit, then an entry for role 3 leave only role 3. This depends on the
  // ORDER BY Event_ID above.
  for (const mysqlpp::Row& row : rows) {
    if (Int(row, "IN_OUT") == 1) {
      tagEventsTable e{};
      e.role_ID = Int32(row, "Role_ID");
      e.place_ID = Int32(row, "Place_ID");
      held.push_back(e);
    } else {
      held.clear();
    }
  }
  return HandOutArray(held, events, num);
}

HRESULT ReportsDBManager::AddNewUser(tagNetUserStruct new_us, I4* err) {
  if (!err) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) {
    *err = hr == E_FAIL ? 1 : 4;
    return hr;
  }
  const std::string surname = com::BstrToUtf8(new_us.m_Surname);
  const std::string name = com::BstrToUtf8(new_us.m_Name);
  const std::string patronymic = com::BstrToUtf8(new_us.m_Patronymic);
  const std::string group = com::BstrToUtf8(new_us.m_Group);
  const std::string education = com::BstrToUtf8(new_us.m_Education);
  // A text that does not fit is refused whole rather than cut.
  for (const std::string* text : {&surname, &name, &patronymic, &group, &education}) {
    // The limit counts bytes, not letters: 129 Cyrillic letters take 258 bytes and pass, 130 take
    // 260 and are refused with err 4.
    if (text->size() > kMaxUserText) {
      *err = 4;
      return S_FALSE;
    }
  }

  mysqlpp::Query q = NewQuery();
  q << "SELECT " << Utf8Column("Surname") << ", " << Utf8Column("Name") << ", " << Utf8Column("Patronymic")
    << ", Birth_time FROM Users";
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows)) {
    *err = 4;
    return S_FALSE;
  }
  const SYSTEMTIME birth = new_us.m_Birth_time;
  // A pupil is a duplicate when surname, name, patronymic and day of birth all match. The names
  // are compared byte for byte, so a difference in case makes another pupil, and rows without a
  // birth date never match.
  for (const mysqlpp::Row& row : rows) {
    if (IsNull(row, "Birth_time")) continue;
    const SYSTEMTIME d = DateFromText(Text(row, "Birth_time"));
    if (Text(row, "Surname") == surname && Text(row, "Name") == name && Text(row, "Patronymic") == patronymic &&
        d.wYear == birth.wYear && d.wMonth == birth.wMonth && d.wDay == birth.wDay) {
      *err = 3;
      return S_FALSE;
    }
  }

  mysqlpp::Query ins = NewQuery();
  ins << "INSERT INTO Users ( Surname, Name, Patronymic, Cluster, Sex, Birth_time, Education ) VALUES ( ";
  WriteUtf8(ins, surname);
  ins << ", ";
  WriteUtf8(ins, name);
  ins << ", ";
  WriteUtf8(ins, patronymic);
  ins << ", ";
  WriteUtf8(ins, group);
  ins << ", " << (new_us.m_Sex ? "true" : "false") << ", " << mysqlpp::quote << DateText(birth) << ", ";
  WriteUtf8(ins, education);
  ins << " );";
  if (!Execute(ins)) {
    *err = 4;
    return S_FALSE;
  }
  return S_OK;
}

// The caller holds mutex_. The Is_online = 1 condition keeps a late heartbeat from touching a
// pupil already set offline.
bool ReportsDBManager::MarkPupilLocked(I4 user_id) {
  mysqlpp::Query q = NewQuery();
  q << "UPDATE sim_users_presence SET Last_presence_time = " << Now() << " WHERE Pupil_ID = " << user_id
    << " AND Is_online = 1;";
  return Execute(q);
}

// The caller holds mutex_. The last heartbeat has to be written first, because MarkPupilLocked
// only touches rows still online; after the second update it would change nothing.
bool ReportsDBManager::CheckInPupilLocked(I4 user_id) {
  if (!MarkPupilLocked(user_id)) return false;
  mysqlpp::Query q = NewQuery();
  q << "UPDATE sim_users_presence SET Is_online = 0 WHERE Pupil_ID = " << user_id << ";";
  return Execute(q);
}

HRESULT ReportsDBManager::MarkPupil(I4 user_id) {
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  return MarkPupilLocked(user_id) ? S_OK : S_FALSE;
}

HRESULT ReportsDBManager::CheckInPupil(I4 user_id) {
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  return CheckInPupilLocked(user_id) ? S_OK : S_FALSE;
}

// Logs a pupil in, with *res_info 1 when he gets the session and 0 when he is refused. An offline
// pupil is taken at once; otherwise the heartbeat is watched and a dead session taken over, which
// can block the caller for two marking intervals.
HRESULT ReportsDBManager::CheckOutPupil(I4 user_id, I4* res_info) {
  if (!res_info) return E_POINTER;
  {
    Lock lock(mutex_);
    if (HRESULT hr = Ready(); hr != S_OK) return hr;
    mysqlpp::Query create = NewQuery();
    create << "INSERT IGNORE INTO sim_users_presence ( Pupil_ID, Last_presence_time, Is_online ) VALUES ( "
           << user_id << ", 0, 0 );";
    if (!Execute(create)) return S_FALSE;
    mysqlpp::Query login = NewQuery();
    // Test and set in one statement: of two workstations logging in at once only one finds
    // Is_online = 0 and gets changed == 1. A separate SELECT beforehand could let both in.
    login << "UPDATE sim_users_presence SET Last_presence_time = " << Now()
          << ", Is_online = 1 WHERE Pupil_ID = " << user_id << " AND Is_online = 0;";
    uint64_t changed = 0;
    if (!Execute(login, &changed)) return S_FALSE;
    if (changed == 1) {
      *res_info = 1;
      return S_OK;
    }
  }

  // Marked online: a session whose heartbeat stands still for two intervals
  // is dead and may be taken over. The wait runs without the lock.
  I4 stale = 0;
  I8 seen = 0;
  const HRESULT watched = GetPresenceTime(user_id, &stale, &seen);
  if (watched != S_OK || !stale) {
    *res_info = 0;
    // A read that failed is an error, not a refusal.
    return watched == S_FALSE ? S_FALSE : S_OK;
  }
  Lock lock(mutex_);
  // The lock was free during the wait, so what Ready() checked before may no longer hold.
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  mysqlpp::Query takeOver = NewQuery();
  // Only while the heartbeat is still the one seen: another workstation that
  // marked the pupil meanwhile keeps him.
  takeOver << "UPDATE sim_users_presence SET Last_presence_time = " << Now() << ", Is_online = 1 WHERE Pupil_ID = "
           << user_id << " AND Last_presence_time = " << seen << ";";
  uint64_t changed = 0;
  if (!Execute(takeOver, &changed)) return S_FALSE;
  *res_info = changed == 1 ? 1 : 0;
  return S_OK;
}

// The caller holds mutex_. A failed query is S_FALSE, while a pupil without exactly one presence
// row is E_FAIL; GetPresenceTime passes both codes on.
HRESULT ReportsDBManager::ReadPresenceTime(I4 pupil, I8* value) {
  mysqlpp::Query q = NewQuery();
  q << "SELECT Last_presence_time FROM sim_users_presence WHERE Pupil_ID = " << pupil << ";";
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows)) return S_FALSE;
  if (rows.num_rows() != 1) return E_FAIL;
  *value = Int(rows[0], "Last_presence_time");
  return S_OK;
}

// Watches the heartbeat for two marking intervals: *stale is 1 when it never moved, 0 at the first
// read that differs. *seen gets the value read at the start, which callers put into their final
// SQL condition so that a heartbeat after the last read still counts. Call it without mutex_ held,
// since it locks for each read and sleeps in between.
HRESULT ReportsDBManager::GetPresenceTime(I4 pupil, I4* stale, I8* seen) {
  if (!stale || !seen) return E_POINTER;
  I8 first = 0;
  I4 interval = 0;
  {
    Lock lock(mutex_);
    if (HRESULT hr = Ready(); hr != S_OK) return hr;
    if (HRESULT hr = ReadPresenceTime(pupil, &first); hr != S_OK) return hr;
    interval = marking_interval_;
  }
  *seen = first;
  // Two intervals in tenths: with 10000 ms, 20 reads one second apart.
  const I4 step = std::max<I4>(interval / 10, 1);
  // waited adds up the planned sleeps, not measured time, so slow queries only lengthen the watch.
  // The floor of 1 in step keeps a small interval from looping forever: 5 ms gives 5 / 10 = 0,
  // raised to 1, and so 10 reads. The product is 64-bit because doubling a large I4 could
  // overflow.
  for (int64_t waited = 0; waited < 2 * int64_t{interval}; waited += step) {
    I8 now = 0;
    {
      Lock lock(mutex_);
      if (HRESULT hr = Ready(); hr != S_OK) return hr;
      if (HRESULT hr = ReadPresenceTime(pupil, &now); hr != S_OK) return hr;
    }
    if (now != first) {
      *stale = 0;
      return S_OK;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(step));
  }
  *stale = 1;
  return S_OK;
}

// Closes the current game: each pupil with an event in it is set offline, and those still inside
// get an exit event. A failure returns at once and does not undo the pupils already handled.
HRESULT ReportsDBManager::PupilsAutoExit() {
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  const I4 game = game_id_;
  if (game == 0) return S_FALSE;
  mysqlpp::Query q = NewQuery();
  q << "SELECT DISTINCT Pupil_ID FROM sim_events WHERE Game_ID=" << game << ";";
  mysqlpp::StoreQueryResult pupils;
  if (!Store(q, pupils)) return S_FALSE;
  mysqlpp::Query g = NewQuery();
  g << "SELECT End_time, End_play_time FROM sim_common_game WHERE Game_ID=" << game << ";";
  mysqlpp::StoreQueryResult games;
  if (!Store(g, games) || games.num_rows() == 0) return S_FALSE;
  const mysqlpp::Row& gameRow = games[0];

  for (const mysqlpp::Row& row : pupils) {
    const I4 pupil = Int32(row, "Pupil_ID");
    // Runs before the check for an open entry, so a pupil who already left the game goes offline
    // too.
    if (!CheckInPupilLocked(pupil)) return S_FALSE;
    mysqlpp::Query last = NewQuery();
    last << "SELECT IN_OUT FROM sim_events WHERE Game_ID=" << game << " AND Pupil_ID=" << pupil
         << " ORDER BY Event_ID DESC LIMIT 1;";
    mysqlpp::StoreQueryResult lastRows;
    if (!Store(last, lastRows)) return S_FALSE;
    // Only an open entry needs an exit; without this test a second call would add a second exit
    // for the same pupil.
    if (lastRows.num_rows() == 0 || Int(lastRows[0], "IN_OUT") != 1) continue;
    // The exit is stamped with the game's end; a game not yet ended leaves
    // the times NULL rather than writing a text that is no date.
    mysqlpp::Query exit = NewQuery();
    exit << "INSERT INTO sim_events ( Game_ID, Pupil_ID, IN_OUT, Time, Play_time ) VALUES ( " << game << ", "
         << pupil << ", 0, ";
    auto writeTime = [&](const char* column) {
      if (IsNull(gameRow, column))
        exit << "NULL";
      else
        exit << mysqlpp::quote << Text(gameRow, column);
    };
    writeTime("End_time");
    exit << ", ";
    writeTime("End_play_time");
    exit << " );";
    if (!Execute(exit)) return S_FALSE;
  }
  return S_OK;
}

// Deletes the listed pupils who are not in a live session. *res_info is 0 when at least
// selected_id_num were deleted, 1 when fewer, and 2 when Ready() gave E_FAIL.
HRESULT ReportsDBManager::DeletePupils(I4 selected_id_num, I4 pup_id_num, I4** pup_id_list, I4* res_info) {
  if (!res_info) return E_POINTER;
  if (pup_id_num > 0 && (!pup_id_list || !*pup_id_list)) return E_POINTER;
  std::vector<I4> wanted;
  if (pup_id_num > 0) wanted.assign(*pup_id_list, *pup_id_list + pup_id_num);

  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) {
    if (hr == E_FAIL) *res_info = 2;
    return hr;
  }
  mysqlpp::Query q = NewQuery();
  q << "SELECT Pupil_ID FROM Users ORDER BY Pupil_ID";
  // The whole list is stored on the client, so the loop can go on with it after the lock has been
  // released and taken again.
  mysqlpp::StoreQueryResult users;
  if (!Store(q, users)) return S_FALSE;

  I4 deleted = 0;
  for (const mysqlpp::Row& row : users) {
    if (wanted.empty()) break;
    const I4 id = Int32(row, "Pupil_ID");
    auto it = std::find(wanted.begin(), wanted.end(), id);
    if (it == wanted.end()) continue;

    mysqlpp::Query presence = NewQuery();
    presence << "SELECT Is_online FROM  sim_users_presence WHERE Pupil_ID = " << id << ";";
    mysqlpp::StoreQueryResult online;
    if (!Store(presence, online)) return S_FALSE;
    if (online.num_rows() > 1) return E_FAIL;
    // Stays 0 for a pupil who is not online; for the others the watch fills in the heartbeat that
    // the DELETE then asks for.
    I8 seen = 0;
    if (online.num_rows() == 1 && Int(online[0], "Is_online") == 1) {
      // Online: only a dead session (its heartbeat standing still) lets him go.
      lock.unlock();
      I4 stale = 0;
      const HRESULT hr = GetPresenceTime(id, &stale, &seen);
      // Taken back before the result is looked at, because continue goes on to the next pupil's
      // query, which needs the lock.
      lock.lock();
      if (hr != S_OK || !stale) continue;
      if (HRESULT ready = Ready(); ready != S_OK) return ready;
    }
    // The conditions repeat the checks, so a pupil who logged in meanwhile
    // stays.
    mysqlpp::Query del = NewQuery();
    // Three cases allow the delete: the heartbeat is still the one seen, there is no presence row,
    // or the row is offline. If an online pupil is marked between watch and delete,
    // Last_presence_time differs from seen while Is_online is 1, so nothing is deleted and changed
    // is 0.
    del << "DELETE FROM Users WHERE Users.Pupil_ID = " << id
        << " AND ( EXISTS ( SELECT * FROM sim_users_presence WHERE Pupil_ID = " << id
        << " AND Last_presence_time = " << seen
        << ") OR NOT EXISTS ( SELECT * FROM sim_users_presence WHERE Pupil_ID = " << id
        << " ) OR EXISTS ( SELECT * FROM sim_users_presence WHERE Pupil_ID = " << id << " AND Is_online = 0  ) );";
    uint64_t changed = 0;
    if (!Execute(del, &changed)) return E_FAIL;
    // The iterator is still valid, as wanted is not altered between the search and here. Only real
    // deletions are counted: 3 selected and 2 deleted give *res_info 1.
    if (changed == 1) {
      wanted.erase(it);
      ++deleted;
    }
  }
  *res_info = deleted < selected_id_num ? 1 : 0;
  return S_OK;
}

}  // namespace tallyhold
