// The XML feeds of the information centre: what the parser makes of a file
// (both encodings, damaged files), the date and track texts, and the import
// of its records into the warnings of the sample haul, through the two
// periodic tasks and their catalogues.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "../../NetGame/ModelInterface/tests/sample_model.h"
#include "Dspr/Ap70Exchange.h"
#include "Dspr/NSIXmlParser.h"
#include "Dspr/SpanTable.h"
#include "Dspr/WarningApply.h"
#include "Dspr/WarningImport.h"
#include "Dspr/WarningRecord.h"
#include "Dspr/WarningServices.h"
#include "Dspr/Warnings.h"
#include "Dspr/XmlFeeds.h"
#include "Se/SeGlobal.h"
#include "platform/codepage.h"
#include "qzlib/Exchange.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "qzlib/Packed.h"

namespace fs = std::filesystem;

namespace {

// A warnings file in windows-1251 (the test's literals are 1251 bytes).
const char* const kWarnings1251 =
    "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
    "<Warnings>\n"
    " <Warning Id=\"9000000001\" StationFromECP=\"1234\" StationToECP=\"12350\" Track=\"2\" StartKm=\"105\""
    " StartPicket=\"6\" EndKm=\"106\" EndPicket=\"9\" FunctionFromDate=\"1970/01/01\" FunctionFromTime=\"10:00\""
    " FunctionToDate=\"1970/01/01\" FunctionToTime=\"12:30\" Text=\"Ремонт пути\">\n"
    "  <Speed Category=\"ПАССАЖИРСКИЕ\" Value=\"40\"/>\n"
    "  <Speed Category=\"Грузовые\" Value=\"25\"/>\n"
    "  <Speed Category=\"Локомотивы\" Value=\"5\"/>\n"
    " </Warning>\n"
    " <Note>not a record</Note>\n"
    " <Warning Id=\"7\"/>\n"
    "</Warnings>\n";

// The declaration has to change together with the bytes, or the file would claim an encoding it no
// longer has. The text must contain the windows-1251 declaration: without it find gives npos and
// replace throws.
std::string Utf8Of(const char* text1251) {
  std::string utf8 = plat::ToUtf8(text1251);
  const std::string from = "encoding=\"windows-1251\"";
  utf8.replace(utf8.find(from), from.size(), "encoding=\"UTF-8\"");
  return utf8;
}

TEST(NSIXmlParser, BothEncodingsGiveTheSameRecordsWithTheirTextsIn1251) {
  // The same content as 1251 bytes, as UTF-8 and as UTF-8 behind a byte-order mark. The expected
  // texts below are 1251 literals in all three runs, so the parser has to convert UTF-8 back.
  for (const std::string& file : {std::string(kWarnings1251), Utf8Of(kWarnings1251),
                                  "\xEF\xBB\xBF" + Utf8Of(kWarnings1251)}) {
    CVelNSIXmlParser parser;
    NSIXmlRecords set;
    ASSERT_EQ(parser.ParseWarningXml(file.c_str(), set), kNSIXmlOk);
    ASSERT_EQ(set.warnings.size(), 2u);
    const NSIXmlWarning w = set.warnings[0];
    // The Id does not fit 32 bits (9000000001 is above 4294967295), so it must stay a 64-bit
    // number all the way through.
    EXPECT_EQ(qz::Value(w.Id), 9000000001);
    // The parser hands on the four-digit code as it stands; widening 1234 to 12340 is left to the
    // import.
    EXPECT_EQ(w.StationFromECP, 1234);
    EXPECT_EQ(w.StationToECP, 12350);
    EXPECT_EQ(w.Track, 2);
    // A place is kilometre * 1000 + picket * 100 in metres: 105 and 6 give 105600.
    EXPECT_EQ(w.StartKm * 1000 + w.StartPicket * 100, 105600);
    EXPECT_EQ(w.EndKm * 1000 + w.EndPicket * 100, 106900);
    EXPECT_STREQ(set.Text(w.FunctionToTime), "12:30");
    EXPECT_STREQ(set.Text(w.Text), "Ремонт пути");
    EXPECT_EQ(w.HasText, 1);
    ASSERT_EQ(set.SpeedsOf(w).size(), 3u);
    EXPECT_STREQ(set.Text(set.SpeedsOf(w)[0].Category), "ПАССАЖИРСКИЕ");
    EXPECT_EQ(set.SpeedsOf(w)[1].Speed, 25);
    // The record with nothing but an Id is still a record. The Note element between the two was
    // skipped, and an absent attribute reads as a null text, which is different from an empty one.
    const NSIXmlWarning empty = set.warnings[1];
    EXPECT_EQ(qz::Value(empty.Id), 7);
    EXPECT_EQ(set.Text(empty.FunctionFromDate), nullptr);
    EXPECT_TRUE(set.SpeedsOf(empty).empty());
    EXPECT_EQ(empty.HasText, 0);
  }
}

TEST(NSIXmlParser, DamagedOrUnknownFilesGiveANegativeResultAndNoRecords) {
  std::string many = "<W>";
  // The loop runs to and including the bound, which makes one record more than is allowed.
  for (size_t i = 0; i <= kNSIXmlMostRecords; ++i) many += "<Warning Id=\"1\"/>";
  many += "</W>";
  std::string manySpeeds = "<W><Warning>";
  for (int i = 0; i < 17; ++i) manySpeeds += "<Speed Category=\"x\" Value=\"1\"/>";
  manySpeeds += "</Warning></W>";
  // The input check before the parser: deeper nesting than any file has,
  // and markup the feeds never hold, in either encoding.
  std::string deep = "<W><Warning Id=\"1\"/>";
  // The tags are balanced and a good record stands in front, so the depth of 1100 is the only
  // reason left for refusing this file.
  for (int i = 0; i < 1100; ++i) deep += "<a>";
  for (int i = 0; i < 1100; ++i) deep += "</a>";
  deep += "</W>";
  // Each text has one fault, paired with the result that names its kind. The file with bare 1251
  // bytes declares no encoding and so counts as UTF-8, where D0 must be followed by a byte from 80
  // to BF and E5 is not one.
  const struct {
    const char* what;
    std::string text;
    int32_t result;
  } cases[] = {
      {"empty", "", kNSIXmlMalformed},
      {"not closed", "<W><Warning Id=\"1\"></W>", kNSIXmlMalformed},
      {"no root", "<?xml version=\"1.0\"?>", kNSIXmlMalformed},
      {"a text, no XML", "Id=1", kNSIXmlMalformed},
      {"an unknown encoding", "<?xml version=\"1.0\" encoding=\"koi8-r\"?><W><Warning Id=\"1\"/></W>",
       kNSIXmlUnknownEncoding},
      {"a byte-order mark on a 1251 file",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1251\"?><W><Warning Id=\"1\"/></W>",
       kNSIXmlUnknownEncoding},
      {"1251 bytes in a UTF-8 file", "<W><Warning Id=\"1\" Text=\"\xD0\xE5\xEC\xEE\xED\xF2\"/></W>",
       kNSIXmlUnknownEncoding},
      {"nested deeper than the input check allows", deep, kNSIXmlMalformed},
      {"a document type in a 1251 file",
       "<?xml version=\"1.0\" encoding=\"windows-1251\"?><!DOCTYPE W><W><Warning Id=\"1\" Text=\"\xD0\"/></W>",
       kNSIXmlMalformed},
      {"a reference of no kind", "<W><Warning Id=\"1\" Text=\"&x;\"/></W>", kNSIXmlMalformed},
      {"more records than the bound", many, kNSIXmlTooManyRecords},
      {"more speeds than the bound", manySpeeds, kNSIXmlTooManyRecords},
  };
  for (const auto& c : cases) {
    CVelNSIXmlParser parser;
    NSIXmlRecords set;
    // Three stale records are put in first: a failed parse has to empty the set, not merely add
    // nothing to it.
    set.warnings.resize(3);
    EXPECT_EQ(parser.ParseWarningXml(c.text.c_str(), set), c.result) << c.what;
    EXPECT_TRUE(set.warnings.empty() && set.speeds.empty()) << c.what;
    // The document's faults fail the windows' parse too.
    NSIXmlRecords windows;
    // Compared for malformed files only. The files over the bounds hold Warning elements, which
    // the windows' parse does not collect.
    if (c.result == kNSIXmlMalformed) EXPECT_EQ(parser.ParsePossessionXml(c.text.c_str(), windows), c.result) << c.what;
  }
  // One parser and one set serve the calls that follow, so nothing of an earlier parse, failed or
  // not, may show in a later one.
  CVelNSIXmlParser parser;
  NSIXmlRecords set;
  EXPECT_EQ(parser.ParseWarningXml(nullptr, set), kNSIXmlMalformed);
  // A parser that finds no record of its kind succeeds with none.
  EXPECT_EQ(parser.ParsePossessionXml(kWarnings1251, set), kNSIXmlOk);
  EXPECT_TRUE(set.possessions.empty());
  // Numbers that are not whole numbers read as 0.
  ASSERT_EQ(parser.ParseWarningXml("<W><Warning Id=\"12x\" Track=\" 3 \" StartKm=\"99999999999\"/></W>", set), 0);
  // "12x" has a trailing letter and gives 0, " 3 " is read with its spaces ignored, and
  // 99999999999 is beyond a 32-bit number and gives 0 rather than a wrapped value.
  EXPECT_EQ(qz::Value(set.warnings[0].Id), 0);
  EXPECT_EQ(set.warnings[0].Track, 3);
  EXPECT_EQ(set.warnings[0].StartKm, 0);
}

TEST(NSIXmlTexts, DatesTimesAndTrackDesignations) {
  GameClock::Instance();  // the game's time zone
  // Seconds count from 1970/01/01 00:00 with no zone offset: 10:30 is 10 * 3600 + 30 * 60 = 37800,
  // and 25:00 is 86400 + 3600 = 90000. A text that cannot be read gives 0, the same value as
  // midnight of the first day, so a caller cannot tell these two apart.
  const struct {
    const char* date;
    const char* time;
    int32_t seconds;
  } dates[] = {
      {"1970/01/01", "10:30", 37800},
      {"70/1/2", "0:0", 86400},
      {"2026/12/31", "23:59", 1798761540},
      {"26/12/31", "23:59", 1798761540},
      {"1970/01/01", "25:00", 90000},  // carries into the next day
      {"1970/01/01", nullptr, 0},
      {"", "10:00", 0},
      {"1970-01-01", "10:00", 0},
      {"1970/01/01", "10.00", 0},
      {"1/", "10:00", 0},
      {"1970/01/01", "1:", 0},
      {"1970/01/01/0000000000000000000000000000000000000000", "10:00", 0},
  };
  for (const auto& d : dates)
    EXPECT_EQ(DateTimeFromTexts(d.date, d.time), d.seconds) << (d.date ? d.date : "-") << " " << (d.time ? d.time : "-");

  // The digits 1 and 4 are taken as they are, while 5 and the two-digit 12 give 0. The word is
  // known in all lower or all upper case but not with a single capital. Without a second station
  // the record concerns a station, and the track is 0 whatever the text says.
  const struct {
    int32_t esrTwo;
    const char* text;
    int32_t way;
  } tracks[] = {{12350, "1", 1}, {12350, "4", 4}, {12350, "5", 0}, {12350, "одн", 1}, {12350, "ОДН", 1},
                {12350, "Одн", 0}, {12350, "12", 0}, {12350, nullptr, 0}, {0, "2", 0}};
  for (const auto& t : tracks) {
    WarningRecord r = FreshWarningRecord();
    r.EsrTwo = t.esrTwo;
    // A value no case expects, so a result of 0 shows that the function wrote it and did not just
    // leave the field alone.
    r.Way = 9;
    WayFromText(r, t.text);
    EXPECT_EQ(qz::Value(r.Way), qz::Value(t.way)) << (t.text ? t.text : "-") << " " << t.esrTwo;
  }
}

TEST(NSIXmlTexts, WarningFromXmlDatesTakeTheirCenturyAndRefuseLongTexts) {
  GameClock::Instance();  // the game's time zone
  // Eight characters and 42 zeros make 50, the length at which a text is refused whatever it says.
  const std::string longDate = "2024/9/2" + std::string(42, '0');  // 50 characters
  // A two-digit year below 70 belongs to the 2000s: 37 is 2037 and still fits, while 69 is 2069,
  // past the last 32-bit second in January 2038, and gives 0. From 70 on it is 19yy, so 70/1/1
  // 1:00 is 3600.
  const struct {
    const char* what;
    std::string date, time;
    int32_t seconds;
  } cases[] = {
      {"short fields", "24/9/2", "8:05", 1725264300},
      {"a year below 70 is 20yy", "37/1/2", "0:00", 2114467200},
      {"20yy beyond the 32-bit second", "69/1/1", "0:00", 0},
      {"a year of 70 is 1970", "70/1/1", "1:00", 3600},
      {"a date of 50 characters", longDate, "8:05", 0},
      {"a time of 50 characters", "24/9/2", "8:05" + std::string(46, '0'), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DateTimeFromTexts(c.date.c_str(), c.time.c_str()), c.seconds) << c.what;
}

// 10:00 on day 0 in seconds, the moment at which the records made by Warning() begin.
constexpr int32_t T = 36000;

// The sample haul 12340-12350 (ways 1 and 2 from 104000 up) with the
// exchange's two feed catalogues.
class XmlWarnFeed : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    LoadLanguage(25);
    SetErrorFolder(dir_.path().string());
    ASSERT_TRUE(testsupport::CopySample(dir_.path() / "model"));
    ASSERT_TRUE(LoadSampleModel(dir_.path() / "model"));
    BuildSpanTable();
    // ErrorLog() reads serious.err in this folder, so it has to be the error folder from here on,
    // after the model is loaded.
    SetErrorFolder(dir_.path().string());
    GameClock::Instance().Set(T, 0);
    SetNextWarningMoment(kNoDueWarning);
    fs::create_directories(warnings_);
    fs::create_directories(windows_);
    // The ini is the only place that names the two catalogues. It must be written and set as the
    // profile before Ap70Init, and the folders it names already exist by then.
    const std::string ini = dir_.Write("ambrin.ini", std::string("[настройка]\r\nвариант_АП70=") +
                                                         ResourceText(kTextAp70VariantFiles).narrow +
                                                         "\r\nкаталог_предупреждений=" + warnings_.string() +
                                                         "\r\nкаталог_окон=" + windows_.string() + "\r\n");
    ASSERT_TRUE(ProfileSetFile(ini.c_str()));
    Ap70Init();
  }
  // Imported numbers, the warnings table, the exchange mode, the record store and the station
  // table outlive the fixture, so they are emptied here or the next test would find this one's
  // records. The current folder is moved out of dir_ before dir_ is destroyed, because Windows
  // does not delete a folder that is current.
  void TearDown() override {
    ClearImportedWarningIds();
    ClearWarningsTable();
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    StationTable().clear();
    fs::current_path(fs::temp_directory_path());
  }
  // Gives copies of the records, so a result taken before an import still shows the old state;
  // call it again to see a change. A slot the table does not hand out is skipped.
  static std::vector<WarningRecord> Warnings() {
    std::vector<WarningRecord> out;
    for (size_t i = 0; i < WarningsTableCount(); ++i) {
      WarningEntry e;
      if (WarningsTableAt(i, e)) out.push_back(e.record);
    }
    return out;
  }
  void Drop(const fs::path& folder, const std::string& name, const std::string& text, int age = 10) {
    testsupport::WriteFile((folder / name).string(), text);
    // The write time is set back by age seconds. The tests use it to fix the order in which files
    // are taken, which would be uncertain for files written within the same instant.
    fs::last_write_time(folder / name, fs::file_time_type::clock::now() - std::chrono::seconds(age));
  }
  std::string ErrorLog() const { return testsupport::ReadFile(dir_.path() / "serious.err"); }
  // A warning record of the feed on the haul's way 2.
  static std::string Warning(const std::string& id, int speed, const std::string& from = "105/6",
                             const std::string& extra = "", int track = 2) {
    // "105/6" is cut at the slash into kilometre 105 and picket 6; the slash must be there. The
    // end is fixed at 106.9, so a start should not lie beyond that.
    const std::string km = from.substr(0, from.find('/')), pk = from.substr(from.find('/') + 1);
    return "<Warning Id=\"" + id + "\" StationFromECP=\"12340\" StationToECP=\"12350\" Track=\"" + std::to_string(track) + "\" StartKm=\"" + km +
           "\" StartPicket=\"" + pk + "\" EndKm=\"106\" EndPicket=\"9\" FunctionFromDate=\"1970/01/01\"" +
           " FunctionFromTime=\"10:00\" FunctionToDate=\"1970/01/01\" FunctionToTime=\"12:00\"" + extra +
           "><Speed Category=\"Пассажирские\" Value=\"" + std::to_string(speed) + "\"/></Warning>";
  }
  // The declaration matches the test's literals, which are 1251 bytes; records are put in as they
  // are, so a broken one makes the whole file broken.
  static std::string File(const std::string& records) {
    return "<?xml version=\"1.0\" encoding=\"windows-1251\"?><Warnings>" + records + "</Warnings>";
  }

  GameSlots game_;
  testsupport::TempFolder dir_{"xml-feeds"};
  // Members are initialised in the order they are declared, so dir_ has to stay above these two
  // paths built from it.
  fs::path warnings_ = dir_.path() / "warnings";
  fs::path windows_ = dir_.path() / "windows";
};

TEST_F(XmlWarnFeed, ARecordBecomesAWarningAndALaterRecordOfTheSameIdChangesIt) {
  // The result counts the records read, not the warnings made: two records with one Id give 2 here
  // and a single warning below.
  ASSERT_EQ(ImportWarningsXml(File(Warning("51", 40, "105/6", " Text=\"Ремонт пути\"") + Warning("51", 25)).c_str()),
            2);
  std::vector<WarningRecord> got = Warnings();
  ASSERT_EQ(got.size(), 1u) << ErrorLog() << WarningLastError();
  const WarningRecord w = got[0];
  EXPECT_EQ(qz::Value(w.Vpas), 25) << "the second record changed the first one's warning";
  EXPECT_EQ(qz::Value(w.Vgr), 0);
  // 10:00 and 12:00 on day 0 are 36000 and 43200.
  EXPECT_EQ(qz::Value(w.TimeStart), 36000);
  EXPECT_EQ(qz::Value(w.TimeEnd), 43200);
  EXPECT_EQ(qz::Value(w.Org), kXmlWarningOrg);
  EXPECT_EQ(qz::Value(w.Cause), kXmlWarningCause);
  // The link from the feed's Id to the warning's own number is what lets a later record find its
  // warning; the flag is false for warnings and true for windows.
  EXPECT_EQ(ImportedWarningNumber(51, false), qz::Value(w.Id));

  // A later file with that Id changes it again; a new Id makes another.
  ImportWarningsXml(File(Warning("51", 15) + Warning("52", 60, "104/1", "", 1)).c_str());
  // The sum 15 + 60 = 75 holds whichever of the two stands first in the table.
  got = Warnings();
  ASSERT_EQ(got.size(), 2u) << ErrorLog();
  EXPECT_EQ(got[0].Vpas + got[1].Vpas, 75);
  // Forgetting goes by the warning's own number, not by the feed's Id. The number read after the
  // first file still works because changing a warning keeps its number.
  ForgetImportedWarning(w.Id);
  EXPECT_EQ(ImportedWarningNumber(51, false), 0);
}

TEST_F(XmlWarnFeed, BadRecordsAreLoggedOrDroppedAndTheRestOfTheFileStillImported) {
  // Each record fails at a different check, in the order station codes, polygon, dates, speeds,
  // zone. Stations of another polygon are no error, since the feed may cover more than this game,
  // and so leave no line.
  const struct {
    const char* what;
    std::string record;
    const char* logged;  // nullptr: dropped without a line
  } cases[] = {
      {"a bad first station", "<Warning Id=\"1\" StationFromECP=\"99\"/>", "(Id=1) StationFromECP=99"},
      {"a bad end station", "<Warning Id=\"2\" StationFromECP=\"12340\" StationToECP=\"7\"/>",
       "(Id=2) StationToECP=7"},
      {"another polygon's stations", "<Warning Id=\"3\" StationFromECP=\"55550\" StationToECP=\"55560\"/>", nullptr},
      {"no start date", "<Warning Id=\"4\" StationFromECP=\"12340\" StationToECP=\"12350\"/>",
       "(Id=4) FunctionFromDate=???"},
      {"only speeds of 0",
       "<Warning Id=\"5\" StationFromECP=\"12340\" StationToECP=\"12350\" FunctionFromDate=\"1970/1/1\" "
       "FunctionFromTime=\"10:00\" FunctionToDate=\"1970/1/1\" FunctionToTime=\"11:00\"><Speed Category=\"Грузовые\" "
       "Value=\"0\"/></Warning>",
       "(Id=5) Устан-я скорость неизвестно"},
      {"a zone outside the haul", Warning("6", 40, "90/0"), "(Id=6)  с 90.0 по 106.9 км"},
  };
  std::string file;
  for (const auto& c : cases) file += c.record;
  // The good record goes last, so it is imported only if none of the six before it ends the run
  // through the file.
  file += Warning("8", 40);
  // Six refused records and the good one: refused records are counted too.
  ASSERT_EQ(ImportWarningsXml(File(file).c_str()), 7);
  ASSERT_EQ(Warnings().size(), 1u) << ErrorLog();
  EXPECT_EQ(ImportedWarningNumber(8, false), qz::Value(Warnings()[0].Id));
  const std::string log = ErrorLog();
  for (const auto& c : cases) {
    if (c.logged) EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << "\n" << log;
  }
  EXPECT_EQ(log.find("Id=3"), std::string::npos);
}

TEST_F(XmlWarnFeed, AStartMoreThanTenDaysAheadIsRefusedAndExactlyTenDaysIsTaken) {
  // 10 days after 10:00 on day 0 is 10:00 on day 10.
  const std::string at = " FunctionFromDate=\"1970/01/11\" FunctionFromTime=\"10:00\"";
  // The two records lie on different tracks, so the one that is taken cannot affect the other and
  // only the start time decides.
  std::string ten = Warning("20", 40), late = Warning("21", 40, "104/1", "", 1);
  // The new text is exactly as long as the one it replaces, so replacing at.size() characters
  // leaves the rest of the record untouched.
  ten.replace(ten.find(" FunctionFromDate"), at.size(), at);
  const std::string lateAt = " FunctionFromDate=\"1970/01/11\" FunctionFromTime=\"10:01\"";
  late.replace(late.find(" FunctionFromDate"), lateAt.size(), lateAt);
  // The end moves to day 11, as it would otherwise come before the start. Only the 10 characters
  // of the date are replaced; the search includes the following attribute name to hit the end date
  // and not the start.
  for (std::string* r : {&ten, &late}) r->replace(r->find("1970/01/01\" FunctionToTime"), 10, "1970/01/12");
  ImportWarningsXml(File(ten + late).c_str());
  EXPECT_NE(ImportedWarningNumber(20, false), 0) << ErrorLog();
  // The clock stands at 36000, so the limit is 36000 + 864000 = 900000. The first record starts
  // exactly there, this one 60 seconds later.
  EXPECT_EQ(ImportedWarningNumber(21, false), 0);
  EXPECT_NE(ErrorLog().find("(Id=21)  FunctionFromDate=1970/01/11 FunctionFromTime=10:01"), std::string::npos);
}

// In the first window the station field 1234 wins over the start station 99, which would be
// refused as a code. The second lacks its start time and is logged, the third lacks its end
// station and makes no window.
TEST_F(XmlWarnFeed, XmlWindPossessionsBecomeWindowsOnTheirTrack) {
  const std::string file =
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?><Windows>"
      "<Window Id=\"-5\" StationECP=\"1234\" StationFromECP=\"99\" StationToECP=\"12350\" Track=\"одн\""
      " StartKm=\"105\" StartPicket=\"0\" EndKm=\"105\" EndPicket=\"5\" WndStartDate=\"1970/01/01\""
      " WndStartTime=\"11:00\" WndStopDate=\"1970/01/01\" WndStopTime=\"13:00\" Text=\"Окно\"/>"
      "<Window Id=\"6\" StationFromECP=\"12340\" StationToECP=\"12350\" WndStartDate=\"1970/01/01\"/>"
      "<Window Id=\"7\" StationFromECP=\"12340\" WndStartDate=\"1970/01/01\" WndStartTime=\"11:00\""
      " WndStopDate=\"1970/01/01\" WndStopTime=\"13:00\"/>"
      "</Windows>";
  ASSERT_EQ(ImportPossessionsXml(file.c_str()), 3);
  const std::vector<WarningRecord> got = Warnings();
  ASSERT_EQ(got.size(), 1u) << ErrorLog();
  const WarningRecord w = got[0];
  EXPECT_EQ(qz::Value(w.Way), 1);
  // A record with no speed in any of the three fields is what marks a window, as opposed to a
  // speed limit.
  EXPECT_EQ(w.Vpas + w.Vgr + w.Vels, 0) << "a window";
  EXPECT_EQ(qz::Value(w.DistanceFrom), 105000);
  EXPECT_EQ(qz::Value(w.DistanceTo), 105500);
  EXPECT_EQ(WarningCommentText(w), "Окно");
  EXPECT_EQ(ImportedWarningNumber(-5, true), qz::Value(w.Id));
  // Windows and warnings keep their Ids apart, so the same Id in both feeds does not make one
  // overwrite the other.
  EXPECT_EQ(ImportedWarningNumber(-5, false), 0);
  EXPECT_NE(ErrorLog().find("ERROR: окно (Id=6) WndStartTime=???"), std::string::npos);
  EXPECT_EQ(ImportedWarningNumber(7, true), 0) << "a station window without an end station";
}

TEST_F(XmlWarnFeed, TheTasksTakeOneFileARunByTheGameClockAndMakeAParserOnlyForAFileTaken) {
  // The counter belongs to the whole process and other tests raise it too, so only differences
  // from this value mean anything.
  const uint64_t made = CVelNSIXmlParser::MadeCount();
  XmlWarn_Opros();
  XmlWind_Opros();
  EXPECT_EQ(CVelNSIXmlParser::MadeCount(), made) << "both catalogues empty";

  // The ages set the order, oldest first: the DEL_ file, a.xml, the damaged b.xml, then c.xml,
  // which repeats the Id of a.xml. One run takes one file.
  Drop(warnings_, "DEL_1.xml", File(Warning("70", 30)), 300);
  Drop(warnings_, "a.xml", File(Warning("71", 40)), 200);
  Drop(warnings_, "b.xml", "<Warnings><Warning", 100);
  Drop(warnings_, "c.xml", File(Warning("71", 20)), 50);
  // The empty listing above rests the catalogue 3 game seconds; the tasks
  // run every 2.
  for (int32_t t = T; t <= T + 2; t += 2) {
    GameClock::Instance().Set(t, 0);
    XmlWarn_Opros();
  }
  // At T and T + 2 the catalogue is still resting, so nothing has been taken although files are
  // waiting; T + 4 is the first run past the 3 seconds.
  EXPECT_EQ(fs::exists(warnings_ / "DEL_1.xml"), true);
  GameClock::Instance().Set(T + 4, 0);
  XmlWarn_Opros();
  EXPECT_FALSE(fs::exists(warnings_ / "DEL_1.xml"));
  EXPECT_EQ(CVelNSIXmlParser::MadeCount(), made) << "the DEL_ file is consumed unparsed";
  // Warning 70 inside the DEL_ file was never imported, though its content is well formed.
  EXPECT_TRUE(Warnings().empty());

  GameClock::Instance().Set(T + 6, 0);
  XmlWarn_Opros();
  // The first parser of this test: one is made when a file is really going to be parsed.
  EXPECT_EQ(CVelNSIXmlParser::MadeCount(), made + 1);
  ASSERT_EQ(Warnings().size(), 1u) << ErrorLog();
  EXPECT_EQ(qz::Value(Warnings()[0].Vpas), 40);

  GameClock::Instance().Set(T + 8, 0);
  XmlWarn_Opros();  // the damaged file: dropped, nothing imported
  // A damaged file is removed like a good one. If it stayed, it would be the oldest again at the
  // next run and hold back c.xml.
  EXPECT_FALSE(fs::exists(warnings_ / "b.xml"));
  EXPECT_NE(ErrorLog().find("не разобран"), std::string::npos);
  EXPECT_EQ(qz::Value(Warnings()[0].Vpas), 40);

  GameClock::Instance().Set(T + 10, 0);
  XmlWarn_Opros();
  ASSERT_EQ(Warnings().size(), 1u);
  EXPECT_EQ(qz::Value(Warnings()[0].Vpas), 20) << "the same Id in a later file";
  EXPECT_TRUE(fs::is_empty(warnings_));

  Drop(windows_, "w.xml", "<Windows/>");
  GameClock::Instance().Set(T + 12, 0);
  XmlWind_Opros();
  EXPECT_TRUE(fs::is_empty(windows_));
  // Four files were parsed: a.xml, the damaged b.xml, c.xml and w.xml. A feed without records
  // still costs a parser and is still consumed.
  EXPECT_EQ(CVelNSIXmlParser::MadeCount(), made + 4);
}

}  // namespace

namespace {

// Records built as the parser leaves them: the texts and speeds in the set.
NSIXmlWarning XmlWarning(NSIXmlRecords& set, int64_t id, std::initializer_list<std::pair<const char*, int>> speeds,
                         bool withEndDate = true) {
  // All fields start at 0, which for a text field stands for an absent attribute. The record holds
  // only places within the set, so it must be used with the same set it was built in.
  NSIXmlWarning w{};
  w.Id = id;
  w.StationFromECP = 12340;
  w.StationToECP = 12350;
  w.Track = 2;
  w.StartKm = 105;
  w.StartPicket = 6;
  w.EndKm = 106;
  w.EndPicket = 9;
  w.FunctionFromDate = set.AddText("1970/01/01");
  w.FunctionFromTime = set.AddText("10:00");
  w.FunctionToDate = withEndDate ? set.AddText("1970/01/01") : 0;
  w.FunctionToTime = set.AddText("12:00");
  // The start of the record's run of speeds is noted before they are added. They have to stay next
  // to each other, because the record knows them only by this start and SpeedCount.
  w.Speeds = static_cast<uint32_t>(set.speeds.size());
  for (const auto& [category, speed] : speeds) {
    NSIXmlSpeed s{};
    s.Category = set.AddText(category);
    s.Speed = speed;
    set.speeds.push_back(s);
  }
  w.SpeedCount = static_cast<int32_t>(speeds.size());
  return w;
}

NSIXmlPossession XmlPossession(NSIXmlRecords& set, int64_t id, int32_t stationEcp, bool withStopTime = true) {
  // StationFromECP stays 0 here, so the station comes from StationECP unless a test fills in the
  // other field.
  NSIXmlPossession p{};
  p.Id = id;
  p.StationECP = stationEcp;
  p.StationToECP = 12350;
  p.Track = set.AddText("2");
  p.StartKm = 105;
  p.StartPicket = 6;
  p.EndKm = 106;
  p.EndPicket = 9;
  p.WndStartDate = set.AddText("1970/01/01");
  p.WndStartTime = set.AddText("10:00");
  p.WndStopDate = set.AddText("1970/01/01");
  // 0 stands for a missing stop time, which the import reports.
  p.WndStopTime = withStopTime ? set.AddText("11:00") : 0;
  return p;
}

}  // namespace

TEST_F(XmlWarnFeed, ImportWarningTakesAnySpeedSetAndDropsAllZeroWithItsLine) {
  NSIXmlRecords set;
  // The log may already hold lines, so silence is checked by comparing with this copy and not with
  // an empty text.
  const std::string before = ErrorLog();
  // The set is passed by reference, so the texts and speeds added while the record is built are in
  // it when the import starts. One speed other than 0 is enough for the record to be taken.
  ImportWarningRecord(set, XmlWarning(set, 11, {{"Пассажирские", 0}, {"Грузовые", 0}, {"Электросекции", 40}}));
  ASSERT_EQ(Warnings().size(), 1u);
  EXPECT_EQ(qz::Value(Warnings()[0].Vels), 40);
  EXPECT_EQ(qz::Value(Warnings()[0].Vpas), 0);
  EXPECT_EQ(ErrorLog(), before);
  // A record lacking only its end date is dropped without a line.
  ImportWarningRecord(set, XmlWarning(set, 12, {{"Грузовые", 50}}, false));
  EXPECT_EQ(Warnings().size(), 1u);
  EXPECT_EQ(ErrorLog(), before);
  ImportWarningRecord(set, XmlWarning(set, 13, {{"Пассажирские", 0}, {"Грузовые", 0}}));
  EXPECT_EQ(Warnings().size(), 1u);
  EXPECT_NE(ErrorLog().find("ERROR: предупреждение (Id=13) Устан-я скорость неизвестно, заданная скорость=0"),
            std::string::npos);
  // The same Id again changes its warning: the table keeps one.
  const uint16_t number = ImportedWarningNumber(11, false);
  // 0 means that no warning is known for the Id, so without this check the comparison of numbers
  // below could pass for nothing.
  ASSERT_NE(number, 0);
  ImportWarningRecord(set, XmlWarning(set, 11, {{"Грузовые", 25}}));
  ASSERT_EQ(Warnings().size(), 1u);
  EXPECT_EQ(qz::Value(Warnings()[0].Id), number);
  EXPECT_EQ(qz::Value(Warnings()[0].Vgr), 25) << "the \"Грузовые\" speed is the freight one";
}

TEST_F(XmlWarnFeed, ImportPossessionWidensAFourDigitStationAndForgetsByNumber) {
  NSIXmlRecords set;
  // 1234 is checked as 12340, the sample's station: the window is taken.
  ImportPossessionRecord(set, XmlPossession(set, 21, 1234));
  ASSERT_EQ(Warnings().size(), 1u);
  EXPECT_EQ(qz::Value(Warnings()[0].EsrOne), 12340);
  EXPECT_TRUE(IsTrackWorkWindow(Warnings()[0]));
  // A valid code of no station of the polygon: dropped without a line.
  const std::string before = ErrorLog();
  // 3456 is widened to 34560, a proper code that the sample polygon does not have.
  ImportPossessionRecord(set, XmlPossession(set, 22, 3456));
  EXPECT_EQ(Warnings().size(), 1u);
  EXPECT_EQ(ErrorLog(), before);
  ImportPossessionRecord(set, XmlPossession(set, 23, 1234, false));
  EXPECT_NE(ErrorLog().find("ERROR: окно (Id=23) WndStopTime=????"), std::string::npos);
  ImportWarningRecord(set, XmlWarning(set, 24, {{"Пассажирские", 40}}));
  const uint16_t window = ImportedWarningNumber(21, true), warning = ImportedWarningNumber(24, false);
  ASSERT_NE(window, 0);
  ASSERT_NE(warning, 0);
  // Only the window's link goes; warning 24 keeps its own until all links are cleared at the end.
  ForgetImportedWarning(window);
  EXPECT_EQ(ImportedWarningNumber(21, true), 0);
  EXPECT_EQ(ImportedWarningNumber(24, false), warning);
  ClearImportedWarningIds();
  EXPECT_EQ(ImportedWarningNumber(24, false), 0);
}

namespace {

TEST_F(XmlWarnFeed, WarningFromXmlConvertsByTheImportsNamesPlacesSpeedsAndTracks) {
  NSIXmlRecords set;
  // The conversion is called directly here, without the import's checks of polygon, zone and
  // speeds. That is why a record whose only category is unknown converts with three speeds of 0,
  // although the import refuses a record without any speed.
  const struct {
    const char* what;
    int32_t from, to;
    std::initializer_list<std::pair<const char*, int>> speeds;
    bool converted;
    int32_t esrOne, esrTwo, vpas, vgr, vels;
  } warnings[] = {
      {"speeds by their categories", 12340, 12350, {{"Пассажирские", 60}, {"Грузовые", 40}, {"Электросекции", 50}}, true,
       12340, 12350, 60, 40, 50},
      {"four-digit stations are widened", 1234, 1235, {{"Грузовые", 40}}, true, 12340, 12350, 0, 40, 0},
      {"another category sets nothing", 12340, 12350, {{"Прочие", 40}}, true, 12340, 12350, 0, 0, 0},
      {"a bad first station", 999, 12350, {{"Грузовые", 40}}, false, 0, 0, 0, 0, 0},
      {"a bad second station", 12340, 123456, {{"Грузовые", 40}}, false, 0, 0, 0, 0, 0},
  };
  for (const auto& c : warnings) {
    NSIXmlWarning xml = XmlWarning(set, 31, c.speeds);
    xml.StationFromECP = c.from;
    xml.StationToECP = c.to;
    WarningRecord r;
    ASSERT_EQ(ConvertWarningRecord(r, set, xml), c.converted) << c.what;
    // Both stations are 0 after a refusal, even where the first code was good and only the second
    // was bad, so no half-filled record is left behind.
    EXPECT_EQ(qz::Value(r.EsrOne), c.esrOne) << c.what;
    EXPECT_EQ(qz::Value(r.EsrTwo), c.esrTwo) << c.what;
    if (!c.converted) continue;
    EXPECT_EQ(qz::Value(r.Vpas), c.vpas) << c.what;
    EXPECT_EQ(qz::Value(r.Vgr), c.vgr) << c.what;
    EXPECT_EQ(qz::Value(r.Vels), c.vels) << c.what;
    EXPECT_EQ(qz::Value(r.DistanceFrom), 105600) << c.what;
    EXPECT_EQ(qz::Value(r.DistanceTo), 106900) << c.what;
    EXPECT_EQ(qz::Value(r.Way), 2) << c.what;
    // This record never enters the warnings table, so the test has to release its heap buffer
    // itself.
    FreeHeapBuffer(r);
  }

  // Station 34560 is accepted although the polygon lacks it, since that check belongs to the
  // import. An unreadable track such as "5" gives 0 and does not refuse the window, and with no
  // end station even "2" gives 0.
  const struct {
    const char* what;
    int32_t station, from, to;
    const char* track;
    int32_t esrOne, way;
  } possessions[] = {
      {"the station field first", 3456, 12340, 12350, "ОДН", 34560, 1},
      {"else the start station", 0, 1234, 12350, "5", 12340, 0},
      {"a station window has no track", 12340, 0, 0, "2", 12340, 0},
  };
  for (const auto& c : possessions) {
    NSIXmlPossession xml = XmlPossession(set, 41, c.station);
    xml.StationFromECP = c.from;
    xml.StationToECP = c.to;
    xml.Track = set.AddText(c.track);
    // Start and end are the same point, kilometre 12 and picket 3, which is 12300 metres.
    xml.StartKm = xml.EndKm = 12;
    xml.StartPicket = xml.EndPicket = 3;
    WarningRecord r;
    ASSERT_TRUE(ConvertPossessionRecord(r, set, xml)) << c.what;
    EXPECT_EQ(qz::Value(r.EsrOne), c.esrOne) << c.what;
    EXPECT_EQ(qz::Value(r.Way), c.way) << c.what;
    EXPECT_EQ(qz::Value(r.DistanceFrom), 12300) << c.what;
    EXPECT_TRUE(IsTrackWorkWindow(r)) << c.what;
    EXPECT_EQ(qz::Value(r.TimeStart), DateTimeFromTexts("1970/01/01", "10:00")) << c.what;
    FreeHeapBuffer(r);
  }
}

}  // namespace

namespace {

TEST_F(XmlWarnFeed, ImportWarningAndImportPossessionCheckOnePointAsA99MetreStretchAndDropAZoneOffTheHaul) {
  int32_t span[2];
  SpanEndCoordinates(span, 12340, 12350, 2);
  // The two ends may come in either direction of the kilometre count, so the larger one is looked
  // for.
  const int32_t hi = std::max(span[0], span[1]);
  ASSERT_GT(hi, 0);
  // The last point whose 99 metres still lie on the haul, and the next one.
  const int32_t inside = (hi - 99) / 100 * 100, beyond = inside + 100;
  // Needed for the test to mean anything: the point itself is on the haul, so only the added 99
  // metres can be the reason for refusing it. It fails for an end whose last two digits are 99.
  ASSERT_LE(beyond, hi) << "the next point itself lies on the haul";
  NSIXmlRecords set;
  const struct {
    const char* what;
    bool possession;
    int64_t id;
    int32_t at;
    bool taken;
  } cases[] = {
      {"a warning at the last point", false, 61, inside, true},
      {"a warning a picket further", false, 62, beyond, false},
      {"a window a picket further", true, 64, beyond, false},
  };
  for (const auto& c : cases) {
    // 109900 splits into kilometre 109 and picket 9.
    const int32_t km = c.at / 1000, picket = c.at % 1000 / 100;
    const std::string before = ErrorLog();
    if (c.possession) {
      NSIXmlPossession p = XmlPossession(set, c.id, 12340);
      p.Text = set.AddText("Ремонт");
      p.StartKm = p.EndKm = km;
      p.StartPicket = p.EndPicket = picket;
      ImportPossessionRecord(set, p);
    } else {
      // No speed of 0: no closure, which the haul's end would refuse.
      NSIXmlWarning w = XmlWarning(set, c.id, {{"Пассажирские", 40}, {"Грузовые", 40}, {"Электросекции", 40}});
      w.StartKm = w.EndKm = km;
      w.StartPicket = w.EndPicket = picket;
      ImportWarningRecord(set, w);
    }
    EXPECT_EQ(ImportedWarningNumber(c.id, c.possession) != 0, c.taken) << c.what;
    // Start and end are printed alike because the record names one point; the added 99 metres do
    // not appear in the line.
    const std::string line = std::string(c.possession ? "ERROR: окно" : "ERROR: предупреждение") + " (Id=" +
                             std::to_string(c.id) + ")  с " + std::to_string(km) + "." + std::to_string(picket) +
                             " по " + std::to_string(km) + "." + std::to_string(picket) + " км разметка в метрах";
    // The line has to be there exactly when the record was refused, so a record that is taken must
    // not log it either.
    EXPECT_EQ(ErrorLog().find(line) != std::string::npos, !c.taken) << c.what << "\n" << ErrorLog().substr(before.size());
  }
  // Only the warning taken entered the table: the window off the haul was
  // not applied without its text.
  EXPECT_EQ(Warnings().size(), 1u);
}

}  // namespace
