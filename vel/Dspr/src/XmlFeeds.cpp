/*
 * Moves one waiting XML text from the exchange into the program: take the text, parse it into a
 * local record set, then import the records one by one. Warnings and possessions follow parallel
 * paths. When nothing was taken, the polling functions do nothing. A negative parser result is
 * logged and returned before any import begins.
 */
#include "Dspr/XmlFeeds.h"

#include <optional>
#include <string>

#include "Dspr/Ap70Exchange.h"
#include "Dspr/NSIXmlParser.h"
#include "Dspr/WarningImport.h"
#include "qzlib/error.h"

int ImportWarningsXml(const char* text) {
  CVelNSIXmlParser parser;
  NSIXmlRecords records;
  const int32_t result = parser.ParseWarningXml(text, records);
  if (result < 0) {
    LogError("Файл предупреждений (XML) не разобран (%d): ничего не принято", result);
    return result;
  }
  for (const NSIXmlWarning& record : records.warnings) ImportWarningRecord(records, record);
  // Counts the parsed records, so a valid text without any gives 0, distinct from a negative
  // failure.
  return static_cast<int>(records.warnings.size());
}

int ImportPossessionsXml(const char* text) {
  CVelNSIXmlParser parser;
  NSIXmlRecords records;
  const int32_t result = parser.ParsePossessionXml(text, records);
  if (result < 0) {
    LogError("Файл окон (XML) не разобран (%d): ничего не принято", result);
    return result;
  }
  for (const NSIXmlPossession& record : records.possessions) ImportPossessionRecord(records, record);
  return static_cast<int>(records.possessions.size());
}

void XmlWarn_Opros() {
  const std::optional<std::string> text = Ap70TakeWarningsXml();
  if (text) ImportWarningsXml(text->c_str());
}

void XmlWind_Opros() {
  const std::optional<std::string> text = Ap70TakePossessionXml();
  if (text) ImportPossessionsXml(text->c_str());
}
