// The text helpers on real controls: which lines of a text reach a list,
// a list view or an edit, the lists of numbers, and the train marks.
#include "Info/TextHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "wl/dialog.h"
#include "wl/listview.h"

namespace {

// A text block holding exactly these bytes (no terminating zero).
HeapBlock Block(const std::string& bytes) {
  HeapBlock b = HeapAllocBlock(static_cast<uint32_t>(bytes.size()));
  if (b != nullptr) std::memcpy(HeapBlockData(b), bytes.data(), bytes.size());
  return b;
}

// Number records of (first, second) pairs, the unused bytes filled so that
// a reader of the wrong offsets sees other values.
HeapBlock Records(const std::vector<std::pair<int32_t, int32_t>>& pairs) {
  std::string bytes;
  for (const auto& [first, second] : pairs) {
    char r[kNumberRecordSize];
    std::memset(r, 0x7f, sizeof r);
    std::memcpy(r + 4, &first, 4);
    std::memcpy(r + 8, &second, 4);
    bytes.append(r, sizeof r);
  }
  return Block(bytes);
}

// The owner of the controls: a window with a list box, a combo box, an edit
// and a list view with one column.
class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    window.Attr.W = 600;
    window.Attr.H = 400;
    list = new wl::TListBox(&window, 10, 0, 0, 200, 150);  // the window deletes its controls
    combo = new wl::TComboBox(&window, 11, 210, 0, 200, 150);
    edit = new wl::TEdit(&window, 12, "", 0, 160, 200, 40, 0, true);
    view = new wl::TListView(&window, 13, 210, 160, 300, 200);
    ASSERT_TRUE(window.Create());
    view->InsertColumn(0, "Текст", 40);
  }
  static std::vector<std::string> Items(const wl::TListBox& box) {
    std::vector<std::string> out;
    for (int i = 0; i < box.GetCount(); ++i) out.push_back(box.GetString(i));
    return out;
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> out;
    for (int i = 0; i < view->GetItemCount(); ++i) out.push_back(plat::FromUtf8(view->GetItemText(i, 0)));
    return out;
  }

  wl::TWindow window{nullptr, "text helpers"};
  wl::TListBox* list = nullptr;
  wl::TComboBox* combo = nullptr;
  wl::TEdit* edit = nullptr;
  wl::TListView* view = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(Controls, ATextBlockShowsItsEndedLinesUpToItsEndMark) {
  struct Case {
    const char* bytes;
    Lines items;
  } const cases[] = {
      {"a\n\nb\n\r", {"a", "b"}},       // the empty line is skipped
      {"a\nb", {}},                     // no end mark: nothing
      {"a\nb\r", {"a"}},                // the piece after the last "\n" is not shown
      {"a\n\rb\n", {"a"}},              // nothing after the end mark
      {"", {}},
  };
  for (const Case& c : cases) {
    list->ClearList();
    ShowTextBlock(Block(c.bytes), kTextListBox, list);
    EXPECT_EQ(Items(*list), c.items) << c.bytes;
  }
  ShowTextBlock(nullptr, kTextListBox, list);
  combo->ClearList();
  ShowTextBlock(Block("x\ny\n\r"), kTextComboBox, combo);
  EXPECT_EQ(Items(*combo), (Lines{"x", "y"}));
}

TEST_F(Controls, AControlOfAnotherKindThanNamedShowsNothing) {
  ShowTextBlock(Block("a\n\r"), kTextListBox, view);
  ShowTextBlock(Block("a\n\r"), kTextListBox, combo);
  ShowTextBlock(Block("a\n\r"), kTextEdit, list);
  ShowTextBlock(Block("a\n\r"), 7, list);
  ShowTextLines("a", kTextListView, list);
  ShowWideTextLines(u"a", 0, list);
  ShowTextBlock(Block("a\n\r"), kTextListBox, nullptr);
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_EQ(combo->GetCount(), 0);
  EXPECT_EQ(view->GetItemCount(), 0);
  EXPECT_EQ(edit->GetText(), "");
}

TEST_F(Controls, AListViewGetsRowsWithTheirIndexAndAColumnThatNeverShrinks) {
  ShowTextBlock(Block("первая строка, длиннее колонки\nвторая\n\r"), kTextListView, view);
  ASSERT_EQ(Rows(), (Lines{"первая строка, длиннее колонки", "вторая"}));
  EXPECT_EQ(view->GetItemData(0), 0);
  EXPECT_EQ(view->GetItemData(1), 1);
  const int grown = view->GetColumnWidth(0);
  EXPECT_GT(grown, 40) << "the column grows to the widest line";

  view->DeleteAllItems();
  view->SetColumnWidth(0, 900);
  ShowTextLines("коротко", kTextListView, view);
  EXPECT_EQ(Rows(), Lines{"коротко"});
  EXPECT_EQ(view->GetColumnWidth(0), 900) << "a column already wider keeps its width";
}

TEST_F(Controls, TextLinesTreatTheCarriageReturnAsACharacterAndTheEditRunsThemTogether) {
  ShowTextLines("a\r\n\nb", kTextListBox, list);
  EXPECT_EQ(Items(*list), (Lines{"a\r", "b"}));
  ShowTextLines("", kTextListBox, list);
  EXPECT_EQ(list->GetCount(), 2);
  ShowTextLines("один\nдва\n", kTextEdit, edit);
  EXPECT_EQ(edit->GetText(), "одиндва");
}

TEST_F(Controls, AWideLineIsCutToItsLimit) {
  const std::u16string longLine(800, u'ж');
  ShowWideTextLines(u"Ёлка\n" + longLine, kTextListBox, list);
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ(plat::Utf8ToUtf16(list->GetStringUtf8(0)), u"Ёлка");
  EXPECT_EQ(plat::Utf8ToUtf16(list->GetStringUtf8(1)), longLine.substr(0, kWideTextPieceLimit));
  ShowWideTextLines(u"Ёлка", kTextComboBox, combo);
  EXPECT_EQ(combo->GetString(0), "Ёлка");
}

TEST_F(Controls, FirstNumbersAreListedOncePerRunAndTheOnlyOneBecomesCurrent) {
  HeapBlock records = Records({{3, 1}, {3, 2}, {5, 3}, {3, 4}});
  int32_t current = -1;
  EXPECT_TRUE(FillNumberListBox(records, list, current));
  EXPECT_EQ(Items(*list), (Lines{"3", "5", "3"}));
  EXPECT_EQ(current, 3) << "a negative current number becomes the first listed";
  EXPECT_EQ(list->GetSelIndex(), 0);
  current = 5;
  FillNumberListBox(records, list, current);
  EXPECT_EQ(list->GetSelIndex(), 1);
  HeapFreeBlock(records);

  HeapBlock one = Records({{7, 0}, {7, 1}});
  current = 9;
  EXPECT_FALSE(FillNumberListBox(one, list, current));
  EXPECT_EQ(Items(*list), Lines{"7"});
  EXPECT_EQ(current, 7);
  EXPECT_FALSE(FillNumberListBox(one, nullptr, current));
  HeapFreeBlock(one);
  EXPECT_FALSE(FillNumberListBox(nullptr, list, current));
}

TEST_F(Controls, SecondNumbersOfOneFirstNumberAndWhenTheCallerMustAsk) {
  HeapBlock records = Records({{3, 10}, {5, 20}, {3, 11}});
  struct Case {
    int32_t first, current;
    Lines items;
    int selected;
    bool ask;
  } const cases[] = {
      {3, 11, {"10", "11"}, 1, true},  // more than one listed
      {5, 20, {"20"}, 0, false},       // the only one, and it is current
      {5, 21, {"20"}, -1, true},       // the current number is not among them
      {4, 0, {}, -1, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FillSecondNumberListBox(records, list, c.first, c.current), c.ask) << c.first << "/" << c.current;
    EXPECT_EQ(Items(*list), c.items) << c.first << "/" << c.current;
    EXPECT_EQ(list->GetSelIndex(), c.selected) << c.first << "/" << c.current;
  }
  HeapFreeBlock(records);
  EXPECT_TRUE(FillSecondNumberListBox(nullptr, list, 3, 10));
}

TEST_F(Controls, AStationListWithoutStationsListsNothing) {
  EXPECT_FALSE(FillStationComboBox(nullptr, combo, 0));
  EXPECT_FALSE(FillStationComboBox(Records({}), combo, 0));
}

TEST(TrainMarks, LettersAndTextsOfTheFlags) {
  struct Case {
    const char* text;
    uint8_t flags;
  } const cases[] = {
      {"", 0},        {"нр", 9},    {"ВМ Д", 5},  {"НВМТД", 15}, {"bm", 1}, {"BM", 1},  {"R", 1},
      {"n", 8},       {"t", 2},     {"d", 4},     {"т", 2},      {"д", 4},  {"Х", 0},   {"12", 0},
      {"вм", 1},  // the language pack's further form of "ВМ"
  };
  for (const Case& c : cases) EXPECT_EQ(ParseTrainMarks(c.text), c.flags) << c.text;
  // A further form that is missing or empty names nothing.
  EXPECT_EQ(ParseTrainMarksWith("xyz", ""), 0);
  EXPECT_EQ(ParseTrainMarksWith("xyz", "yz"), kMarkBm);

  std::string text = "старый";
  FormatTrainMarks(text, 15);
  EXPECT_EQ(text, "НВМТД");
  FormatTrainMarks(text, 0);
  EXPECT_EQ(text, "");
  for (unsigned flags = 0; flags < 16; ++flags) {
    FormatTrainMarks(text, static_cast<uint8_t>(flags));
    EXPECT_EQ(ParseTrainMarks(text), flags) << text;
  }
}

// The marked text keeps four characters and cuts the caller's text to
// them; a record whose flag byte is 0 has no text, whatever its bytes.
TEST(MarkedText, FourCharactersAndTheFlagsTravelInSixBytes) {
  char record[kMarkedTextSize];
  std::memset(record, 'x', sizeof record);
  std::string text = "ABCDEF";
  ASSERT_TRUE(PackMarkedText(record, &text, kMarkN | kMarkT));
  EXPECT_EQ(text, "ABCD");
  EXPECT_EQ(MarkedTextFlags(record), kMarkN | kMarkT);
  EXPECT_EQ(UnpackMarkedText(record), "ABCD");
  EXPECT_EQ(record[5], '\0');

  EXPECT_FALSE(PackMarkedText(record, nullptr, 0));
  EXPECT_EQ(MarkedTextFlags(record), 0);
  EXPECT_EQ(UnpackMarkedText(record), "") << "flags 0: no text";
  const char unterminated[kMarkedTextSize] = {8, 'a', 'b', 'c', 'd', 'e'};
  EXPECT_EQ(UnpackMarkedText(unterminated), "abcde") << "read within the record";
}

}  // namespace
