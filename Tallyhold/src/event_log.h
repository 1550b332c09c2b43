#pragma once
// The event log: at the end of a game every pupil of the game gets one row
// of "vel_log" holding an XML document of his personal data and of every
// stretch of time in which he held a role, in any game.
//
// The logger has a connection of its own, with exceptions on, made with the
// system's own database account (never the administrator's); it lives for
// one MakeLog call. Texts are read and written as UTF-8.
#include <mysql++/mysql++.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vellogger {

class VELLogger : public mysqlpp::Connection {
 public:
  // Connects and makes sure the log table exists. Throws the library's
  // connection error, or std::runtime_error "No connection to database".
  VELLogger(const char* database, const char* host, unsigned port, const char* user, const char* password);

  // Writes one row; a failing statement is reported on the standard output
  // and the row is skipped.
  void insertRecord(const std::string& text);
};

}  // namespace vellogger

namespace tallyhold {

// One pupil as the document describes him.
struct UserRecord {
  std::string first_name;
  std::string patronymic;
  std::string surname;
  mysqlpp::DateTime birth_date;  // the default prints as NOW()
  std::string group;
  std::string speciality;
  int sex = 1;
  std::string education;
  unsigned pupil = 0;
};

// One stretch of time in a role.
struct ActivityRecord {
  std::string polygon;
  std::string lesson;
  std::string role;
  mysqlpp::DateTime start = mysqlpp::DateTime::now();
  mysqlpp::DateTime end = mysqlpp::DateTime::now();  // NOW() while no exit closed it
};

// The document text: the XML library's print of the document, its lines
// joined without their line breaks.
std::string BuildActivityXml(const std::vector<ActivityRecord>& activities, const UserRecord& user);

// Writes the log rows of one game. A failing statement ends the run (the
// rows already written stay) and is reported on the standard output.
void WriteGameLog(vellogger::VELLogger& logger, int32_t game_id);

}  // namespace tallyhold
