// The protocol query dialogs and their views, over a real event protocol
// file and the sample's shift file, with real clicks and typing.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "Info/ShiftReport.h"
#include "Info/TextHelpers.h"
#include "ProtocolViews/ProtocolViews.h"
#include "Tu/TuProtocol.h"
#include "platform/codepage.h"
#include "platform/timezone.h"
#include "qzlib/EventPro.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/testing.h"
#include "qzlib/Packed.h"

namespace {

namespace wt = wl::testing;

// Checks the protocol dialogs from the bottom up: first the query check, the date validator and
// the line splitter as plain calls, then whole windows driven by clicks and typing. The window
// tests share a fixture that sets up process-wide state and takes most of it down again. A window
// run blocks until it closes, so each test installs a modal hook first; the hook works the open
// window, copies what it shows into the test's locals and closes it. The results are compared
// after the run returns. Expected times are built here from calendar fields as UTC, with the full
// year and months counted from 1.
time_t At(int year, int month, int day, int hour, int minute = 0) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return timegm(&t);
}

TEST(ProtocolQueryTest, ProtocolQueryPeriodsAndErrors) {
  // The clock decides which dates lie in the future: 11.05.06 is refused, while 10.05.06 is
  // accepted although its period ends at 20:00, six hours after this moment.
  const time_t now = At(2006, 5, 10, 14);
  struct Case {
    const char* date;
    const char* days;
    int error;
    time_t from, to;
  };
  // A period runs from 20:00 on the eve of the date to 20:00 on the date plus the days. For
  // 08.05.06 and 2 days that is 07.05 20:00 to 10.05 20:00, three full days; 0 days gives one, and
  // an empty field counts as 0.
  const Case cases[] = {
      {"10.05.06", "0", kQueryOk, At(2006, 5, 9, 20), At(2006, 5, 10, 20)},
      {"10.05.06", "", kQueryOk, At(2006, 5, 9, 20), At(2006, 5, 10, 20)},
      {"08.05.06", "2", kQueryOk, At(2006, 5, 7, 20), At(2006, 5, 10, 20)},
      {"10.05.06", "1a", kQueryBadInput, 0, 0},
      {"10.05.06", "-1", kQueryBadInput, 0, 0},
      {"10.05", "0", kQueryBadInput, 0, 0},
      {"", "0", kQueryBadInput, 0, 0},
      {"aa.bb.cc", "0", kQueryBadInput, 0, 0},
      {"11.05.06", "0", kQueryFutureDate, 0, 0},
      {"30.02.06", "0", kQueryNoSuchDate, 0, 0},
      {"29.02.06", "0", kQueryNoSuchDate, 0, 0},
      {"29.02.04", "0", kQueryOk, At(2004, 2, 28, 20), At(2004, 2, 29, 20)},
  };
  for (const Case& c : cases) {
    ProtocolQuery q;
    EXPECT_EQ(CheckProtocolQuery(c.date, c.days, now, q), c.error) << c.date << " / " << c.days;
    // The zero times in the rows of refused queries are fillers, so the comparison stops at the
    // error code.
    if (c.error != kQueryOk) continue;
    EXPECT_EQ(q.from, c.from) << c.date << " / " << c.days;
    EXPECT_EQ(q.to, c.to) << c.date << " / " << c.days;
  }
  // The days' error comes before the date's.
  ProtocolQuery q;
  // With 0 days this date gives kQueryNoSuchDate in the table above, so kQueryBadInput can come
  // only from the letter in the days.
  EXPECT_EQ(CheckProtocolQuery("30.02.06", "x", now, q), kQueryBadInput);
}

TEST(DateValidatorTest, DateValidatorRefusesImpossibleDatesAndOtherForms) {
  ZDataValid v;
  struct Case {
    const char* text;
    bool valid;
  };
  // A finished date needs two digits in each part, dots between them and a day that exists:
  // 29.02.04 passes because 2004 is a leap year, 29.02.05 does not. An empty text is no date.
  for (const Case& c : {Case{"29.02.04", true}, Case{"29.02.05", false}, Case{"30.02.06", false},
                        Case{"31.04.06", false}, Case{"31.12.99", true}, Case{"01.01.00", true},
                        Case{"00.01.06", false}, Case{"10.13.06", false}, Case{"1.2.03", false},
                        Case{"10.05.2006", false}, Case{"10-05-06", false}, Case{"", false}})
    EXPECT_EQ(v.IsValid(c.text), c.valid) << c.text;
  // Input is checked while it is being typed, so the beginning of a date must pass, even the empty
  // text that IsValid refuses. A letter, a comma or a ninth character is refused at once.
  for (const Case& c : {Case{"", true}, Case{"1", true}, Case{"10.0", true}, Case{"10.05.06", true},
                        Case{"1a", false}, Case{"10.05.061", false}, Case{"10,", false}})
    EXPECT_EQ(v.IsValidInput(c.text), c.valid) << c.text;
}

TEST(ProtocolListTest, ProtocolListTelecontrolLinesSplitIntoColumns) {
  struct Case {
    const char* line;
    std::vector<std::string> columns;
    bool comment;
  };
  // Column 0 is the line's number in the text. In the second row the code 170 is expected as 17,
  // yet the remark after the next colon still arrives whole.
  const Case cases[] = {
      // The quoted text loses its last character, the text before "<" its
      // last two.
      {"12:00:01 10.05.06 \"Березино \" ТУ 5 <Стрелка 1> код:17:примечание",
       {"1", "12:00:01", "10.05.06", "Березино", "Стрелка 1", "17", " ТУ ", "примечание"}, true},
      {"12:00:01 10.05.06 \"Березино \" ТУ 5 <Стрелка 1> код:170:примечание",
       {"1", "12:00:01", "10.05.06", "Березино", "Стрелка 1", "17", " ТУ ", "примечание"}, true},
      // Without "<" after the quoted text: column 6 is the rest less its
      // last two characters; columns 4, 5 and 7 stay empty.
      {"12:00:01 10.05.06 \"Березино \" команда ТУ",
       {"1", "12:00:01", "10.05.06", "Березино", "", "", " команда ", ""}, false},
      // Short fields are kept whole, never cut before their start.
      {"a b \"cd\" de", {"1", "a", "b", "cd", "", "", " de", ""}, false},
      {"a b \"cd\"x", {"1", "a", "b", "cd", "", "", "x", ""}, false},
      {"12:00 10.05 \"Ст \" <Объект> код:5", {"1", "12:00", "10.05", "Ст", "Объект", "5", " ", ""}, false},
  };
  for (const Case& c : cases) {
    const std::vector<TuProtocolRow> rows = SplitTuProtocol(c.line);
    // The checks below read rows[0], so a wrong count must end the test here.
    ASSERT_EQ(rows.size(), 1u) << c.line;
    EXPECT_EQ(std::vector<std::string>(rows[0].columns, rows[0].columns + 8), c.columns) << c.line;
    EXPECT_EQ(rows[0].comment, c.comment) << c.line;
  }
  // Lines of fewer than three fields are skipped but counted; empty lines
  // are neither; the text ends at its first carriage return.
  const std::vector<TuProtocolRow> rows = SplitTuProtocol("x\n\na b \"c\"\n\nd e \"f\"\r\ng h \"i\"\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].columns[0], "2");
  EXPECT_EQ(rows[1].columns[0], "3");
  EXPECT_EQ(rows[1].columns[1], "d");
  EXPECT_TRUE(SplitTuProtocol("").empty());
  EXPECT_TRUE(SplitTuProtocol("\r").empty());
}

// A game of its own: settings, error log and event protocol in a private
// folder, the language pack loaded, the clock at a chosen moment.
class ProtocolViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The zone has no offset from UTC, so the clock times shown by the views equal the ones given
    // to At.
    zone_ = plat::SetProcessTimeZone("RUS0");
    LoadLanguage(25);
    SetErrorFolder(dir_.path().string());
    // The protocol folder points at the sample's files, which the shift report test reads. A test
    // that writes protocols there must first point it elsewhere.
    ASSERT_TRUE(ProfileSetFile(
        dir_.Write("ambrin.ini", "[пути]\r\nПротоколы=" + std::string(VEL_SAMPLE_DIR) + "/protocols\r\n").c_str()));
    ProcessEventProHooks().resourceText = [](uint32_t id) { return std::string(ResourceText(id).narrow); };
    ASSERT_EQ(EventPro::Instance().Open((dir_.path() / "system.pro").string(), "QZ SystemPro", 86400 * 7), 0);
    GameClock::Instance().Set(int32_t(kNow), 0);
    // Answers a message box at once, so that no test waits for a user, and keeps it for later
    // checks. The hook holds this fixture's address and must be removed before the fixture goes.
    wt::SetMessageBoxHook([this](const wt::BoxRecord& b) {
      boxes_.push_back(b);
      return wl::IDOK;
    });
  }
  // Runs after a failed assertion too. The modal hook goes first because it refers to locals of
  // the test body that no longer exist. The protocol is closed here, while its folder still
  // exists: dir_ is a member and is destroyed later.
  void TearDown() override {
    wt::SetModalHook(nullptr);
    wt::SetMessageBoxHook(nullptr);
    EventPro::Instance().Close();
    ProcessEventProHooks().resourceText = nullptr;
    ProfileSetFile("");
    plat::RestoreProcessTimeZone(zone_);
  }
  // Copies the first column only, in list order, so the texts outlive the window they came from.
  static std::vector<std::string> Rows(wl::TListView& list) {
    std::vector<std::string> rows;
    for (int i = 0; i < list.GetItemCount(); ++i) rows.push_back(list.GetItemText(i, 0));
    return rows;
  }

  static constexpr time_t kNow = 1147269600;  // 10.05.06 14:00 UTC
  testsupport::TempFolder dir_{"protview"};
  plat::SavedTimeZone zone_{};
  std::vector<wt::BoxRecord> boxes_;
};

TEST_F(ProtocolViewerTest, ProtocolViewerQueriesTheSystemProtocolWithRealInput) {
  // System events the evening before, in the day shift, and after it.
  for (time_t t : {At(2006, 5, 9, 19), At(2006, 5, 10, 9), At(2006, 5, 10, 12), At(2006, 5, 10, 13)})
    EventPro::Instance().AddRecord(int32_t(t), MakeEventBody(kEventSystem, 0));
  // Lies inside the queried day shift but is of another kind. If the view did not select by kind,
  // it would show five rows instead of four.
  EventPro::Instance().AddRecord(int32_t(At(2006, 5, 10, 10)), MakeEventBody(kEventCommand, 11));
  EventPro::Instance().Flush();

  std::vector<std::string> shown;
  std::string dateShown;
  bool dayAtStart = false, nightAtStart = true, dayAfter = false, nightAfter = false;
  int modal = 0;
  wt::SetModalHook([&](wl::TWindow& w) {
    // The view opens from inside the query dialog, so this hook is entered a second time before
    // its first call returns. The count tells the two windows apart.
    ++modal;
    if (modal == 1) {
      // The query: today's game date, the day shift at 14:00, 3 days.
      auto* day = dynamic_cast<wl::TCheckBox*>(wt::FindControl(w, 104));
      auto* night = dynamic_cast<wl::TCheckBox*>(wt::FindControl(w, 105));
      // A failed assertion leaves only this lambda, not the test; the test body goes on after the
      // viewer returns.
      ASSERT_TRUE(day && night);
      dateShown = wt::TextOf(*wt::FindControl(w, 102));
      dayAtStart = day->GetCheck() == wl::TCheckBox::BF_CHECKED;
      nightAtStart = night->GetCheck() == wl::TCheckBox::BF_CHECKED;
      EXPECT_EQ(wt::TextOf(*wt::FindControl(w, 103)), "3");
      // Clearing one shift sets the other, then clearing that one sets the
      // first again.
      ASSERT_TRUE(wt::Click(w, 104));
      ASSERT_TRUE(wt::Click(w, 105));
      // Both clicks together bring the boxes back to their starting state, so the query below runs
      // for the day shift.
      dayAfter = day->GetCheck() == wl::TCheckBox::BF_CHECKED;
      nightAfter = night->GetCheck() == wl::TCheckBox::BF_CHECKED;
      // Bad days: the box, and the dialog stays.
      auto* days = wt::FindControl(w, 103);
      static_cast<wl::TEdit*>(days)->SetText("");
      ASSERT_TRUE(wt::TypeText(w, 103, "1a"));
      ASSERT_TRUE(wt::Click(w, 1));
      EXPECT_EQ(modal, 1) << "no view for a refused query";
      // The field must be emptied again, since it still holds the refused text; the typed 0 is
      // then the whole value.
      static_cast<wl::TEdit*>(days)->SetText("");
      ASSERT_TRUE(wt::TypeText(w, 103, "0"));
      ASSERT_TRUE(wt::Click(w, 1));  // the view runs inside
      ASSERT_TRUE(wt::Click(w, 2));
    } else if (modal == 2) {
      auto* view = dynamic_cast<ZViewProtocol*>(&w);
      ASSERT_NE(view, nullptr);
      // The rows are taken before the click that closes the view.
      shown = Rows(*view->List());
      ASSERT_TRUE(wt::Click(w, 902));
    }
  });
  wl::TWindow owner(nullptr, "Главное окно");
  ASSERT_TRUE(owner.Create());
  RunProtocolViewer(&owner, "ZProtSys");

  EXPECT_EQ(dateShown, "10.05.06");
  EXPECT_TRUE(dayAtStart);
  EXPECT_FALSE(nightAtStart);
  EXPECT_TRUE(dayAfter) << "clearing both boxes leaves one set";
  EXPECT_FALSE(nightAfter);
  // Exactly one box: the refused days raised it and the accepted query raised none.
  ASSERT_EQ(boxes_.size(), 1u);
  char want[256];
  std::snprintf(want, sizeof want, ResourceText(kTextProtocolQueryError).narrow, 1);
  EXPECT_EQ(qz::Value(boxes_[0].text), plat::ToUtf8(want));
  EXPECT_EQ(boxes_[0].caption, plat::ToUtf8(ResourceText(kTextProtocolQueryErrorCaption).narrow));

  // From 09.05.06 20:00 to 10.05.06 20:00 with period code 1: the day
  // shifts of both days, so the system events of 09.05 19:00 and of 09:00,
  // 12:00 and 13:00, not the command.
  ASSERT_EQ(modal, 2);
  ASSERT_EQ(shown.size(), 4u);
  // Fifteen characters cover the date, the time and the space after it; the event's own text is
  // not compared.
  EXPECT_EQ(shown[0].substr(0, 15), "09/05 19:00:00 ");
  EXPECT_EQ(shown[1].substr(0, 15), "10/05 09:00:00 ");
  EXPECT_EQ(shown[3].substr(0, 15), "10/05 13:00:00 ");
}

TEST_F(ProtocolViewerTest, ProtocolViewerShowsTheSampleShiftReport) {
  const time_t morning = 1725264000;  // 02.09.2024 08:00
  wl::TWindow owner(nullptr, "Главное окно");
  ASSERT_TRUE(owner.Create());
  std::vector<std::string> shown;
  wt::SetModalHook([&](wl::TWindow& w) {
    // The cast to a reference throws if another kind of window opens, so a wrong window cannot
    // pass as an empty list.
    shown = Rows(*dynamic_cast<ZViewProtocol&>(w).List());
    ASSERT_TRUE(wt::Click(w, 902));
  });
  // The period is 02.09.2024 07:00 to 03.09.2024 08:00, so it begins an hour before the morning
  // moment.
  ZViewProtocol(&owner, 0, "Смены", morning - 3600, morning + 86400, 3, 0).Execute();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[1], plat::ToUtf8("Принял смену без замечаний."));
  EXPECT_EQ(shown[3], plat::ToUtf8("Сдала смену."));
  // Types the view does not know leave it empty.
  wt::SetModalHook([&](wl::TWindow& w) {
    shown = Rows(*dynamic_cast<ZViewProtocol&>(w).List());
    ASSERT_TRUE(wt::Click(w, 902));
  });
  ZViewProtocol(&owner, 7, "Пусто", morning, morning + 86400, 3, 0).Execute();
  // The variable still held the four rows of the first view, so it can be empty only if the second
  // hook ran and replaced them.
  EXPECT_TRUE(shown.empty());
}

TEST_F(ProtocolViewerTest, ProtocolListTelecontrolViewShowsTheProtocolsLines) {
  // Replaces the settings made in SetUp, so that the records below are written to the private
  // folder and not among the sample's files.
  ASSERT_TRUE(ProfileSetFile(
      dir_.Write("ambrin.ini", "[пути]\r\nПротоколы=" + dir_.path().string() + "/\r\n").c_str()));
  const uint8_t code[8] = {1, 2, 10};
  // The records fall at 13:50 and 13:55, inside the hour that is loaded and shown below.
  for (int32_t t : {int32_t(kNow - 600), int32_t(kNow - 300)})
    ASSERT_EQ(TuProtocolWrite(TuProtocolPath(), t, 1, 10, code), 1);
  // The expected rows come from the loader and the splitter themselves, so this test judges only
  // how the view lays them out. A failed load becomes an empty text and is caught by the row count
  // that follows.
  const std::vector<TuProtocolRow> want =
      SplitTuProtocol(LoadTuProtocol(int32_t(kNow - 3600), int32_t(kNow), 1).value_or(""));
  ASSERT_EQ(want.size(), 2u);
  wl::TWindow owner(nullptr, "Главное окно");
  ASSERT_TRUE(owner.Create());
  std::vector<std::vector<std::string>> rows;
  int columns = 0;
  bool comment = true;
  wt::SetModalHook([&](wl::TWindow& w) {
    auto& view = dynamic_cast<ZViewProtocol_TU&>(w);
    columns = view.List()->GetColumnCount();
    comment = view.HasComment();
    for (int i = 0; i < view.List()->GetItemCount(); ++i) {
      std::vector<std::string> row;
      for (int c = 0; c < columns; ++c) row.push_back(view.List()->GetItemText(i, c));
      rows.push_back(row);
    }
    ASSERT_TRUE(wt::Click(w, 902));
  });
  ZViewProtocol_TU(&owner, kNow - 3600, kNow, 3, 1).Execute();
  const bool anyComment = want[0].comment || want[1].comment;
  EXPECT_EQ(comment, anyComment);
  // The comment is the last of the eight columns, so leaving it out shifts none of the others, and
  // the cells below compare by the same index in both cases.
  EXPECT_EQ(columns, anyComment ? 8 : 7) << "the comment column only when a line has one";
  ASSERT_EQ(rows.size(), 2u);
  for (size_t i = 0; i < rows.size(); ++i)
    for (int c = 0; c < columns; ++c) EXPECT_EQ(rows[i][size_t(c)], plat::ToUtf8(want[i].columns[c])) << i << "/" << c;
}

}  // namespace
