// The logic-control log viewer's rows: the cells of a record, the text
// filter and the order of a column click.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Lgk/LogicControlRows.h"
#include "platform/codepage.h"
#include "testsupport/support.h"
#include "wl/listview.h"
#include "wl/window.h"

namespace {

// Checks the functions behind the log viewer on records built in memory: first cell text, filter
// and comparison on their own, then a column click on a real list. Record() zeroes the whole
// record and sets three times a minute apart, so each expected cell can be worked out from the
// arguments. In the list tests a row's item data holds its index in records_, and that index is
// what shows the order after a click. The sort state is passed from click to click, so the order
// of the clicks within the last test matters.
LogicControlRecord Record(int32_t t0, const char* at12, const char* at112, const char* at160, const char* at260) {
  LogicControlRecord r;
  std::memset(&r, 0, sizeof r);
  r.times[0] = t0;
  r.times[1] = t0 + 60;
  r.times[2] = t0 + 120;
  std::strncpy(r.text12, at12, sizeof r.text12);
  std::strncpy(r.text112, at112, sizeof r.text112);
  std::strncpy(r.text160, at160, sizeof r.text160);
  std::strncpy(r.text260, at260, sizeof r.text260);
  return r;
}

// Midnight twenty days after 1 January 1970, which is why the cells show 21.01.
constexpr int32_t kDay = 20 * 86400;

TEST(LogicControlRows, LogicControlRowsShowEachFieldWithinItsWidth) {
  // The first time is 10:05, so the third, 120 seconds later, is 10:07 in column 6. The text
  // columns do not follow the fields' order: column 1 shows text112, column 2 text12, column 3
  // text160 and column 7 text260.
  LogicControlRecord r = Record(kDay + 10 * 3600 + 5 * 60, "стрелка 1", "Березино", "перевод", "примечание");
  EXPECT_EQ(LogicControlCell(r, 0, 0), "1");
  EXPECT_EQ(LogicControlCell(r, 41, 0), "42");
  EXPECT_EQ(LogicControlCell(r, 0, 1), "Березино");
  EXPECT_EQ(LogicControlCell(r, 0, 2), "стрелка 1");
  EXPECT_EQ(LogicControlCell(r, 0, 3), "перевод");
  EXPECT_EQ(LogicControlCell(r, 0, 4), "10:05 21.01");
  EXPECT_EQ(LogicControlCell(r, 0, 6), "10:07 21.01");
  EXPECT_EQ(LogicControlCell(r, 0, 7), "примечание");
  // Texts that fill their fields without a zero byte end at the field.
  std::memset(r.text12, 'a', sizeof r.text12);
  // Each field gets its own letter, so a read running past one field into another would show up as
  // a foreign letter.
  std::memset(r.text112, 'b', sizeof r.text112);
  std::memset(r.text160, 'c', sizeof r.text160);
  std::memset(r.text260, 'd', sizeof r.text260);
  EXPECT_EQ(LogicControlCell(r, 0, 2), std::string(100, 'a'));
  EXPECT_EQ(LogicControlCell(r, 0, 1), std::string(48, 'b'));
  EXPECT_EQ(LogicControlCell(r, 0, 3), std::string(100, 'c'));
  EXPECT_EQ(LogicControlCell(r, 0, 7), std::string(200, 'd'));
  EXPECT_TRUE(LogicControlPasses(r, {true, std::string(100, 'c'), true, false, false}));
  // The field holds exactly 100 letters, so a pattern of 101 cannot be found in it, whatever bytes
  // follow.
  EXPECT_FALSE(LogicControlPasses(r, {true, std::string(100, 'c') + "d", true, false, false}));
}

TEST(LogicControlRows, LogicControlRowsFilterSearchesTheFirstCheckedText) {
  // The digits tell which text was searched: "160" and "260" each occur in one text only, while
  // "12" occurs in both at12 and at112.
  const LogicControlRecord r = Record(kDay, "at12", "at112", "at160", "at260");
  const struct {
    LogicControlFilter filter;
    bool passes;
  } cases[] = {
      {{false, "zzz", true, true, true}, true},
      {{true, "zzz", false, false, false}, true},  // no text checked: all pass
      {{true, "160", true, false, false}, true},
      {{true, "12", true, false, false}, false},
      {{true, "12", false, true, false}, true},
      {{true, "160", false, true, true}, false},  // 109 before 111
      {{true, "260", false, false, true}, true},
      {{true, "AT", false, false, true}, false},  // case counts
      {{true, "", true, false, false}, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LogicControlPasses(r, c.filter), c.passes) << c.filter.pattern << c.filter.text160 << c.filter.text12;
}

TEST(LogicControlRows, LogicControlRowsCompareTextsUnsignedAndTimesSigned) {
  LogicControlSort sort;
  // Compared as unsigned, -100 would become 4294967196 and sort after 100.
  const LogicControlRecord early = Record(-100, "Я", "a", "a", "a");  // a moment before 1970
  const LogicControlRecord late = Record(100, "b", "a", "b", "a");
  sort.column = 4;
  EXPECT_LT(myTLwComparator1(early, 0, late, 1, sort), 0);
  sort.column = 2;  // 'Я' (0xDF) after 'b' as unsigned bytes
  EXPECT_GT(myTLwComparator1(early, 0, late, 1, sort), 0);
  sort.column = 1;
  EXPECT_EQ(myTLwComparator1(early, 0, late, 1, sort), 0);
  // Column 0 compares the positions passed beside the records, here 0 and 1.
  sort.column = 0;
  EXPECT_LT(myTLwComparator1(early, 0, late, 1, sort), 0);
  sort.direction = -1;
  EXPECT_GT(myTLwComparator1(early, 0, late, 1, sort), 0);
}

class LogicControlRowsList : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the window and list are built, so that anything they look up through this
    // variable already leads to the temporary folder.
    config_.Set(folder_.path().string());
    window_ = std::make_unique<wl::TWindow>(nullptr, "log");
    window_->Attr.W = 600;
    window_->Attr.H = 300;
    list_ = new wl::TListWindowEx(window_.get(), 101, 0, 0, 600, 300, "\\LogicControlTest", kLogicControlColumns);
    ASSERT_TRUE(window_->Create());
    for (int c = 0; c < kLogicControlColumns; ++c) list_->InsertColumn(c, std::to_string(c), 60);
    // By time the records run 1, 2, 0 and by text12 they run 1, 0, 2, so the two sorts cannot be
    // mistaken for each other. text112 is the same in all three, to test ties.
    records_ = {Record(kDay + 300, "b", "x", "", ""), Record(kDay + 100, "a", "x", "", ""),
                Record(kDay + 200, "c", "x", "", "")};
    for (size_t i = 0; i < records_.size(); ++i) {
      const int row = list_->InsertItem(-1, std::to_string(i + 1));
      list_->SetItemData(row, static_cast<intptr_t>(i));
    }
  }
  std::vector<intptr_t> Order() const {
    std::vector<intptr_t> out;
    for (int i = 0; i < list_->GetItemCount(); ++i) out.push_back(list_->GetItemData(i));
    return out;
  }
  testsupport::TempFolder folder_{"vel-lgk-rows"};
  testsupport::ScopedEnv config_{"VEL_CONFIG_DIR"};
  std::unique_ptr<wl::TWindow> window_;
  wl::TListWindowEx* list_ = nullptr;
  std::vector<LogicControlRecord> records_;
};

TEST_F(LogicControlRowsList, LogicControlRowsTheSameHeadingTwiceSortsOneWayThenTheOther) {
  LogicControlSort sort;
  LogicControlColumnClick(*list_, records_, 4, sort);
  EXPECT_EQ(sort.column, 4);
  EXPECT_EQ(sort.direction, 1);
  EXPECT_EQ(Order(), (std::vector<intptr_t>{1, 2, 0}));
  // SetUp filled only the first column, so this text can only have come from the click.
  EXPECT_EQ(list_->GetItemText(0, 2), "a");
  LogicControlColumnClick(*list_, records_, 4, sort);
  EXPECT_EQ(sort.direction, -1);
  EXPECT_EQ(Order(), (std::vector<intptr_t>{0, 2, 1}));
  // Another column keeps the direction; equal texts keep the list's order.
  LogicControlColumnClick(*list_, records_, 1, sort);
  EXPECT_EQ(sort.direction, -1);
  EXPECT_EQ(Order(), (std::vector<intptr_t>{0, 2, 1}));
  // The direction is still -1, so the texts run c, b, a, which are records 2, 0, 1.
  LogicControlColumnClick(*list_, records_, 2, sort);
  EXPECT_EQ(Order(), (std::vector<intptr_t>{2, 0, 1}));
  // Only the column sorted last carries a sort image; -1 means none.
  EXPECT_GE(list_->SortImageOf(2), 0);
  EXPECT_EQ(list_->SortImageOf(1), -1);
}

}  // namespace
