// The end or new start of a mark's warning at a moment picked in the
// warning moment dialog, with the question for a plain warning's end.
#include <gtest/gtest.h>

#include "qzlib/Packed.h"

#include <string>
#include <vector>

#include "HemWindow/HemMarkMoments.h"
#include "WarningInput/WarningList.h"
#include "hem_support.h"
#include "platform/codepage.h"
#include "platform/local_fields.h"
#include "qzlib/WarningRecord.h"
#include "vel/CommandIds.h"
#include "wl/datetimepicker.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

namespace wt = wl::testing;

// Drives the retiming of a warning record through its moment dialog without a user. The fixture's
// message-box hook logs each question and returns a preset answer, while its modal hook notes the
// picker's initial moment, sets another and accepts or cancels. A test therefore sets the answer
// and calls Pick before the retiming call, then checks the record, the noted preset and the logged
// boxes. Preset and question text are also checked directly, with no dialog.
constexpr int32_t kStart = 1700000000;
constexpr int32_t kHour = 60 * 60;
constexpr int32_t kEnd = kStart + 2 * kHour;

class MarkMomentsTest : public HemRegistryGameTest {
 protected:
  void SetUp() override {
    HemRegistryGameTest::SetUp();
    LoadLanguage(25);
    // The hook reads answer_ when a box opens, so a test can change the answer between cases
    // without installing the hook again.
    wt::SetMessageBoxHook([this](const wt::BoxRecord& b) {
      boxes_.push_back(b);
      return answer_;
    });
  }
  void TearDown() override {
    // Both hooks capture this fixture, so they are removed before it goes away; left in place, a
    // later dialog would call into a destroyed object.
    wt::SetModalHook(nullptr);
    wt::SetMessageBoxHook(nullptr);
    HemRegistryGameTest::TearDown();
  }
  // The dialog's picker set to `moment` and accepted (0: cancelled); the
  // moment it was preset to is kept.
  void Pick(int32_t moment) {
    wt::SetModalHook([this, moment](wl::TWindow& w) {
      auto* picker = dynamic_cast<wl::TDateTimePicker*>(wt::FindControl(w, 101));
      ASSERT_NE(picker, nullptr);
      SYSTEMTIME shown{};
      picker->GetTime(shown);
      // Read before the picker is changed and before the cancel branch, so the preset is known for
      // cancelled dialogs too.
      preset_ = static_cast<int32_t>(plat::MomentOfLocalFields(shown));
      if (moment == 0) {
        wt::Click(w, 902);
        return;
      }
      picker->SetTime(plat::LocalFields(moment));
      dynamic_cast<TCancelWarningTime&>(w).AcceptCancelTime();
    });
  }
  static WarningRecord Plain() {
    WarningRecord r{};
    r.Type = 1;
    r.TimeStart = kStart;
    r.TimeEnd = kEnd;
    return r;
  }
  std::vector<wt::BoxRecord> boxes_;
  int answer_ = wl::IDNO;
  int32_t preset_ = 0;
};

TEST_F(MarkMomentsTest, AskWarningMomentPresetsThePlainWarningsEndAndAsksPastThirtySeconds) {
  struct Case {
    const char* what;
    int32_t moment;
    int answer;
    bool applied, asked;
    int32_t end, secondEnd;
  } const cases[] = {
      {"31 s past the end, Yes keeps the end", kEnd + 60, wl::IDYES, true, true, kEnd, kEnd + 60},
      {"past the end, No makes it the end", kEnd + 60, wl::IDNO, true, true, kEnd + 60, 77},
      {"past the end, Cancel stops", kEnd + 60, wl::IDCANCEL, false, true, kEnd, 77},
      {"within 30 s: the end, the second end cleared", kEnd - 600, wl::IDYES, true, false, kEnd - 600, 0},
      {"no moment", 0, wl::IDYES, false, false, kEnd, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    answer_ = c.answer;
    WarningRecord r = Plain();
    // 77 is a marker: still 77 afterwards means the field was untouched, which neither a cleared 0
    // nor a written moment could imitate.
    r.TimeFactEnd = 77;
    Pick(c.moment);
    EXPECT_EQ(HemRetimeWarningRecord(nullptr, r, kStart + 60), c.applied);
    EXPECT_EQ(preset_, kEnd) << "preset to the present end";
    // Asserted rather than expected because boxes_[0] is read below.
    ASSERT_EQ(boxes_.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(boxes_[0].type & 0xF, unsigned(wl::MB_YESNOCANCEL));
      EXPECT_EQ(boxes_[0].type & wl::MB_DEFMASK, unsigned(wl::MB_DEFBUTTON2)) << "No by default";
      EXPECT_EQ(boxes_[0].text, plat::ToUtf8(HemWarningEndQuestion(kEnd, c.moment)));
    }
    // With a pick of kEnd + 60, Yes leaves TimeEnd at kEnd and puts the pick in TimeFactEnd, No
    // moves TimeEnd and leaves 77, and Cancel changes neither.
    EXPECT_EQ(qz::Value(r.TimeEnd), c.end);
    EXPECT_EQ(qz::Value(r.TimeFactEnd), c.secondEnd);
  }
}

TEST_F(MarkMomentsTest, AskWarningMomentForOtherRecordsMakesTheMomentTheEnd) {
  struct Case {
    const char* what;
    int32_t now;
    int32_t preset;
  } const cases[] = {
      {"before the start: the start plus an hour", kStart - 100, kStart + kHour},
      {"after the start: the game time", kStart + 500, kStart + 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WarningRecord r = Plain();
    // One nonzero place field is enough to take the other path, although Type is still 1.
    r.EsrOne = 1;  // a place: not a plain warning
    EXPECT_EQ(HemWarningMomentPreset(r, c.now), c.preset);
    Pick(kEnd + kHour);
    EXPECT_TRUE(HemRetimeWarningRecord(nullptr, r, c.now));
    EXPECT_EQ(preset_, c.preset);
    EXPECT_EQ(qz::Value(r.TimeEnd), kEnd + kHour);
    EXPECT_TRUE(boxes_.empty()) << "no question";
  }
  WarningRecord late = Plain();
  late.Type = 4;
  // Adding the hour to this start would pass the 32-bit maximum, so the preset must stop at
  // INT32_MAX.
  late.TimeStart = INT32_MAX - 10;
  EXPECT_EQ(HemWarningMomentPreset(late, 0), INT32_MAX) << "no wrapped preset";
}

TEST_F(MarkMomentsTest, AskWarningMomentQuestionPastesItsTextsAroundTheTwoMoments) {
  const std::string q = HemWarningEndQuestion(kEnd, kEnd + 60);
  const std::string first = ResourceText(kTextWarningEndQuestion).narrow, second = ResourceText(kTextWarningEndQuestion + 1).narrow,
                    third = ResourceText(kTextWarningEndQuestion + 2).narrow;
  // Searching for an empty string succeeds at position 0, so without this check missing resources
  // would pass the next one.
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(q.find(first), 0u);
  EXPECT_NE(q.find(second), std::string::npos);
  EXPECT_EQ(q.substr(q.size() - third.size()), third);
  EXPECT_NE(q.find(" \n"), std::string::npos) << "each moment ends its line";
}

}  // namespace
