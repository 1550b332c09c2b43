// The telecontrol setup dialog: how its controls keep one another
// consistent, and that OK applies and saves the options while any other
// way out changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "Tu/TuOptions.h"
#include "Tu/TuSetupDialog.h"
#include "qzlib/profile.h"
#include "tu_fixture.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

// Runs the real CSetupTu with a modal hook in place of the user: the hook performs a test's
// clicks, looks at the controls and closes the dialog by a button. The dialog starts from
// system_.options and the loaded window kinds, so tests set both before Run. The helpers that look
// up controls go through dialog_, which is set only while the hook runs, so they belong inside the
// function given to Run.
class SetupDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    ASSERT_TRUE(tutest::UseSettings(folder_, "[настройка]\r\n"));
    system_.ready = true;
  }
  // The hook refers to locals of Run, so it must not stay installed after the test.
  void TearDown() override { wl::testing::SetModalHook(nullptr); }

  // Runs the dialog, lets `act` work in it, closes it with the button
  // `close`, and returns whether it ended with OK.
  bool Run(const std::function<void()>& act, int close = wl::IDCANCEL) {
    wl::testing::SetModalHook([&](wl::TWindow& d) {
      dialog_ = &d;
      act();
      // Closing comes after the test's own clicks. The default is Cancel, so a test that only
      // looks at controls leaves the options as they were.
      wl::testing::Click(d, close);
      dialog_ = nullptr;
    });
    CSetupTu dialog(nullptr, system_);
    return dialog.Execute() == wl::IDOK;
  }
  bool Checked(int id) const {
    auto* b = dynamic_cast<wl::TCheckBox*>(wl::testing::FindControl(*dialog_, id));
    return b && b->GetCheck() == wl::TCheckBox::BF_CHECKED;
  }
  bool Enabled(int id) const { return wl::testing::FindControl(*dialog_, id)->IsWindowEnabled(); }
  void Click(int id) { wl::testing::Click(*dialog_, id); }
  void SetOptions(std::initializer_list<int> on) {
    system_.options = {};
    for (int o : on) system_.options[size_t(o)] = 1;
  }

  testsupport::TempFolder folder_{"tu-setup"};
  TuSystem system_;
  wl::TWindow* dialog_ = nullptr;
};

TEST_F(SetupDialogTest, WithoutCommandTablesTheWindowChoicesCannotBeMade) {
  // The menu and two windows are switched on here, yet their boxes must come up unchecked, because
  // no window kind is loaded. Mouse control does not depend on the tables and stays checked.
  SetOptions({kTuOptCommandMenu, kTuOptWindow4, kTuOptWindow1, kTuOptMouseControl});
  Run([&] {
    for (int id : {102, 104, 106, 108, 110, 112}) {
      EXPECT_FALSE(Checked(id)) << id;
      EXPECT_FALSE(Enabled(id)) << id;
    }
    EXPECT_TRUE(Checked(150));
    EXPECT_TRUE(Enabled(122));
    Click(122);
    EXPECT_FALSE(Checked(122)) << "no group to choose a default window of";
  });
}

TEST_F(SetupDialogTest, TheDefaultWindowFollowsTheCheckedKinds) {
  // Kinds 1 to 5 are loaded; index 0 is no window kind of these tests.
  system_.windowKindLoaded = {false, true, true, true, true, true};
  SetOptions({kTuOptWindow4, kTuOptWindow1});
  Run([&] {
    EXPECT_FALSE(Enabled(115)) << "no default window is chosen yet";
    // Box 122 switches the default window on and picks the first checked kind in the dialog's
    // order, here 115 for kind 4, ahead of 117 for kind 1.
    Click(122);
    EXPECT_TRUE(Checked(122));
    EXPECT_TRUE(Checked(115)) << "kind 4 comes first";
    EXPECT_FALSE(Checked(117));
    EXPECT_TRUE(Enabled(117));
    Click(117);
    EXPECT_TRUE(Checked(117));
    EXPECT_FALSE(Checked(115)) << "the radio buttons exclude one another";
    // Unchecking the kind whose radio button is the default resets the
    // choice.
    Click(108);
    EXPECT_FALSE(Checked(122));
    for (int id : {114, 115, 164, 117, 118, 119}) {
      EXPECT_FALSE(Checked(id)) << id;
      EXPECT_FALSE(Enabled(id)) << id;
    }
    EXPECT_FALSE(Enabled(109)) << "its tooltip box";
    // Unchecking the last kind unchecks the command menu too.
    Click(102);
    // Kind 4 is still checked, so the menu may stay on; the click on 104 removes the last kind and
    // the menu with it.
    EXPECT_TRUE(Checked(102));
    Click(104);
    EXPECT_FALSE(Checked(102));
    EXPECT_FALSE(Enabled(103));
    Click(102);
    EXPECT_FALSE(Checked(102)) << "no kind is checked";
  });
}

TEST_F(SetupDialogTest, TheMouseAndMenuBoxesRuleTheirDependents) {
  SetOptions({kTuOptMouseControl, kTuOptSwitchByMouse, kTuOptSwitchByMouseTips});
  Run([&] {
    EXPECT_TRUE(Enabled(107));
    EXPECT_FALSE(Enabled(123));
    // Box 121 is a master: switching it on also checks 123 and makes it available.
    Click(121);
    EXPECT_TRUE(Checked(123));
    EXPECT_TRUE(Enabled(123));
    // Switching mouse control off clears its dependents as well as disabling them, so switching it
    // on again makes 148 available but does not bring its check back.
    Click(150);
    for (int id : {148, 107}) {
      EXPECT_FALSE(Checked(id)) << id;
      EXPECT_FALSE(Enabled(id)) << id;
    }
    Click(150);
    EXPECT_TRUE(Enabled(148));
    EXPECT_FALSE(Checked(148));
  });
}

TEST_F(SetupDialogTest, OkAppliesAndSavesTheOptionsAndCancelKeepsThem) {
  // Only the train-route kind is loaded, which is what makes box 108 usable below.
  system_.windowKindLoaded = {false, true, false, false, false, false};
  SetOptions({kTuOptMouseControl});
  const TuOptions before = system_.options;
  // The click changes a box in the dialog only; neither system_.options nor the settings file may
  // show it after Cancel.
  EXPECT_FALSE(Run([&] { Click(159); }));
  EXPECT_EQ(system_.options, before);
  char stored[64] = {};
  ProfileReadString("НастройкаТУ", "НастройкаТУ", "", stored, sizeof stored);
  EXPECT_STREQ(stored, "") << "nothing saved";

  EXPECT_TRUE(Run(
      [&] {
        Click(159);  // the route check
        Click(108);  // the train-route window
      },
      wl::IDOK));
  EXPECT_EQ(system_.options[kTuOptDonCheck], 1);
  EXPECT_EQ(system_.options[kTuOptWindow1], 1);
  EXPECT_EQ(system_.options[kTuOptWindow1Tips], 1) << "checked with its kind";
  ProfileReadString("НастройкаТУ", "НастройкаТУ", "", stored, sizeof stored);
  EXPECT_EQ(std::string(stored), TuOptionsText(system_.options));

  // The defaults button shows the defaults; OK takes them.
  EXPECT_TRUE(Run([&] { Click(CSetupTu::kDefaultsButton); }, wl::IDOK));
  TuOptions defaults{};
  SetDefaultTuOptions(defaults, system_);
  // Whole arrays are compared, so options left from the previous OK that are not defaults must be
  // gone.
  EXPECT_EQ(system_.options, defaults);
}

}  // namespace
