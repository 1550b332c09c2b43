/*
 * Writes the personal data and role history of a game's pupils into `vel_log`, one XML document
 * per pupil. MakeLog opens a connection for the one call and passes it to WriteGameLog, which
 * finds the pupils, reads a UserRecord and the ActivityRecords for each, has BuildActivityXml turn
 * them into text and inserts that through the logger. The connection throws on errors, so the
 * query helpers test no results. A failed read therefore ends the loop in WriteGameLog, while
 * insertRecord catches its own failure and lets the next pupil follow.
 */
#include "event_log.h"

#include "ReportsDBManager.h"
#include "Tallyhold/settings.h"
#include "sql_text.h"

#include <tinyxml.h>

#include <iostream>
#include <optional>
#include <stdexcept>

namespace vellogger {

namespace {

// IF NOT EXISTS lets the constructor send this on each connection; a table that is already there
// stays as it is, so a changed column list here does not reach existing databases.
constexpr const char* kCreateLogTable =
    "CREATE TABLE IF NOT EXISTS vel_log ("
    " `id` int(10) unsigned NOT NULL AUTO_INCREMENT,"
    " `date` datetime NOT NULL,"
    " `log_text` longtext CHARACTER SET utf8 NOT NULL,"
    " PRIMARY KEY (`id`)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8 COLLATE=utf8_unicode_ci";

}  // namespace

// Passing true switches on the library's exceptions, on which the query helpers below rely. The
// character set option must be set before connect(), because the client applies it while
// connecting.
VELLogger::VELLogger(const char* database, const char* host, unsigned port, const char* user, const char* password)
    : mysqlpp::Connection(true) {
  // The documents are UTF-8, and so are the texts they are made of.
  set_option(new mysqlpp::SetCharsetNameOption("utf8mb4"));
  // A null or empty host skips the attempt, so the check below throws; a refused connection
  // already throws from connect() itself.
  if (host && *host) connect(database, host, user, password, port);
  if (!connected()) throw std::runtime_error("No connection to database");
  query(kCreateLogTable).execute();
}

// An empty text is announced but still inserted. Exceptions stop here so that a failed row costs
// one pupil's log and not the rest of the run.
void VELLogger::insertRecord(const std::string& text) {
  if (text.empty()) std::cout << "vellogger::VELLogger::insertRecord" << ": empty xml" << std::endl;
  try {
    mysqlpp::Query q = query();
    // The unset date-time enters the statement as NOW(): the server's time.
    q << "INSERT INTO vel_log (date, log_text) VALUES ( " << mysqlpp::DateTime::now() << ", " << mysqlpp::quote
      << text << ");";
    q.execute();
  } catch (const std::exception& e) {
    std::cout << e.what() << std::endl;
  }
}

}  // namespace vellogger

namespace tallyhold {

namespace {

using vellogger::VELLogger;

// store() fetches the whole result at once, which leaves the connection free for the further
// queries QueryPupilActivity sends while it walks the rows.
mysqlpp::StoreQueryResult Run(VELLogger& logger, const std::string& sql) {
  mysqlpp::Query q = logger.query(sql);
  return q.store();
}

std::string FirstName(VELLogger& logger, const std::string& sql) {
  mysqlpp::StoreQueryResult rows = Run(logger, sql);
  return rows.num_rows() > 0 ? Text(rows[0], "Name") : std::string();
}

std::string GetPolygonName(VELLogger& logger, int64_t polygon) {
  return FirstName(logger, "SELECT Name FROM sim_polygon WHERE Polygon_ID = " + std::to_string(polygon));
}

std::string GetLessonName(VELLogger& logger, int64_t lesson) {
  return FirstName(logger, "SELECT Name FROM sim_lesson WHERE LessID = " + std::to_string(lesson));
}

std::vector<int64_t> GetGamePupils(VELLogger& logger, int32_t game) {
  std::vector<int64_t> pupils;
  for (const mysqlpp::Row& row :
       Run(logger, "SELECT DISTINCT Pupil_ID FROM sim_events WHERE Game_ID = " + std::to_string(game)))
    pupils.push_back(Int(row, "Pupil_ID"));
  return pupils;
}

// A pupil without a row in `users` comes back as the default record, with empty names, pupil 0 and
// sex 1, and is still logged. A NULL Birth_time keeps the default date. Any non-zero Sex becomes
// 1.
UserRecord ReadUserRecord(VELLogger& logger, int64_t pupil) {
  UserRecord user;
  mysqlpp::StoreQueryResult rows = Run(logger, "SELECT * FROM users WHERE Pupil_ID = " + std::to_string(pupil));
  if (rows.num_rows() == 0) return user;
  const mysqlpp::Row& row = rows[0];
  user.first_name = Text(row, "Name");
  user.patronymic = Text(row, "Patronymic");
  user.surname = Text(row, "Surname");
  if (!IsNull(row, "Birth_time")) user.birth_date = mysqlpp::DateTime(Text(row, "Birth_time"));
  user.group = Text(row, "Cluster");
  user.speciality = "-";
  user.sex = Int(row, "Sex") != 0 ? 1 : 0;
  user.education = Text(row, "Education");
  user.pupil = static_cast<unsigned>(pupil);
  return user;
}

// Pairs entries with exits. Each entry (IN_OUT 1), oldest first, takes the earliest later exit
// (IN_OUT 0) of the same pupil and role. With entries at 10:00 and 10:05 in one role and a single
// exit at 10:30, the first gives the stretch 10:00 to 10:30; the second finds the same exit and is
// dropped. The inner joins leave out entries whose role or game has no row.
std::vector<ActivityRecord> QueryPupilActivity(VELLogger& logger, int64_t pupil) {
  const std::string who = std::to_string(pupil);
  mysqlpp::StoreQueryResult entries = Run(
      logger,
      "SELECT ev.*, rol.Description, gam.Polygon_ID, gam.Lesson_ID FROM sim_events ev, sim_roles rol,"
      " sim_common_game gam WHERE ev.Pupil_ID = " +
          who + " AND ev.IN_OUT = " + std::to_string(1) +
          " AND ev.Role_ID = rol.Role_ID AND ev.Game_ID = gam.Game_ID ORDER BY ev.Time ASC");
  std::vector<ActivityRecord> activities;
  std::optional<std::string> lastEnd;  // the exit that closed the last record
  for (const mysqlpp::Row& row : entries) {
    ActivityRecord a;
    const std::string start = Text(row, "Time");
    if (!IsNull(row, "Time")) a.start = mysqlpp::DateTime(start);
    a.role = Text(row, "Description");
    a.polygon = GetPolygonName(logger, Int(row, "Polygon_ID"));
    a.lesson = GetLessonName(logger, Int(row, "Lesson_ID"));

    mysqlpp::Query exit = logger.query();
    exit << "SELECT Time FROM sim_events WHERE Pupil_ID = " << who << " AND IN_OUT = " << 0
         << " AND Role_ID = " << Int(row, "Role_ID") << " AND Time > " << mysqlpp::quote << start
         << " ORDER BY Time ASC";
    mysqlpp::StoreQueryResult exits = exit.store();
    if (exits.num_rows() > 0) {
      const std::string end = Text(exits[0], "Time");
      // An exit that already closed an earlier entry in this role closes
      // no second stretch.
      if (lastEnd && *lastEnd == end) continue;
      lastEnd = end;
      a.end = mysqlpp::DateTime(end);
    } else {
      // The stretch is still open: a.end keeps its NOW() default, and the empty text makes sure
      // the next exit found counts as new.
      lastEnd = std::string();
    }
    activities.push_back(a);
  }
  return activities;
}

// The caller must link the returned element into a tree, which then owns and deletes it.
TiXmlElement* TextElement(const char* name, const std::string& text) {
  auto* element = new TiXmlElement(name);
  element->LinkEndChild(new TiXmlText(text.c_str()));
  return element;
}

std::string DateTimeText(const mysqlpp::DateTime& t) { return t.str(); }

}  // namespace

std::string BuildActivityXml(const std::vector<ActivityRecord>& activities, const UserRecord& user) {
  TiXmlDocument doc;
  doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
  auto* student = new TiXmlElement("Student");
  student->SetAttribute("surname", user.surname.c_str());
  student->SetAttribute("first_name", user.first_name.c_str());
  student->SetAttribute("second_name", user.patronymic.c_str());
  student->SetAttribute("birth_date", DateTimeText(user.birth_date).c_str());
  student->SetAttribute("sex", user.sex);
  student->SetAttribute("education", user.education.c_str());
  student->SetAttribute("local_id", std::to_string(user.pupil).c_str());
  student->SetAttribute("group", user.group.c_str());
  student->SetAttribute("speciality", user.speciality.c_str());
  doc.LinkEndChild(student);
  for (const ActivityRecord& a : activities) {
    auto* activity = new TiXmlElement("VelActivity");
    activity->SetAttribute("start", DateTimeText(a.start).c_str());
    activity->SetAttribute("end", DateTimeText(a.end).c_str());
    activity->LinkEndChild(TextElement("Polygon", a.polygon));
    activity->LinkEndChild(TextElement("Role", a.role));
    activity->LinkEndChild(TextElement("Game", a.lesson));
    student->LinkEndChild(activity);
  }
  // Printed as the library prints a document to a file (four blanks of
  // indent per level), with the line breaks left out: the stored form.
  // Texts cannot bring line breaks of their own: the library writes control
  // characters as character references.
  TiXmlPrinter printer;
  printer.SetIndent("    ");
  printer.SetLineBreak("");
  doc.Accept(&printer);
  return printer.Str();
}

void WriteGameLog(vellogger::VELLogger& logger, int32_t game_id) {
  try {
    for (int64_t pupil : GetGamePupils(logger, game_id)) {
      const UserRecord user = ReadUserRecord(logger, pupil);
      const std::vector<ActivityRecord> activities = QueryPupilActivity(logger, pupil);
      logger.insertRecord(BuildActivityXml(activities, user));
    }
  } catch (const std::exception& e) {
    std::cout << e.what() << std::endl;
  }
}

// The mutex is held for the whole run. S_FALSE means that the connection or the table could not be
// made; WriteGameLog handles its own errors, so S_OK does not promise that rows were written.
HRESULT ReportsDBManager::MakeLog(I4 game_id) {
  Lock lock(mutex_);
  const ConnectionSettings settings = GetConnectionSettings();
  const LogAccount account = GetLogAccount();
  // The system's own account unless the installation names one for the log.
  const std::string& user = account.user.empty() ? settings.user : account.user;
  // Tested on account.user as well, so name and password come from the same source.
  const std::string& password = account.user.empty() ? password_ : account.password;
  try {
    vellogger::VELLogger logger(settings.database.c_str(), host_, settings.port, user.c_str(), password.c_str());
    WriteGameLog(logger, game_id);
  } catch (const std::exception& e) {
    std::cout << e.what() << std::endl;
    return S_FALSE;
  }
  return S_OK;
}

}  // namespace tallyhold
