// Radio buttons of a dialog template go checked one at a time within the
// groups the template's group styles mark.
#include <gtest/gtest.h>

#include <memory>

#include "test_support.h"
#include "testsupport/support.h"
#include "wl/dialog.h"

namespace {

using namespace wl;

// Clicks radio buttons in two dialogs made from the templates below and reads back which of them
// are checked. In dialog 300 a group style on button 110 and another on the group box 109 split
// the four radios into 110, 111 and 101, 102. Dialog 301 has no group style, so its three radios
// form one set. The order of the controls in the template matters, since a group runs from one
// marked control to the next.
constexpr const char8_t* kPack = u8R"(<?xml version="1.0" encoding="UTF-8"?>
<langpack language="1049">
  <dialog id="300" caption="Группы" font="DejaVu Sans" size="8" x="0" y="0" width="200" height="80" style="child">
    <control id="110" class="button" x="4" y="4" width="60" height="12" text="А" style="autoradio group tabstop"/>
    <control id="111" class="button" x="70" y="4" width="60" height="12" text="Б" style="autoradio"/>
    <control id="109" class="button" x="4" y="20" width="190" height="30" text="" style="groupbox group"/>
    <control id="101" class="button" x="8" y="30" width="60" height="12" text="В" style="autoradio tabstop"/>
    <control id="102" class="button" x="70" y="30" width="60" height="12" text="Г" style="autoradio"/>
  </dialog>
  <dialog id="301" caption="Одна группа" font="DejaVu Sans" size="8" x="0" y="0" width="200" height="40" style="child">
    <control id="110" class="button" x="4" y="4" width="60" height="12" text="А" style="autoradio tabstop"/>
    <control id="111" class="button" x="70" y="4" width="60" height="12" text="Б" style="autoradio"/>
    <control id="101" class="button" x="4" y="20" width="60" height="12" text="В" style="autoradio"/>
  </dialog>
</langpack>
)";

class RadioGroupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = std::make_unique<TModule>("radios", folder_.Write("radios.xml", wltest::U8(kPack)), false);
    ASSERT_TRUE(module_->IsLoaded());
  }
  // A control that is missing or is not a check box reads as unchecked, so the expectations of
  // true also prove that the button exists.
  static bool Checked(TDialog& d, int id) {
    auto* b = dynamic_cast<TCheckBox*>(wt::FindControl(d, id));
    return b && b->GetCheck() == TCheckBox::BF_CHECKED;
  }
  testsupport::TempFolder folder_{"vel-wl-radiogroups"};
  std::unique_ptr<TModule> module_;
};

TEST_F(RadioGroupsTest, EachGroupKeepsItsOwnCheckedButton) {
  TDialog d(nullptr, TResId(300), module_.get());
  ASSERT_TRUE(d.Create());
  ASSERT_TRUE(wt::Click(d, 110));
  ASSERT_TRUE(wt::Click(d, 102));
  EXPECT_TRUE(Checked(d, 110)) << "a click in the second group cleared the first";
  EXPECT_TRUE(Checked(d, 102));
  // Moves the check within the first group: 110 gives way to 111 while 102 in the second is
  // untouched.
  ASSERT_TRUE(wt::Click(d, 111));
  EXPECT_FALSE(Checked(d, 110));
  EXPECT_TRUE(Checked(d, 111));
  EXPECT_TRUE(Checked(d, 102));
  // The same the other way round: 101 clears 102, and 111 keeps its check.
  ASSERT_TRUE(wt::Click(d, 101));
  EXPECT_FALSE(Checked(d, 102));
  EXPECT_TRUE(Checked(d, 111));
}

TEST_F(RadioGroupsTest, WithoutGroupStylesAllRadiosAreOneSet) {
  TDialog d(nullptr, TResId(301), module_.get());
  ASSERT_TRUE(d.Create());
  ASSERT_TRUE(wt::Click(d, 110));
  // 110 and 101 have 111 between them, so clearing reaches the whole set and not just a neighbour.
  ASSERT_TRUE(wt::Click(d, 101));
  EXPECT_FALSE(Checked(d, 110));
  EXPECT_TRUE(Checked(d, 101));
}

}  // namespace
