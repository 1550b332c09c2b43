// The information centre's XML feeds of speed warnings and track-possession
// windows (vel/Dspr/NSIXmlParser.h): a file's text as the polls hand it on.
#include <string>

#include "Dspr/NSIXmlParser.h"
#include "fuzz_support.h"

namespace {

// Every reference of a record names a text of the set or none, and the
// speed entries lie inside the set's list.
void CheckText(const NSIXmlRecords& set, uint32_t ref) { FUZZ_CHECK(ref == 0 || set.Text(ref) != nullptr); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CVelNSIXmlParser parser;
  NSIXmlRecords set;
  const int32_t warnings = parser.ParseWarningXml(text.c_str(), set);
  if (warnings < 0) {
    FUZZ_CHECK(set.warnings.empty() && set.speeds.empty());
  } else {
    FUZZ_CHECK(set.warnings.size() <= kNSIXmlMostRecords);
    for (const NSIXmlWarning& w : set.warnings) {
      for (uint32_t ref : {w.FunctionFromDate, w.FunctionFromTime, w.FunctionToDate, w.FunctionToTime, w.Text})
        CheckText(set, ref);
      const auto speeds = set.SpeedsOf(w);
      FUZZ_CHECK(speeds.size() == static_cast<size_t>(w.SpeedCount));
      for (const NSIXmlSpeed& s : speeds) CheckText(set, s.Category);
    }
  }
  NSIXmlRecords windows;
  const int32_t possessions = parser.ParsePossessionXml(text.c_str(), windows);
  if (possessions < 0) {
    FUZZ_CHECK(windows.possessions.empty());
  } else {
    FUZZ_CHECK(windows.possessions.size() <= kNSIXmlMostRecords);
    for (const NSIXmlPossession& p : windows.possessions)
      for (uint32_t ref : {p.Text, p.Track, p.WndStartDate, p.WndStartTime, p.WndStopDate, p.WndStopTime})
        CheckText(windows, ref);
  }
  return 0;
}
