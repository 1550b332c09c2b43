// The warning time dialog over a warning record, run modally as the graph
// window runs it.
#include <ctime>
#include <functional>
#include <string>

#include "HemWindow/HemWarningTimeDialog.h"
#include "hem_support.h"
#include "platform/codepage.h"
#include "vel/CommandIds.h"
#include "wl/datetimepicker.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

namespace wt = wl::testing;

constexpr time_t kDay = 20 * 86400;  // midnight of a game day
constexpr time_t kHour = 3600;

// Reads the fields as UTC, so the time zone of the machine does not shift the moments. PickerTime
// does the reverse with gmtime_r, and the two must stay a pair. Years count from 1900 and months
// from 0 in `tm`, while SYSTEMTIME holds the full year and months from 1.
time_t MomentOf(const SYSTEMTIME& s) {
  struct tm t {};
  t.tm_year = s.wYear - 1900;
  t.tm_mon = s.wMonth - 1;
  t.tm_mday = s.wDay;
  t.tm_hour = s.wHour;
  t.tm_min = s.wMinute;
  t.tm_sec = s.wSecond;
  return timegm(&t);
}
// Seconds are left at 0, so only moments on a full minute survive the way there and back; the
// tests use no others.
SYSTEMTIME PickerTime(time_t m) {
  struct tm t {};
  gmtime_r(&m, &t);
  SYSTEMTIME s{};
  s.wYear = static_cast<uint16_t>(t.tm_year + 1900);
  s.wMonth = static_cast<uint16_t>(t.tm_mon + 1);
  s.wDay = static_cast<uint16_t>(t.tm_mday);
  s.wHour = static_cast<uint16_t>(t.tm_hour);
  s.wMinute = static_cast<uint16_t>(t.tm_min);
  return s;
}

// A limit of 0 means that the picker has no such limit.
struct Picker {
  time_t value = 0, min = 0, max = 0;
  bool enabled = false;
};
Picker Read(wl::TWindow& dialog, int id) {
  auto* p = dynamic_cast<wl::TDateTimePicker*>(wt::FindControl(dialog, id));
  Picker out;
  // A missing control gives the default Picker with value 0, so a comparison of its time fails
  // instead of the test crashing.
  if (!p) return out;
  SYSTEMTIME v{}, lo{}, hi{};
  p->GetTime(v);
  p->GetRange(lo, hi);
  out.value = MomentOf(v);
  // A year of 0 marks a limit that is not set; converting it would give a meaningless moment.
  out.min = lo.wYear ? MomentOf(lo) : 0;
  out.max = hi.wYear ? MomentOf(hi) : 0;
  out.enabled = p->IsWindowEnabled();
  return out;
}
// The ASSERT macros need a function that returns void, and a failure leaves only this helper, not
// the test that called it.
void Set(wl::TWindow& dialog, int id, time_t m) {
  auto* p = dynamic_cast<wl::TDateTimePicker*>(wt::FindControl(dialog, id));
  ASSERT_NE(p, nullptr) << "picker " << id;
  ASSERT_TRUE(p->SetTime(PickerTime(m)));
}

class EditWarningTimeTest : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    LoadLanguage(25);
    // The base record runs from 10:00 to 12:00 of the game day. A speedFreight other than 0
    // selects the warning texts, 0 those of a possession.
    warning_.kind = 1;
    warning_.speedFreight = 40;
    warning_.start = static_cast<int32_t>(kDay + 10 * kHour);
    warning_.end = static_cast<int32_t>(kDay + 12 * kHour);
  }
  void TearDown() override {
    wt::SetModalHook(nullptr);
    HemGameTest::TearDown();
  }
  // Runs the dialog over the working copy; `act` sees it open.
  int Run(std::function<void(wl::TWindow&)> act) {
    // The hook must be in place before Execute, which returns only when the dialog has closed.
    // `act` therefore has to end it, by a click or a command.
    wt::SetModalHook([&](wl::TWindow& w) {
      if (!w.IsWindow()) return;
      act(w);
    });
    TEditWarningTimeDlg dialog(nullptr, warning_, 84);
    // The dialog writes to warning_ itself, so the tests read the outcome there. The return value
    // tells how it was closed.
    return dialog.Execute();
  }
  HemWarningRecord warning_;
};

TEST_F(EditWarningTimeTest, RangesFollowTheWarningAndOkStoresThePickersTimes) {
  Picker start, end;
  std::string caption, startLabel;
  const int answer = Run([&](wl::TWindow& w) {
    caption = w.GetCaption();
    startLabel = wt::TextOf(*wt::FindControl(w, 102));
    // Read before the pickers are set, because the values and limits wanted are those the dialog
    // opened with.
    start = Read(w, 101);
    end = Read(w, 104);
    Set(w, 101, kDay + 9 * kHour + 30 * 60);
    Set(w, 104, kDay + 15 * kHour);
    EXPECT_TRUE(wt::Click(w, kWarningTimeStored));
  });
  EXPECT_EQ(answer, kWarningTimeStored);
  EXPECT_EQ(caption, ResourceText(kTextHemWarningTimeCaption).narrow);
  // The label is read as UTF-8, so the resource text is converted first, while the caption above
  // is compared in the encoding of the resource.
  EXPECT_EQ(startLabel, plat::ToUtf8(ResourceText(kTextHemWarningStartLabel).narrow));
  EXPECT_EQ(start.value, kDay + 10 * kHour);
  // The start may go back four hours, from 10:00 to 6:00, and forward to ten minutes before the
  // end, 11:50. The end runs from ten minutes after the start, 10:10, to four hours beyond itself,
  // 16:00.
  EXPECT_EQ(start.min, kDay + 6 * kHour);
  EXPECT_EQ(start.max, kDay + 11 * kHour + 50 * 60);
  EXPECT_EQ(end.value, kDay + 12 * kHour);
  EXPECT_EQ(end.min, kDay + 10 * kHour + 10 * 60);
  EXPECT_EQ(end.max, kDay + 16 * kHour);
  EXPECT_TRUE(end.enabled);
  EXPECT_EQ(warning_.start, kDay + 9 * kHour + 30 * 60);
  EXPECT_EQ(warning_.end, kDay + 15 * kHour);
}

TEST_F(EditWarningTimeTest, ASecondEndIsShownAsTheEndAndKeptOnlyWhenNotBeforeTheNewEnd) {
  const struct {
    time_t newEnd;
    int32_t secondEnd;
  } cases[] = {
      {kDay + 13 * kHour, static_cast<int32_t>(kDay + 14 * kHour)},
      {kDay + 15 * kHour, 0},
  };
  for (const auto& c : cases) {
    // The dialog of the round before has stored its times in warning_, so both ends are set anew.
    warning_.end = static_cast<int32_t>(kDay + 12 * kHour);
    warning_.factualEnd = static_cast<int32_t>(kDay + 14 * kHour);
    Picker end;
    EXPECT_EQ(Run([&](wl::TWindow& w) {
                end = Read(w, 104);
                Set(w, 104, c.newEnd);
                EXPECT_TRUE(wt::Click(w, kWarningTimeStored));
              }),
              kWarningTimeStored);
    EXPECT_EQ(end.value, kDay + 14 * kHour);
    // The limit is counted from the end that is shown: 14:00 plus four hours is 18:00, not 16:00
    // as from the first end.
    EXPECT_EQ(end.max, kDay + 18 * kHour);
    EXPECT_EQ(warning_.end, c.newEnd);
    // A new end of 13:00 leaves the second end at 14:00. With 15:00 the second end would lie
    // before the new one and is reset to 0.
    EXPECT_EQ(warning_.factualEnd, c.secondEnd) << c.newEnd - kDay;
  }
}

TEST_F(EditWarningTimeTest, CancelOrEscapeChangesNothing) {
  warning_.factualEnd = static_cast<int32_t>(kDay + 14 * kHour);
  const HemWarningRecord before = warning_;
  for (int how : {kWarningTimeCancelled, static_cast<int>(wl::IDCANCEL)}) {
    const int answer = Run([&](wl::TWindow& w) {
      // Both pickers are moved first, so that a dialog storing its times on the way out would be
      // noticed.
      Set(w, 101, kDay + 11 * kHour);
      Set(w, 104, kDay + 13 * kHour);
      if (how == kWarningTimeCancelled)
        EXPECT_TRUE(wt::Click(w, kWarningTimeCancelled));
      else
        w.SendMessage(wl::WM_COMMAND, wl::IDCANCEL, 0);
    });
    // Only the stored answer is ruled out, since the two ways of closing need not return the same
    // value.
    EXPECT_NE(answer, kWarningTimeStored);
    EXPECT_EQ(warning_.start, before.start);
    EXPECT_EQ(warning_.end, before.end);
    EXPECT_EQ(warning_.factualEnd, before.factualEnd);
  }
}

TEST_F(EditWarningTimeTest, APossessionWindowHasItsOwnTexts) {
  // The change of this one field is what turns the warning into a possession for the dialog.
  warning_.speedFreight = 0;
  std::string caption, endLabel;
  Run([&](wl::TWindow& w) {
    caption = w.GetCaption();
    endLabel = wt::TextOf(*wt::FindControl(w, 103));
    EXPECT_TRUE(wt::Click(w, kWarningTimeCancelled));
  });
  EXPECT_EQ(caption, ResourceText(kTextHemPossessionTimeCaption).narrow);
  EXPECT_EQ(endLabel, plat::ToUtf8(ResourceText(kTextHemPossessionEndLabel).narrow));
}

TEST_F(EditWarningTimeTest, AWarningUntilCancelledKeepsItsEndAndMovesOnlyItsStart) {
  warning_.end = kHemWarningOpenEnd;
  Picker start, end;
  EXPECT_EQ(Run([&](wl::TWindow& w) {
              start = Read(w, 101);
              end = Read(w, 104);
              Set(w, 101, kDay + 13 * kHour);
              EXPECT_TRUE(wt::Click(w, kWarningTimeStored));
            }),
            kWarningTimeStored);
  EXPECT_FALSE(end.enabled);
  EXPECT_EQ(start.min, kDay + 6 * kHour);
  // Without an end to stay ahead of, the start may move four hours forward, from 10:00 to 14:00.
  // With the end at 12:00 the limit was 11:50, so the 13:00 set here would have been out of range.
  EXPECT_EQ(start.max, kDay + 14 * kHour);
  EXPECT_EQ(warning_.start, kDay + 13 * kHour);
  // The marker has to come through unchanged and not be replaced by the time the disabled picker
  // shows.
  EXPECT_EQ(warning_.end, kHemWarningOpenEnd);
}

}  // namespace
