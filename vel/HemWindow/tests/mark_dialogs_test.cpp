// The mark type choice over the registry's mark table.
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "Hem/HemTextDrawer.h"
#include "HemWindow/HemMarkDialogs.h"
#include "hem_support.h"
#include "platform/registry.h"
#include "wl/colorbutton.h"
#include "wl/colorpopup.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/testing.h"
#include "qzlib/Packed.h"

namespace {

namespace wt = wl::testing;

// Tests the two mark dialogs, the choice of a mark type and the set-up of the types' colours and
// labels, over a registry-backed table. This fixture loads the texts and clears the modal hook;
// the set-up fixture further down builds on it. The tests act from modal hooks while Execute
// blocks, then compare the table, the registry or a screenshot with what was clicked. The choice
// dialog writes its table when it is released, so the registry is read only after that.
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
  // Type buttons and Cancel behave alike here: the id clicked is the id Execute returns.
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
  // Every dialog of the loop has left its scope by now, so the values must already be in the key,
  // each named by its type number.
  ASSERT_EQ(plat::RegKey::Open(plat::RegHive::LocalMachine, kHemMarkColorsKey, key), plat::RegOk);
  plat::RegValue v;
  ASSERT_EQ(key.QueryValue("7120", v), plat::RegOk);
  EXPECT_EQ(v.data.size(), 13u);
}

}  // namespace

namespace {

// Deriving from the choice fixture reuses its set-up and its hook clean-up.
class MarkSetupTest : public MarkChoiceTest {
 protected:
  // Opens the set-up on `table`; `act` sees it open.
  int Run(HemMarkTable& table, std::function<void(TMarkSetupDlg&)> act) {
    TMarkSetupDlg dialog(nullptr, table);
    wt::SetModalHook([&](wl::TWindow& w) {
      // Comparing addresses keeps act away from the colour popup, which reaches the same hook
      // while it is open.
      if (&w == &dialog && w.IsWindow()) act(dialog);
    });
    return dialog.Execute();
  }
};

TEST_F(MarkSetupTest, ALabelIsStoredWithItsTerminatorAndAnEmptyEditKeepsIt) {
  HemMarkTable table;
  // Cleared so that a later true can come only from the dialog's work.
  table.SetChanged(false);
  EXPECT_EQ(Run(table,
                [](TMarkSetupDlg& d) {
                  EXPECT_EQ(d.Current(), 7101);
                  auto* edit = dynamic_cast<wl::TEdit*>(wt::FindControl(d, 102));
                  edit->SetText("ЖД");
                  // Emptying the edit after typing must leave the label just entered, not erase
                  // it.
                  edit->SetText("");
                  EXPECT_TRUE(wt::Click(d, 901));
                }),
            901);
  // Five bytes are compared, so the terminator after the two letters is checked as well.
  EXPECT_EQ(std::memcmp(table.Entry(7101)->label, "ЖД\0\0\0", 5), 0);
  EXPECT_TRUE(table.Changed());
}

TEST_F(MarkSetupTest, PointedColoursShowAtOnceCancelOfThePopupBringsTheInitialBackAndCancelAllTypes) {
  HemMarkTable table;
  table.SetChanged(false);
  // A copy, not a reference: the dialog changes the entry in place and the old colours are needed
  // at the end.
  const HemMarkEntry before = *table.Entry(7101);
  wl::TColor pointed = 0, afterEscape = 0;
  EXPECT_EQ(Run(table,
                [&](TMarkSetupDlg& d) {
                  // The popup as the dialog opens it: a colour pointed at,
                  // then Escape.
                  wt::SetModalHook([&](wl::TWindow& w) {
                    if (&w == &d || !w.IsWindow()) return;
                    // The preview goes to the dialog, not the popup, and the table entry is read
                    // at once, before Escape can undo it.
                    d.SendMessage(wl::kColorPopupPreview, wl::Rgb(1, 2, 3), 0);
                    pointed = table.Entry(7101)->background;
                    auto* popup = dynamic_cast<wl::TColorChoicePopup*>(&w);
                    ASSERT_NE(popup, nullptr);
                    popup->KeyPressed(0x1B);
                  });
                  EXPECT_TRUE(wt::Click(d, 103));
                  afterEscape = table.Entry(7101)->background;
                  // A colour message while no popup is open changes nothing.
                  d.SendMessage(wl::kColorPopupChosen, wl::Rgb(9, 9, 9), 0);
                  // Type 7102 is changed behind the dialog's back and is not the selected one, so
                  // its return to the default shows that Cancel restores more than the current
                  // type.
                  table.Entry(7102)->text = wl::Rgb(4, 5, 6);
                  EXPECT_TRUE(wt::Click(d, 902));
                }),
            902);
  EXPECT_EQ(pointed, wl::Rgb(1, 2, 3));
  EXPECT_EQ(afterEscape, wl::GetSysColor(15)) << "the initial colour, as the screen shows it";
  EXPECT_EQ(qz::Value(table.Entry(7101)->background), qz::Value(before.background));
  // Defaults are counted from 0, so 7102 is number 1 after 7101.
  EXPECT_EQ(qz::Value(table.Entry(7102)->text), qz::Value(HemMarkDefault(1).text));
  EXPECT_FALSE(table.Changed());
  EXPECT_NE(SeriousErr().find("Mrkstpdl"), std::string::npos);
}

// The sample shows a mark button of the current type as the graph draws
// one, at the middle of static 105: a type chosen in the list, a colour
// pointed at in the popup and a new label show at once.
TEST_F(MarkSetupTest, TheSampleShowsTheCurrentTypeAsTheGraphDrawsIt) {
  HemMarkTable table;
  // Types 7101 and 7102 get clearly different backgrounds, so one pixel is enough to tell which of
  // them the sample shows.
  table.Entry(7101)->background = wl::Rgb(200, 0, 0);
  table.Entry(7101)->text = wl::Rgb(0, 0, 255);
  table.SetLabel(7101, "AB");
  table.Entry(7102)->background = wl::Rgb(0, 150, 0);
  table.SetChanged(false);
  const std::filesystem::path shot = std::filesystem::path(VEL_SCREENSHOT_DIR) / "mark-setup-sample.png";
  std::filesystem::create_directories(shot.parent_path());
  // The face colour just inside the sample button's border.
  auto faceShown = [&](TMarkSetupDlg& d) {
    EXPECT_TRUE(wt::SaveScreenshot(d, shot.string()));
    wl::TDib picture;
    // If the picture cannot be loaded, the result is a value that equals none of the expected
    // colours, so the test fails rather than passes.
    if (!picture.LoadFile(shot.string())) return wl::TColor(0xFFFFFFFFu);
    const wl::TRect r = d.SampleRect();
    // The button is computed with the graph's own function, centred in the sample; one pixel in
    // from its first corner lies on the face, past the border.
    const HemImageElement b = HemMarkButton({(r.left + r.right) / 2, (r.top + r.bottom) / 2}, 0, 0, "AB");
    return picture.GetPixel(b.p1.x + 1, b.p1.y + 1);
  };
  wl::TColor first = 0, second = 0, pointed = 0, around = 0;
  Run(table, [&](TMarkSetupDlg& d) {
    ASSERT_FALSE(d.SampleRect().IsEmpty());
    first = faceShown(d);
    {
      wl::TDib picture;
      ASSERT_TRUE(picture.LoadFile(shot.string()));
      const wl::TRect r = d.SampleRect();
      // The sample's own corner lies outside the centred button. It is read from the picture
      // faceShown has just saved, before the next call overwrites that file.
      around = picture.GetPixel(r.left + 1, r.top + 1);
    }
    auto* list = dynamic_cast<wl::TListBox*>(wt::FindControl(d, 101));
    ASSERT_NE(list, nullptr);
    list->SetSelIndex(1);
    // The selection is set from code, so the dialog is told of it by a direct call; list index 1
    // is type 7102.
    d.TypeChosen();
    second = faceShown(d);
    wt::SetModalHook([&](wl::TWindow& w) {
      if (&w == &d || !w.IsWindow()) return;
      d.SendMessage(wl::kColorPopupPreview, wl::Rgb(1, 2, 3), 0);
      // The screenshot is taken with the popup still open, since Escape on the next line takes the
      // pointed colour back.
      pointed = faceShown(d);
      dynamic_cast<wl::TColorChoicePopup&>(w).KeyPressed(0x1B);
    });
    EXPECT_TRUE(wt::Click(d, 103));
    EXPECT_TRUE(wt::Click(d, 902));
  });
  EXPECT_EQ(first, wl::Rgb(200, 0, 0));
  EXPECT_EQ(around, wl::GetSysColor(15)) << "the static's background round the button";
  EXPECT_EQ(second, wl::Rgb(0, 150, 0));
  EXPECT_EQ(pointed, wl::Rgb(1, 2, 3));
}

}  // namespace
