// The confirmation dialog of a logic-fault alarm: what it shows, the
// comment rules of its modes, the count-down and the record it queues.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Lgk/LgkConfirmation.h"
#include "Lgk/LgkEvents.h"
#include "Lgk/LgkTable.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/profile.h"
#include "qzlib/text_utils.h"
#include "testsupport/support.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

// The game clock stands at this second in every test here, so a confirmation time equal to it
// proves that the dialog took the time from the game clock and not from the alarm, whose own times
// lie near 90000.
constexpr int32_t kGameNow = 200000;
constexpr const char* kDispatcher = "Петров П.П.";

// Each test adjusts record_ if it needs to, opens a dialog through Open, drives it by clicks,
// typing or direct CountDown calls, and then reads the result from the event queue and the log of
// message boxes.
class LgkConfirmationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    LoadLanguage(25);
    // The position in this profile is what the dialog shows with a colon, as "ШН:", and what a
    // confirmation carries without one, as "ШН".
    ASSERT_TRUE(ProfileSetFile(folder_.Write("ambrin.ini", "[настройка]\r\nДолжность=ШН\r\n").c_str()));
    GameClock::Instance().Set(kGameNow, 0);
    queue_ = &CreateLgkEventQueue();
    wl::testing::BoxLog().clear();
    // The hook answers each message box with OK at once, so a warning cannot hold up the test; the
    // box log still counts it.
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
    std::strcpy(record_.stationName, "Березино");
    std::strcpy(record_.objectName, "СТР1");
    record_.kind = kLgkEventAlarm;
    record_.faultType = kLgkSwitchControlLost;
    record_.eventTime = 86400 + 3600 + 2 * 60 + 3;  // 02.01.70 - 01:02:03
    // Thirty seconds after the event, so a dialog that swapped the two times would fail the text
    // checks.
    record_.alarmTime = 86400 + 3600 + 2 * 60 + 33;
    // A value other than the dispatcher's name, so the check of confirmedBy shows that confirming
    // overwrites this field.
    std::strcpy(record_.confirmedBy, "предустановлен");
  }
  void TearDown() override {
    // The loop also asks dialogs that have already closed, so their objects must still exist here.
    // That is why the message pump, which lets closed dialogs go, comes after it.
    for (TLGKConfirmationDlg* d : open_)
      if (d->IsWindow()) d->Destroy(wl::IDCANCEL);
    wl::testing::Pump();
    wl::testing::SetMessageBoxHook(nullptr);
    DestroyLgkEventQueue();
  }

  // The record is handed over at construction, so a test sets its fields before calling this. The
  // pointer is kept only so that TearDown can close the window; the fixture never deletes the
  // dialog.
  TLGKConfirmationDlg& Open(int32_t mode, const std::string& dispatcher) {
    auto* d = new TLGKConfirmationDlg(mode, record_, dispatcher, nullptr);
    EXPECT_TRUE(d->Create());
    d->Show(wl::SW_SHOW);
    open_.push_back(d);
    return *d;
  }
  // The control found is dereferenced at once, so the id must be one the dialog has; the same
  // holds for Visible.
  static std::string Text(TLGKConfirmationDlg& d, int id) {
    return wl::testing::TextOf(*wl::testing::FindControl(d, id));
  }
  // Typed as the keyboard types: UTF-8 of the program's narrow text.
  static bool Type(TLGKConfirmationDlg& d, const char* text) {
    return wl::testing::TypeText(d, TLGKConfirmationDlg::kCommentEdit, AnsiToUtf8(text));
  }
  static bool Visible(TLGKConfirmationDlg& d, int id) {
    return wl::testing::FindControl(d, id)->IsWindowVisible();
  }
  // Empties the queue as it reads, so a second call gives only what was queued since the first.
  // The tests that loop over cases or confirm late rely on this.
  std::vector<LgkEventRecord> Queued() {
    std::vector<LgkEventRecord> out;
    LgkEventRecord r;
    while (queue_->TakeFront(r)) out.push_back(r);
    return out;
  }
  // Counts boxes by both text and caption, so other boxes in the log do not matter. Counting does
  // not clear the log; a test that needs a fresh count clears it first.
  size_t WarningsShown() const {
    size_t n = 0;
    for (const auto& box : wl::testing::BoxLog())
      if (box.text == AnsiToUtf8("Требуется обязательный коментарий") && box.caption == AnsiToUtf8("Предупреждение")) ++n;
    return n;
  }

  GameSlots game_;
  testsupport::TempFolder folder_{"lgk-confirmation"};
  LgkEventQueue* queue_ = nullptr;
  LgkEventRecord record_;
  std::vector<TLGKConfirmationDlg*> open_;
};

TEST_F(LgkConfirmationTest, ShowsTheAlarmThePersonOnDutyAndThePresetComment) {
  std::strcpy(record_.presetComment, "стрелка без контроля");
  TLGKConfirmationDlg& d = Open(2, kDispatcher);
  EXPECT_EQ(Text(d, TLGKConfirmationDlg::kStationText), AnsiToUtf8("Березино"));
  EXPECT_EQ(Text(d, TLGKConfirmationDlg::kObjectText), AnsiToUtf8("СТР1"));
  EXPECT_EQ(Text(d, TLGKConfirmationDlg::kFaultText), AnsiToUtf8(LgkFaultLongName(kLgkSwitchControlLost)));
  EXPECT_EQ(Text(d, TLGKConfirmationDlg::kEventTimeText), AnsiToUtf8("02.01.70 - 01:02:03"));
  EXPECT_EQ(Text(d, TLGKConfirmationDlg::kAlarmTimeText), AnsiToUtf8("02.01.70 - 01:02:33"));
  EXPECT_EQ(Text(d, TLGKConfirmationDlg::kPositionText), AnsiToUtf8("ШН:"));
  EXPECT_EQ(Text(d, TLGKConfirmationDlg::kPersonText), AnsiToUtf8(kDispatcher));
  EXPECT_EQ(Text(d, TLGKConfirmationDlg::kCommentEdit), AnsiToUtf8("стрелка без контроля"));
  EXPECT_EQ(d.Mode(), 2);
  EXPECT_FALSE(Visible(d, TLGKConfirmationDlg::kConfirmButton));
  EXPECT_TRUE(Visible(d, wl::IDOK));
  EXPECT_TRUE(Visible(d, wl::IDCANCEL));
  EXPECT_TRUE(Visible(d, TLGKConfirmationDlg::kCommentEdit));
}

// Only the zero time is left blank; the alarm time beside it is still formatted.
TEST_F(LgkConfirmationTest, AnEventTimeOfZeroShowsNothing) {
  record_.eventTime = 0;
  TLGKConfirmationDlg& d = Open(1, kDispatcher);
  EXPECT_EQ(Text(d, TLGKConfirmationDlg::kEventTimeText), AnsiToUtf8(""));
  EXPECT_EQ(Text(d, TLGKConfirmationDlg::kAlarmTimeText), AnsiToUtf8("02.01.70 - 01:02:33"));
}

// OK with the comment typed in each mode: what is queued, whether the
// warning came and whether the dialog closed.
TEST_F(LgkConfirmationTest, OkFollowsTheModesCommentRule) {
  struct Case {
    int32_t mode;
    const char* typed;
    bool confirms;
    const char* comment;
  } cases[] = {
      {1, "не нужен", true, ""},  // mode 1 hides the comment: none is sent
      {2, "", true, ""},
      {2, "проверено", true, "проверено"},
      {3, "", false, ""},
      {3, "проверено", true, "проверено"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("mode ") + std::to_string(c.mode) + " comment '" + c.typed + "'");
    wl::testing::BoxLog().clear();
    TLGKConfirmationDlg& d = Open(c.mode, kDispatcher);
    // In the mode 1 case the text goes into a hidden edit, which shows that the empty comment sent
    // comes from the mode and not from an empty field.
    if (*c.typed) ASSERT_TRUE(Type(d, c.typed));
    // Mode 1 offers only the count-down button; the others OK.
    ASSERT_TRUE(wl::testing::Click(d, c.mode == 1 ? TLGKConfirmationDlg::kConfirmButton : wl::IDOK));
    const std::vector<LgkEventRecord> sent = Queued();
    if (!c.confirms) {
      EXPECT_TRUE(sent.empty());
      EXPECT_EQ(WarningsShown(), 1u);
      EXPECT_TRUE(d.IsWindow());
      // The refused dialog stays open on purpose and is closed in TearDown.
      continue;
    }
    EXPECT_EQ(WarningsShown(), 0u);
    EXPECT_FALSE(d.IsWindow());
    ASSERT_EQ(sent.size(), 1u);
    const LgkEventRecord& r = sent[0];
    EXPECT_EQ(int32_t{r.kind}, kLgkEventConfirmed);
    EXPECT_EQ(int32_t{r.confirmationTime}, kGameNow);
    EXPECT_STREQ(r.confirmedBy, kDispatcher);
    EXPECT_STREQ(r.position, "ШН");
    EXPECT_STREQ(r.comment, c.comment);
    // The alarm's own fields go again unchanged.
    EXPECT_STREQ(r.objectName, "СТР1");
    EXPECT_EQ(int32_t{r.eventTime}, int32_t{record_.eventTime});
    EXPECT_EQ(int32_t{r.alarmTime}, int32_t{record_.alarmTime});
  }
}

TEST_F(LgkConfirmationTest, CancelSendsNothing) {
  TLGKConfirmationDlg& d = Open(2, kDispatcher);
  ASSERT_TRUE(Type(d, "проверено"));
  ASSERT_TRUE(wl::testing::Click(d, wl::IDCANCEL));
  EXPECT_FALSE(d.IsWindow());
  EXPECT_TRUE(Queued().empty());
}

TEST_F(LgkConfirmationTest, WithNobodyOnDutyOnlyTheCountDownButtonShowsAndConfirmsAtTheDeadline) {
  std::strcpy(record_.presetComment, "заготовка");
  TLGKConfirmationDlg& d = Open(3, "");
  // Mode 3 was asked for, but an empty dispatcher turns it into mode 1, so the mandatory comment
  // cannot block a confirmation nobody is there to write.
  EXPECT_EQ(d.Mode(), 1);
  for (int id : std::initializer_list<int>{TLGKConfirmationDlg::kCommentEdit, TLGKConfirmationDlg::kCommentGroup,
                 TLGKConfirmationDlg::kPersonText, TLGKConfirmationDlg::kPositionText, wl::IDOK, wl::IDCANCEL})
    EXPECT_FALSE(Visible(d, id)) << id;
  EXPECT_TRUE(Visible(d, TLGKConfirmationDlg::kConfirmButton));

  // Read before the first CountDown call, while the caption has no seconds in it yet.
  const std::string label = Text(d, TLGKConfirmationDlg::kConfirmButton);
  d.CountDown(d.Deadline() - 5);
  EXPECT_EQ(Text(d, TLGKConfirmationDlg::kConfirmButton), label + " (5)");
  d.CountDown(d.Deadline() - 4);
  // The caption is built anew from the plain label at each step: after " (5)" it ends in " (4)",
  // not " (5) (4)".
  EXPECT_EQ(Text(d, TLGKConfirmationDlg::kConfirmButton), label + " (4)");
  EXPECT_TRUE(Queued().empty());

  // No seconds are left, so the count-down confirms by itself, without a click.
  d.CountDown(d.Deadline());
  EXPECT_FALSE(d.IsWindow());
  const std::vector<LgkEventRecord> sent = Queued();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(int32_t{sent[0].kind}, kLgkEventConfirmed);
  // The preset "заготовка" is not sent either, because mode 1 sends no comment.
  EXPECT_STREQ(sent[0].comment, "");
  EXPECT_EQ(WarningsShown(), 0u);
}

// With a dispatcher present mode 3 stays in force, so reaching the deadline meets the comment rule
// instead of confirming. The two later calls would each add a warning if the count-down were still
// running.
TEST_F(LgkConfirmationTest, AMandatoryCommentMissingAtTheDeadlineWarnsOnceAndStopsTheCountDown) {
  TLGKConfirmationDlg& d = Open(3, kDispatcher);
  d.CountDown(d.Deadline());
  d.CountDown(d.Deadline() + 1);
  d.CountDown(d.Deadline() + 2);
  EXPECT_EQ(WarningsShown(), 1u);
  EXPECT_TRUE(d.IsWindow());
  EXPECT_TRUE(Queued().empty());
  // The person can still confirm by hand once a comment is written.
  ASSERT_TRUE(Type(d, "проверено"));
  ASSERT_TRUE(wl::testing::Click(d, wl::IDOK));
  const std::vector<LgkEventRecord> sent = Queued();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_STREQ(sent[0].comment, "проверено");
}

TEST_F(LgkConfirmationTest, AConfirmationWithoutTheQueueStillCloses) {
  DestroyLgkEventQueue();
  TLGKConfirmationDlg& d = Open(2, kDispatcher);
  ASSERT_TRUE(wl::testing::Click(d, wl::IDOK));
  EXPECT_FALSE(d.IsWindow());
  // The old pointer refers to the destroyed queue, so it is replaced before Queued reads through
  // it. The new queue being empty shows that the confirmation was dropped, not kept for later.
  queue_ = &CreateLgkEventQueue();
  EXPECT_TRUE(Queued().empty());
}

}  // namespace
