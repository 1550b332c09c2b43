// The records of the information centre's XML feeds as the import takes
// them (vel/Dspr/WarningImport.h): each parsed warning and window is
// converted into a warning record and then run through the import's checks
// in a game without a polygon, where every record with valid stations is
// another polygon's and is dropped. A conversion keeps its station codes
// only when both are valid, the track of a window is 0..4, the comment is
// the record's text, and nothing reaches the warnings table.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Dspr/NSIXmlParser.h"
#include "Dspr/WarningImport.h"
#include "Dspr/WarningRecord.h"
#include "Dspr/WarningServices.h"
#include "fuzz_support.h"
#include "qzlib/GameSlots.h"

namespace {

bool ValidCode(int32_t code) { return code >= 10000 && code <= 99999; }

// The conversion's answer against its record, and the record's text block
// released.
void CheckConverted(bool converted, WarningRecord& r, const char* text) {
  const int32_t one = r.EsrOne, two = r.EsrTwo;
  if (!converted) {
    FUZZ_CHECK(one == 0 && two == 0);
  } else {
    FUZZ_CHECK(ValidCode(one) && (two == 0 || ValidCode(two)));
    const std::string comment = WarningCommentText(r);
    FUZZ_CHECK(comment == (text ? std::string(text) : std::string()));
  }
  FreeHeapBuffer(r);
  FUZZ_CHECK(WarningCommentBlock(r) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GameSlots game;
  game.Install();
  const std::string text(reinterpret_cast<const char*>(data), size);
  CVelNSIXmlParser parser;
  NSIXmlRecords set;
  if (parser.ParseWarningXml(text.c_str(), set) == kNSIXmlOk) {
    for (const NSIXmlWarning& xml : set.warnings) {
      WarningRecord r;
      const bool converted = ConvertWarningRecord(r, set, xml);
      const int32_t hasText = xml.HasText;
      CheckConverted(converted, r, hasText ? set.Text(xml.Text) : nullptr);
      ImportWarningRecord(set, xml);
    }
  }
  NSIXmlRecords windows;
  if (parser.ParsePossessionXml(text.c_str(), windows) == kNSIXmlOk) {
    for (const NSIXmlPossession& xml : windows.possessions) {
      WarningRecord r;
      const bool converted = ConvertPossessionRecord(r, windows, xml);
      const int32_t way = r.Way;
      FUZZ_CHECK(way >= 0 && way <= 4);
      CheckConverted(converted, r, windows.Text(xml.Text));
      ImportPossessionRecord(windows, xml);
    }
  }
  FUZZ_CHECK(WarningsCountByType(1) == 0 && WarningsCountByType(2) == 0);
  FUZZ_CHECK(WarningTextBlocksHeld() == 0);
  return 0;
}
