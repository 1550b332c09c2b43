// The driver's securing question on the sample model: when it is asked,
// what it says, what its answers tell the model; and the road of a driver's
// message from the movement engine to the operator.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Net/SecuringNotice.h"
#include "Net/StationModelCalls.h"
#include "Operator/SecuringQuestion.h"
#include "Se/SimulationServices.h"
#include "movement/DriverMessages.h"
#include "movement/UnitSnapshot.h"
#include "platform/codepage.h"
#include "qzlib/Packed.h"
#include "recstore/engine.h"
#include "sample_model.h"
#include "testsupport/support.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

using Dlg = CTrainDriverQuest_Fix_Dlg;

// What the modal question showed before it was answered.
struct Seen {
  // Stays 0 if no question opened, which is how the tests tell "not asked" from "answered".
  int runs = 0;
  std::string caption, text;
};

class SecuringQuestionTest : public ::testing::Test {
 protected:
  // Each test gets its own copy of the model, because the answers write to unit records.
  void SetUp() override {
    ASSERT_TRUE(testsupport::CopySample(dir_ / "model"));
    ASSERT_TRUE(LoadSampleModel(dir_ / "model"));
    LoadLanguage(25);
    // The windows' toolkit is up, as in the program, for the question handed
    // to the GUI thread.
    wl::EnsureToolkit();
    // A shunting unit whose securing the model records (it leaves kinds
    // 8..10 and lone locomotives out of the report).
    unit_ = MakeUnit(53, 1, 0);
  }
  void TearDown() override {
    wl::testing::SetModalHook(nullptr);
    // The windows a test registers are a local of its body and are gone by now, so the pointer to
    // them is dropped.
    SetDriverMessageWindows(nullptr);
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    StationTable().clear();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }
  // Puts a unit with both ends on track IП into the store. CreateRecord leaves the new record
  // current, so its address can be read back straight afterwards. No wagons or locomotive are
  // attached.
  static recstore::DbAddr MakeUnit(int32_t number, int8_t kind, int32_t features) {
    recstore::PeRec unit{};
    unit.NOMER_PE = number;
    unit.TIP_PE = kind;
    unit.FEATURES = features;
    unit.G_PE = unit.H_PE = FindObjectRecordByName(std::string("IП") + '\x01');
    EXPECT_EQ(recstore::CreateRecord(unit), recstore::kOk);
    recstore::DbAddr at = 0;
    recstore::GetCurrentRecord(&at);
    return at;
  }
  // Reads the record afresh from the store, which shows what an answer really wrote. It moves the
  // store's current record to `at`.
  static recstore::PeRec Record(recstore::DbAddr at) {
    recstore::PeRec r{};
    EXPECT_EQ(recstore::SetCurrentRecord(at), recstore::kOk);
    EXPECT_EQ(recstore::ReadRecord(r), recstore::kOk);
    return r;
  }
  // Answers every modal question with the button `answer` (0: leaves it
  // to close itself), noting what it showed.
  void AnswerWith(int answer) {
    // The hook runs while the question is open and notes its texts before any click, since the
    // click ends it.
    wl::testing::SetModalHook([this, answer](wl::TWindow& w) {
      ++seen_.runs;
      seen_.caption = w.GetCaption();
      if (wl::TWindow* text = wl::testing::FindControl(w, Dlg::kQuestionText)) seen_.text = wl::testing::TextOf(*text);
      // A question may already have closed itself, as it does for unit number 0, and then there is
      // no button left to press.
      if (answer != 0 && w.IsWindow()) wl::testing::Click(w, answer);
    });
  }
  // Hands out a copy that a test may alter without touching the store. It is cleared first, so a
  // failed fetch yields an empty snapshot while the test carries on.
  UnitSnapshot Snapshot() const {
    UnitSnapshot s{};
    s.Clear();
    // The fetch goes by the unit's record address, not by its number 53.
    const std::unique_ptr<UnitSnapshot> fetched = FetchUnitSnapshot(static_cast<int32_t>(unit_));
    EXPECT_NE(fetched, nullptr);
    if (fetched) s = *fetched;
    return s;
  }

  testsupport::TempFolder dir_{"securing-question"};
  // Record address of unit 53 in the store.
  recstore::DbAddr unit_ = 0;
  Seen seen_;
};

TEST_F(SecuringQuestionTest, TheQuestionIsAskedOnlyOfAUnitThatWatchesItsSecuring) {
  const UnitSnapshot base = Snapshot();
  ASSERT_EQ(qz::Value(base.record.NOMER_PE), 53);
  // Only the snapshot and the exchange mode vary; the stored record stays as it is. The question
  // comes up in Local mode, for ask mode 1 or 2, when the unit is of kind 9 or has FEATURES 0x04,
  // the latter with wagons, that is with bare at 0.
  struct Case {
    const char* what;
    Exchange mode;
    int8_t kind;
    int32_t features;
    uint8_t bare;
    int32_t askMode;
    bool asks;
  } cases[] = {
      {"kind 9 with wagons", Exchange::Local, 9, 0, 0, 2, true},
      {"FEATURES bit 2 with wagons", Exchange::Local, 1, 0x04, 0, 1, true},
      {"FEATURES bit 2 without wagons", Exchange::Local, 1, 0x04, 1, 1, false},
      {"neither", Exchange::Local, 1, 0, 0, 2, false},
      {"a mode that asks nothing", Exchange::Local, 9, 0, 0, 3, false},
      {"the field equipment's display", Exchange::Field, 9, 0, 0, 2, false},
  };
  AnswerWith(Dlg::kAnswerSecured);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetExchangeMode(c.mode);
    UnitSnapshot s = base;
    s.record.TIP_PE = c.kind;
    s.record.FEATURES = c.features;
    s.bare = c.bare;
    seen_ = {};
    // True means the caller may go on. That holds when nothing was asked as well as when the
    // driver answered "secured", so the run count is what tells the two apart.
    EXPECT_TRUE(AskSecuringQuestion(&s, c.askMode, -1, nullptr));
    EXPECT_EQ(seen_.runs, c.asks ? 1 : 0);
  }
  // The last row left the Field mode, in which nothing is asked. Local is set again so that the
  // missing snapshot alone explains the silence, and so that the question below does come up.
  SetExchangeMode(Exchange::Local);
  EXPECT_TRUE(AskSecuringQuestion(nullptr, 2, -1, nullptr)) << "no snapshot";
  // The other answer stops the caller.
  AnswerWith(Dlg::kAnswerOther);
  UnitSnapshot s = base;
  s.record.TIP_PE = 9;
  // The one result that holds the caller back: asked, and answered otherwise.
  EXPECT_FALSE(AskSecuringQuestion(&s, 1, -1, nullptr));
}

TEST_F(SecuringQuestionTest, TheQuestionNamesTheDriverAndItsModeAndTheAnswersReachTheModel) {
  SetExchangeMode(Exchange::Local);
  const UnitSnapshot s = Snapshot();
  const std::string caption = "Машинист " + s.Text(false) + ". ";
  // Mode 2 asks about securing the train before it starts moving, mode 1 about the part that stays
  // behind.
  for (const auto& [mode, text] : {std::pair{2, "Доложите о закреплении состава\n для начала движения"},
                                   std::pair{1, "Доложите о закреплении \n остающегося состава"}}) {
    AnswerWith(Dlg::kAnswerSecured);
    seen_ = {};
    // The dialog is built directly, past the conditions of AskSecuringQuestion: unit 53 has kind 1
    // and no features and would not be asked there.
    Dlg d(&s, mode, -1, nullptr);
    EXPECT_EQ(d.Execute(), Dlg::kAnswerSecured);
    EXPECT_EQ(seen_.text, plat::ToUtf8(text)) << mode;
    EXPECT_EQ(seen_.caption, caption);
    // Read from the stored record, since the snapshot `s` was taken before the answer.
    EXPECT_EQ(qz::Value(Record(unit_).FLAG_FIXING), 1) << "reported secured";
  }
  AnswerWith(Dlg::kAnswerOther);
  Dlg other(&s, 1, -1, nullptr);
  EXPECT_EQ(other.Execute(), Dlg::kAnswerOther);
  EXPECT_EQ(qz::Value(Record(unit_).FLAG_FIXING), 2) << "reported not secured";

  // A unit of number 0 closes the question before it is answered.
  UnitSnapshot none{};
  none.Clear();
  AnswerWith(0);
  seen_ = {};
  Dlg closed(&none, 2, -1, nullptr);
  const int result = closed.Execute();
  EXPECT_NE(result, Dlg::kAnswerSecured);
  EXPECT_NE(result, Dlg::kAnswerOther);
  // The 2 is still the one from the answer before.
  EXPECT_EQ(qz::Value(Record(unit_).FLAG_FIXING), 2) << "nothing reported";
}

TEST_F(SecuringQuestionTest, AQuestionByNumberFetchesTheUnitFirst) {
  SetExchangeMode(Exchange::Local);
  MakeUnit(57, 9, 0);     // a recovery train: it asks
  MakeUnit(58, 1, 0x04);  // a locomotive without wagons: bare
  AnswerWith(Dlg::kAnswerSecured);
  ShowSecuringQuestion(57, 2, 9);
  EXPECT_EQ(seen_.runs, 1);
  // Each pair fails for a reason of its own: 58 has no wagons, 0 is no unit number, mode 4 asks
  // nothing, and 4711 is not in the model.
  for (const auto& [number, mode] : {std::pair{58, 2}, std::pair{0, 2}, std::pair{57, 4}, std::pair{4711, 2}}) {
    seen_ = {};
    ShowSecuringQuestion(number, mode, 9);
    EXPECT_EQ(seen_.runs, 0) << number << " " << mode;
  }
  // A pupil's workstation bound to no server asks nothing.
  SetExchangeMode(Exchange::Pupil);
  // The same call opened a question in Local mode above, so the exchange mode alone makes the
  // difference.
  ShowSecuringQuestion(57, 2, 9);
  EXPECT_EQ(seen_.runs, 0);
}

TEST(DriverMessageRoute, ByTypeAndExchangeMode) {
  using R = DriverMessageRoute;
  // The rows probe the edges of the ranges. On a server 3 and 14 go out as a block, as do 16 and
  // 20, while 15, 17, 19 and 21 go nowhere. The local program shows a question or a box instead,
  // and a pupil's workstation does neither.
  struct Case {
    Exchange mode;
    int32_t type;
    R route;
  } cases[] = {
      {Exchange::Server, 1, R::SendQuestion}, {Exchange::Server, 2, R::SendQuestion},
      {Exchange::Server, 3, R::SendBlock},    {Exchange::Server, 14, R::SendBlock},
      {Exchange::Server, 16, R::SendBlock},   {Exchange::Server, 20, R::SendBlock},
      {Exchange::Server, 15, R::None},        {Exchange::Server, 17, R::None},
      {Exchange::Server, 19, R::None},        {Exchange::Server, 21, R::None},
      {Exchange::Local, 2, R::ShowQuestion},  {Exchange::Local, 7, R::ShowBox},
      {Exchange::Local, 20, R::ShowBox},      {Exchange::Local, 18, R::None},
      {Exchange::Pupil, 2, R::None},          {Exchange::Pupil, 7, R::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RouteDriverMessage(c.mode, c.type), c.route) << static_cast<int>(c.mode) << " " << c.type;
  // Bit 0 of the features turns types 6 and 16 into 15, which has no route. 0x03 contains that bit
  // and 0x04 does not; type 7 is left alone either way.
  EXPECT_EQ(EffectiveDriverMessageType(6, 0x01), 15);
  EXPECT_EQ(EffectiveDriverMessageType(16, 0x03), 15);
  EXPECT_EQ(EffectiveDriverMessageType(6, 0x04), 6);
  EXPECT_EQ(EffectiveDriverMessageType(7, 0x01), 7);
}

// The operator's windows as the start-up installs them, recording.
struct RecordingWindows : DriverMessageWindows {
  // One entry for each question shown, as unit, mode and event, in order of arrival.
  std::vector<std::vector<int32_t>> questions;
  void SecuringQuestion(int32_t unit, int32_t mode, int32_t event) override { questions.push_back({unit, mode, event}); }
  void InformationBox(int32_t, const std::string&, const std::string&) override {}
};

TEST_F(SecuringQuestionTest, ADriversQuestionIsShownAfterTheStepAndNeverOnAPupil) {
  RecordingWindows windows;
  // Only the address is handed over, so `windows` has to live until the last Pump.
  SetDriverMessageWindows(&windows);
  SetExchangeMode(Exchange::Local);
  MakeUnit(57, 9, 0);
  DeliverDriverMessage(57, 2, 9);
  // Delivery merely queues the question; it reaches the windows when the GUI thread handles its
  // messages in Pump.
  EXPECT_TRUE(windows.questions.empty()) << "not from inside the step";
  wl::testing::Pump();
  EXPECT_EQ(windows.questions, (std::vector<std::vector<int32_t>>{{57, 2, 9}}));

  windows.questions.clear();
  MakeUnit(54, 1, 0x04 | 0x01);  // watches its securing, bit 0 set
  MakeUnit(55, 1, 0);            // does not watch it
  // The one message of this batch that gets through; bit 0 does not affect types 1 and 2.
  DeliverDriverMessage(54, 1, -1);
  DeliverDriverMessage(54, 6, 7);  // becomes 15: nothing
  DeliverDriverMessage(55, 2, 9);
  // Unit 53 comes from the fixture, with kind 1 and no features, so it does not watch its securing
  // either.
  DeliverDriverMessage(53, 2, 9);
  DeliverDriverMessage(0, 2, 9);
  DeliverDriverMessage(4711, 2, 9);
  // The mode changes while the question for 54 is still queued, and that question is shown all the
  // same: the mode counts at delivery, not at display.
  SetExchangeMode(Exchange::Pupil);
  DeliverDriverMessage(57, 2, 9);
  wl::testing::Pump();
  EXPECT_EQ(windows.questions, (std::vector<std::vector<int32_t>>{{54, 1, -1}}));
}

TEST(SecuringNoticeTest, ThePackedQuestionIsTwelveBytesAndNothingElseReads) {
  const std::vector<uint8_t> bytes = PackSecuringNotice({53, 2, 9});
  // Three numbers of 4 bytes each make the 12.
  ASSERT_EQ(bytes.size(), kSecuringNoticeSize);
  const std::optional<SecuringNotice> back = ReadSecuringNotice(bytes.data(), bytes.size());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->unit, 53);
  EXPECT_EQ(back->mode, 2);
  EXPECT_EQ(back->event, 9);
  // The length must match exactly: 11 bytes are refused here and 13 below.
  EXPECT_FALSE(ReadSecuringNotice(bytes.data(), bytes.size() - 1));
  std::vector<uint8_t> longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(ReadSecuringNotice(longer.data(), longer.size()));
  // No data gives an empty result.
  EXPECT_FALSE(ReadSecuringNotice(nullptr, 0));
}

}  // namespace
