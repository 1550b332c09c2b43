// The sidings' section of the saved game on the sample's siding: the
// header and its version, the journal and statistics back with their entry
// numbers, a running or paused shunting work and a cargo operation re-armed
// from the wagons' marks, and a section that disagrees with the record
// store refused with its box instead of a stop.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Simulate/TQueueQuery.h"
#include "TrnYards/ShuntingWork.h"
#include "TrnYards/YardState.h"
#include "platform/codepage.h"
#include "qzlib/parse_error.h"
#include "wl/testing.h"
#include "yard_fixture.h"

namespace {

// Round trips of the siding section through a byte string. The tests bring the yard to a known
// point on the model clock, take the section with Saved, disturb the yard in memory or the wagon
// records, and hand the bytes to Load. The outcome is read from the yard's fields, from the siding
// messages sent as Run moves the clock on, or, for a refusal, from the box log. That log and its
// hook are shared beyond one fixture object, so SetUp prepares them and a test empties the log
// before a load whose box it reads.
class YardState : public YardFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(YardFixture::SetUp());
    wl::testing::BoxLog().clear();
    // Answers every box with OK at once, so a refused load cannot leave the test run waiting for a
    // user.
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  }
  void TearDown() override {
    wl::testing::SetMessageBoxHook(nullptr);
    YardFixture::TearDown();
  }

  TExhibitPath& Arrival() { return *yard->FindExhibitTrack(0); }
  TShippingFront& Front(int32_t number) { return *yard->FindFront(number); }
  static std::string Saved() {
    qz::ByteWriter out;
    EXPECT_TRUE(SaveSidings(out));
    return out.Take();
  }
  static bool Load(const std::string& bytes) {
    qz::ByteReader in(bytes);
    return LoadSidings(in);
  }
  // The text of the one box a failed load showed.
  static std::string BoxText() {
    // Callers clear the log before the load, as exactly one box is expected. A failed EXPECT does
    // not leave the function, so the test for an empty log still has to guard boxes[0].
    const auto& boxes = wl::testing::BoxLog();
    EXPECT_EQ(boxes.size(), 1u);
    if (boxes.empty()) return {};
    EXPECT_EQ(boxes[0].caption, plat::ToUtf8(kSidingSectionBoxTitle));
    // The mask keeps the icon bits of the box type; the buttons in the low four bits are not
    // judged.
    EXPECT_EQ(boxes[0].type & 0xF0, unsigned{wl::MB_ICONHAND});
    // The log holds UTF-8 while the expected texts use one byte a letter, so the text is converted
    // back before it is searched.
    return plat::FromUtf8(boxes[0].text);
  }
  // The fronts whose work ended (kind 4) since `before`.
  static std::vector<int32_t> FrontsDone(size_t before) {
    std::vector<int32_t> fronts;
    // Starting at the caller's earlier message count leaves out the ends sent during the
    // preparation.
    for (size_t i = before; i < SentSidingMessages().size(); ++i)
      if (SentSidingMessages()[i].kind == 4) fronts.push_back(SentSidingMessages()[i].value);
    return fronts;
  }
};

TEST_F(YardState, TheHeaderCarriesItsVersion) {
  const std::string header = SidingSectionHeader(0);
  EXPECT_EQ(header, "Грузовые дворы: time=01.01.70  00:00:00 ver=01.00");
  // One byte per Cyrillic letter: 15 for the name with its colon, 1 space, 5 for "time=", 18 for
  // date, two spaces and time, 1 space, 9 for "ver=01.00".
  EXPECT_EQ(header.size(), 49u);
  const std::string saved = Saved();
  ASSERT_GT(saved.size(), 50u);
  EXPECT_EQ(saved[49], '\0');
  // The comparison stops after "time=" (byte 21), because the moment that follows may differ.
  EXPECT_EQ(saved.substr(0, 21), header.substr(0, 21));

  struct Case {
    std::string header;
    int32_t code;  // 0: read
  } const cases[] = {
      {"Грузовые дворы: time=31.12.26  10:00:00 ver=01.00", 0},
      {"Грузовые дворы: time=31.12.26  10:00:00 ver=01.00x", 102},
      {"Грузовые дворы: time=31.12.26  10:00:00 ver=01.01", 102},
      {"Грузовые дворы: time=31.12.26  10:00:00", 101},
  };
  // The records begin at byte 50, after the 49 header bytes and the terminating zero. The same
  // records follow each header below, so only the header can decide the result.
  const std::string records = saved.substr(50);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    wl::testing::BoxLog().clear();
    EXPECT_EQ(Load(c.header + '\0' + records), c.code == 0);
    if (c.code != 0) EXPECT_NE(BoxText().find(ParseErrorTableText(c.code)), std::string::npos);
  }
  wl::testing::BoxLog().clear();
  // 30 bytes end inside the header itself.
  EXPECT_FALSE(Load(saved.substr(0, 30))) << "a short section";
  EXPECT_NE(BoxText().find(ParseErrorTableText(100)), std::string::npos);

  // Without sidings the section is the header alone.
  SidingRegistry().clear();
  const std::string alone = Saved();
  EXPECT_EQ(alone.size(), 50u);
  std::string error;
  qz::ByteReader in(alone);
  // The check moves the reader forward, so AtEnd afterwards shows that it consumed exactly the
  // whole section.
  EXPECT_TRUE(CheckSidings(in, error)) << error;
  EXPECT_TRUE(in.AtEnd());
}

TEST_F(YardState, TheJournalComesBackAndItsNumbersGoOn) {
  yard->completionNotice = false;
  yard->AddEntry("первая", "", 1);
  yard->AddEntry("вторая", "1/0 кр", 2);
  yard->AddEntry("третья", "", 3);
  yard->loaded = 4;
  yard->idleSeconds = 77;
  const std::string saved = Saved();
  std::string error;
  qz::ByteReader check(saved);
  ASSERT_TRUE(CheckSidings(check, error)) << error;
  EXPECT_TRUE(check.AtEnd());

  // Each value is moved away from the saved one, so a field that Load left alone would show.
  yard->entries.clear();
  yard->lastNumber = 0;
  yard->loaded = 0;
  yard->idleSeconds = 0;
  yard->completionNotice = true;
  ASSERT_TRUE(Load(saved));
  ASSERT_EQ(yard->entries.size(), 3u);
  EXPECT_EQ(yard->entries[1].text, "вторая");
  EXPECT_EQ(yard->entries[1].wagons, "1/0 кр");
  EXPECT_EQ(yard->entries[1].kind, 2);
  EXPECT_EQ(yard->loaded, 4);
  EXPECT_EQ(yard->idleSeconds, 77);
  EXPECT_FALSE(yard->completionNotice);
  // The counter was zeroed above; 4 shows that Load set it from the journal, whose last entry was
  // number 3.
  EXPECT_EQ(yard->AddEntry("четвёртая", "", 1), 4);

  // An empty journal starts from 1 again.
  yard->entries.clear();
  // The counter stood at 4 when this section was saved, yet it loads as 0: without entries the
  // earlier count is not carried on.
  ASSERT_TRUE(Load(Saved()));
  EXPECT_EQ(yard->lastNumber, 0);
  EXPECT_EQ(yard->AddEntry("снова", "", 1), 1);
}

TEST_F(YardState, ARunningWorkEndsItsFrontWhenItWould) {
  const std::vector<int32_t> w = Place(Arrival(), {20000101, 20000102});
  ASSERT_TRUE(StartWork(*yard, w));
  Run(60);
  const std::string saved = Saved();
  // Drops the pending end of the work from memory, so that only Load can put it back.
  yard->plan.clear();
  ASSERT_TRUE(Load(saved));
  EXPECT_EQ(CountPlanSteps(yard->plan, 1), 1);
  ASSERT_TRUE(FrontWorkPending(*yard));
  const size_t before = SentSidingMessages().size();
  // 60 seconds ran before the save; 119 more make 179, and the next one reaches the 180 seconds of
  // the work.
  Run(119);
  EXPECT_TRUE(FrontsDone(before).empty());
  Run(1);
  EXPECT_EQ(FrontsDone(before), std::vector<int32_t>{1}) << "the front is done at the saved moment";
}

TEST_F(YardState, APausedWorkGoesOnWithTheSecondsThatWereLeft) {
  const std::vector<int32_t> w = Place(Arrival(), {20000101});
  ASSERT_TRUE(StartWork(*yard, w));
  Run(60);
  PauseWork(*yard);
  ASSERT_EQ(FrontWorkTime(*yard, 1), 120);
  const std::string saved = Saved();
  yard->plan.clear();
  // Time that passes after the save must not use up the paused work: its remaining 120 seconds
  // (180 - 60) count from the load.
  Run(300);
  ASSERT_TRUE(Load(saved));
  EXPECT_EQ(yard->entries.back().text, "Продолжение маневровой работы");
  const size_t before = SentSidingMessages().size();
  Run(119);
  EXPECT_TRUE(FrontsDone(before).empty());
  Run(1);
  EXPECT_EQ(FrontsDone(before), std::vector<int32_t>{1});
}

TEST_F(YardState, ARunningCargoOperationIsReArmed) {
  const std::vector<int32_t> w = Place(Arrival(), {20000101});
  ASSERT_TRUE(StartWork(*yard, w));
  // The 180 seconds of shunting bring the wagon onto the front, where its cargo operation begins.
  Run(180);
  Front(1).Reload();
  ASSERT_EQ(Front(1).wagons.size(), 1u);
  ASSERT_EQ(Front(1).wagons[0].State(), 2);
  const int32_t end = Front(1).wagons[0].EndTime();
  const std::string saved = Saved();
  ASSERT_TRUE(Load(saved));
  // Runs exactly to the end time noted before the save, so an operation re-armed for a later
  // moment would still be in state 2.
  Run(end - TQueueQuery::Now());
  Front(1).Reload();
  EXPECT_EQ(Front(1).wagons[0].State(), 3) << "the operation ended once, at its time";
}

TEST_F(YardState, ASectionThatDisagreesWithTheStoreIsRefusedWithItsBox) {
  // Each damage is undone before the next case.
  PnpWagon onFront;
  // Declared before the table because its lambdas refer to them. The wagon that the second case
  // puts on the front is used again by the fourth, so the order of the cases matters.
  std::vector<int32_t> arrived;
  struct Case {
    const char* expected;
    bool afterSave;  // the damage made after the section was saved
    std::function<void()> damage, undo;
  } const cases[] = {
      {"Нарушение имени грузового двора ", true, [this] { yard->name = "Другой"; },
       [this] { yard->name = "Лесопилка"; }},
      {"Нарушены признаки грузовой и маневровой работы", false,
       [&] {
         onFront = PnpWagon(Place(Front(1), {20000101})[0]);
         // The low hex digit is the cargo state, the high one the selection mark; a wagon may not
         // carry both.
         onFront.record.HREN_WAG = 0x11;  // selected, and loading
         ASSERT_TRUE(onFront.Save());
       },
       [&] {
         onFront.record.HREN_WAG = 0;
         ASSERT_TRUE(onFront.Save());
       }},
      {"Разрушены данные по ПНП", false,
       [&] {
         arrived = Place(Arrival(), {20000201, 20000202});
         // The work takes the first wagon only; the second is then marked as selected while that
         // work is under way.
         ASSERT_TRUE(StartWork(*yard, {arrived[0]}));
         PnpWagon selected(arrived[1]);
         ASSERT_EQ(selected.SetMark(1), 0);
       },
       [&] {
         CancelWork(*yard);
         PnpWagon selected(arrived[1]);
         selected.SetMark(0);
       }},
      {"Нарушение времени грузовой операции на ПНП", false,
       [&] {
         onFront.record.HREN_WAG = 0x01;  // loading, its end long past
         onFront.record.END_TO_TIME_VAN = 100;
         ASSERT_TRUE(onFront.Save());
       },
       [] {}},
  };
  // Without this the refusals below could come from the yard itself and not from the damage.
  ASSERT_TRUE(Load(Saved())) << "the yard as it stands restores";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    if (!c.afterSave) ASSERT_NO_FATAL_FAILURE(c.damage());
    const std::string saved = Saved();
    // Renamed before the save, the yard would write its new name into the section and the two
    // would agree.
    if (c.afterSave) ASSERT_NO_FATAL_FAILURE(c.damage());
    wl::testing::BoxLog().clear();
    EXPECT_FALSE(Load(saved));
    const std::string text = BoxText();
    EXPECT_NE(text.find(c.expected), std::string::npos) << plat::ToUtf8(text);
    ASSERT_NO_FATAL_FAILURE(c.undo());
  }
}

}  // namespace
