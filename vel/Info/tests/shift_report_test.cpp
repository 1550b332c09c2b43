// The shift report over real shift files: which records a range and a
// shift kind take, how a record reads, cut files, and the control that
// shows the report.
#include "Info/ShiftReport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Info/TextHelpers.h"
#include "platform/timezone.h"
#include "qzlib/ByteImage.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "wl/dialog.h"
#include "wl/lang.h"

namespace {

// A local time of 12.05.2008 (any time zone the tests run in).
time_t At(int day, int hour, int minute = 0) {
  std::tm t{};
  // tm counts years from 1900 and months from 0, so 108 and 4 are May 2008.
  t.tm_year = 108;
  t.tm_mon = 4;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  // −1 leaves it to mktime to find out whether summer time holds, so the hour asked for is the
  // local hour in any zone.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

struct Rec {
  std::string entry;
  time_t start;
  time_t end;
  std::string body;
};

// Builds one record as the file holds it: 48 + 4 + 4 + 4 header bytes, then the body. A `length`
// of 0 or more is written in place of the body's real size, which lets a test claim a body that is
// not there. The parameter is 64 bits wide so that 0xFFFFFFFF stays apart from the −1 that means
// the real size.
std::string Record(const Rec& r, int64_t length = -1) {
  qz::ByteWriter w;
  w.FixedText(r.entry, kShiftEntryTextSize);
  w.I32(static_cast<int32_t>(r.start));
  w.I32(static_cast<int32_t>(r.end));
  w.U32(length < 0 ? static_cast<uint32_t>(r.body.size()) : static_cast<uint32_t>(length));
  w.Bytes(r.body);
  return w.Take();
}

std::string File(const std::vector<Rec>& records) {
  std::string out;
  for (const Rec& r : records) out += Record(r);
  return out;
}

// The report for no record taken. The line feed belongs to it, since ShowTextBlock shows only
// lines that have one.
std::string NoShifts() { return std::string(ResourceText(13109).narrow) + "\n"; }

class ShiftFileScanRecords : public ::testing::Test {
 protected:
  // The report takes its words and time formats from the language pack, so the pack is loaded
  // before each test.
  void SetUp() override { LoadLanguage(25); }

  // The day's records: the day shift from 08:00, the night one from 20:00,
  // one a day before and one a day after the range, one starting at 0.
  const time_t from = At(12, 8);
  // Both ends are starts of records in `day`, so the tests also show that the range includes its
  // ends.
  const time_t to = At(12, 20);
  const std::vector<Rec> day = {
      {"Смена Иванова", from, At(12, 20), "Принял\r"},
      {"Смена Петрова", to, At(13, 8), "Сдал\r"},
      {"Смена накануне", At(11, 20), At(12, 8), "x\r"},
      {"Смена назавтра", At(13, 8), At(13, 20), "y\r"},
      {"Смена без начала", 0, 0, "z\r"},
  };

  // The entry texts that appear in a report.
  std::vector<std::string> Entries(const std::string& report) const {
    // A plain search is enough because no entry text is part of another or of a body. The result
    // follows the order of `day`, not the order in the report.
    std::vector<std::string> out;
    for (const Rec& r : day)
      if (report.find(r.entry) != std::string::npos) out.push_back(r.entry);
    return out;
  }
};

// Each case changes one condition of the filter over the same five records. In the case for start
// 0 the range begins at 0 and the pattern fits that record alone, so only the rule against a start
// of 0 can keep it out.
TEST_F(ShiftFileScanRecords, TheRangeTheShiftKindAndThePatternChooseTheRecords) {
  struct Case {
    const char* what;
    ShiftFilter filter;
    std::vector<std::string> entries;
  } cases[] = {
      {"both shifts, ends of the range taken", {from, to, 0, ""}, {"Смена Иванова", "Смена Петрова"}},
      {"an unknown kind is both", {from, to, 7, ""}, {"Смена Иванова", "Смена Петрова"}},
      {"day shifts skip 20:00", {from, to, kShiftDay, ""}, {"Смена Иванова"}},
      {"night shifts skip 08:00", {from, to, kShiftNight, ""}, {"Смена Петрова"}},
      {"a pattern inside the entry", {from, to, 0, "Петр"}, {"Смена Петрова"}},
      {"a range one second inside", {from + 1, to - 1, 0, ""}, {}},
      {"start 0 is never taken", {0, to, 0, "без начала"}, {}},
      {"a wide range", {At(1, 0), At(30, 0), 0, ""},
       {"Смена Иванова", "Смена Петрова", "Смена накануне", "Смена назавтра"}},
  };
  const std::string file = File(day);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string report = ShiftReportText(file, c.filter);
    EXPECT_EQ(Entries(report), c.entries);
    // The text for no shifts has to appear exactly when no entry is expected, not merely be
    // allowed then.
    EXPECT_EQ(report.find(ResourceText(13109).narrow) != std::string::npos, c.entries.empty()) << report;
  }
}

TEST_F(ShiftFileScanRecords, ARecordReadsAsStartShiftEndEntryAndItsBodyWithLineFeeds) {
  const std::string file = File({{"Смена Иванова", from, At(12, 20), "Принял\r\nбез замечаний\r"},
                                 {"Смена Петрова", to, At(13, 8), "Сдал"}});
  // The shift kind singles out one record of the two. In its body the CR LF pair gives one line
  // feed and the closing carriage return another.
  EXPECT_EQ(ShiftReportText(file, {from, to, kShiftDay, ""}),
            "12.05.2008 08:00 дневная смена, до 12.05.2008 20:00: Смена Иванова\n\nПринял\nбез замечаний\n");
  // This body ends without a carriage return, and the report adds no line feed of its own behind
  // it.
  EXPECT_EQ(ShiftReportText(file, {from, to, kShiftNight, ""}),
            "12.05.2008 20:00 ночная смена, до 13.05.2008 08:00: Смена Петрова\n\nСдал");
  // The pack's texts make the record.
  EXPECT_STREQ(ResourceText(13105).narrow, " дневная смена, до ");
}

TEST_F(ShiftFileScanRecords, ACutFileGivesTheRecordsBeforeTheCut) {
  const Rec first{"Смена Иванова", from, At(12, 20), "Принял\r"};
  const Rec second{"Смена Петрова", to, At(13, 8), "Сдал\r"};
  const std::string whole = Record(first) + Record(second);
  // The uncut first record gives the expected text, so the cases compare whole reports and would
  // notice a stray piece of the second record.
  const std::string taken = ShiftReportText(Record(first), {from, to, 0, ""});
  // The cuts fall on both sides of the header's end. Byte 30 of 60 and byte 59 of 60 stop in a
  // header; 62 bytes of a 63-byte record stop in a 3-byte body. That last record starts at 1,
  // outside the range, and still has its length checked, because the length test comes before the
  // filter.
  struct Case {
    const char* what;
    std::string file;
    std::string report;
  } cases[] = {
      {"cut inside the second header", whole.substr(0, Record(first).size() + 30), taken},
      {"cut inside the second body", whole.substr(0, whole.size() - 2), taken},
      {"a body longer than any file", Record(first) + Record(second, 0xFFFFFFFFu), taken},
      {"a skipped record cut in its body", Record(first) + Record({"x", 1, 1, "abc"}).substr(0, 62), taken},
      {"cut inside the first header", whole.substr(0, 59), NoShifts()},
      {"an empty file", "", NoShifts()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShiftReportText(c.file, {from, to, 0, ""}), c.report);
  }
}

// A window with a list box that shows the report, the settings naming
// a protocols folder of the test's own.
class ShiftFileScanShown : public ShiftFileScanRecords {
 protected:
  void SetUp() override {
    // The base class loads the language pack, which the shown report needs as well.
    ShiftFileScanRecords::SetUp();
    // ShiftFileScan takes its folder from the settings, so they are pointed at the temporary
    // folder before a test calls it.
    ASSERT_TRUE(ProfileSetFile(
        settings_.Write("ambrin.ini", "[пути]\r\nПротоколы=" + protocols_.path().string() + "\r\n").c_str()));
    window_.Attr.W = 400;
    window_.Attr.H = 300;
    list_ = new wl::TListBox(&window_, 10, 0, 0, 380, 280);  // the window deletes it
    ASSERT_TRUE(window_.Create());
  }
  std::vector<std::string> Items() const {
    std::vector<std::string> out;
    for (int i = 0; i < list_->GetCount(); ++i) out.push_back(list_->GetString(i));
    return out;
  }
  testsupport::TempFolder settings_{"shiftini"};
  testsupport::TempFolder protocols_{"shiftpro"};
  wl::TWindow window_{nullptr, "Смены"};
  wl::TListBox* list_ = nullptr;
};

TEST_F(ShiftFileScanShown, NoShiftFileShowsAnEmptyTextAndCreatesNone) {
  // The name begins with "p" but lacks the ".s_m" ending, so the search passes it over and the
  // list gets no line at all, not even the text for no shifts.
  protocols_.Write("protocol.txt", "не файл смен");
  ShiftFileScan(list_, kTextListBox, from, to, 0, 0, "");
  EXPECT_TRUE(Items().empty());
  EXPECT_FALSE(FirstShiftFile(protocols_.path()).has_value());
}

TEST_F(ShiftFileScanShown, AReadOnlyFileShowsItsRecordsInTheList) {
  // Capital letters in the name show that the match ignores case.
  const std::string path = protocols_.Write("P0001.S_M", File(day));
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  // A length of 5 beside a null pattern shows that the length is not used and that null takes all
  // entries.
  ShiftFileScan(list_, kTextListBox, from, to, kShiftDay, 5, nullptr);
  // One record makes two items: the empty line between entry and body is skipped, and the body's
  // closing carriage return has become the line feed that completes the second item.
  EXPECT_EQ(Items(), (std::vector<std::string>{"12.05.2008 08:00 дневная смена, до 12.05.2008 20:00: Смена Иванова",
                                               "Принял"}));
}

TEST_F(ShiftFileScanShown, AFileCutInsideABodyShowsTheRecordsBeforeIt) {
  const std::string whole = File(day);
  // Keeps the first record, the second header and 2 bytes of the second body.
  protocols_.Write("p0001.s_m", whole.substr(0, Record(day[0]).size() + kShiftHeaderSize + 2));
  ShiftFileScan(list_, kTextListBox, from, to, 0, 0, "");
  EXPECT_EQ(Items(), (std::vector<std::string>{"12.05.2008 08:00 дневная смена, до 12.05.2008 20:00: Смена Иванова",
                                               "Принял"}));
}

TEST_F(ShiftFileScanShown, ARangeWithoutRecordsShowsTheEmptyReportText) {
  protocols_.Write("p0001.s_m", File(day));
  // The file is found but no record starts on 1 May, so the list shows one line, unlike the case
  // without a file.
  ShiftFileScan(list_, kTextListBox, At(1, 0), At(2, 0), 0, 0, "");
  EXPECT_EQ(Items(), std::vector<std::string>{ResourceText(13109).narrow});
}

TEST_F(ShiftFileScanShown, TheSampleShiftFileShowsItsDayAndNightShifts) {
  // The program's time zone is UTC, as the sample's stamps are.
  const plat::SavedTimeZone saved = plat::SetProcessTimeZone("RUS0");
  // The expected texts carry fixed hours and the shift's name depends on the local hour, so the
  // zone is set before any report is made.
  const time_t morning = 1725264000;  // 02.09.2024 08:00 UTC
  const std::string day = "02.09.2024 08:00 дневная смена, до 02.09.2024 20:00: Смена Иванова П.С.";
  const std::string night = "02.09.2024 20:00 ночная смена, до 03.09.2024 08:00: Смена Сидоровой А.П.";
  struct Case {
    int32_t kind;
    std::vector<std::string> items;
  } cases[] = {
      {0, {day, "Принял смену без замечаний.", night, "Сдала смену."}},
      {kShiftDay, {day, "Принял смену без замечаний."}},
      {kShiftNight, {night, "Сдала смену."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The report is added to what the list holds, so the items of the case before have to go
    // first.
    list_->ClearList();
    // The range ends 86400 seconds after the morning, at 08:00 the next day, so the night shift's
    // start at 20:00 lies inside it.
    ShowShiftReport(std::string(VEL_SAMPLE_DIR) + "/protocols", {0, morning + 86400, c.kind, ""}, kTextListBox, list_);
    EXPECT_EQ(Items(), c.items);
  }
  // The loop uses EXPECT and not ASSERT, so a failed comparison does not return early and the zone
  // is still put back for the tests that follow.
  plat::RestoreProcessTimeZone(saved);
}

}  // namespace
