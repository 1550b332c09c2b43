// The information centre's regulation of speed warnings on the sample:
// the reference tables of fixed columns, each 70-character line read into
// a span or station warning, and the older regulation's warnings removed.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "Dspr/WarningApply.h"
#include "Spy/SpyRegulation.h"
#include "platform/codepage.h"
#include "qzlib/Packed.h"
#include "qzlib/WarningRecord.h"
#include "qzlib/profile.h"
#include "spy_sample.h"
#include "wl/lang.h"

namespace {

// A line of `width` blanks with the texts at their columns.
std::string Columns(size_t width, std::initializer_list<std::pair<size_t, std::string>> fields) {
  // Offsets count bytes of the narrow encoding. Each text overwrites exactly as many blanks as it
  // is long, so the line keeps its width as long as a field ends inside it; a longer one would
  // stretch the line.
  std::string line(width, ' ');
  for (const auto& [at, text] : fields) line.replace(at, text.size(), text);
  return line;
}

// A regulation line: number, stations, track, place, reason, speed, length,
// date; the ":" marks where the form puts them.
std::string Line(const std::string& stations, const std::string& track, const std::string& place,
                 const std::string& speed = "040", const std::string& length = "001.0", char mark = ':') {
  std::string line = Columns(70, {{0, "07"}, {3, stations}, {15, track}, {23, place}, {39, "РЕМПУТ"}, {54, speed},
                                  {58, length}, {64, "020924"}});
  // The separators are written after the fields, so a text that runs into one is overwritten there
  // and the form stays valid. Column 2 is set apart because a caller may want another mark than
  // ":".
  for (const size_t at : {14u, 22u, 38u, 53u, 57u, 63u}) line[at] = ':';
  line[2] = mark;
  return line;
}

// Kilometre and picket as metres.
constexpr int32_t Km(int32_t km, int32_t pk) { return km * 1000 + pk * 100; }

// Supplies the reference tables a line is resolved against: two stations, two tracks and one
// reason. GoogleTest builds a new fixture for each test, so a test may change the tables without
// affecting the next.
class RegulationTest : public SpySampleTest {
 protected:
  void SetUp() override {
    SpySampleTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be checked
    // here before the sample is used.
    if (HasFatalFailure()) return;
    LoadLanguage(25);
    // The three inputs also vary the line ends: CRLF here, a bare LF for the tracks and none after
    // the single reason. The short third line has to be dropped, which leaves two stations.
    ReadRegulationStations(Columns(29, {{0, "12340"}, {8, "01"}, {12, "Березино"}, {24, "БРЗ"}}) + "\r\n" +
                               Columns(29, {{0, "12350"}, {8, "02"}, {12, "Озерная"}, {24, "ОЗР"}}) + "\r\n" +
                               "short line\r\n",
                           tables_);
    ReadRegulationTracks(Columns(20, {{0, "01"}, {4, "главный"}, {15, "1"}}) + "\n" +
                             Columns(20, {{0, "02"}, {4, "второй"}, {15, "2"}}) + "\n",
                         tables_);
    texts_ = RegulationTexts::OfPack();
    // A Latin "PEMПУT" is read as the Cyrillic "РЕМПУТ".
    ReadRegulationReasons(Columns(49, {{0, "0001"}, {6, "ремонт пути"}, {28, "PEMПУT"}, {44, "00001"}}), tables_);
  }
  RegulationTables tables_;
  RegulationTexts texts_;
};

TEST_F(RegulationTest, TheReferenceTablesAreCutByTheirColumns) {
  ASSERT_EQ(tables_.stations.size(), 2u);
  EXPECT_EQ(tables_.stations[1].code, 12350);
  EXPECT_EQ(tables_.stations[1].number, 2);
  EXPECT_EQ(tables_.stations[1].name, "Озерная");
  EXPECT_EQ(tables_.stations[1].shortName, "ОЗР");
  ASSERT_EQ(tables_.tracks.size(), 2u);
  EXPECT_EQ(tables_.tracks[1].number, 2);
  ASSERT_EQ(tables_.reasons.size(), 1u);
  EXPECT_EQ(tables_.reasons[0].key, "РЕМПУТ");
  EXPECT_EQ(tables_.reasons[0].text, "ремонт пути");
  EXPECT_TRUE(tables_.Ready());
}

TEST_F(RegulationTest, ASpanLineIsLocatedByKilometreAndPicket) {
  struct Case {
    std::string line;
    bool used;
    // The range is in metres: "012.3" becomes 12 * 1000 + 3 * 100 = 12300. With a start and a
    // length, 12.3 and 1.2 end at 13.5, but 12.8 and 0.4, where the pickets carry, are expected to
    // end at 13.1. The zeros in refused rows are never compared.
    int32_t from, to, way;
  } cases[] = {
      {Line("БРЗ  -ОЗР", "1Н", "  012.3-014.5"), true, Km(12, 3), Km(14, 5), 1},
      // A start and a length: pickets 8 + 4 carry a kilometre.
      {Line("БРЗ  -ОЗР", "2Ч", " 012.8", "040", "000.4"), true, Km(12, 8), Km(13, 1), 2},
      {Line("БРЗ  -ОЗР", "1О", " 012.3", "025", "001.2"), true, Km(12, 3), Km(13, 5), 0},
      {Line("БРЗ  -ОЗР", "1Н", "  000.0-014.5"), false, 0, 0, 0},
      {Line("БРЗ  -ОЗР", "1Н", "  012.3-014.5", "000"), false, 0, 0, 0},
      {Line("БРЗ  -ОЗР", "1Н", " 012.3", "040", "000.0"), false, 0, 0, 0},
      {Line("БРЗ  -ХХХ", "1Н", "  012.3-014.5"), false, 0, 0, 0},
      {Line("БРЗ  -ОЗР", "9Н", "  012.3-014.5"), false, 0, 0, 0},
      {Line("БРЗ  -ОЗР", "1Ж", "  012.3-014.5"), false, 0, 0, 0},
      {Line("БРЗ  -ОЗР", "1Н", "  99999999.3-1"), false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The width is checked first, so that a refused row is refused for its content and not for its
    // length.
    ASSERT_EQ(c.line.size(), 70u);
    WarningRecord w{};
    std::string reason;
    ASSERT_EQ(ReadRegulationLine(c.line, tables_, texts_, w, reason), c.used);
    if (!c.used) continue;
    EXPECT_EQ(qz::Value(w.Type), 1);
    // The line holds only the short names; the codes come from the station table, БРЗ giving 12340
    // and ОЗР 12350.
    EXPECT_EQ(qz::Value(w.EsrOne), 12340);
    EXPECT_EQ(qz::Value(w.EsrTwo), 12350);
    EXPECT_EQ(qz::Value(w.DistanceFrom), c.from);
    EXPECT_EQ(qz::Value(w.DistanceTo), c.to);
    EXPECT_EQ(qz::Value(w.Way), c.way);
    // The form has a single speed column, and it fills both speeds.
    EXPECT_EQ(qz::Value(w.Vpas), qz::Value(w.Vels));
    EXPECT_EQ(qz::Value(w.TimeEnd), kWarningUntilCancelled);
    EXPECT_EQ(qz::Value(w.Flags) & kRegulationFlag, kRegulationFlag);
    // The number "07" appears without its leading zero, and the reason as the table's text instead
    // of its key.
    EXPECT_EQ(reason, std::string(ResourceText(kTextRegulationSource).narrow) + "-7:\r\nремонт пути");
  }
}

TEST_F(RegulationTest, OnlyALineOfTheExactFormIsUsed) {
  const std::string good = Line("БРЗ  -ОЗР", "1Н", "  012.3-014.5");
  std::vector<std::string> bad;
  // Every bad line is a copy of the good one with a single defect, so a wrong acceptance points at
  // one rule: a separator, a length of 69 or 71, the number 00, or a mark other than ":" and "+".
  for (const size_t at : {14u, 22u, 38u, 53u, 57u, 63u}) bad.push_back(std::string(good).replace(at, 1, " "));
  bad.push_back(good.substr(0, 69));
  bad.push_back(good + " ");
  bad.push_back(std::string(good).replace(0, 2, "00"));
  bad.push_back(std::string(good).replace(2, 1, "-"));
  WarningRecord w{};
  std::string reason;
  for (const std::string& line : bad) EXPECT_FALSE(ReadRegulationLine(line, tables_, texts_, w, reason)) << line;
  // "+" marks the warning in its text.
  ASSERT_TRUE(ReadRegulationLine(std::string(good).replace(2, 1, "+"), tables_, texts_, w, reason));
  EXPECT_NE(reason.find(ResourceText(kTextRegulationMarked).narrow), std::string::npos);
}

TEST_F(RegulationTest, AStationLineNamesItsTrackWithTheTrackSuffix) {
  WarningRecord w{};
  std::string reason;
  ASSERT_TRUE(ReadRegulationLine(Line("БРЗ", "1Н", "I,стрелка"), tables_, texts_, w, reason));
  EXPECT_EQ(qz::Value(w.Type), 2);
  // For a station warning this field carries the address of an object, not metres. The text before
  // the comma, "I", gets the suffix and is looked up as "IП".
  EXPECT_EQ(static_cast<uint32_t>(w.DistanceFrom), Section("IП"));
  EXPECT_EQ(qz::Value(w.Vpas), 40);
  struct tm start {};
  // "020924" is day 02, month 09, year 24. In struct tm months count from 0 and years from 1900,
  // hence 8 and 124; -1 leaves daylight saving to mktime, and the time is local midnight.
  start.tm_mday = 2;
  start.tm_mon = 8;
  start.tm_year = 124;
  start.tm_isdst = -1;
  EXPECT_EQ(qz::Value(w.TimeStart), static_cast<int32_t>(mktime(&start)));
  EXPECT_FALSE(ReadRegulationLine(Line("БРЗ", "1Н", "нет,"), tables_, texts_, w, reason)) << "no such object";
}

// The message as the centre sends it: twelve lines of heading, the lines,
// the text after the last line end unused; in the console code page.
std::string Message(const std::vector<std::string>& lines, const std::string& after = "") {
  std::string text;
  // The heading is made of lines that would be accepted as warnings, so a reader that failed to
  // skip them would show up in the count.
  for (int n = 0; n < 12; ++n) text += Line("БРЗ", "1Н", "I,") + "\r\n";  // heading lines are skipped
  for (const std::string& l : lines) text += l + "\r\n";
  text += after;
  return plat::FromUtf8(plat::ToUtf8(text), plat::CodePage::Cp866);
}

int RegulationWarnings() {
  int n = 0;
  for (size_t i = 0; i < WarningsTableCount(); ++i) {
    WarningEntry e{};
    // Entries without the regulation flag are left out, so warnings of another origin cannot
    // disturb the count.
    if (WarningsTableAt(i, e) && (e.record.Flags & kRegulationFlag) != 0) ++n;
  }
  return n;
}

// Takes the whole path of a message, with the tables loaded from files beside the profile instead
// of being filled by the test.
class RegulationMessageTest : public RegulationTest {
 protected:
  void SetUp() override {
    RegulationTest::SetUp();
    if (HasFatalFailure()) return;
    const std::filesystem::path folder = std::filesystem::path(ProfileFilePath()).parent_path();
    // One record per file is enough for the line the tests send: station БРЗ, track 1, reason
    // РЕМПУТ.
    testsupport::WriteFile(folder / "320_30.", Columns(29, {{0, "12340"}, {8, "01"}, {12, "Березино"}, {24, "БРЗ"}}));
    testsupport::WriteFile(folder / "321_0.", Columns(20, {{0, "01"}, {4, "главный"}, {15, "1"}}));
    testsupport::WriteFile(folder / "321_20.", Columns(49, {{0, "0001"}, {6, "ремонт пути"}, {28, "РЕМПУТ"}}));
    std::string settings = testsupport::ReadFile(ProfileFilePath());
    const std::string header = "[настройка]\r\n";
    // The setting must stand inside its section, so it goes directly after the header; the
    // sample's settings have to contain that header with this line end.
    settings.insert(settings.find(header) + header.size(), "ПриниматьРегламентПредупреждений=вкл\r\n");
    testsupport::WriteFile(ProfileFilePath(), settings);
    ASSERT_TRUE(ProfileSetFile(ProfileFilePath().c_str()));
    // The files and the setting must be in place before this load.
    SpyInfoCentreLoadReference();
    ASSERT_TRUE(SpyRegulationTables().Ready());
  }
};

TEST_F(RegulationMessageTest, ARegulationLaterThanHalfAnHourReplacesTheWarningsOfTheLastOne) {
  const std::string line = Line("БРЗ", "1Н", "I,");
  // The heading's lines and the unended last line are not used.
  EXPECT_EQ(SpyInfoCentreRegulation(Message({line}, line)), 1);
  EXPECT_EQ(RegulationWarnings(), 1);
  struct Case {
    int32_t after;
    // The first step comes 1799 seconds after kTen, within the half hour, so the table then holds
    // two warnings. The next comes 1801 seconds after that: both earlier ones go and only the new
    // one remains. The call itself returns 1 each time, as it counts the lines used from its own
    // message.
    int expected;
  } cases[] = {{1799, 2}, {1799 + 1801, 1}};
  for (const Case& c : cases) {
    GameClock::Instance().Set(kTen + c.after, 0);
    EXPECT_EQ(SpyInfoCentreRegulation(Message({line})), 1) << c.after;
    EXPECT_EQ(RegulationWarnings(), c.expected) << c.after;
  }
}

TEST_F(RegulationMessageTest, TheEndMarkerEndsTheRegulationAndAShortLineIsPassedOver) {
  const std::string line = Line("БРЗ", "1Н", "I,");
  const std::string end = ResourceText(kTextRegulationEnd).narrow;
  // The result tells the rules apart: 0 would mean that "x" stopped the reading, 2 that the line
  // after the end marker was still used.
  EXPECT_EQ(SpyInfoCentreRegulation(Message({"x", line, end, line})), 1);
}

}  // namespace
