// The delay reasons: the table's groups and texts, the display text of a
// code within its buffer, and the tree the delay dialog chooses from.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "Tu/DelayReasons.h"
#include "platform/codepage.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/treewindow.h"

namespace {

// Checks the table of delay reasons, the text written for a code into a caller's buffer, and the
// tree filled from the same table. A table entry with code 0 is a group heading and one with any
// other code is a reason. Expected texts are read from the resources, so the language is loaded
// before each test.
class DelayReasonsTest : public ::testing::Test {
 protected:
  void SetUp() override { LoadLanguage(25); }
};

TEST_F(DelayReasonsTest, TheTableHoldsElevenGroupsAndOneSharedText) {
  const auto table = DelayReasons();
  ASSERT_EQ(table.size(), 171u);
  int headings = 0;
  std::set<int32_t> codes;
  std::set<uint32_t> ids;
  for (const DelayReason& r : table) {
    if (r.code == 0) {
      ++headings;
    } else {
      // Codes of reasons must be unique, because text and tree selection are both asked for by
      // code. Headings share the code 0 and are only counted.
      EXPECT_TRUE(codes.insert(r.code).second) << r.code;
    }
    ids.insert(r.textId);
    EXPECT_GE(r.textId, kTextDelayReasonFirst);
    EXPECT_LE(r.textId, kTextDelayReasonLast);
    EXPECT_STRNE(ResourceText(r.textId).narrow, "") << r.textId;
  }
  EXPECT_EQ(headings, 11);
  // The table opens with a heading, so no reason comes before the first group.
  EXPECT_EQ(table.front().code, 0);
  // Codes 747 and 1547 both use text 12243, which leaves 170 different ids for 171 entries.
  EXPECT_EQ(ids.size(), 170u) << "one reason shares another's text";
  for (const auto& [code, id] : {std::pair{747, 12243u}, {1547, 12243u}, {1549, 12327u}, {9899, 12367u}, {101, 12199u}})
    for (const DelayReason& r : table) {
      if (r.code == code) {
        EXPECT_EQ(r.textId, id) << code;
      }
    }
}

TEST_F(DelayReasonsTest, TheTextOfACodeStaysInItsBuffer) {
  const std::string none = ResourceText(kTextNoDelayReason).narrow;
  const std::string prefix = ResourceText(kTextDelayReasonPrefix).narrow;
  char buffer[256];

  ASSERT_TRUE(DelayReasonText(0, buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer), none);
  // An unknown code gives the same text as code 0; only the return value tells them apart.
  EXPECT_FALSE(DelayReasonText(4242, buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer), none);

  ASSERT_TRUE(DelayReasonText(1547, buffer, sizeof buffer));
  const std::string shared = buffer;
  ASSERT_TRUE(DelayReasonText(747, buffer, sizeof buffer));
  EXPECT_EQ(shared, std::string(buffer));
  EXPECT_EQ(shared, prefix + ResourceText(12243).narrow);

  // The reason's text against the space left after the prefix: whole when
  // it fits, cut when up to 10 characters too long, else cut with "...".
  uint32_t id = 0;
  for (const DelayReason& r : DelayReasons())
    if (r.code == 901) id = r.textId;
  const std::string text = ResourceText(id).narrow;
  // The longest cut below removes 23 characters, so the text must be longer for the subtraction to
  // stay valid and leave something before the dots.
  ASSERT_GT(text.size(), 23u);
  struct Case {
    int over;  // characters beyond the space
    std::string shown;
  } cases[] = {
      {-5, text},
      {0, text},
      {1, text.substr(0, text.size() - 1)},
      {10, text.substr(0, text.size() - 10)},
      {20, text.substr(0, text.size() - 23) + "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.over);
    // The 1 is for the terminator. At 0 the text just fits; at 10 the buffer is ten characters
    // short.
    const size_t length = prefix.size() + 1 + text.size() - c.over;
    // Eight marker characters follow the length passed on, so a write beyond it would show.
    std::string guarded(length + 8, '#');
    ASSERT_TRUE(DelayReasonText(901, guarded.data(), length));
    EXPECT_EQ(std::string(guarded.c_str()), prefix + c.shown);
    EXPECT_LT(std::strlen(guarded.c_str()), length);
    EXPECT_EQ(guarded.substr(length), std::string(8, '#')) << "nothing written past the buffer";
  }
  // A buffer that cannot hold the prefix.
  char small[4];
  EXPECT_FALSE(DelayReasonText(101, small, sizeof small));
  // Even on failure the four bytes are left as 3 characters and a terminator.
  EXPECT_EQ(std::strlen(small), 3u);
  EXPECT_FALSE(DelayReasonText(101, nullptr, 10));
  EXPECT_FALSE(DelayReasonText(101, small, 0));
}

TEST_F(DelayReasonsTest, TheTreeHoldsTheGroupsWithTheirReasonsAndSelectsTheCode) {
  wl::TWindow window(nullptr, "tree");
  window.Attr.W = 300;
  window.Attr.H = 400;
  auto* tree = new wl::TTreeWindow(&window, 111, 0, 0, 300, 400);
  ASSERT_TRUE(window.Create());
  wl::TImageList images(16, 16, 0, 4);
  FillDelayCauseTree(*tree, images, 1547);
  // 11 groups and 160 reasons, one item for each table entry.
  EXPECT_EQ(tree->GetCount(), 171);
  EXPECT_EQ(images.GetImageCount(), 4);

  int groups = 0;
  for (wl::HTREEITEM g = tree->GetRoot(); g; g = tree->GetNextSibling(g), ++groups) {
    wl::TVITEM item;
    item.hItem = g;
    ASSERT_TRUE(tree->GetItem(item));
    // Real codes are positive, so -1 marks an item that is no reason and cannot be taken for a
    // code.
    EXPECT_EQ(item.lParam, -1);
    EXPECT_EQ(item.iImage, 0);
    EXPECT_EQ(item.iSelectedImage, 0);
    for (wl::HTREEITEM r = tree->GetChild(g); r; r = tree->GetNextSibling(r)) {
      item.hItem = r;
      ASSERT_TRUE(tree->GetItem(item));
      EXPECT_GT(item.lParam, 0);
      EXPECT_EQ(item.iImage, 2);
      // Index 3 is the highest used, which is why the list needs its four images.
      EXPECT_EQ(item.iSelectedImage, 3);
    }
  }
  EXPECT_EQ(groups, 11);
  const wl::HTREEITEM selected = tree->GetSelection();
  ASSERT_NE(selected, 0u);
  // The text alone could not show that the right item was chosen, since 747 has the same one; the
  // item data does.
  EXPECT_EQ(tree->GetItemData(selected), 1547);
  EXPECT_EQ(tree->GetItemText(selected), plat::Utf16ToUtf8(ResourceText(12243).wide));
  // The group must be open for the selected reason to be seen.
  EXPECT_TRUE(tree->IsExpanded(tree->GetParentItem(selected)));
}

}  // namespace
