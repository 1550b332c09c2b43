// The date-time picker: value and range, the transfer buffer, the one-minute
// arrows with their notification, formats, and pickers from templates.
#include <gtest/gtest.h>

#include <QLocale>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/timezone.h"
#include "test_support.h"
#include "wl/datetimepicker.h"
#include "wl/rpcdialog.h"

namespace {

using namespace wl;

// Puts a picker into a parent window, gives it times and reads them back. St builds the times,
// TimeOf reads the picker, and Fields turns both sides into text, so the day of the week needs a
// check of its own. Sink records the change notifications that reach the parent; its list only
// grows, so a test clears it before the step it counts. PickerTest sets the process time zone
// before it makes the picker and restores it afterwards. The template tests do without that
// fixture, and the dialog in the first of them does its own recording.
SYSTEMTIME St(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  SYSTEMTIME t{};
  t.wYear = static_cast<uint16_t>(y);
  t.wMonth = static_cast<uint16_t>(mo);
  t.wDay = static_cast<uint16_t>(d);
  t.wHour = static_cast<uint16_t>(h);
  t.wMinute = static_cast<uint16_t>(mi);
  t.wSecond = static_cast<uint16_t>(s);
  t.wMilliseconds = static_cast<uint16_t>(ms);
  return t;
}

// The calendar fields (day of the week left out) as text, for readable
// failures.
std::string Fields(const SYSTEMTIME& t) {
  // Room for the worst case: seven 16-bit fields print at most five digits each, which with six
  // separators and the terminator makes 42 characters. A refused time such as hour 24 is therefore
  // printed as it stands, not cut.
  char b[64];
  std::snprintf(b, sizeof b, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond, t.wMilliseconds);
  return b;
}

// Stricter than comparing Fields, since it also looks at the day of the week. The structure is
// eight 16-bit fields without padding, so comparing bytes compares exactly the fields.
bool IsZero(const SYSTEMTIME& t) {
  static const SYSTEMTIME zero{};
  return std::memcmp(&t, &zero, sizeof t) == 0;
}

// The result of GetTime is not looked at. The structure starts at zero, so a call that wrote
// nothing would show up as 0000-00-00 in the comparison that follows.
SYSTEMTIME TimeOf(const TDateTimePicker& p) {
  SYSTEMTIME t{};
  p.GetTime(t);
  return t;
}

// A parent that keeps the picker notifications it hears.
class Sink : public TWindow {
 public:
  Sink() : TWindow(nullptr, "приёмник") {}
  struct Heard {
    WPARAM wParam;
    // A copy, because the pointer in lParam belongs to the sender and need not stay valid once the
    // message has been handled.
    NMDATETIMECHANGE record;
  };
  std::vector<Heard> changes;
  // The tests on msg and lParam must come before the cast: lParam is a pointer to a notification
  // header only for WM_NOTIFY. A recorded message still goes on to the base class, so listening
  // does not change how the parent handles it.
  LRESULT WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_NOTIFY && lParam && reinterpret_cast<NMHDR*>(lParam)->code == DTN_DATETIMECHANGE)
      changes.push_back({wParam, *reinterpret_cast<NMDATETIMECHANGE*>(lParam)});
    return TWindow::WindowProc(msg, wParam, lParam);
  }
};

constexpr int kPickerId = 120;

class PickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureToolkit();
    // Central European time with daylight saving: a step that went through
    // the C run-time's daylight-saving rules would show it in summer.
    savedZone_ = plat::SetProcessTimeZone("EET-2EEST,M3.5.0/3,M10.5.0/4");
    // Made while the parent has no window yet. sink_.Create() then creates the picker's window
    // along with its own, which the IsWindow check confirms before any test body runs.
    picker_ = new TDateTimePicker(&sink_, kPickerId, "", 10, 10, 200, 24);
    ASSERT_TRUE(sink_.Create());
    ASSERT_TRUE(picker_->IsWindow());
  }
  // The zone belongs to the whole process, so leaving it set would change the results of later
  // tests. GoogleTest calls this even when an assertion in SetUp fails, and it also undoes a zone
  // that a test body sets for itself.
  void TearDown() override { plat::RestoreProcessTimeZone(savedZone_); }

  Sink sink_;
  TDateTimePicker* picker_ = nullptr;  // owned by sink_
  plat::SavedTimeZone savedZone_;
};

// The day of the week is derived from the date, never taken from the caller: each case goes in
// with 6 and must come out with its own number, counted from Sunday as 0. For 29 February 2024
// that is 4.
TEST_F(PickerTest, SetTimeAndGetTimeRoundTrip) {
  struct Case {
    SYSTEMTIME in;
    int dayOfWeek;
  } cases[] = {
      {St(2024, 2, 29, 13, 45, 7), 4},   // leap day, Thursday
      {St(2006, 3, 5, 0, 0, 0), 0},      // Sunday
      {St(1601, 1, 1, 0, 0, 0), 1},      // earliest
      {St(9999, 12, 31, 23, 59, 59), 5}, // latest
      {St(2024, 3, 31, 2, 30, 0), 0},    // skipped by daylight saving: kept as written
      {St(2024, 10, 27, 3, 30, 0), 0},   // repeated by daylight saving
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Fields(c.in));
    SYSTEMTIME in = c.in;
    in.wDayOfWeek = 6;         // ignored on the way in
    in.wMilliseconds = 500;    // not kept
    ASSERT_TRUE(picker_->SetTime(in));
    SYSTEMTIME out = TimeOf(*picker_);
    // c.in still has zero milliseconds while in was given 500, so this equality also proves that
    // the fraction was dropped: 13:45:07.500 comes back as 13:45:07.000.
    EXPECT_EQ(Fields(out), Fields(c.in));
    EXPECT_EQ(out.wDayOfWeek, c.dayOfWeek);
  }
}

TEST_F(PickerTest, TimesThatAreNotCalendarTimesAreRefused) {
  const SYSTEMTIME before = St(2010, 6, 1, 8, 0, 0);
  ASSERT_TRUE(picker_->SetTime(before));
  // Apart from the all-zero time at the end, each entry breaks one rule. 2023 is no leap year, and
  // 1600-12-31 is a real date, but one day before the earliest accepted. All zeros is refused here
  // as a value, although SetRange takes it to mean no bound.
  const SYSTEMTIME bad[] = {
      St(2010, 13, 1), St(2010, 0, 1), St(2010, 4, 31), St(2023, 2, 29), St(2010, 6, 0),
      St(2010, 6, 1, 24), St(2010, 6, 1, 8, 60), St(2010, 6, 1, 8, 0, 60), St(1600, 12, 31), SYSTEMTIME{},
  };
  for (const SYSTEMTIME& t : bad) {
    SCOPED_TRACE(Fields(t));
    EXPECT_FALSE(picker_->SetTime(t));
    EXPECT_EQ(Fields(TimeOf(*picker_)), Fields(before));
  }
}

TEST_F(PickerTest, ValueAndRangeGivenBeforeTheWindowExistArrive) {
  Sink parent;
  // Uses its own parent, because the fixture's already has a window. Range, value and format are
  // all given before Create, so the object has to keep them itself and hand them to the window
  // when that is made.
  auto* p = new TDateTimePicker(&parent, 7, "", 0, 0, 100, 20);
  ASSERT_TRUE(p->SetRange(St(2000, 1, 1), St(2000, 12, 31)));
  ASSERT_TRUE(p->SetTime(St(2001, 5, 5)));  // held to the maximum already
  EXPECT_EQ(Fields(TimeOf(*p)), Fields(St(2000, 12, 31)));
  ASSERT_TRUE(p->SetFormat("dd.MM.yyyy HH:mm"));
  ASSERT_TRUE(parent.Create());
  EXPECT_EQ(Fields(TimeOf(*p)), Fields(St(2000, 12, 31)));
  EXPECT_EQ(wt::TextOf(*p), "31.12.2000 00:00");
  SYSTEMTIME mn, mx;
  p->GetRange(mn, mx);
  EXPECT_EQ(Fields(mn), Fields(St(2000, 1, 1)));
  EXPECT_EQ(Fields(mx), Fields(St(2000, 12, 31)));
}

TEST_F(PickerTest, AnAllZeroBoundIsNoBound) {
  const SYSTEMTIME lo = St(2020, 1, 10, 6, 0, 0), hi = St(2020, 1, 20, 18, 0, 0);
  // Start with both bounds, so that "not set" has to remove the old one.
  ASSERT_TRUE(picker_->SetRange(lo, hi));

  // SetRange replaces both bounds together. A zero maximum removes the old one rather than leaving
  // it alone; were it kept, the year 2090 set below would come back as 2020-01-20 18:00.
  ASSERT_TRUE(picker_->SetRange(lo, SYSTEMTIME{}));
  SYSTEMTIME mn, mx;
  picker_->GetRange(mn, mx);
  EXPECT_EQ(Fields(mn), Fields(lo));
  EXPECT_TRUE(IsZero(mx)) << Fields(mx);
  ASSERT_TRUE(picker_->SetTime(St(2090, 1, 1)));  // no maximum any more
  EXPECT_EQ(Fields(TimeOf(*picker_)), Fields(St(2090, 1, 1)));
  ASSERT_TRUE(picker_->SetTime(St(2019, 1, 1)));  // still a minimum
  EXPECT_EQ(Fields(TimeOf(*picker_)), Fields(lo));

  ASSERT_TRUE(picker_->SetRange(SYSTEMTIME{}, hi));
  picker_->GetRange(mn, mx);
  EXPECT_TRUE(IsZero(mn)) << Fields(mn);
  EXPECT_EQ(Fields(mx), Fields(hi));
  // With the minimum gone, 1700 stays as given. Under the earlier bound it would have been raised
  // to 2020-01-10 06:00, as 2019 was above.
  ASSERT_TRUE(picker_->SetTime(St(1700, 1, 1)));
  EXPECT_EQ(Fields(TimeOf(*picker_)), Fields(St(1700, 1, 1)));

  ASSERT_TRUE(picker_->SetRange(SYSTEMTIME{}, SYSTEMTIME{}));
  picker_->GetRange(mn, mx);
  EXPECT_TRUE(IsZero(mn));
  EXPECT_TRUE(IsZero(mx));
}

TEST_F(PickerTest, BadRangesAreRefusedAndChangeNothing) {
  const SYSTEMTIME lo = St(2020, 1, 10), hi = St(2020, 1, 20);
  ASSERT_TRUE(picker_->SetRange(lo, hi));
  ASSERT_TRUE(picker_->SetTime(St(2020, 1, 15)));
  struct Case {
    const char* what;
    SYSTEMTIME min, max;
  } cases[] = {
      {"minimum after maximum", St(2021, 1, 1), St(2020, 1, 1)},
      {"bad minimum", St(2020, 2, 30), SYSTEMTIME{}},
      {"bad maximum", SYSTEMTIME{}, St(2020, 1, 1, 25)},
  };
  // In the last two cases the other bound is all zero, which is valid alone, so the refusal comes
  // from the bad one. Both bounds must be checked before either is stored: in the third case,
  // storing the empty minimum first would lose lo even though the call fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(picker_->SetRange(c.min, c.max));
    SYSTEMTIME mn, mx;
    picker_->GetRange(mn, mx);
    EXPECT_EQ(Fields(mn), Fields(lo));
    EXPECT_EQ(Fields(mx), Fields(hi));
    EXPECT_EQ(Fields(TimeOf(*picker_)), Fields(St(2020, 1, 15)));
  }
}

TEST_F(PickerTest, ValuesOutsideTheRangeAreHeldToTheNearestBound) {
  const SYSTEMTIME lo = St(2020, 5, 1, 8, 0, 0), hi = St(2020, 5, 1, 20, 0, 0);
  // Set while there is no range and deliberately past hi, so that the SetRange below has something
  // to pull in: 2 May 12:00 becomes 1 May 20:00.
  ASSERT_TRUE(picker_->SetTime(St(2020, 5, 2, 12, 0, 0)));
  // A new range pulls the value in.
  ASSERT_TRUE(picker_->SetRange(lo, hi));
  EXPECT_EQ(Fields(TimeOf(*picker_)), Fields(hi));
  struct Case {
    SYSTEMTIME in, held;
  } cases[] = {
      {St(2020, 4, 30, 23, 0, 0), lo},
      {St(2020, 5, 1, 7, 59, 59), lo},
      {St(2020, 5, 1, 20, 0, 1), hi},
      {St(2031, 1, 1), hi},
      {St(2020, 5, 1, 12, 0, 0), St(2020, 5, 1, 12, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Fields(c.in));
    // Holding a value to a bound counts as success, unlike a time that is not on the calendar,
    // which returns false and leaves the old value. The tightest cases lie one second outside, at
    // 07:59:59 and 20:00:01.
    EXPECT_TRUE(picker_->SetTime(c.in));
    EXPECT_EQ(Fields(TimeOf(*picker_)), Fields(c.held));
  }
  // The arrows stop at the bounds.
  ASSERT_TRUE(picker_->SetTime(hi));
  sink_.changes.clear();
  // StepArrows still reports that it found arrows to press, but at the maximum the value cannot
  // change, and without a change the parent hears nothing.
  EXPECT_TRUE(wt::StepArrows(sink_, kPickerId, 3));
  EXPECT_EQ(Fields(TimeOf(*picker_)), Fields(hi));
  EXPECT_TRUE(sink_.changes.empty());
  ASSERT_TRUE(picker_->SetTime(St(2020, 5, 1, 8, 0, 30)));
  EXPECT_TRUE(wt::StepArrows(sink_, kPickerId, -1));
  EXPECT_EQ(Fields(TimeOf(*picker_)), Fields(lo));  // held, not 07:59:30
  // The value did move, from 08:00:30 to 08:00:00, so the parent is told once, and the record
  // carries the held time and not the one asked for.
  ASSERT_EQ(sink_.changes.size(), 1u);
  EXPECT_EQ(Fields(sink_.changes[0].record.st), Fields(lo));
}

TEST_F(PickerTest, TransferCarriesValueMaximumAndMinimumInThatOrder) {
  // The size is three times of 16 bytes each. A null buffer is accepted in both calls and still
  // yields the size, so a caller can add up a transfer buffer before it has one.
  EXPECT_EQ(picker_->Transfer(nullptr, tdSizeData), 48u);
  EXPECT_EQ(picker_->Transfer(nullptr, tdSetData), 48u);

  const SYSTEMTIME value = St(2015, 7, 20, 9, 30, 0), max = St(2015, 12, 31, 23, 0, 0), min = St(2015, 1, 1, 1, 0, 0);
  // Raw bytes at fixed offsets rather than TDateTimePickerData, so the layout is checked
  // independently of the structure's member names: value at 0, maximum at 16, minimum at 32.
  unsigned char buffer[48];
  std::memcpy(buffer + 0, &value, 16);
  std::memcpy(buffer + 16, &max, 16);
  std::memcpy(buffer + 32, &min, 16);
  EXPECT_EQ(picker_->Transfer(buffer, tdSetData), 48u);
  EXPECT_EQ(Fields(TimeOf(*picker_)), Fields(value));
  SYSTEMTIME mn, mx;
  picker_->GetRange(mn, mx);
  EXPECT_EQ(Fields(mn), Fields(min));
  EXPECT_EQ(Fields(mx), Fields(max));

  // Get writes the value and leaves the buffer's bounds, then sets the
  // picker's range from them.
  ASSERT_TRUE(picker_->SetTime(St(2015, 8, 1, 10, 0, 0)));
  // Both bounds differ from the picker's current ones, so the range read back afterwards can only
  // have come from the buffer.
  const SYSTEMTIME max2 = St(2016, 6, 30, 0, 0, 0), min2 = St(2014, 6, 1, 0, 0, 0);
  TDateTimePickerData io{};
  io.max = max2;
  io.min = min2;
  EXPECT_EQ(picker_->Transfer(&io, tdGetData), 48u);
  EXPECT_EQ(Fields(io.value), Fields(St(2015, 8, 1, 10, 0, 0)));
  EXPECT_EQ(io.value.wDayOfWeek, 6);  // Saturday
  EXPECT_EQ(Fields(io.max), Fields(max2));
  EXPECT_EQ(Fields(io.min), Fields(min2));
  picker_->GetRange(mn, mx);
  EXPECT_EQ(Fields(mn), Fields(min2));
  EXPECT_EQ(Fields(mx), Fields(max2));

  // Absent bounds travel as all-zero times, and a value beyond the old
  // maximum is not cut by it.
  TDateTimePickerData open{};
  open.value = St(2030, 2, 2, 2, 2, 2);
  // The new range has to be applied before the value. In the other order 2030 would be cut to the
  // maximum left by the step above, 2016-06-30.
  EXPECT_EQ(picker_->Transfer(&open, tdSetData), 48u);
  EXPECT_EQ(Fields(TimeOf(*picker_)), Fields(open.value));
  picker_->GetRange(mn, mx);
  EXPECT_TRUE(IsZero(mn));
  EXPECT_TRUE(IsZero(mx));
  // Getting data also sets the range, so the zero bounds here keep the picker unbounded. A caller
  // that wants to keep a range must fill in max and min before asking for the value.
  TDateTimePickerData back{};
  picker_->Transfer(&back, tdGetData);
  EXPECT_EQ(Fields(back.value), Fields(open.value));
}

// The step works on the calendar fields and not on elapsed seconds. In the fixture's zone the
// clocks jump from 3:00 to 4:00 on 31 March 2024, so 2:59 plus sixty seconds through the C
// run-time would read 4:00, while the picker must show 3:00.
TEST_F(PickerTest, ArrowsStepOneMinuteOfWallClockTimeAndTellTheParent) {
  struct Case {
    SYSTEMTIME start;
    int presses;  // > 0 up, < 0 down
    SYSTEMTIME end;
  } cases[] = {
      {St(2024, 1, 15, 12, 0, 30), 1, St(2024, 1, 15, 12, 1, 30)},
      {St(2024, 1, 15, 12, 0, 30), -1, St(2024, 1, 15, 11, 59, 30)},
      {St(2024, 7, 15, 12, 0, 0), 1, St(2024, 7, 15, 12, 1, 0)},  // summer time: still one minute
      {St(2024, 1, 15, 12, 0, 0), 3, St(2024, 1, 15, 12, 3, 0)},
      {St(2023, 12, 31, 23, 59, 10), 1, St(2024, 1, 1, 0, 0, 10)},
      {St(2024, 3, 1, 0, 0, 5), -1, St(2024, 2, 29, 23, 59, 5)},
      {St(2024, 3, 31, 2, 59, 0), 1, St(2024, 3, 31, 3, 0, 0)},    // the night the clocks go forward
      {St(2024, 10, 27, 4, 0, 0), -1, St(2024, 10, 27, 3, 59, 0)}, // and back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Fields(c.start) + " presses " + std::to_string(c.presses));
    ASSERT_TRUE(picker_->SetTime(c.start));
    sink_.changes.clear();
    ASSERT_TRUE(wt::StepArrows(sink_, kPickerId, c.presses));
    EXPECT_EQ(Fields(TimeOf(*picker_)), Fields(c.end));
    // Each press is a step with its own notification, so three presses leave three records and not
    // one for the sum. It is an assertion because back() below needs a list that is not empty.
    ASSERT_EQ(sink_.changes.size(), static_cast<size_t>(std::abs(c.presses)));
    for (const Sink::Heard& h : sink_.changes) {
      EXPECT_EQ(h.wParam, static_cast<WPARAM>(kPickerId));
      EXPECT_EQ(h.record.hdr.hwndFrom, picker_->GetHandle());
      EXPECT_EQ(h.record.hdr.idFrom, static_cast<uintptr_t>(kPickerId));
      // Sink lets a record in only if its code equals DTN_DATETIMECHANGE. The number written out
      // here pins the value of that constant as well.
      EXPECT_EQ(h.record.hdr.code, -759);
      EXPECT_EQ(h.record.dwFlags, 0u);
    }
    // The last notification carries the time read back after the step.
    EXPECT_EQ(Fields(sink_.changes.back().record.st), Fields(c.end));
    EXPECT_EQ(sink_.changes.back().record.st.wDayOfWeek, TimeOf(*picker_).wDayOfWeek);
  }
}

TEST_F(PickerTest, StepMatchesTheCRunTimeConversionInAZoneWithoutDaylightSaving) {
  // The state returned here is dropped on purpose: savedZone_ still holds the zone from before
  // SetUp, and TearDown goes back to that. With a fixed offset, sixty seconds and one minute on
  // the clock are the same, so the C library can serve as the reference.
  plat::SetProcessTimeZone("MSK-3");
  const SYSTEMTIME starts[] = {St(2024, 7, 15, 12, 0, 0), St(1999, 12, 31, 23, 59, 59), St(2024, 2, 29, 0, 0, 1)};
  for (const SYSTEMTIME& s : starts) {
    for (int presses : {1, -1}) {
      SCOPED_TRACE(Fields(s) + " presses " + std::to_string(presses));
      // tm counts years from 1900 and months from 0, hence the shifts here and back again below.
      // Example: 1999-12-31 23:59:59 plus 60 seconds gives 2000-01-01 00:00:59.
      tm t{};
      t.tm_year = s.wYear - 1900;
      t.tm_mon = s.wMonth - 1;
      t.tm_mday = s.wDay;
      t.tm_hour = s.wHour;
      t.tm_min = s.wMinute;
      t.tm_sec = s.wSecond;
      time_t seconds = mktime(&t) + (presses > 0 ? 60 : -60);
      tm e{};
      ASSERT_NE(localtime_r(&seconds, &e), nullptr);
      ASSERT_TRUE(picker_->SetTime(s));
      ASSERT_TRUE(wt::StepArrows(sink_, kPickerId, presses));
      EXPECT_EQ(Fields(TimeOf(*picker_)),
                Fields(St(e.tm_year + 1900, e.tm_mon + 1, e.tm_mday, e.tm_hour, e.tm_min, e.tm_sec)));
    }
  }
}

// Sends the up-down control's message straight to the picker, to reach deltas that pressing an
// arrow may not produce. The sign is reversed, a negative delta moving the time forward, and only
// the sign counts: -10 gives 12:31, just as -1 does.
TEST_F(PickerTest, ArrowNotificationsByMessage) {
  struct Case {
    const char* what;
    int code, delta;
    LRESULT result;
    int minutes;  // the change of the value
    size_t told;  // notifications to the parent
  } cases[] = {
      {"upper arrow", UDN_DELTAPOS, -1, 1, 1, 1},
      {"lower arrow", UDN_DELTAPOS, 1, 1, -1, 1},
      {"a larger step is still one minute", UDN_DELTAPOS, -10, 1, 1, 1},
      {"no step", UDN_DELTAPOS, 0, 0, 0, 0},
      {"another notification", -700, -1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(picker_->SetTime(St(2024, 1, 15, 12, 30, 0)));
    sink_.changes.clear();
    NMUPDOWN info;
    info.hdr.hwndFrom = picker_->GetHandle();
    info.hdr.idFrom = kPickerId;
    info.hdr.code = c.code;
    info.iDelta = c.delta;
    // A result of 1 goes with a step taken. A zero delta or another code returns 0, leaves the
    // time at 12:30 and tells the parent nothing.
    EXPECT_EQ(picker_->SendMessage(WM_NOTIFY, kPickerId, reinterpret_cast<LPARAM>(&info)), c.result);
    EXPECT_EQ(Fields(TimeOf(*picker_)), Fields(St(2024, 1, 15, 12, 30 + c.minutes, 0)));
    EXPECT_EQ(sink_.changes.size(), c.told);
  }
}

TEST_F(PickerTest, FormatsInThePickersLetters) {
  // Day, month, minute and second have one digit each, so padded and unpadded letters give
  // different text: dd shows 05 and d shows 5.
  ASSERT_TRUE(picker_->SetTime(St(2006, 3, 5, 19, 4, 9)));  // a Sunday
  // The names of months and days and the afternoon mark are taken from the default locale, so the
  // expected text follows the machine's language. QLocale numbers the days from Monday as 1, which
  // makes Sunday 7.
  const QLocale l;
  auto u8 = [](const QString& s) { return s.toStdString(); };
  struct Case {
    const char* format;
    std::string shown;
  } cases[] = {
      {"dd.MM.yyyy", "05.03.2006"},
      {"d.M.yy", "5.3.06"},
      {"d/M/y", "5/3/06"},  // the toolkit shows no one-digit year
      {"HH:mm:ss", "19:04:09"},
      {"H:m:s", "19:4:9"},
      {"hh:mm tt", "07:04 " + u8(l.pmText())},
      {"dd MMMM yyyy", "05 " + u8(l.monthName(3, QLocale::LongFormat)) + " 2006"},
      {"ddd, d MMM", u8(l.dayName(7, QLocale::ShortFormat)) + ", 5 " + u8(l.monthName(3, QLocale::ShortFormat))},
      {"'Today is' dddd", "Today is " + u8(l.dayName(7, QLocale::LongFormat))},
      {"HH 'o''clock'", "19 o'clock"},
      {"yyyy'' MM", "2006' 03"},
      {"'год' yyyy", wltest::U8(u8"год 2006")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_TRUE(picker_->SetFormat(c.format));
    EXPECT_EQ(wt::TextOf(*picker_), c.shown);
    // A format changes only what is shown. The value keeps its seconds under dd.MM.yyyy and its
    // century under yy.
    EXPECT_EQ(Fields(TimeOf(*picker_)), Fields(St(2006, 3, 5, 19, 4, 9)));
  }
  ASSERT_TRUE(picker_->SetFormat("dd.MM.yyyy HH:mm"));
  wt::SaveScreenshot(*picker_, wltest::ScreenshotPath("datetimepicker.png"));
  // Covers an empty format, unknown letters, runs longer than a field allows, quotes left open,
  // and formats with no field at all, such as quoted text or bare punctuation. Each refusal must
  // leave the previous format showing.
  const char* refused[] = {"", "q", "dd.MM.yyyy X", "ddddd", "HHH", "yyyyy", "'unterminated", "'only text'", " - ",
                           "dd 'x"};
  for (const char* f : refused) {
    SCOPED_TRACE(f);
    EXPECT_FALSE(picker_->SetFormat(f));
    EXPECT_EQ(wt::TextOf(*picker_), "05.03.2006 19:04");
  }
  EXPECT_FALSE(picker_->SetFormat(nullptr));
}

TEST_F(PickerTest, FormatsWithoutDateOrTimeFieldsKeepValueAndRange) {
  const SYSTEMTIME lo = St(2000, 1, 1), hi = St(2030, 1, 1);
  ASSERT_TRUE(picker_->SetRange(lo, hi));
  ASSERT_TRUE(picker_->SetTime(St(2006, 3, 5, 19, 4, 9)));
  // Neither the date nor the seconds are visible now, yet both must survive, as must the range,
  // which is read back at the end of the test.
  ASSERT_TRUE(picker_->SetFormat("HH:mm"));
  EXPECT_EQ(wt::TextOf(*picker_), "19:04");
  EXPECT_EQ(Fields(TimeOf(*picker_)), Fields(St(2006, 3, 5, 19, 4, 9)));
  // Another day is still within reach with a time-only format.
  ASSERT_TRUE(picker_->SetTime(St(2010, 8, 9, 10, 11, 12)));
  EXPECT_EQ(Fields(TimeOf(*picker_)), Fields(St(2010, 8, 9, 10, 11, 12)));
  ASSERT_TRUE(picker_->SetFormat("dd.MM.yyyy"));
  EXPECT_EQ(Fields(TimeOf(*picker_)), Fields(St(2010, 8, 9, 10, 11, 12)));
  // Stepping over midnight with a time-only format moves the date.
  ASSERT_TRUE(picker_->SetFormat("HH:mm"));
  ASSERT_TRUE(picker_->SetTime(St(2010, 8, 9, 23, 59, 0)));
  ASSERT_TRUE(wt::StepArrows(sink_, kPickerId, 1));
  EXPECT_EQ(Fields(TimeOf(*picker_)), Fields(St(2010, 8, 10, 0, 0, 0)));
  SYSTEMTIME mn, mx;
  picker_->GetRange(mn, mx);
  EXPECT_EQ(Fields(mn), Fields(lo));
  EXPECT_EQ(Fields(mx), Fields(hi));
}

// A dialog whose template names the picker's class; control 301 is bound
// to a picker object of the dialog, 302 is made by the template alone.
class PickerDialog : public TDialog {
 public:
  // The picker takes the dialog as its parent, so it can be made only after the TDialog base, as
  // the initializer order ensures. Its id 301 ties it to the template's item, and the value is set
  // before there is any window.
  explicit PickerDialog(const TDialogTemplate* tpl) : TDialog(nullptr, tpl), bound(new TDateTimePicker(this, 301)) {
    bound->SetTime(St(2012, 12, 12, 12, 12, 0));
  }
  TDateTimePicker* bound;
  std::vector<NMDATETIMECHANGE> changes;
  LRESULT WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_NOTIFY && lParam && reinterpret_cast<NMHDR*>(lParam)->code == DTN_DATETIMECHANGE)
      changes.push_back(*reinterpret_cast<NMDATETIMECHANGE*>(lParam));
    return TDialog::WindowProc(msg, wParam, lParam);
  }
};

TEST(PickerTemplateTest, TemplateControlsOfThePickersClassBecomePickers) {
  EnsureToolkit();
  TDialogTemplate tpl;
  tpl.id = 900;
  tpl.caption = "picker";
  tpl.cx = 200;
  tpl.cy = 80;
  tpl.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
  auto item = [](unsigned id, const char* cls, int y) {
    TDialogItem i;
    i.id = id;
    i.cls = cls;
    i.x = 10;
    i.y = y;
    i.cx = 120;
    i.cy = 14;
    i.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | DTS_UPDOWN;
    return i;
  };
  // The second class name is in lower case to show that classes are matched without regard to
  // case. The static carries the same style bits, DTS_UPDOWN included, and must still not become a
  // picker.
  tpl.items = {item(301, "SysDateTimePick32", 10), item(302, "sysdatetimepick32", 30), item(303, "static", 50)};
  PickerDialog d(&tpl);
  ASSERT_TRUE(d.Create());

  EXPECT_EQ(wt::FindControl(d, 301), d.bound);
  EXPECT_EQ(Fields(TimeOf(*d.bound)), Fields(St(2012, 12, 12, 12, 12, 0)));
  // Template places are in dialog units: x 10 plus width 120 gives 130, and y 10 plus height 14
  // gives 24. MapDialogRect turns them into the pixels the control really has.
  EXPECT_EQ(wt::PlaceOf(*d.bound), d.MapDialogRect(TRect(10, 10, 130, 24)));
  auto* made = dynamic_cast<TDateTimePicker*>(wt::FindControl(d, 302));
  ASSERT_NE(made, nullptr);
  // The picker answers with its own spelling of the class name, not the lower-case one its
  // template item used.
  EXPECT_STREQ(made->GetClassName(), "SysDateTimePick32");
  EXPECT_EQ(dynamic_cast<TDateTimePicker*>(wt::FindControl(d, 303)), nullptr);

  // The arrows of a template picker tell the dialog.
  ASSERT_TRUE(wt::StepArrows(d, 301, 1));
  EXPECT_EQ(Fields(TimeOf(*d.bound)), Fields(St(2012, 12, 12, 12, 13, 0)));
  ASSERT_EQ(d.changes.size(), 1u);
  EXPECT_EQ(d.changes[0].hdr.idFrom, 301u);
  EXPECT_EQ(Fields(d.changes[0].st), Fields(St(2012, 12, 12, 12, 13, 0)));
  EXPECT_FALSE(wt::StepArrows(d, 303, 1));  // a static has no arrows
}

}  // namespace

namespace {

TEST(PickerTemplateTest, PackTemplatesCarryThePickersStyleWords) {
  // Has to come before the load, since template 502 is looked up in the packs chosen here.
  wltest::UsePacks(wltest::TestPacks());
  const wl::TDialogTemplate* tpl = LoadDialogTemplate(nullptr, 502, nullptr);
  ASSERT_NE(tpl, nullptr);
  ASSERT_EQ(tpl->items.size(), 2u);
  // DTS_TIMEFORMAT has more than one bit, one of them shared with DTS_UPDOWN, so a plain nonzero
  // test would pass on an up-down style alone. Comparing with the whole mask requires every bit.
  EXPECT_EQ(tpl->items[0].style & DTS_TIMEFORMAT, DTS_TIMEFORMAT);
  EXPECT_TRUE(tpl->items[0].style & WS_TABSTOP);
  // The mask covers both formats, so equality demands the long date bit and at the same time rules
  // out every bit of the time format.
  EXPECT_EQ(tpl->items[1].style & (DTS_TIMEFORMAT | DTS_LONGDATEFORMAT), DTS_LONGDATEFORMAT);
}

}  // namespace
