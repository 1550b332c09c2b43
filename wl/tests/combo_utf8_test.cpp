// UTF-8 texts in a combo box: they land among its items, sorted as its
// narrow texts are, with their item data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "wl/dialog.h"

namespace {

using namespace wl;

std::string S(const char8_t* text) { return reinterpret_cast<const char*>(text); }

TEST(ComboUtf8Test, UnicodeTextsAreItemsOfTheBoxInItsOrder) {
  struct Case {
    uint32_t style;
    std::vector<std::string> want;
  } cases[] = {
      {CBS_DROPDOWNLIST, {S(u8"Озёрная"), S(u8"Ādaži"), S(u8"Березино")}},
      {CBS_DROPDOWNLIST | CBS_SORT, {S(u8"Ādaži"), S(u8"Березино"), S(u8"Озёрная")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    TWindow w(nullptr, "combo");
    auto* box = new TComboBox(&w, 10, 10, 10, 150, 100, c.style);  // the window deletes it
    ASSERT_TRUE(w.Create());
    for (const char8_t* text : {u8"Озёрная", u8"Ādaži", u8"Березино"}) {
      const int at = box->AddStringUtf8(S(text));
      ASSERT_GE(at, 0);
      EXPECT_EQ(box->GetStringUtf8(at), S(text));
      EXPECT_TRUE(box->SetItemData(at, static_cast<intptr_t>(S(text).size())));
    }
    ASSERT_EQ(box->GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(box->GetStringUtf8(i), c.want[static_cast<size_t>(i)]);
      EXPECT_EQ(box->GetItemData(i), static_cast<intptr_t>(c.want[static_cast<size_t>(i)].size()));
    }
    EXPECT_EQ(box->GetSelIndex(), -1);  // a drop-down list starts with no selection
  }
}

}  // namespace
