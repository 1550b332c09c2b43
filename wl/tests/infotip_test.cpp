// The information tip, the class-index validator and the services' combo box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "testsupport/support.h"
#include "wl/geometry.h"
#include "wl/infotip.h"

namespace {

using namespace wl;
using wltest::U8;

// Shared by the validator, tip and combo box tests through the aliases below, which only give each
// group its own name in the test output.
class SmallControlsTest : public ::testing::Test {
 protected:
  // The box and beep logs live outside the fixture, so entries of an earlier test would spoil the
  // counts. The hook answers each message box with IDOK, so no test waits for a user.
  void SetUp() override {
    wltest::UsePacks(wltest::RealPacks());
    wt::BoxLog().clear();
    wt::BeepLog().clear();
    wt::SetMessageBoxHook([](const wt::BoxRecord&) { return IDOK; });
  }
  void TearDown() override { wt::SetMessageBoxHook(nullptr); }
};

using NegabValidatorTest = SmallControlsTest;

// Kind 1 takes 0 to 3, kinds 2 and 3 take 0 to 6, and each takes 8 as well. The digits outside
// these sets are listed too, so each of the ten digits is checked for every kind.
TEST_F(NegabValidatorTest, EachKindTakesItsDigitsAndEight) {
  struct Case {
    int kind;
    const char* valid;
    const char* refused;
  } cases[] = {
      {1, "01238", "45679"},
      {2, "01234568", "79"},
      {3, "01234568", "79"},
      {0, "01238", "45679"},  // a kind out of 1..3 is kind 1
      {7, "01238", "45679"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TNegabValidator v(c.kind);
    // IsValid takes a string, so each digit is passed as a text of one character.
    for (const char* d = c.valid; *d; ++d) EXPECT_TRUE(v.IsValid(std::string(1, *d).c_str())) << *d;
    for (const char* d = c.refused; *d; ++d) EXPECT_FALSE(v.IsValid(std::string(1, *d).c_str())) << *d;
  }
}

TEST_F(NegabValidatorTest, TheBoxNamesTheIndexAndItsAllowedValues) {
  TWindow owner(nullptr, "owner");
  ASSERT_TRUE(owner.Create());
  struct Case {
    int kind;
    std::string text;
  } cases[] = {
      {1, U8(u8"Индекс верхней негабаритности должен быть от 0 до 3 или 8")},
      {2, U8(u8"Индекс боковой негабаритности должен быть от 0 до 6 или 8")},
      {3, U8(u8"Индекс нижней негабаритности должен быть от 0 до 6 или 8")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Cleared for each case, so that the sizes of 1 below count this case's box and beep alone.
    wt::BoxLog().clear();
    wt::BeepLog().clear();
    TNegabValidator v(c.kind);
    EXPECT_FALSE(v.Valid("9", &owner));
    ASSERT_EQ(wt::BoxLog().size(), 1u);
    EXPECT_EQ(wt::BoxLog()[0].text, c.text);
    EXPECT_EQ(wt::BoxLog()[0].caption, U8(u8"Неверный индекс"));
    // The type also carries the button bits; the mask leaves the icon to compare.
    EXPECT_EQ(wt::BoxLog()[0].type & MB_ICONMASK, static_cast<unsigned>(MB_ICONERROR));
    EXPECT_EQ(wt::BoxLog()[0].owner, owner.GetHandle());
    EXPECT_EQ(wt::BeepLog().size(), 1u);
  }
}

using InfoTipTest = SmallControlsTest;

TEST_F(InfoTipTest, TheTipTakesTheSizeOfANewTextOnly) {
  TInfoTip tip(nullptr);
  ASSERT_TRUE(tip.Create());
  tip.Show(SW_SHOWNA);
  SetTipText(&tip, "%d km %s", 5, "east");
  EXPECT_EQ(tip.Text(), "5 km east");
  // Kept as the measure for the later texts: the tip is set to 10 by 10 by hand, and only a new
  // measurement can bring this height back.
  const TSize sized = tip.GetWindowRect().Size();
  EXPECT_GT(sized.cx, 6);
  EXPECT_GT(sized.cy, 6);

  // The same text again: the tip is not sized again (the size set by hand
  // in between stays).
  tip.SetWindowPos(0, 0, 10, 10, SWP_NOMOVE | SWP_NOACTIVATE);
  SetTipText(&tip, "%d km %s", 5, "east");
  EXPECT_EQ(tip.GetWindowRect().Size(), TSize(10, 10));
  // An empty text changes nothing either.
  SetTipText(&tip, "%s", "");
  EXPECT_EQ(tip.Text(), "5 km east");
  EXPECT_EQ(tip.GetWindowRect().Size(), TSize(10, 10));
  // Another text is measured.
  SetTipText(&tip, "%s", "5 km west");
  // Only the height is compared, since the width depends on the letters of the new text.
  EXPECT_EQ(tip.GetWindowRect().Size().cy, sized.cy);

  // A text longer than the tip's buffer is cut, never written past it.
  const std::string longText(3000, 'x');
  SetTipText(&tip, "%s", longText.c_str());
  // 1023 characters remain of the 3000; with the closing zero they take 1024.
  EXPECT_EQ(tip.Text(), std::string(1023, 'x'));
}

TEST_F(InfoTipTest, ATipThatWouldPassTheWorkAreaGoesAboveAndLeftOfThePoint) {
  TInfoTip tip(nullptr);
  ASSERT_TRUE(tip.Create());
  SetTipText(&tip, "%s", "tip");
  const TSize size = tip.GetWindowRect().Size();
  TRect work;
  GetDesktopRect(work);
  // From the middle of the work area a short tip fits to the right and below, so its corner lands
  // exactly on the point.
  const TPoint middle(work.left + work.Width() / 2, work.top + work.Height() / 2);
  MoveWindowWithinDesktop(&tip, middle);
  EXPECT_EQ(tip.GetWindowRect().TopLeft(), middle);
  EXPECT_EQ(tip.GetWindowRect().Size(), size);
  // Only 5 pixels are left on each side, less than the tip needs. It then goes to the point less
  // its own size less 27, on both axes: a tip of 40 by 20 at (995, 755) would start at (928, 708).
  const TPoint corner(work.right - 5, work.bottom - 5);
  MoveWindowWithinDesktop(&tip, corner);
  EXPECT_EQ(tip.GetWindowRect().TopLeft(), TPoint(corner.x - size.cx - 27, corner.y - size.cy - 27));
  EXPECT_EQ(tip.GetWindowRect().Size(), size);
}

// A dialog with two drop-down lists. The ids 300, 10 and 11 must match those given to the dialog
// and the combo boxes in the test below.
constexpr const char8_t* kServicesPack = u8R"(<?xml version="1.0" encoding="UTF-8"?>
<langpack language="1049">
  <dialog id="300" caption="Службы" font="DejaVu Sans" size="8" x="0" y="0" width="160" height="60" style="popup caption">
    <control id="10" class="combobox" x="4" y="4" width="60" height="80" text="" style="dropdownlist tabstop"/>
    <control id="11" class="combobox" x="70" y="4" width="60" height="80" text="" style="dropdownlist tabstop"/>
  </dialog>
</langpack>
)";

using OrgListComboTest = SmallControlsTest;

TEST_F(OrgListComboTest, TheFirstThreeServicesComeFirstThenTheOthersInOrder) {
  testsupport::TempFolder folder("vel-wl-services");
  // Declared before the dialog and so destroyed after it: the dialog and its combo boxes hold the
  // module's address.
  TModule module("services", folder.Write("services.xml", U8(kServicesPack)), false);
  ASSERT_TRUE(module.IsLoaded());
  TDialog parent(nullptr, TResId(300), &module);
  auto* all = new TOrgListComboBox(&parent, 10, 20, false, &module);  // the dialog deletes them
  // The flag set to true limits the list to the three leading services; the box above, with false,
  // gets all twenty.
  auto* three = new TOrgListComboBox(&parent, 11, 20, true, &module);
  ASSERT_TRUE(parent.Create());
  // The leading three are not in numeric order. The loop adds the other 17 ids from 7101 to 7120
  // in rising order, which makes the 20 items counted below.
  std::vector<intptr_t> expected = {7107, 7110, 7108};
  for (intptr_t id = 7101; id <= 7120; ++id)
    if (id != 7107 && id != 7110 && id != 7108) expected.push_back(id);
  ASSERT_EQ(all->GetCount(), 20);
  std::vector<intptr_t> data;
  for (int i = 0; i < all->GetCount(); ++i) data.push_back(all->GetItemData(i));
  EXPECT_EQ(data, expected);
  EXPECT_EQ(all->GetStringUtf8(0), U8(u8"ЭЧ"));
  ASSERT_EQ(three->GetCount(), 3);
  EXPECT_EQ(three->GetItemData(2), 7108);

  all->SelectByData(7113);
  EXPECT_EQ(all->GetItemData(all->GetSelIndex()), 7113);
  // A value that no item carries selects the first item; the earlier selection of 7113 does not
  // stay.
  all->SelectByData(9999);
  EXPECT_EQ(all->GetSelIndex(), 0);
}

}  // namespace
