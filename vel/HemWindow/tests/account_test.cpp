// The accounting strips: periods, numbering, the placing of marks without
// overlap, arrows, hover, and the marks of a thread.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "HemWindow/HemAccount.h"
#include "hem_support.h"
#include "wl/dc.h"

namespace {

// These are the keys of the two strips. AddMark picks the strip by its key, whichever of the two
// it is called on.
constexpr int32_t kUpperStation = 12340, kLowerStation = 12350;
constexpr time_t kDay = 19967 * 86400;  // 2024-09-01 00:00
constexpr time_t kHour = 3600, kMinute = 60;

// Sets up an upper and a lower strip over the shared global state. The lower one is given the
// upper one, so the tests add marks through the lower strip and then look in the strip that should
// have received them.
class AccountTest : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    upper_ = std::make_unique<HemAccount>(nullptr, nullptr, HEM_global(), true, kUpperStation, "upper");
    lower_ = std::make_unique<HemAccount>(nullptr, upper_.get(), HEM_global(), false, kLowerStation, "lower");
    // HemAccountAddThread gets only the global state and a thread, so the strip has to be entered
    // here for it.
    HEM_global().accountStrip = lower_.get();
    // One pixel a minute from midnight.
    lower_->OnScale(60, 60, kDay);
  }
  void TearDown() override {
    // The lower strip was given a plain pointer to the upper one, so it goes first. Both were
    // built on the global state and must be gone before the base class tears down.
    lower_.reset();
    upper_.reset();
    HemGameTest::TearDown();
  }
  // A thread of vReal with that id (the strips drop the marks of threads
  // that are gone).
  uint16_t AddThread(uint16_t id, int32_t number = 2, std::vector<HemEvent> events = {}) {
    // A thread without events of its own gets a single stop at midnight, enough for tests that add
    // their marks by hand.
    if (events.empty()) events.push_back(Event(ha_STOP, kDay, kUpperStation));
    HemThread t = Thread(events.data(), int32_t(events.size()), number);
    t.ThId = id;
    t.PeDBA = 7;
    Vect_thread& v = HEM_global().vReal;
    // AddRaw returns the index at which the events are then loaded.
    const int32_t i = v.AddRaw(t, true);
    v.LoadEvents(i, std::span<const HemEvent>(events.data(), events.size()), int32_t(events.size()));
    return id;
  }
  // `kind` is a mask, and one common bit is enough, so passing both kinds finds either. The
  // pointer leads into the strip's own marks and must not be used after they change.
  static const AccountMark* MarkOf(const HemAccount& strip, uint16_t id, uint32_t kind) {
    for (const AccountPeriod& p : strip.Periods())
      for (const AccountMark& m : p.marks)
        if (m.ThId == int16_t(id) && (m.flags & kind)) return &m;
    return nullptr;
  }
  // Marks never overlap within a period and stay inside it.
  static void ExpectNoOverlap(const HemAccount& strip) {
    // Only neighbours are compared, which is enough because the marks must stand from left to
    // right. They may touch, and the right end of the period has one pixel of slack.
    for (const AccountPeriod& p : strip.Periods())
      for (size_t i = 0; i < p.marks.size(); ++i) {
        EXPECT_GE(p.marks[i].Left(), p.xStart);
        EXPECT_LE(p.marks[i].Right(), p.xEnd + 1);
        if (i > 0) {
          EXPECT_LE(p.marks[i - 1].Right(), p.marks[i].Left()) << "marks " << i - 1 << " and " << i;
        }
      }
  }
  std::unique_ptr<HemAccount> upper_, lower_;
};

TEST(AccountPeriods, APeriodRunsFrom1800To1800) {
  // The start belongs to the period and the end does not: 17:59 and midnight fall in the one begun
  // the day before, 18:00 and 23:59 in the one begun that day.
  struct Case {
    time_t t;
    time_t start;
  } const cases[] = {
      {kDay + 17 * kHour + 59 * kMinute, kDay - 6 * kHour},
      {kDay + 18 * kHour, kDay + 18 * kHour},
      {kDay + 23 * kHour + 59 * kMinute, kDay + 18 * kHour},
      {kDay, kDay - 6 * kHour},
  };
  for (const Case& c : cases) {
    int32_t start = 0, end = 0;
    AccountPeriodOf(c.t, start, end);
    // A failure prints the case as minutes after midnight, such as 1079 for 17:59.
    EXPECT_EQ(start, c.start) << (c.t - kDay) / 60;
    EXPECT_EQ(end, c.start + 86400) << (c.t - kDay) / 60;
  }
}

TEST_F(AccountTest, ACrossingAt1800OpensTheNextPeriodEvenBesideTheOneEndingThen) {
  AddThread(1);
  AddThread(2);
  // The two crossings are a minute apart but lie on either side of the boundary, so each needs a
  // period of its own.
  EXPECT_EQ(lower_->AddMark(kUpperStation, 1, 1, kDay + 17 * kHour + 59 * kMinute), kUpperStation);
  EXPECT_EQ(lower_->AddMark(kUpperStation, 1, 2, kDay + 18 * kHour), kUpperStation);
  ASSERT_EQ(upper_->Periods().size(), 2u);
  EXPECT_EQ(upper_->Periods()[0].start, kDay - 6 * kHour);
  EXPECT_EQ(upper_->Periods()[1].start, kDay + 18 * kHour);
  // The numbering starts again in the new period, so the second reception is number 1 there.
  EXPECT_EQ(MarkOf(*upper_, 2, kAccReception)->number, 1);
  EXPECT_TRUE(lower_->Periods().empty());
  // A key no strip has takes nothing.
  EXPECT_EQ(lower_->AddMark(99999, 1, 1, kDay), 0);
}

TEST_F(AccountTest, ReceptionsAndDeliveriesAreNumberedApartInTheirOrder) {
  // The marks are added out of order: receptions at 20:00, 19:00 and 21:00, deliveries at 22:00
  // and 23:00. Sorted by time, the receptions become 1 to 3 and the deliveries 1 and 2.
  const time_t at[] = {kDay + 20 * kHour, kDay + 19 * kHour, kDay + 22 * kHour, kDay + 21 * kHour, kDay + 23 * kHour};
  const int kinds[] = {1, 1, 0, 1, 0};
  for (uint16_t i = 0; i < 5; ++i) {
    AddThread(uint16_t(i + 1));
    lower_->AddMark(kLowerStation, kinds[i], uint16_t(i + 1), at[i]);
  }
  ASSERT_EQ(lower_->Periods().size(), 1u);
  std::vector<std::pair<bool, int32_t>> order;
  for (const AccountMark& m : lower_->Periods()[0].marks) order.push_back({m.IsReception(), m.number});
  const std::vector<std::pair<bool, int32_t>> want = {{true, 1}, {true, 2}, {true, 3}, {false, 1}, {false, 2}};
  EXPECT_EQ(order, want);
  // A thread that is gone loses its mark at the next rebuild; the others
  // are numbered again.
  HEM_global().vReal.RemoveById(2);
  EXPECT_TRUE(lower_->Rebuild(true));
  EXPECT_EQ(MarkOf(*lower_, 2, kAccReception), nullptr);
  EXPECT_EQ(MarkOf(*lower_, 1, kAccReception)->number, 1);
  EXPECT_EQ(MarkOf(*lower_, 4, kAccReception)->number, 2);
}

TEST_F(AccountTest, TwoTrainsInOneMinuteShareTheDisplacementAndMarksNeverOverlap) {
  const time_t t = kDay + 20 * kHour;
  AddThread(1);
  AddThread(2);
  lower_->AddMark(kLowerStation, 1, 1, t);
  lower_->AddMark(kLowerStation, 1, 2, t);
  const AccountMark* a = MarkOf(*lower_, 1, kAccReception);
  const AccountMark* b = MarkOf(*lower_, 2, kAccReception);
  // Stops the test here if a mark is missing, since both pointers are followed below.
  ASSERT_TRUE(a && b);
  const int32_t wanted = lower_->TimeToX(t);
  // wantedX keeps the place of the mark's time, while x is where the layout put its centre. Two
  // marks 20 wide that both want 1200 would stand at about 1190 and 1210.
  EXPECT_EQ(a->wantedX, wanted);
  EXPECT_NEAR(std::abs(a->x - wanted), a->width / 2, 1) << "each moved half the width";
  EXPECT_NEAR(std::abs(b->x - wanted), b->width / 2, 1);
  EXPECT_NE(a->x > wanted, b->x > wanted) << "one on each side";
  // A crowd around one moment is laid out without overlap, and removing a
  // mark lets its neighbours move back toward their times.
  for (uint16_t id = 3; id <= 8; ++id) {
    AddThread(id);
    // Odd ids are receptions and even ones deliveries. Their times lie at most two minutes apart,
    // which is two pixels at this scale, so the marks have to be pushed aside.
    lower_->AddMark(kLowerStation, id % 2, id, t + (id % 3) * kMinute);
  }
  ExpectNoOverlap(*lower_);
  // Adds up how far the marks stand from the places of their times.
  auto spread = [&] {
    int64_t sum = 0;
    for (const AccountMark& m : lower_->Periods()[0].marks) sum += std::abs(m.x - m.wantedX);
    return sum;
  };
  const int64_t before = spread();
  lower_->RemoveThread(5);
  EXPECT_EQ(MarkOf(*lower_, 5, kAccReception | kAccDelivery), nullptr);
  ExpectNoOverlap(*lower_);
  EXPECT_LT(spread(), before);
}

TEST(AccountLayoutTest, AMarkNearThePeriodsEndStaysInsideAndAFullPeriodSpreadsEvenly) {
  std::vector<AccountMark> marks;
  // The layout works on the caller's vector, so the test reads the results straight from `marks`.
  // Insert returns the position that Place then needs.
  AccountLayout layout(marks, 0, 100);
  AccountMark m;
  m.width = 20;
  m.wantedX = m.x = 99;
  // A centre of 90 with a width of 20 covers 80 to 100, so the right edge just meets the limit.
  m.x = 100 - 10;  // kept inside, as the strip does before inserting
  layout.Place(layout.Insert(m));
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].Right(), 100);
  // A second mark at the end pushes the first to the left; both inside.
  m.number = 1;
  layout.Place(layout.Insert(m));
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_LE(marks[1].Right(), 100);
  EXPECT_LE(marks[0].Right(), marks[1].Left());

  // Eight marks of 20 in 100 pixels overlap each other equally.
  std::vector<AccountMark> full;
  AccountLayout crowded(full, 0, 100);
  // The marks need 160 pixels where there are 100. With the outer ones at the limits, the centres
  // run from 10 to 90, about 11.4 pixels apart; whole pixels make the gaps differ by one.
  for (int i = 0; i < 8; ++i) {
    AccountMark k;
    k.width = 20;
    k.wantedX = k.x = 50;
    k.number = i;
    crowded.Place(crowded.Insert(k));
  }
  ASSERT_EQ(full.size(), 8u);
  EXPECT_EQ(full.front().Left(), 0);
  EXPECT_NEAR(full.back().Right(), 100, 1);
  for (size_t i = 2; i < full.size(); ++i) EXPECT_NEAR(full[i].x - full[i - 1].x, full[1].x - full[0].x, 1) << i;
}

TEST_F(AccountTest, ArrowsPointAwayFromTheGraphForReceptionsAndTowardsItForDeliveries) {
  AddThread(1);
  AddThread(2);
  const time_t t = kDay + 20 * kHour;
  struct Case {
    HemAccount* strip;
    int32_t key;
    uint32_t receptionArrow, deliveryArrow;
  } const cases[] = {
      {upper_.get(), kUpperStation, kAccArrowDown, kAccArrowUp},
      {lower_.get(), kLowerStation, kAccArrowUp, kAccArrowDown},
  };
  for (const Case& c : cases) {
    lower_->AddMark(c.key, 1, 1, t);
    // Two hours put the delivery 120 pixels to the right of the reception.
    lower_->AddMark(c.key, 0, 2, t + 2 * kHour);
    const AccountMark* r = MarkOf(*c.strip, 1, kAccReception);
    const AccountMark* d = MarkOf(*c.strip, 2, kAccDelivery);
    ASSERT_TRUE(r && d) << c.key;
    EXPECT_EQ(r->flags & (kAccArrowUp | kAccArrowDown), c.receptionArrow) << c.key;
    EXPECT_EQ(d->flags & (kAccArrowUp | kAccArrowDown), c.deliveryArrow) << c.key;
    // The box of a mark with an up arrow is painted 6 pixels lower.
    wl::TMemoryDC dc(2000, 60);
    wl::TRect all{0, 0, 2000, 60};
    // The boxes compared below are read after painting, as Paint is what places them.
    c.strip->Paint(dc, false, all);
    // One of the two marks has an up arrow and stands 6 pixels lower. In the upper strip that is
    // the delivery, giving -6; in the lower strip it is the reception, giving 6.
    const int32_t drop = (c.receptionArrow == kAccArrowUp ? 1 : -1) * 6;
    EXPECT_EQ(r->rect.top - d->rect.top, drop) << c.key;
  }
}

TEST_F(AccountTest, HoveringAMarkHighlightsItsThreadInBothStripsAndLeavingClearsThem) {
  AddThread(1);
  const time_t t = kDay + 20 * kHour;
  lower_->AddMark(kUpperStation, 1, 1, t);
  lower_->AddMark(kLowerStation, 0, 1, t + kHour);
  wl::TMemoryDC dc(2000, 60);
  wl::TRect all{0, 0, 2000, 60};
  // The upper strip is painted first so that its mark has a box for the mouse to hit.
  upper_->Paint(dc, false, all);
  const AccountMark* r = MarkOf(*upper_, 1, kAccReception);
  ASSERT_TRUE(r && !r->rect.IsEmpty());
  // One pixel inside the corner is surely within the box. Only the upper strip gets the move, yet
  // the lower one must highlight the thread too.
  upper_->OnMouseMove({r->rect.left + 1, r->rect.top + 1});
  EXPECT_EQ(upper_->HighlightedThread(), 1);
  EXPECT_EQ(lower_->HighlightedThread(), 1);
  // A move elsewhere in the strip clears them; leaving does too.
  upper_->OnMouseMove({r->rect.right + 50, r->rect.top});
  EXPECT_EQ(upper_->HighlightedThread(), 0);
  EXPECT_EQ(lower_->HighlightedThread(), 0);
  // The mark is hovered again so that leaving has something to clear.
  upper_->OnMouseMove({r->rect.left + 1, r->rect.top + 1});
  upper_->OnMouseLeave();
  EXPECT_EQ(upper_->HighlightedThread(), 0);
  EXPECT_EQ(lower_->HighlightedThread(), 0);
  EXPECT_EQ(upper_->HoveredThread(), 0);
}

TEST_F(AccountTest, AThreadGetsItsReceptionWhereItEntersAndItsDeliveryWhereItLeaves) {
  const time_t t = kDay + 20 * kHour;
  // The train starts at the upper station at 20:00, passes the lower one at 20:20 and stops at
  // 20:30 at a station with no strip. So the reception is expected at 20:00 and the delivery at
  // 20:20, and neither at the move's own time.
  HemEvent move = Event(ha_MOVE, t + 10 * kMinute, kUpperStation, kLowerStation);
  const uint16_t id = AddThread(3, 2,
                                {Event(ha_START, t, kUpperStation), move, Event(ha_THROUGH, t + 20 * kMinute, kLowerStation),
                                 Event(ha_STOP, t + 30 * kMinute, 12360)});
  HemThread& thread = *HEM_global().vReal.FindById(id);
  // The flag marks the thread as still needing its marks; adding them must clear it, as checked
  // below.
  thread.flags_data |= TF_NEED_ACCMARK;
  HemAccountAddThread(HEM_global(), thread);
  const AccountMark* r = MarkOf(*upper_, id, kAccReception);
  const AccountMark* d = MarkOf(*lower_, id, kAccDelivery);
  ASSERT_TRUE(r && d);
  EXPECT_EQ(r->time, t);
  EXPECT_EQ(d->time, t + 20 * kMinute);
  EXPECT_EQ(thread.flags_data & TF_NEED_ACCMARK, 0u);
  // A later time of the same crossing moves the mark; there stays one.
  lower_->AddMark(kUpperStation, 1, id, t + 5 * kMinute);
  EXPECT_EQ(MarkOf(*upper_, id, kAccReception)->time, t + 5 * kMinute);
  EXPECT_EQ(upper_->Periods()[0].marks.size(), 1u);
  // The trace's lines name the strip, kind, train, period and number.
  const std::vector<std::string> lines = lower_->Describe();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "lower 12350: delivery of train 2, period from 01.09.2024 18:00, number 1");
  EXPECT_EQ(lines[1], "upper 12340: reception of train 2, period from 01.09.2024 18:00, number 1");
}

}  // namespace
