#pragma once
// The message templates: texts that the model says to an operator in a
// driver's or another person's name (a train ready for departure, a train
// to secure, a crew's report), one line per message name in section
// [Сообщения] of the file [Файлы] "ФайлСообщений", with placeholders filled
// from the facts of the moment (`TemplateFields`). The crews' texts of the
// faults go through the same filler. Texts are 1251.
#include <cstdint>
#include <string>

#include "recstore/schema.h"

// The template of a message name; false when there is no file, no such
// name or an empty text. The file's path is settled on the first call of
// the process.
bool ReadMessageTemplate(const char* name, std::string& text);

struct TemplateFields {
  std::string object;    // "!ОБЪЕКТ!", at most 199 characters
  std::string station;   // "!СТАНЦИЯ!"
  std::string unit;      // "!ПЕ!"
  std::string track;     // "!ПУТЬ!", at most 39
  std::string speed;     // "!СКОРОСТЬ!"
  std::string postStart; // "!КМПК_Н!"
  std::string postEnd;   // "!КМПК_К!"
  std::string length;    // "!ДЛИНА!"
  int32_t time = 0;      // "!ВРЕМЯ_ТЕК!", game seconds
  // Who speaks (no placeholders): a person's name and title.
  std::string speakerName, speakerTitle;

  void Clear() { *this = TemplateFields{}; }
  // The object name given (a record-store name) without its last
  // character; everything else empty.
  static TemplateFields FromObjectName(const char* name);
  // From the unit's position (its first non-zero section) and the unit.
  static TemplateFields FromUnit(recstore::DbAddr unit);
  // A fault-service message's object and unit, said by the sender (name and
  // duty code; no sender: empty name and code 0).
  static TemplateFields FromFaultMessage(int32_t object, int32_t unit, const std::string& senderName = {},
                                         int32_t senderDuty = 0);
  // Time, object, station, track, posts and length; then the unit's part
  // when a unit is given.
  void SetObject(recstore::DbAddr object, recstore::DbAddr unit);
  // The unit's number and speed, and the driver as the speaker when none
  // is named yet.
  void SetUnit(recstore::DbAddr unit);
  // Every placeholder replaced, "!ВРЕМЯ_ТЕК!" (with an offset after it) by
  // the time as "%H:%M %d.%m.%Y".
  void Substitute(std::string& text) const;
};

// The unit's template of that name expanded; its length, 0 without one.
int PeTemplateText(recstore::DbAddr unit, const char* name, std::string& text);

// The message name of a driver's situation kind (3 to 19); none (nullptr)
// for the other kinds.
const char* UnitSituationName(int kind);
