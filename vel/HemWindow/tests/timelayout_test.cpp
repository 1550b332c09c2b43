// The time pane's time of day entry: the moment shown, the moment read back
// nearest to the reference, enabling, and the focus requests of its fields.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>

#include "HemWindow/TimeLayout.h"
#include "wl/testing.h"
#include "wl/timevalidator.h"

namespace {

// The process's zone is the game clock's, zero offset.
class TimeLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied into zone_ before setenv, which may make the pointer from getenv
    // invalid. hadZone_ keeps an unset variable apart from an empty one, so TearDown can restore
    // either.
    const char* tz = std::getenv("TZ");
    hadZone_ = tz != nullptr;
    if (tz) zone_ = tz;
    setenv("TZ", "UTC0", 1);
    // The C library takes up a changed TZ here. At builds its moments without a zone, so another
    // offset would shift the hours shown against those expected.
    tzset();
    parent.Attr.W = 200;
    parent.Attr.H = 60;
    layout = new TTimeLayout(nullptr, wl::TTimeValidator::kFirstTimeKind, &parent);  // the parent deletes it
    ASSERT_TRUE(parent.Create());
  }
  void TearDown() override {
    if (hadZone_) setenv("TZ", zone_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  // Day 20000 of the epoch (2024-10-04) at hh:mm:ss.
  static time_t At(int day, int h, int m, int s = 0) { return time_t(day) * 86400 + h * 3600 + m * 60 + s; }
  static constexpr int kDay = 20000;
  std::string Shown() const { return layout->HoursEdit()->GetText() + " " + layout->MinutesEdit()->GetText(); }
  void SetReference(time_t r) {
    // A stop, because SetEvent ignores some kinds, and the reference would then stay as it was.
    HemEvent e{};
    e.Cat = ha_STOP;
    e.Moment = r;
    layout->SetEvent(e);
  }

  wl::TWindow parent{nullptr, "pane"};
  TTimeLayout* layout = nullptr;
  bool hadZone_ = false;
  std::string zone_;
};

TEST_F(TimeLayoutTest, TheMomentShowsItsHoursAndMinutesRoundedFromThirtySeconds) {
  struct Case {
    int h, m, s;
    const char* shown;
  } cases[] = {
      {10, 15, 29, "10 15"}, {10, 15, 30, "10 16"}, {10, 59, 45, "11 00"}, {23, 59, 30, "00 00"},
      {23, 59, 45, "00 00"}, {0, 0, 0, "00 00"},    {9, 5, 0, "09 05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // Rounding carries over: 10:59:45 shows as 11 00, and 23:59:30 wraps round midnight to 00 00.
    // At 29 s the minute still stays.
    layout->SetTime(At(kDay, c.h, c.m, c.s));
    EXPECT_EQ(Shown(), c.shown);
  }
}

TEST_F(TimeLayoutTest, TheEnteredTimeIsTheOneNearestToTheReference) {
  // The entered time counts on the reference's day unless that is more than twelve hours away. For
  // 23:50, the same day's 00:10 lies 23 h 40 min back, so the next day is taken. Exactly twelve
  // hours ahead stays, while 12:01 against a midnight reference goes to the day before. Without a
  // reference the base is 0, so 13:00 gives 46800 - 86400 = -39600.
  struct Case {
    const char* what;
    time_t reference;
    const char* hours;
    const char* minutes;
    time_t expected;
  } cases[] = {
      {"after midnight, the next day", At(kDay, 23, 50), "00", "10", At(kDay + 1, 0, 10)},
      {"before midnight, the day before", At(kDay, 0, 20), "23", "55", At(kDay - 1, 23, 55)},
      {"base 23:00 and 01:30", At(kDay, 23, 0), "01", "30", At(kDay + 1, 1, 30)},
      {"base 01:00 and 23:30", At(kDay, 1, 0), "23", "30", At(kDay - 1, 23, 30)},
      {"base 01:00 and 13:00: exactly twelve hours stays", At(kDay, 1, 0), "13", "00", At(kDay, 13, 0)},
      {"base 00:00 and 12:00 stays", At(kDay, 0, 0), "12", "00", At(kDay, 12, 0)},
      {"base 00:00 and 12:01, the day before", At(kDay, 0, 0), "12", "01", At(kDay - 1, 12, 1)},
      {"no reference and 11:00", 0, "11", "00", 39600},
      {"no reference and 13:00", 0, "13", "00", -39600},
      {"a field without digits reads 0", At(kDay, 10, 0), "", "5", At(kDay, 0, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Comes before the texts are typed, since SetEvent also writes the event's time into both
    // fields.
    SetReference(c.reference);  // 0: as before any event was stored
    layout->HoursEdit()->SetText(c.hours);
    layout->MinutesEdit()->SetText(c.minutes);
    time_t t = 12345;
    ASSERT_EQ(layout->GetTime(t), 1);
    EXPECT_EQ(t, c.expected);
  }
}

TEST_F(TimeLayoutTest, OnlyAStationEventOfTheEditedKindsBecomesTheReference) {
  HemEvent e{};
  e.Moment = At(kDay, 8, 30);
  // These kinds have to be tried first, while the stored moment is still 0; after the formation
  // below is taken, 0 would no longer be the sign that they were ignored.
  for (uint32_t kind : {31u, 37u}) {
    e.Cat = kind;
    layout->SetEvent(e);
    EXPECT_EQ(layout->StoredEvent().Moment, 0) << kind;
  }
  e.Cat = ha_FORMED;
  layout->SetEvent(e);
  EXPECT_EQ(layout->StoredEvent().Moment, e.Moment);
  EXPECT_EQ(Shown(), "08 30");
}

TEST_F(TimeLayoutTest, WithoutAWindowNothingIsReadAndNoHandlesAreGiven) {
  TTimeLayout loose(nullptr, wl::TTimeValidator::kSecondTimeKind, nullptr);
  // The 777 here and the handles 5 and 6 below are marks: without a window both calls leave their
  // output alone, and GetTime's result of 0 tells the caller that nothing was read.
  time_t t = 777;
  EXPECT_EQ(loose.GetTime(t), 0);
  EXPECT_EQ(t, 777);
  std::pair<wl::THandle, wl::THandle> handles{5, 6};
  loose.GetEditHandles(handles);
  EXPECT_EQ(handles, (std::pair<wl::THandle, wl::THandle>{5, 6}));
  layout->GetEditHandles(handles);
  EXPECT_EQ(handles.first, layout->HoursEdit()->GetHandle());
  EXPECT_EQ(handles.second, layout->MinutesEdit()->GetHandle());
  EXPECT_EQ(layout->GetPreferredHeight(), wl::testing::PlaceOf(*layout->HoursEdit()).Height());
  EXPECT_EQ(layout->GetPreferredWidth(), 2 * wl::testing::PlaceOf(*layout->HoursEdit()).Width() +
                                             wl::testing::PlaceOf(*layout->Colon()).Width());
}

TEST_F(TimeLayoutTest, ADisabledLayoutHasBothEditsDisabledAndReadOnly) {
  layout->EnableWindow(false);
  for (wl::TEditEx* e : {layout->HoursEdit(), layout->MinutesEdit()}) {
    // The fields are disabled and made read-only as well, and enabling has to undo both.
    EXPECT_FALSE(e->IsWindowEnabled());
    EXPECT_TRUE(e->Attr.Style & wl::ES_READONLY);
  }
  EXPECT_FALSE(layout->IsWindowEnabled());
  EXPECT_TRUE(layout->EnableWindow(true)) << "it was disabled";
  for (wl::TEditEx* e : {layout->HoursEdit(), layout->MinutesEdit()}) {
    EXPECT_TRUE(e->IsWindowEnabled());
    EXPECT_FALSE(e->Attr.Style & wl::ES_READONLY);
  }
}

TEST_F(TimeLayoutTest, AFocusRequestOutsideATimePaneAnswersZero) {
  parent.Show(wl::SW_SHOW);
  layout->HoursEdit()->SetFocus();
  wl::testing::Pump();
  // The parent is a plain window and not a time pane, so the step request is not taken up: the
  // result is 0 in both directions, and the focus stays in the hours field.
  EXPECT_EQ(layout->SendMessage(wl::EditFieldStep, wl::kFieldStepNext, TTimeLayout::kHoursId), 0);
  EXPECT_EQ(layout->SendMessage(wl::EditFieldStep, wl::kFieldStepPrevious, TTimeLayout::kHoursId), 0);
  EXPECT_EQ(wl::GetActiveWindowPtr(), layout->HoursEdit());
}

}  // namespace
