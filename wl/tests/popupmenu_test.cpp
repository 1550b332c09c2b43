// The pop-up a window shows stays known as open until a command is chosen,
// it is closed, another one is shown or its owner goes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "test_support.h"
#include "wl/menu.h"
#include "wl/window.h"

namespace {

using namespace wl;

class PopupMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = std::make_unique<TWindow>(nullptr, "owner");
    ASSERT_TRUE(owner->Create());
    items = {TMenu::MakeCommand(5301, "one"), TMenu::MakeCommand(5302, "two")};
  }
  void TearDown() override {
    wt::SetPopupMenuHook(nullptr);
    owner.reset();
  }
  // Shows the pop-up with the hook answering `answer`; its number.
  unsigned Show(unsigned answer) {
    wt::SetPopupMenuHook([answer](const std::vector<TMenuItem>&) { return answer; });
    TrackPopupMenu(items, *owner, TPoint(10, 10));
    return LastPopupMenu();
  }

  std::unique_ptr<TWindow> owner;
  std::vector<TMenuItem> items;
};

TEST_F(PopupMenuTest, APopupLeftOpenStaysOpenUntilClosedReplacedOrItsOwnerGoes) {
  const unsigned first = Show(wt::kPopupLeftOpen);
  EXPECT_TRUE(PopupMenuOpen(first));
  ClosePopupMenu(first);
  EXPECT_FALSE(PopupMenuOpen(first));
  ClosePopupMenu(first);  // closing a closed one does nothing

  const unsigned second = Show(wt::kPopupLeftOpen);
  EXPECT_NE(second, first);
  const unsigned third = Show(wt::kPopupLeftOpen);
  EXPECT_FALSE(PopupMenuOpen(second)) << "only the last pop-up can be open";
  EXPECT_TRUE(PopupMenuOpen(third));
  owner.reset();
  EXPECT_FALSE(PopupMenuOpen(third)) << "the owner took its pop-up with it";
  EXPECT_FALSE(PopupMenuOpen(0));
}

TEST_F(PopupMenuTest, APopupClosesWithTheChoiceOrWithNone) {
  for (unsigned answer : {5302u, 0u}) {
    const unsigned shown = Show(answer);
    EXPECT_FALSE(PopupMenuOpen(shown)) << answer;
  }
}

}  // namespace
