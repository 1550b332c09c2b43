// A combo box tells its parent when it gets and loses the focus, for a
// drop-down list and for a box with an edit field.
#include <gtest/gtest.h>

#include <vector>

#include "test_support.h"
#include "wl/dialog.h"

namespace {

using namespace wl;

// A window that records the focus notices of its combo box 10.
class FocusWatch : public TWindow {
 public:
  FocusWatch() : TWindow(nullptr, "focus") {}
  std::vector<unsigned> notices;

 private:
  void Got() { notices.push_back(CBN_SETFOCUS); }
  void Lost() { notices.push_back(CBN_KILLFOCUS); }
  DECLARE_RESPONSE_TABLE(FocusWatch);
};
DEFINE_RESPONSE_TABLE1(FocusWatch, TWindow, EvChildNotify(10, CBN_SETFOCUS, &FocusWatch::Got),
                       EvChildNotify(10, CBN_KILLFOCUS, &FocusWatch::Lost));

TEST(ComboFocusTest, GettingAndLosingTheFocusAreNoticedByTheParent) {
  for (const uint32_t style : {static_cast<uint32_t>(CBS_DROPDOWNLIST), static_cast<uint32_t>(CBS_DROPDOWN)}) {
    SCOPED_TRACE(style);
    FocusWatch w;
    w.Attr.W = 300;
    w.Attr.H = 200;
    auto* box = new TComboBox(&w, 10, 10, 10, 150, 100, style);  // the window deletes them
    auto* other = new TEdit(&w, 20, "", 10, 60, 100, 20);
    ASSERT_TRUE(w.Create());
    w.Show(SW_SHOW);
    box->AddString("a");
    other->SetFocus();
    wt::Pump();
    w.notices.clear();
    box->SetFocus();
    wt::Pump();
    // Typing into the edit field keeps the focus in the box.
    if (style == CBS_DROPDOWN) box->SetText("b");
    wt::Pump();
    other->SetFocus();
    wt::Pump();
    EXPECT_EQ(w.notices, (std::vector<unsigned>{CBN_SETFOCUS, CBN_KILLFOCUS}));
  }
}

}  // namespace
