// The warnings list of one object on the sample polygon: its columns and
// rows, sorting by a header, and a warning cancelled from its view; and the
// comparator of the warnings lists over a table of record pairs.
#include <string>

#include "WarningInput/ObjWarnList.h"
#include "qzlib/Packed.h"
#include "vel/CommandIds.h"
#include "warn_fixture.h"
#include "wl/listview.h"

namespace {

// Drives the warnings list of one track through its own controls. Each test enters records on the
// local command road, opens the list with Run, and works it from a callback that the modal hook
// calls while RunObjWarnList is still waiting. What the tests check after Run is either copied out
// by that callback or read again from the warnings table. The comparator test at the end stands
// apart: it opens no window, loads no model and compares bare records.
class ObjWarnListTest : public WarnGameTest {
 protected:
  void SetUp() override {
    WarnGameTest::SetUp();
    track_ = Object("IП");
    ASSERT_NE(track_, 0u);
  }
  // A restriction (speed > 0) or a window (speed 0) on the track, entered
  // on the road; its record as the table holds it.
  WarningRecord Enter(int32_t speed, int32_t start, int32_t end, const std::string& comment = {}) {
    WarningRecord r = FreshWarningRecord();
    r.Type = 1;
    r.EsrOne = o_base(track_).StationCode();
    // For a warning on a station object DistanceFrom carries the object's address in the store,
    // not a distance, hence the cast.
    r.DistanceFrom = static_cast<int32_t>(track_);
    r.Vpas = r.Vgr = r.Vels = speed;
    r.TimeStart = start;
    r.TimeEnd = end;
    // The comment has to be in the record before it goes on the road. With none given the record
    // gets no block, which is what keeps the list at five columns.
    if (!comment.empty()) SetWarningCommentBlock(r, NewWarningComment(comment));
    // EXPECT and not ASSERT, because a fatal assertion cannot return from a function that has a
    // value to return.
    EXPECT_TRUE(RoadEnterWarning(r)) << WarningLastError();
    return r;
  }
  // Runs the list; `act` works it, `nested` the view it opens.
  int Run(std::function<void(TObjWarnList&)> act, std::function<void(wl::TWindow&)> nested = {}) {
    // The hook stays installed until the next OnModal or TearDown, longer than this call, so act
    // is captured by copy.
    OnModal([act](wl::TWindow& w) {
      auto* list = dynamic_cast<TObjWarnList*>(&w);
      // A failure here leaves only the callback; the fixture then closes the window with IDCANCEL
      // and the test goes on.
      ASSERT_NE(list, nullptr) << "the list opened first";
      act(*list);
    }, nested);
    return RunObjWarnList(nullptr, track_);
  }
  static std::vector<std::string> Column(TObjWarnList& d, int column) {
    std::vector<std::string> texts;
    for (int row = 0; row < d.List().GetItemCount(); ++row) texts.push_back(d.List().GetItemText(row, column));
    return texts;
  }
  uint32_t track_ = 0;
};

TEST_F(ObjWarnListTest, ObjWarnListShowsFiveColumnsWithoutCommentsAndTheUntilCancelledText) {
  // The later start is entered first, so the order expected below cannot be the order of entry.
  Enter(25, kWarnTestTime + 600, kWarningUntilCancelled);
  Enter(0, kWarnTestTime - 600, kWarnTestTime + 3600);
  // With no buffer and a capacity of 0 the call still returns how many warnings it found.
  ASSERT_EQ(GetWarningInfo(track_, nullptr, 1, 0), 2);
  // Both start as the opposite of what is expected, so the checks after Run fail if the callback
  // never ran.
  bool printable = false, openable = true;
  Run([&](TObjWarnList& d) {
    EXPECT_EQ(d.List().GetColumnCount(), 5) << "no warning has a comment";
    ASSERT_EQ(d.List().GetItemCount(), 2);
    printable = Enabled(d, kObjWarnListPrint);
    openable = Enabled(d, kObjWarnListOpen);
    // Sorted by start: the window first.
    EXPECT_EQ(Column(d, 1), (std::vector<std::string>{plat::ToUtf8(" 0 км/ч"), plat::ToUtf8(" 25 км/ч")}));
    EXPECT_EQ(d.List().GetItemText(1, 3), Utf8(kTextObjWarnUntilCancelled));
    EXPECT_NE(d.List().GetItemText(0, 3), Utf8(kTextObjWarnUntilCancelled));
    EXPECT_EQ(d.List().GetItemImage(0), 1) << "a window's image";
    EXPECT_EQ(d.List().GetItemImage(1), 0) << "a restriction's image";
    EXPECT_TRUE(wt::Click(d, kObjWarnListClose));
  });
  EXPECT_TRUE(printable);
  EXPECT_FALSE(openable) << "nothing selected yet";
}

TEST_F(ObjWarnListTest, ObjWarnListStartColumnClickedTwiceSortsDescendingTheCommentColumnDoesNothing) {
  // Two restrictions of one object may not overlap in time.
  Enter(25, kWarnTestTime + 600, kWarningUntilCancelled, "ПЧ-3");
  Enter(40, kWarnTestTime - 600, kWarnTestTime + 300);
  // The restrictions leave a gap, one ending at +300 and the other starting at +600, while the
  // window overlaps both and is still accepted. By start (-600, 0, +600) the speeds read 40, 0,
  // 25, which differs from both the order of entry (25, 40, 0) and the order by speed (0, 25, 40).
  Enter(0, kWarnTestTime, kWarnTestTime + 7200);
  Run([&](TObjWarnList& d) {
    wl::TListWindowEx& list = d.List();
    ASSERT_EQ(list.GetColumnCount(), 6) << "one warning has a comment";
    const std::vector<std::string> ascending = {plat::ToUtf8(" 40 км/ч"), plat::ToUtf8(" 0 км/ч"),
                                                plat::ToUtf8(" 25 км/ч")};
    const std::vector<std::string> descending(ascending.rbegin(), ascending.rend());
    EXPECT_EQ(Column(d, 1), ascending);
    EXPECT_EQ(Column(d, 5), (std::vector<std::string>{"", "", plat::ToUtf8("ПЧ-3")}));
    // The mark is remembered instead of written as a number; it serves again below as the
    // ascending mark of another column.
    const int ascendingMark = list.SortImageOf(2);
    EXPECT_NE(ascendingMark, -1) << "the start column is marked at first";
    ASSERT_TRUE(wt::ClickColumnHeader(list, 2));
    EXPECT_TRUE(d.Descending());
    EXPECT_EQ(Column(d, 1), descending);
    EXPECT_NE(list.SortImageOf(2), ascendingMark);
    EXPECT_NE(list.SortImageOf(2), -1);
    ASSERT_TRUE(wt::ClickColumnHeader(list, 5));
    EXPECT_EQ(d.SortColumn(), 2) << "the comment column sorts nothing";
    EXPECT_EQ(Column(d, 1), descending);
    // Returning to ascending here also shows that the click on the comment column did not flip the
    // direction unseen.
    ASSERT_TRUE(wt::ClickColumnHeader(list, 2));
    EXPECT_EQ(Column(d, 1), ascending);
    // Another column: ascending by it, the start column's mark gone.
    ASSERT_TRUE(wt::ClickColumnHeader(list, 1));
    EXPECT_EQ(Column(d, 1), (std::vector<std::string>{plat::ToUtf8(" 0 км/ч"), plat::ToUtf8(" 25 км/ч"),
                                                      plat::ToUtf8(" 40 км/ч")}));
    EXPECT_EQ(list.SortImageOf(2), -1);
    EXPECT_EQ(list.SortImageOf(1), ascendingMark);
    EXPECT_TRUE(wt::Click(d, kObjWarnListClose));
  });
}

TEST_F(ObjWarnListTest, ObjWarnListCancellingTheLastButOneLeavesOneRowAndTheListOpen) {
  // This one starts at -300 and the window at -600, so the window is row 0, the row opened and
  // cancelled below.
  const WarningRecord later = Enter(25, kWarnTestTime - 300, kWarningUntilCancelled);
  Enter(0, kWarnTestTime - 600, kWarnTestTime + 3600);
  int views = 0, rowsAfter = -1;
  bool stillOpen = false;
  Run(
      [&](TObjWarnList& d) {
        ASSERT_EQ(d.List().GetItemCount(), 2);
        // Open with nothing selected does nothing.
        d.CmOpen();
        ASSERT_TRUE(wt::ClickListCell(d.List(), 0, 0));
        EXPECT_TRUE(Enabled(d, kObjWarnListOpen));
        // The view and its question are modal, so the click returns only when both are closed; the
        // row count read next is that of the refilled list.
        EXPECT_TRUE(wt::Click(d, kObjWarnListOpen));
        rowsAfter = d.List().GetItemCount();
        stillOpen = d.IsWindow();
        EXPECT_FALSE(Enabled(d, kObjWarnListOpen)) << "the refilled list has no selection";
        EXPECT_TRUE(wt::Click(d, kObjWarnListClose));
      },
      [&](wl::TWindow& w) {
        // The view, then its question whether to cancel.
        if (dynamic_cast<TWarnViewDialog*>(&w) != nullptr) {
          ++views;
          EXPECT_TRUE(wt::Click(w, kWarnCancelWarning));
        } else {
          EXPECT_TRUE(wt::Click(w, wl::IDYES));
        }
      });
  EXPECT_EQ(views, 1);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(rowsAfter, 1);
  WarningRecord left{};
  ASSERT_EQ(GetWarningInfo(track_, &left, 1, 1), 1);
  EXPECT_EQ(qz::Value(left.Id), qz::Value(later.Id)) << "the later-starting one stays";
}

TEST_F(ObjWarnListTest, ObjWarnListAcceptedViewKeepsItsCommentAClosedOneChangesNothing) {
  Enter(25, kWarnTestTime - 300, kWarningUntilCancelled);
  Enter(0, kWarnTestTime - 600, kWarnTestTime + 3600);
  // Closing comes first because the table keeps its state between the passes: a comment accepted
  // earlier would spoil the count of 0.
  for (const bool accept : {false, true}) {
    Run(
        [&](TObjWarnList& d) {
          ASSERT_TRUE(wt::ClickListCell(d.List(), 1, 0));
          EXPECT_TRUE(wt::Click(d, kObjWarnListOpen));
          EXPECT_EQ(d.List().GetItemCount(), 2);
          EXPECT_TRUE(wt::Click(d, kObjWarnListClose));
        },
        [&](wl::TWindow& view) {
          // The text is typed in both passes. When it is not accepted, the fixture closes the view
          // with IDCANCEL after this callback.
          EXPECT_TRUE(wt::TypeText(view, 103, plat::ToUtf8("ПЧ-7")));
          if (accept) {
            EXPECT_TRUE(wt::Click(view, kWarnAccept));
          }
        });
    WarningRecord both[2] = {};
    ASSERT_EQ(GetWarningInfo(track_, both, 1, 2), 2);
    const int commented = WarningHasComment(both[0]) + WarningHasComment(both[1]);
    EXPECT_EQ(commented, accept ? 1 : 0) << (accept ? "accepted" : "closed");
  }
}

// The comparator: each code over a pair that differs in its field, both
// directions; an unknown code and equal fields compare equal.
TEST(WrnListComparatorTest, WrnListComparatorOrdersByEachColumnCode) {
  WarningRecord a = FreshWarningRecord(), b = FreshWarningRecord();
  struct Case {
    int code;
    std::function<void(WarningRecord&, WarningRecord&)> make;  // a before b
  };
  // Code 0 puts a speed above zero before zero, against the order of code 1. In code 7 the byte C0
  // must count as 192 and not as a negative char to follow 'A' (65). Code 10 goes by lateness,
  // TimeFactEnd less TimeEnd: 150 - 100 = 50 comes before 90 - 0 = 90, though 150 alone is the
  // larger.
  const Case cases[] = {
      {0, [](WarningRecord& x, WarningRecord& y) { x.Vpas = 25; y.Vpas = 0; }},
      {1, [](WarningRecord& x, WarningRecord& y) { x.Vpas = 25; y.Vpas = 40; }},
      {2, [](WarningRecord& x, WarningRecord& y) { x.TimeStart = 100; y.TimeStart = 200; }},
      {3, [](WarningRecord& x, WarningRecord& y) { x.TimeEnd = 300; y.TimeEnd = kWarningUntilCancelled; }},
      {4, [](WarningRecord& x, WarningRecord& y) {
         x.EsrTwo = y.EsrTwo = 12350;
         x.DistanceFrom = 1000;
         y.DistanceFrom = 2000;
       }},
      {4, [](WarningRecord& x, WarningRecord& y) {  // same start: by the end
         // The start is equal on both sides, so only the end, 1500 against 1800, can decide.
         x.EsrTwo = y.EsrTwo = 12350;
         x.DistanceFrom = y.DistanceFrom = 1000;
         x.DistanceTo = 1500;
         y.DistanceTo = 1800;
       }},
      {6, [](WarningRecord& x, WarningRecord& y) { x.DistanceTo = -5; y.DistanceTo = 5; }},
      {7, [](WarningRecord& x, WarningRecord& y) { x.ObjName[0] = 'A'; y.ObjName[0] = '\xC0'; }},
      {8, [](WarningRecord& x, WarningRecord& y) { x.Cause = 205; y.Cause = 1601; }},
      {9, [](WarningRecord& x, WarningRecord& y) { x.TimeFactEnd = 10; y.TimeFactEnd = 20; }},
      {10, [](WarningRecord& x, WarningRecord& y) {
         x.TimeEnd = 100;
         x.TimeFactEnd = 150;  // 50 late
         y.TimeEnd = 0;
         y.TimeFactEnd = 90;  // 90 late
       }},
  };
  for (const Case& c : cases) {
    // Each case sets only the fields it needs, so both records start fresh; values left from the
    // case before could decide a comparison.
    a = FreshWarningRecord();
    b = FreshWarningRecord();
    c.make(a, b);
    EXPECT_LT(WrnListComparator(c.code, 1).Compare(a, b), 0) << c.code;
    EXPECT_GT(WrnListComparator(c.code, 1).Compare(b, a), 0) << c.code;
    EXPECT_GT(WrnListComparator(c.code, -1).Compare(a, b), 0) << c.code;
    EXPECT_EQ(WrnListComparator(c.code, 1).Compare(a, a), 0) << c.code;
    EXPECT_EQ(WrnListComparator(5, 1).Compare(a, b), 0) << "code 5 compares nothing";
  }
  // Extreme values do not overflow the difference.
  a = FreshWarningRecord();
  b = FreshWarningRecord();
  // INT32_MIN - INT32_MAX is -4294967295, which wraps to 1 in 32 bits and would turn the order
  // round; the comparison has to avoid a plain 32-bit subtraction.
  a.TimeStart = INT32_MIN;
  b.TimeStart = INT32_MAX;
  EXPECT_LT(WrnListComparator(2, 1).Compare(a, b), 0);
}

}  // namespace
