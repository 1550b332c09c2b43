// The automatic-block work dialog over a possession window's record, run
// modally as the graph window runs it.
#include <functional>
#include <string>

#include "HemWindow/HemAutoBlockDialog.h"
#include "hem_support.h"
#include "platform/codepage.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

namespace wt = wl::testing;

// Opens the dialog on one shared HemWarningRecord, acts on its controls and then checks the title
// shown, the result code and the record's flags. A test fills window_, and Run installs a hook
// that plays the user while Execute is in its modal loop. The dialog works on window_ itself, so
// the fields have to be set before Run and the outcome is read after it returns.
class AutoBlockWorkTest : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    LoadLanguage(25);
    window_.kind = 1;
    window_.firstPlace = 12340;
    window_.secondPlace = 12350;
    window_.way = 1;
  }
  void TearDown() override {
    wt::SetModalHook(nullptr);
    HemGameTest::TearDown();
  }
  int Run(std::function<void(wl::TWindow&)> act) {
    // The hook holds act by reference, and act ends with Run. The next Run replaces the hook and
    // TearDown removes it, so a dialog is to be opened through Run alone.
    wt::SetModalHook([&](wl::TWindow& w) { act(w); });
    TAutoBlockWorkDlg dialog(nullptr, window_);
    return dialog.Execute();
  }
  static wl::TCheckBox& Box(wl::TWindow& w, int id) {
    auto* box = dynamic_cast<wl::TCheckBox*>(wt::FindControl(w, id));
    EXPECT_NE(box, nullptr) << "check box " << id;
    return *box;
  }
  HemWarningRecord window_;
};

TEST_F(AutoBlockWorkTest, TheBoxNamesTheSpansOtherTrack) {
  const struct {
    int32_t closed, other;
  } cases[] = {{1, 2}, {2, 1}, {7, 1}};
  // Closed track 1 must name track 2 and closed track 2 must name track 1. The value 7 is neither
  // of them and must name track 1.
  for (const auto& c : cases) {
    window_.way = c.closed;
    std::string group;
    Run([&](wl::TWindow& w) {
      // The text is copied out while the dialog is open, since its controls do not outlive Run.
      group = wt::TextOf(*wt::FindControl(w, 109));
      EXPECT_TRUE(wt::Click(w, kAutoBlockCancelled));
    });
    EXPECT_EQ(group, plat::ToUtf8("Работа по пути ") + std::to_string(c.other)) << "closed track " << c.closed;
  }
}

TEST_F(AutoBlockWorkTest, OkStoresTheBoxesInTheirTwoBitsOnly) {
  const struct {
    int32_t before;
    bool first, second;
    int32_t after;
  } cases[] = {
      {0x7FFFFFFF, false, false, 0x7FFFFF9F},  // both cleared, no other bit
      {0x01, true, false, 0x21},
      {0x20 | 0x100, false, true, 0x140},
      {0x40, true, true, 0x60},
  };
  // Bit 0x20 belongs to box 121 and bit 0x40 to box 122. In the third case 0x120 goes in with the
  // first box off and the second on: 0x20 is cleared, 0x40 is set, 0x100 stays, which gives 0x140.
  for (const auto& c : cases) {
    window_.flags = c.before;
    bool shownFirst = false, shownSecond = false;
    EXPECT_EQ(Run([&](wl::TWindow& w) {
                // Both boxes are read before any click, because these values must show the flags
                // as they were on opening.
                shownFirst = Box(w, 121).GetCheck() == wl::TCheckBox::BF_CHECKED;
                shownSecond = Box(w, 122).GetCheck() == wl::TCheckBox::BF_CHECKED;
                // Set the boxes as the user's clicks would leave them.
                if (shownFirst != c.first) {
                  EXPECT_TRUE(wt::Click(w, 121));
                }
                if (shownSecond != c.second) {
                  EXPECT_TRUE(wt::Click(w, 122));
                }
                EXPECT_TRUE(wt::Click(w, kAutoBlockStored));
              }),
              kAutoBlockStored);
    EXPECT_EQ(shownFirst, (c.before & 0x20) != 0);
    EXPECT_EQ(shownSecond, (c.before & 0x40) != 0);
    EXPECT_EQ(window_.flags, c.after) << std::hex << c.before;
  }
}

TEST_F(AutoBlockWorkTest, CancelLeavesBothBits) {
  window_.flags = 0x20;
  EXPECT_EQ(Run([&](wl::TWindow& w) {
              EXPECT_TRUE(wt::Click(w, 121));
              EXPECT_TRUE(wt::Click(w, 122));
              EXPECT_TRUE(wt::Click(w, kAutoBlockCancelled));
            }),
            kAutoBlockCancelled);
  // Both boxes were toggled before the cancel, so a dialog that wrote on each click would leave
  // 0x40 here.
  EXPECT_EQ(window_.flags, 0x20);
}

}  // namespace
