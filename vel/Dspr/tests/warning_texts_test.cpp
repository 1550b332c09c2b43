// The texts of warnings and windows.
#include <gtest/gtest.h>

#include <cstring>

#include "Dspr/WarningTexts.h"
#include "qzlib/GameSlots.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "wl/lang.h"

namespace {

// Checks the Russian texts made from a warning record: positions in kilometres and pickets, the
// sentence on the other way's automatic block, the plain-text entry and the separate display
// fields. A test takes a fresh record or a ready window, sets the fields that choose the wording
// and compares the result with literal text. The fixture must load the language and install its
// game slots first, and it points the settings at a file without stations, so spans come out with
// placeholders for names.
class WarningText : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    game_.Install();
    // No station is known: names come out empty, as the settings name none.
    ASSERT_TRUE(ProfileSetFile(folder_.Write("ambrin.ini", "[настройка]\r\n").c_str()));
  }
  // The speeds stay zero from the fresh record, and that is what makes the result a window. A
  // caller that sets a speed turns it into a speed restriction.
  static WarningRecord Window(int32_t way, int32_t flags) {
    WarningRecord r = FreshWarningRecord();
    r.Type = 1;
    r.EsrOne = 12340;
    r.EsrTwo = 12350;
    r.Way = way;
    r.Flags = flags;
    r.TimeStart = 1000;
    r.TimeEnd = 2000;
    return r;
  }
  testsupport::TempFolder folder_{"warningtexts"};
  GameSlots game_;
};

TEST_F(WarningText, KilometreAndPicketOfAPosition) {
  // The picket is the count of whole hundreds of metres past the kilometre, starting from 0: 12345
  // leaves 345 and gives 3. Below 100 m both parts would be zero and the text is "0.0".
  const struct {
    int32_t metres;
    const char* text;
  } cases[] = {
      {12345, "12км 3пк"}, {300, "0км 3пк"}, {100000, "100км 0пк"}, {1000, "1км 0пк"}, {99, "0.0"}, {0, "0.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(KilometreText(c.metres), c.text) << c.metres;
  // The number is padded to five characters, so 12.3 gets a leading blank and 100.0 fills the
  // width.
  EXPECT_EQ(MetresAsKm(12345), " 12.3");
  EXPECT_EQ(MetresAsKm(100000), "100.0");

  // Stations that the settings do not name.
  std::string span = "На ";
  SpanEndsText(span, 12340, 12350, {100000, 112500});
  EXPECT_EQ(span, "На ????" "(100.0)-????" "(112.5)");
}

TEST_F(WarningText, TheAutomaticBlockOfTheOtherMainWay) {
  const struct {
    int32_t way, flags;
    const char* text;
    // A nonzero answer is the number of the other main way. A window on way 1 with 0x20 leaves way
    // 2 without the irregular direction, so noIrregular is 2 and noRegular 0.
    int32_t noRegular, noIrregular;
  } cases[] = {
      {1, 0x20, "АБ по 2 гл. пути работает в правил. направл.", 0, 2},
      {2, 0x40, "АБ по 1 гл. пути работает в НЕПРАВИЛ. направл.", 1, 0},
      {1, 0x60, "АБ по 2 гл. пути работает в обоих направлениях", 0, 0},
      {2, 0x100, "АБ по 1 гл. пути НЕ РАБОТАЕТ в обоих направлениях", 1, 1},
      {3, 0x20, "", 0, 0},  // no second main way to speak of
      {0, 0x20, "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.way << "/" << c.flags);
    const WarningRecord r = Window(c.way, c.flags);
    // The leading "x" shows that the sentence is appended, and that a way without a sentence
    // leaves the string as it was.
    std::string text = "x";
    WarningAutoBlockText(r, text);
    EXPECT_EQ(text, std::string("x") + c.text);
    EXPECT_EQ(WindowOtherTrackNoRegular(r), c.noRegular);
    EXPECT_EQ(WindowOtherTrackNoIrregular(r), c.noIrregular);
  }
  // A speed warning is no window: nothing.
  WarningRecord limit = Window(1, 0);
  limit.Vpas = 40;
  std::string text;
  WarningAutoBlockText(limit, text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(WindowOtherTrackNoRegular(limit), 0);
}

TEST_F(WarningText, AWholeSpanWindowOnAllWays) {
  WarningRecord r = Window(0, 0x100);
  r.Org = 7104;
  r.TimeEnd = kWarningUntilCancelled;
  std::string line;
  TrackWorkWindowText(r, line, 3);
  EXPECT_NE(line.find("весь перегон    ВСгп"), std::string::npos) << line;
  EXPECT_NE(line.find(" ОКНО "), std::string::npos) << line;
  EXPECT_NE(line.find("до отмены"), std::string::npos) << line;
  EXPECT_NE(line.find("#3\n"), std::string::npos) << line;
  // The entry closes with a rule of 76 hyphens and a newline, 77 bytes in all.
  EXPECT_EQ(line.substr(line.size() - 77), std::string(76, '-') + "\n");

  WarningDisplayText d;
  FormatTrackWorkWindow(d, r, false);
  EXPECT_EQ(d.flags, 0x08);
  EXPECT_STREQ(d.title, "ОКНО службы ПЧ");
  EXPECT_STREQ(d.speeds, "");
  EXPECT_STREQ(d.placeKind, "Перегон");
  EXPECT_STREQ(d.zone, "На весь перегон");
  EXPECT_STREQ(d.track, "По всем путям");
  const std::string period = d.period;
  // Six bytes hold these six letters only in a one-byte Cyrillic encoding; in UTF-8 the word takes
  // twelve.
  EXPECT_EQ(period.substr(period.size() - 6), "отмены");
}

TEST_F(WarningText, ARestrictionOnWayTwoAndItsZone) {
  const struct {
    int32_t from, to;
    const char* zone;
    const char* column;
  } cases[] = {
      {12300, 12350, "12км 3пк", "12.03-12.53 2гп"},  // 50 m: only the start
      {12300, 12400, "12км 3пк - 12км 4пк", "12.03-12.04 2гп"},
      {0, 12400, "От начала - 12км 4пк", "от нач.-12.04 2гп"},
      {12300, 0, "12км 3пк - До конца", "12.03-до кон. 2гп"},
  };
  // A zero start reads as the beginning of the span and a zero end as its end. The zone text drops
  // the end when the zone is 50 m long but shows it at 100 m, while the column gives both ends in
  // each case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    WarningRecord r = Window(2, 0x100);
    r.Vpas = 60;
    r.Vgr = 40;
    r.Vels = 50;
    r.DistanceFrom = c.from;
    r.DistanceTo = c.to;
    WarningDisplayText d;
    FormatTrackWorkWindow(d, r, false);
    EXPECT_STREQ(d.zone, c.zone);
    EXPECT_STREQ(d.title, "ОГРАНИЧЕНИЕ СКОРОСТИ:");
    EXPECT_STREQ(d.speeds, "пас.- 60км/ч гр.- 40км/ч ЭЛС- 50км/ч");
    EXPECT_STREQ(d.track, "По II гл.пути");
    // The same d is filled again, so the empty title also shows that the earlier heading does not
    // survive the second call.
    FormatTrackWorkWindow(d, r, true);
    EXPECT_STREQ(d.title, "");
    std::string line;
    TrackWorkWindowText(r, line, 1);
    EXPECT_NE(line.find(c.column), std::string::npos) << line;
    EXPECT_NE(line.find("пас.   60"), std::string::npos) << line;
  }
}

TEST_F(WarningText, ATrainWarningAndItsComment) {
  WarningRecord r = FreshWarningRecord();
  r.Type = 1;
  // With no first station the record is a train's: DistanceFrom then holds the unit and DistanceTo
  // the train number, which is why 2001 appears below as the track and not as a position.
  r.DistanceFrom = 0x1234;
  r.DistanceTo = 2001;
  r.Vpas = 40;
  std::strcpy(r.IndexPE, "1234-056-7890");
  WarningDisplayText d;
  FormatTrackWorkWindow(d, r, false);
  EXPECT_EQ(d.flags & 0x02, 0x02);
  EXPECT_STREQ(d.speeds, "пас.- 40км/ч");
  EXPECT_STREQ(d.track, "2001");
  EXPECT_STREQ(d.zone, "1234-056-7890");
  EXPECT_STREQ(d.placeKind, "");

  // A block of 15 bytes (14 characters and the terminator) is no comment;
  // a longer one is copied up to its first carriage return.
  SetWarningCommentBlock(r, NewWarningComment("Четырнадцать14"));
  std::string line;
  TrackWorkWindowText(r, line, 2);
  EXPECT_EQ(line.find("Комментарий"), std::string::npos) << line;
  EXPECT_NE(line.find("2001 <1234-056-7890>"), std::string::npos) << line;
  SetWarningCommentBlock(r, NewWarningComment("Ремонт пути по 2\r\nвторая строка"));
  // TrackWorkWindowText appends, so the entry of the earlier comment has to be cleared before the
  // next search.
  line.clear();
  TrackWorkWindowText(r, line, 2);
  EXPECT_NE(line.find("\nКомментарий:\n\nРемонт пути по 2\n---"), std::string::npos) << line;
  EXPECT_EQ(line.find("вторая"), std::string::npos) << line;
}

}  // namespace
