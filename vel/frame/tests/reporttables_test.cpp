// The report tables of the train graph's applications: what each table
// takes from the graph, the warnings and the information centre's answer,
// and that a printout of the applications made by the program gets them.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Dspr/Ap70Exchange.h"
#include "Dspr/WarningRecord.h"
#include "Hem/HemGlobal.h"
#include "frame/ReportTables.h"
#include "frame_support.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "vel/CommandIds.h"
#include "wl/dc.h"
#include "wl/lang.h"
#include "wl/printout.h"

namespace {

using ft::FrameTest;
using wl::TApxPrintout;
using wl::TReportTable;

// The resource text in the interface's code page, which is what the table cells hold.
std::string T(uint32_t id) { return ResourceText(id).narrow; }

// A local time in September 2024: the years of struct tm count from 1900 and its months from 0.
// The -1 lets mktime find out about summer time, so the hours match what the tables print in any
// time zone.
time_t LocalTime(int day, int hour, int minute) {
  struct tm t {};
  t.tm_year = 124;
  t.tm_mon = 8;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// A row of the graph: a station when the second code is 0, otherwise the span between two
// stations.
HemStationRow Row(int32_t a, int32_t b) {
  HemStationRow r;
  r.FirstESR = a;
  r.SecondESR = b;
  return r;
}

// Builds an item in its raw byte layout. The type is at offset 0, then station, first, second and
// time follow from offset 5 in steps of four, and code and the two values are at 25, 29 and 33.
// These offsets are not aligned for 32-bit numbers, hence the copying with memcpy. Bytes 4 and 21
// to 24 are left as the item's constructor sets them.
THemGlobal::SpecInfoItem Item(int32_t type, int32_t station, int32_t first, int32_t second, time_t at,
                              int32_t code = 0, int32_t value = 0, int32_t value2 = 0, const char* comment = nullptr) {
  THemGlobal::SpecInfoItem item;
  const int32_t fields[] = {station, first, second, int32_t(at)};
  std::memcpy(item.bytes, &type, 4);
  for (int i = 0; i < 4; ++i) std::memcpy(item.bytes + 5 + 4 * i, &fields[i], 4);
  std::memcpy(item.bytes + 25, &code, 4);
  std::memcpy(item.bytes + 29, &value, 4);
  std::memcpy(item.bytes + 33, &value2, 4);
  // The flag is set together with the text, so an item without a comment stays different from one
  // with an empty comment.
  if (comment) {
    item.text = comment;
    item.hasText = true;
  }
  return item;
}

// Starts from a fresh record so that fields not named here have their usual values. The end is a
// plain number because it may also be kWarningUntilCancelled, which is no time.
WarningRecord Warning(uint8_t type, int32_t a, int32_t b, time_t start, int32_t end, int32_t vpas = 0) {
  WarningRecord r = FreshWarningRecord();
  r.Type = type;
  r.EsrOne = a;
  r.EsrTwo = b;
  r.TimeStart = int32_t(start);
  r.TimeEnd = end;
  r.Vpas = vpas;
  return r;
}

// Fixture with a small graph of two stations and the span between them, and a period that starts
// at 8:00 on 2 September. The answer of the information centre and the exchange settings belong to
// the process, not to a test, so they are reset on both sides of each test.
class ReportTables : public FrameTest {
 protected:
  void SetUp() override {
    // The slots are installed before the frame's set-up and released after its tear-down, so they
    // exist for as long as the frame does.
    game_ = std::make_unique<GameSlots>();
    game_->Install();
    FrameTest::SetUp();
    UseRussian();
    UseSettings("[настройка]\r\n");
    ResetReportAnswer();
    start_ = LocalTime(2, 8, 0);
    // The order matters: a row's index here is what shownRowBegin is compared with.
    THemGlobal& g = HEM_global();
    // A station, the span to the next and that station.
    g.stationRows = {Row(1001, 0), Row(1001, 1002), Row(1002, 0)};
  }
  void TearDown() override {
    // Takes back what InstallReportTables registered, so that later printouts in the process are
    // not given these tables.
    wl::SetReportSetup(nullptr);
    ResetReportAnswer();
    // The exchange is the process's: it leaves with the test's catalogue.
    UseSettings("[настройка]\r\n");
    // Has to follow UseSettings, because the exchange takes its catalogue from the settings in
    // force at this call.
    Ap70Init();
    FrameTest::TearDown();
    game_.reset();
  }
  // A thread of the graph with its items.
  void AddThread(int32_t number, std::vector<THemGlobal::SpecInfoItem> items) {
    THemGlobal& g = HEM_global();
    HemThread t;
    t.Init(0, 0, nullptr);
    t.ident.numberTrain = number;
    const int32_t index = g.vReal.Append(t);
    ASSERT_GE(index, 0);
    // The items are filed under the thread's ThId. It is read from the stored thread rather than
    // from the local one, as appending may assign it.
    g.specInfo[g.vReal.At(index)->ThId] = std::move(items);
  }
  static std::vector<std::string> RowOf(const TReportTable& t, int r) {
    std::vector<std::string> cells;
    for (int c = 0; c < t.Columns(); ++c) cells.push_back(t.Cell(r, c));
    return cells;
  }

  std::unique_ptr<GameSlots> game_;
  time_t start_ = 0;
};

TEST_F(ReportTables, ReportTableEventsListTheItemsOfThePeriodUnderTheirTrains) {
  // The period lasts twelve hours, here from 8:00 to 20:00.
  const time_t end = start_ + 43200;
  // Each edge of the period is tried from both sides: this thread has an item exactly at the end
  // and one a second later, the next has one a second before the start and one exactly at it.
  AddThread(2001, {Item(2, 1001, 1, 3, start_ + 600, 7101, 0, 15, "стоял"), Item(1, 1002, 2, 4, end),
                   Item(2, 1001, 1, 3, end + 1)});
  AddThread(2002, {Item(3, 1002, -1, -1, start_ - 1), Item(3, 1002, 5, 6, start_, 0, 4, 12)});
  TReportTable t(6, "events", true);
  FillEventsTable(t, HEM_global(), start_);
  ASSERT_EQ(t.Rows(), 4) << "the header and the three items within the period, both ends included";
  EXPECT_EQ(RowOf(t, 0), (std::vector<std::string>{"", T(kTextReportHeadTrain), T(kTextReportHeadWhere),
                                                   T(kTextReportHeadTime), T(kTextReportHeadEvent),
                                                   T(kTextReportHeadComment)}));
  const std::vector<std::string> delay = RowOf(t, 1);
  // The numbering runs on across trains: the second train's item below is number 3.
  EXPECT_EQ(delay[0], "1.");
  EXPECT_EQ(delay[1], "2001");
  EXPECT_EQ(delay[2], "???? 1/3") << "a station without a name";
  EXPECT_EQ(delay[3], "02.09.24 08:10\n");
  // Searching backwards from position 0 tests for a prefix, so only the start of the text is
  // fixed. The code 7101 is shown as the resource text of that id, and the 15 minutes come from
  // the item's second value.
  EXPECT_EQ(delay[4].rfind(T(kTextReportDelay) + T(kTextReportDelayCode) + T(7101) + " на 15 мин.: ", 0), 0u)
      << delay[4];
  EXPECT_EQ(delay[5], "стоял");
  const std::vector<std::string> plain = RowOf(t, 2);
  EXPECT_EQ(plain[0], "2.");
  EXPECT_EQ(plain[3], "02.09.24 20:00\n") << "the period's end belongs to it";
  EXPECT_EQ(plain[4], "") << "an item of another type has no event text";
  const std::vector<std::string> coupling = RowOf(t, 3);
  EXPECT_EQ(coupling[0], "3.");
  EXPECT_EQ(coupling[1], "2002") << "the train of its own thread";
  std::string counts = T(kTextReportCoupling);
  // The two placeholders stand for the item's values 4 and 12, in this order.
  counts.replace(counts.find("%d"), 2, "4");
  counts.replace(counts.find("%s"), 2, "12");
  EXPECT_EQ(coupling[4], counts) << "both wagon counts of the coupling, the second as a number";
}

TEST_F(ReportTables, ReportTableEventsWithoutItemsInThePeriodStayEmpty) {
  AddThread(2001, {Item(2, 1001, 1, 3, start_ - 60)});
  AddThread(2002, {});
  TReportTable t(6, "events", true);
  // The table already has rows, so the fill must clear them and not merely add nothing. A thread
  // without any items is covered too.
  t.SetRows(3);
  FillEventsTable(t, HEM_global(), start_);
  EXPECT_TRUE(t.Empty());
}

// Three tables are filled from one list. A warning of type 1 goes to the speed table when it has a
// speed and to the windows when its speed is 0; a marked warning of type 4 goes to the third. Of
// the seven warnings one reaches each table, and the other four are left out for their place,
// their period or a missing mark.
TEST_F(ReportTables, ReportTableWarningsSortByKindPlaceAndPeriod) {
  const time_t end = start_ + 43200;
  // The first warning names its span as 1002 to 1001 while the graph's row is 1001 to 1002, so a
  // match must not depend on direction. The fourth ends exactly at the start of the period and is
  // already out, unlike an event at that moment.
  std::vector<WarningRecord> w = {
      // On the span named the other way round, begun before the period,
      // until cancelled.
      Warning(1, 1002, 1001, start_ - 3600, kWarningUntilCancelled, 40),
      // A window at the first station within the period.
      Warning(1, 1001, 0, start_ + 9000, int32_t(start_ + 11700)),
      // A span the graph has no row of, and one over before the period.
      Warning(1, 1001, 1003, start_ + 60, int32_t(end), 25),
      Warning(1, 1001, 0, start_ - 7200, int32_t(start_), 25),
      // Marked warnings: one at 9:05 marked, one not, one after the period.
      Warning(4, 1002, 0, start_ + 3900, int32_t(end)),
      Warning(4, 1002, 0, start_ + 4000, int32_t(end)),
      Warning(4, 1002, 0, end + 60, int32_t(end + 120)),
  };
  // The number is a resource id, and the text it stands for appears in the last column of the
  // marked table.
  w[4].Org = 7101;
  // Zero flags make this the unmarked one; the warning before it keeps the flags of a fresh
  // record.
  w[5].Flags = 0;
  TReportTable speed(6, "s", true), windows(5, "w", true), marked(5, "m", true);
  FillWarningTables(speed, windows, marked, HEM_global(), w, start_);

  ASSERT_EQ(speed.Rows(), 2);
  EXPECT_EQ(speed.Cell(0, 3), T(kTextReportHeadSpeed));
  EXPECT_EQ(speed.Cell(1, 0), "1.");
  EXPECT_EQ(speed.Cell(1, 3), "40");
  // Four blanks take the place of the start time.
  EXPECT_EQ(speed.Cell(1, 4), "    " + T(kTextReportUntilCancelled)) << "begun before the period, no end";
  EXPECT_NE(speed.Cell(1, 2).find("40"), std::string::npos) << "the limits follow the subject: " << speed.Cell(1, 2);

  ASSERT_EQ(windows.Rows(), 2);
  EXPECT_EQ(windows.Cell(0, 3), T(kTextReportHeadTime));
  // 9000 seconds are two and a half hours after 8:00, and 11700 are three and a quarter.
  EXPECT_EQ(windows.Cell(1, 3), "10:30 - 11:15");

  ASSERT_EQ(marked.Rows(), 2);
  EXPECT_EQ(RowOf(marked, 1)[0], "1.");
  // 3900 seconds are 65 minutes after 8:00. The hour is padded to two places in this table.
  EXPECT_EQ(RowOf(marked, 1)[2], " 9:05");
  EXPECT_EQ(RowOf(marked, 1)[3], T(7101));
}

TEST_F(ReportTables, ReportTableWarningsOnRowsNotShownAreLeftOut) {
  // Rows count from 0: the first station is 0, the span 1 and the second station 2. The span's
  // warning would otherwise go to the speed table, so its empty table shows that the row limit was
  // applied.
  HEM_global().shownRowBegin = 2;  // only the second station is shown
  std::vector<WarningRecord> w = {Warning(1, 1001, 1002, start_, kWarningUntilCancelled, 40),
                                  Warning(1, 1002, 0, start_ + 60, kWarningUntilCancelled)};
  TReportTable speed(6, "s", true), windows(5, "w", true), marked(5, "m", true);
  FillWarningTables(speed, windows, marked, HEM_global(), w, start_);
  EXPECT_TRUE(speed.Empty());
  EXPECT_EQ(windows.Rows(), 2);
  // Sixty seconds after 8:00. The hour is not padded here, and the text for an open end follows
  // the time directly.
  EXPECT_EQ(windows.Cell(1, 3), "8:01" + T(kTextReportUntilCancelled));
  EXPECT_TRUE(marked.Empty());
}

// A line counts only when its break has come, so "rest" is dropped and an answer without any break
// gives no rows. The carriage return is not part of the line.
TEST_F(ReportTables, ReportTableAnswerTakesTheLinesOfTheAnswer) {
  struct Case {
    std::string answer;
    std::vector<std::string> rows;  // after the empty header row
  } const cases[] = {
      {"first\r\nsecond\nrest", {"first", "second"}},
      {"\x80\x8f\n", {"\xc0\xcf"}},  // code page 866 becomes the interface's
      {"no line break", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    TReportTable t(1, "answer", false);
    FillAnswerTable(t, c.answer);
    // Without a complete line not even the empty header row is made, so the table counts as empty
    // and is not printed.
    if (c.rows.empty()) {
      EXPECT_TRUE(t.Empty()) << c.answer;
      continue;
    }
    ASSERT_EQ(t.Rows(), int(c.rows.size()) + 1) << c.answer;
    EXPECT_EQ(t.Cell(0, 0), "");
    for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(t.Cell(int(i) + 1, 0), c.rows[i]) << c.answer;
  }
}

TEST_F(ReportTables, ReportTableAnswerIsAskedForWithThePeriodAndTheReplyMarker) {
  // Both times are written as day, month, hour and minute without separators: 02090800 is 2
  // September, 8:00.
  EXPECT_EQ(ReportRequestText(start_, start_ + 43200), "(:777 02090800 02092000 " + Ap70ReplyMarker() + ":)");
}

TEST_F(ReportTables, ReportTableAnswerIsReusedOnlyWhileFreshAndForItsPeriod) {
  const int32_t now = 100000;
  // The age may be up to 300 seconds in either direction, so an answer dated after the present is
  // still used within that limit; 301 seconds is too old. A fresh answer for a period that starts
  // a minute later is refused as well.
  struct Case {
    int32_t requestedAt;
    time_t start;
    bool filled;
  } const cases[] = {
      {now - 300, start_, true},
      {now + 300, start_, true},
      {now - 301, start_, false},
      {now, start_ + 60, false},
  };
  for (const Case& c : cases) {
    // The answer is shared by the process, and an update may replace it, so each case sets up the
    // whole state again.
    ResetReportAnswer();
    ReportAnswerState& a = ReportAnswer();
    a.requested = true;
    a.requestedAt = c.requestedAt;
    a.start = start_;
    a.end = start_ + 43200;
    a.answer = "line\n";
    TReportTable t(1, "answer", false);
    UpdateAnswerTable(t, c.start, now);
    EXPECT_EQ(!t.Empty(), c.filled) << c.requestedAt << " " << c.start;
    // Without an exchange the new request is not delivered: no dialog
    // waits and the old answer is gone.
    if (!c.filled) {
      EXPECT_FALSE(ReportAnswer().answer.has_value());
      EXPECT_EQ(ReportWaitDialog(), nullptr);
    }
  }
}

TEST_F(ReportTables, ReportTableBuilderIsGivenToThePrintoutsOfTheApplications) {
  AddThread(2001, {Item(1, 1001, 1, 3, start_ + 60)});
  (*kGameClockSlot).Set(int32_t(start_), 0);
  // Registers the builder through which a printout of the applications gets its tables.
  // BeginPrinting then runs it, so the tables are not filled before that.
  InstallReportTables();
  TApxPrintout graph(nullptr, "graph", nullptr, wl::kPrintGraphWindow);
  EXPECT_EQ(graph.PeriodStart(), 0) << "a print of the window has no tables";
  TApxPrintout p(nullptr, "report", nullptr, wl::kPrintApplications);
  EXPECT_EQ(p.PeriodStart(), start_) << "without the graph's window the period begins now";
  wl::TMemoryDC dc(1, 1);
  // An A4 page at 300 dots per inch. The page size must be known before BeginPrinting, which also
  // works out the pages.
  p.SetPrintParams(&dc, wl::TSize(2480, 3508), wl::TSize(300, 300));
  p.BeginPrinting();
  const auto& t = p.Tables();
  EXPECT_EQ(t[TApxPrintout::kEvents].Title(), T(kTextReportEventsTitle));
  EXPECT_EQ(t[TApxPrintout::kAnswer].Title(), T(kTextReportAnswerTitle));
  // The header and the one event of the thread.
  ASSERT_EQ(t[TApxPrintout::kEvents].Rows(), 2);
  EXPECT_EQ(t[TApxPrintout::kEvents].Cell(1, 1), "2001");
  EXPECT_TRUE(t[TApxPrintout::kAnswer].Empty()) << "no answer has come";
  EXPECT_EQ(p.Pages().maxPage, 1);
  // The page count in the line is the argument, not the printout's own count: the later call with
  // 3 prints 3.
  EXPECT_EQ(PrintedTablesLine(p, 1), std::string("страниц 1, таблицы: events")) << "the trace names the non-empty tables";

  // An answer that comes later fills its table when the printout is
  // prepared again.
  ReportAnswerState& a = ReportAnswer();
  // The answer is put in place by hand, as no exchange runs here. requestedAt is not touched, so
  // the answer's freshness rests on the time already in the state.
  a.requested = true;
  a.start = start_;
  a.end = start_ + 43200;
  a.answer = "ready\n";
  // Preparing the same printout again rebuilds its tables. They are fetched anew below instead of
  // through the earlier reference.
  p.BeginPrinting();
  ASSERT_EQ(p.Tables()[TApxPrintout::kAnswer].Rows(), 2);
  EXPECT_EQ(p.Tables()[TApxPrintout::kAnswer].Cell(1, 0), "ready");
  EXPECT_EQ(PrintedTablesLine(p, 3), std::string("страниц 3, таблицы: answer, events"));
}

TEST_F(ReportTables, ReportTableOfAnEmptyPeriodPrintsOneEmptyPage) {
  (*kGameClockSlot).Set(int32_t(start_), 0);
  InstallReportTables();
  TApxPrintout p(nullptr, "report", nullptr, wl::kPrintApplications);
  wl::TMemoryDC dc(1, 1);
  p.SetPrintParams(&dc, wl::TSize(2480, 3508), wl::TSize(300, 300));
  p.BeginPrinting();
  // No items, no warnings and no answer: every table is empty, yet the printout still has one page
  // and can be printed.
  for (const TReportTable& t : p.Tables()) EXPECT_TRUE(t.Empty()) << t.Title();
  EXPECT_EQ(p.Pages().maxPage, 1);
  EXPECT_EQ(PrintedTablesLine(p, 1), std::string("страниц 1, таблицы: none"));
}

}  // namespace

namespace {

// The wait ends when its minute is over or the game clock stops; before
// that it keeps waiting for the answer.
TEST_F(ReportTables, ReportTableWaitDialogEndsAfterItsMinuteOrWhenTheClockStops) {
  wl::TApplication app("vel");
  app.SetLangId(CurrentLanguageId());
  struct Case {
    int32_t after;  // game seconds after the dialog's start
    bool pause;
    bool waiting;
  } const cases[] = {{1, false, true}, {60, false, true}, {61, false, false}, {1, true, false}};
  // The limit belongs to the wait: at 60 seconds the dialog still waits and at 61 it ends. A
  // stopped clock ends it after a single second, since game time would never reach the limit.
  for (const Case& c : cases) {
    GameClock& clock = *kGameClockSlot;
    clock.Set(int32_t(start_), 1);
    // The dialog keeps a pointer to this variable, which is therefore declared first and outlives
    // it.
    std::optional<std::string> answer;
    TApxWaitDialog d(nullptr, &answer);
    ASSERT_TRUE(d.Create());
    ASSERT_TRUE(d.Waiting());
    if (c.pause) clock.Pause();
    // The tick is called by hand with a game time, so the test needs no real waiting.
    d.Tick(int32_t(start_) + c.after);
    EXPECT_EQ(d.Waiting(), c.waiting) << c.after << (c.pause ? " paused" : "");
    // The end of the wait also closes the window.
    EXPECT_EQ(d.IsWindow(), c.waiting) << c.after;
    // The clock is shared, so the pause must not reach beyond its case.
    if (c.pause) clock.Resume();
  }
}

}  // namespace

namespace {

// With the exchange of the outside system, a printout asks the centre for
// the period's data; the wait dialog takes the answer from the exchange
// catalogue, and the table shows it when the printout is prepared again.
TEST_F(ReportTables, ReportTableAnswerIsRequestedThroughTheExchangeAndTakenByTheWaitDialog) {
  wl::TApplication app("vel");
  app.SetLangId(CurrentLanguageId());
  const std::filesystem::path catalogue = folder_.path() / "ap70";
  std::filesystem::create_directories(catalogue);
  // Ends inside the main section. A key appended to it, such as the one of the line channel, still
  // belongs to that section, while the print settings open their own.
  const std::string exchange = "[настройка]\r\nкаталог_АП70=" + catalogue.string() + "/\r\nвариант_АП70=" +
                               ResourceText(kTextAp70VariantFiles).narrow + "\r\n";
  struct Case {
    const char* what;
    std::string more;  // settings after the exchange's
    bool dialog;
  } const cases[] = {
      {"collecting by default", "", true},
      {"collecting switched off", "[Настройка печати]\r\nСборДанных=0\r\n", false},
      {"a repeater of a line channel", "ЛК_2=повтор\r\n", false},
  };
  const int32_t now = int32_t(start_) + 100;
  for (const Case& c : cases) {
    // Otherwise the request of the case before, with the same period and time, would count as
    // fresh and no new one would be sent.
    ResetReportAnswer();
    // An empty catalogue makes sure that the file found below is this case's request.
    std::filesystem::remove_all(catalogue);
    std::filesystem::create_directories(catalogue);
    std::string settings = exchange;
    settings += c.more;
    UseSettings(settings);
    Ap70Init();
    (*kGameClockSlot).Set(now, 1);
    TReportTable t(1, "answer", false);
    UpdateAnswerTable(t, start_, now);
    EXPECT_TRUE(t.Empty()) << c.what;
    EXPECT_TRUE(ReportAnswer().requested) << c.what;
    EXPECT_EQ(ReportAnswer().requestedAt, now) << c.what;
    std::string request;
    for (const auto& f : std::filesystem::directory_iterator(catalogue)) request = Read("ap70/" + f.path().filename().string());
    // The request goes out in all three cases; the settings decide only whether a dialog waits for
    // the answer.
    EXPECT_EQ(request, ReportRequestText(start_, start_ + 43200)) << c.what;
    EXPECT_EQ(ReportWaitDialog() != nullptr, c.dialog) << c.what;
  }

  // The answer arrives while the first case's dialog waits.
  ResetReportAnswer();
  // The last case switched the dialog off, so the plain exchange settings are put back before the
  // exchange starts again.
  UseSettings(exchange);
  Ap70Init();
  TReportTable t(1, "answer", false);
  UpdateAnswerTable(t, start_, now);
  TApxWaitDialog* dialog = ReportWaitDialog();
  ASSERT_NE(dialog, nullptr);
  // The reply marker was part of the request, and a file whose name ends in it is recognised as
  // the answer to it.
  Write("ap70/1" + Ap70ReplyMarker(), "first\r\nsecond\r\n");
  // This tick finds the file, stores its text in the shared state and closes the dialog. The
  // pointer must not be used after it, so the next check asks ReportWaitDialog again.
  dialog->Tick(now + 1);
  EXPECT_EQ(ReportWaitDialog(), nullptr) << "the answer ends the wait";
  ASSERT_TRUE(ReportAnswer().answer.has_value());
  // Two seconds after the request the answer is fresh and for the same period, so it fills the
  // table and no new request is needed.
  UpdateAnswerTable(t, start_, now + 2);
  // The empty header row and the two lines of the answer.
  ASSERT_EQ(t.Rows(), 3);
  EXPECT_EQ(t.Cell(2, 0), "second");
}

}  // namespace
