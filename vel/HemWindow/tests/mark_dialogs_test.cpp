// The mark type choice over the registry's mark table.
#include <string>

#include "HemWindow/HemMarkDialogs.h"
#include "hem_support.h"
#include "platform/registry.h"
#include "wl/colorbutton.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

namespace wt = wl::testing;

class MarkChoiceTest : public HemRegistryGameTest {
 protected:
  void SetUp() override {
    HemRegistryGameTest::SetUp();
    LoadLanguage(25);
  }
  void TearDown() override {
    wt::SetModalHook(nullptr);
    HemRegistryGameTest::TearDown();
  }
};

TEST_F(MarkChoiceTest, AnEmptyKeyShowsTheDefaultsAndTheChosenTypeIsTheAnswer) {
  struct Case {
    int click;
    int answer;
  } const cases[] = {{7105, 7105}, {7120, 7120}, {902, 902}};
  for (const Case& c : cases) {
    wl::TColor face = 0, text = 0;
    wt::SetModalHook([&](wl::TWindow& w) {
      if (!w.IsWindow()) return;
      auto* b = dynamic_cast<wl::ColorButton*>(wt::FindControl(w, 7103));
      ASSERT_NE(b, nullptr);
      face = b->GetBkColor();
      text = b->GetTextColor();
      EXPECT_TRUE(wt::Click(w, c.click));
    });
    TMarkTypeChoiceDlg dialog(nullptr);
    EXPECT_EQ(dialog.Execute(), c.answer);
    EXPECT_EQ(face, wl::GetSysColor(15)) << "the 3-D face";
    EXPECT_EQ(text, wl::GetSysColor(18)) << "the button text";
  }
  // The dialog's table wrote the defaults when it was released.
  plat::RegKey key;
  ASSERT_EQ(plat::RegKey::Open(plat::RegHive::LocalMachine, kHemMarkColorsKey, key), plat::RegOk);
  plat::RegValue v;
  ASSERT_EQ(key.QueryValue("7120", v), plat::RegOk);
  EXPECT_EQ(v.data.size(), 13u);
}

}  // namespace
