// The colour and font dialog over the game's style table, run modally, with
// the themes in the test's own registry.
#include <functional>
#include <optional>
#include <string>

#include "Hem/HemColors.h"
#include "Hem/HemGlobal.h"
#include "HemWindow/HemColorFontDlg.h"
#include "hem_support.h"
#include "platform/registry.h"
#include "wl/colordialog.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

namespace wt = wl::testing;

// Opens the colour and font dialog over the live style table and checks which themes it writes,
// which one becomes current and what reaches the table. Run plays the operator through a modal
// hook, while message boxes and the colour chooser are answered by hooks of their own. What passes
// from one opening to the next is the registry, the live table and HemStyleLastItem. Several tests
// therefore call Run more than once, and the order of those calls matters.
class ColorFontDlg : public HemRegistryGameTest {
 protected:
  void SetUp() override {
    HemRegistryGameTest::SetUp();
    LoadLanguage(25);
    HemStyleLastItem = 0;  // the item memory outlives a dialog, not a test
    wt::SetMessageBoxHook([this](const wt::BoxRecord& b) {
      boxes.push_back(b.text);
      return answer;
    });
  }
  void TearDown() override {
    wt::SetModalHook(nullptr);
    wt::SetMessageBoxHook(nullptr);
    wt::SetColorDialogHook(nullptr);
    HemRegistryGameTest::TearDown();
  }
  int Run(std::function<void(HemColorFontDlg&)> act, bool printer = false) {
    wt::SetModalHook([&](wl::TWindow& w) {
      // The cast to a reference throws if another window is run modally, so an act is never given
      // the wrong dialog.
      auto& d = dynamic_cast<HemColorFontDlg&>(w);
      act(d);
      // An act that pressed OK has already closed the window. Otherwise it is closed here as
      // cancelled, so acts that merely look need no closing step.
      if (d.IsWindow()) d.Destroy(wl::IDCANCEL);
    });
    HemColorFontDlg dialog(nullptr, HEM_global(), printer);
    return dialog.Execute();
  }
  static std::string ProfileKey(bool printer = false) {
    return std::string(HemColorFontTable::kThemesKey) + (printer ? "\\Printer" : "\\Screen");
  }
  static std::string Current(bool printer = false) {
    plat::RegKey key;
    std::string name;
    if (plat::RegKey::Open(plat::RegHive::LocalMachine, ProfileKey(printer), key) != plat::RegOk) return "<none>";
    if (key.GetString("", name) != plat::RegOk) return "<none>";
    return name;
  }
  // A theme is a sub-key of its profile's key, so opening it is enough to tell whether it exists.
  static bool ThemeExists(const std::string& name, bool printer = false) {
    plat::RegKey key;
    return plat::RegKey::Open(plat::RegHive::LocalMachine, ProfileKey(printer) + "\\" + name, key) == plat::RegOk;
  }
  static wl::TComboBox& Combo(wl::TWindow& d, int id) { return *dynamic_cast<wl::TComboBox*>(wt::FindControl(d, id)); }
  static std::vector<std::string> Themes(wl::TWindow& d) {
    std::vector<std::string> out;
    for (int i = 0; i < Combo(d, 109).GetCount(); ++i) out.push_back(Combo(d, 109).GetString(i));
    return out;
  }
  // The operator's choice of an entry in a combo box.
  static void Choose(wl::TWindow& d, int id, int index) {
    wl::TComboBox& c = Combo(d, id);
    // Selecting from code sends the dialog no notice, unlike a choice by the operator. The
    // CBN_SELCHANGE message is therefore sent by hand, with the control id in the low word and the
    // notice code in the high word.
    c.SetSelIndex(index);
    d.SendMessage(wl::WM_COMMAND, wl::MakeWParam(static_cast<uint16_t>(id), wl::CBN_SELCHANGE),
                  static_cast<wl::LPARAM>(c.GetHandle()));
  }
  static void ChooseTheme(wl::TWindow& d, const std::string& name) {
    for (int i = 0; i < Combo(d, 109).GetCount(); ++i)
      if (Combo(d, 109).GetString(i) == name) Choose(d, 109, i);
  }
  // The listed position of the first item with a colour in the profile.
  static int ColouredItem(HemColorFontDlg& d) {
    // Gives a position in the list, as Choose needs it, and not the item number; -1 when no listed
    // item has a colour.
    for (size_t i = 0; i < d.ListedItems().size(); ++i)
      if (d.Work().Color(d.ListedItems()[i], d.Profile())) return static_cast<int>(i);
    return -1;
  }

  std::vector<std::string> boxes;
  int answer = wl::IDYES;
};

const std::string kStandard = HemColorFontTable::kStandardTheme;

TEST_F(ColorFontDlg, TheFirstOpeningMakesTheStandardThemeFromTheStylesInUse) {
  std::vector<std::string> listed;
  // Starts at -2, which is neither a valid position nor the -1 for no selection, so an act that
  // did not run cannot pass.
  int selected = -2;
  Run([&](HemColorFontDlg& d) {
    listed = Themes(d);
    selected = Combo(d, 109).GetSelIndex();
    // Only items with a face, a size or a colour in the profile are listed.
    for (int item : d.ListedItems())
      EXPECT_TRUE(d.Work().Font(item, d.Profile()) || d.Work().Color(item, d.Profile()) ||
                  d.Work().Number(item, d.Profile()))
          << item;
    EXPECT_EQ(Combo(d, 101).GetCount(), static_cast<int>(d.ListedItems().size()));
  });
  EXPECT_EQ(listed, std::vector<std::string>{kStandard});
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(Current(), kStandard);
  EXPECT_TRUE(ThemeExists(kStandard));
  EXPECT_FALSE(ThemeExists(kStandard, true)) << "the printer's themes are apart";
}

TEST_F(ColorFontDlg, AnEditedColourIsAppliedUnnamedAndAChosenThemeIsMadeCurrent) {
  // This opening changes nothing by hand, but it makes the standard theme while the colours are
  // still the original ones. The last check depends on that, as it expects the old colour back.
  Run([](HemColorFontDlg&) {});
  const wl::TColor chosen = wl::Rgb(1, 2, 3);
  std::optional<wt::ColorDialogRecord> asked;
  // Answers as if the operator had picked the colour and confirmed it, and keeps the request so
  // its flags can be checked later.
  wt::SetColorDialogHook([&](const wt::ColorDialogRecord& r) {
    asked = r;
    return std::optional<wl::TColor>(chosen);
  });
  int item = -1;
  EXPECT_EQ(Run([&](HemColorFontDlg& d) {
              const int listed = ColouredItem(d);
              ASSERT_GE(listed, 0);
              // The item number is kept because the live table is asked by item, while the list
              // position has a meaning only inside the dialog.
              item = d.ListedItems()[size_t(listed)];
              Choose(d, 101, listed);
              EXPECT_TRUE(wt::Click(d, 102));
              EXPECT_EQ(Combo(d, 109).GetSelIndex(), -1) << "an edit leaves no theme chosen";
              EXPECT_TRUE(wt::Click(d, wl::IDOK));
            }),
            wl::IDOK);
  ASSERT_TRUE(asked.has_value());
  EXPECT_EQ(asked->flags, wl::CC_RGBINIT | wl::CC_FULLOPEN);
  EXPECT_EQ(Current(), HemColorFontDlg::kUnnamedTheme);
  EXPECT_TRUE(ThemeExists(HemColorFontDlg::kUnnamedTheme));
  ASSERT_NE(HemColors().Color(item, HemColorFontTable::Screen), nullptr);
  EXPECT_EQ(*HemColors().Color(item, HemColorFontTable::Screen), chosen) << "applied to the live table";
  // Next time no theme is selected and "$$" is not listed; choosing the
  // standard theme and OK makes it current without writing "$$" again.
  plat::RegKey unnamed;
  ASSERT_EQ(plat::RegKey::Open(plat::RegHive::LocalMachine, ProfileKey(), unnamed), plat::RegOk);
  // Removes the theme but leaves its name as the current one. If it exists again after the next
  // OK, that OK must have written it.
  ASSERT_EQ(unnamed.DeleteTree(HemColorFontDlg::kUnnamedTheme), plat::RegOk);
  Run([&](HemColorFontDlg& d) {
    EXPECT_EQ(Combo(d, 109).GetSelIndex(), -1);
    EXPECT_EQ(Themes(d), std::vector<std::string>{kStandard});
    ChooseTheme(d, kStandard);
    EXPECT_TRUE(wt::Click(d, wl::IDOK));
  });
  EXPECT_EQ(Current(), kStandard);
  EXPECT_FALSE(ThemeExists(HemColorFontDlg::kUnnamedTheme));
  EXPECT_NE(*HemColors().Color(item, HemColorFontTable::Screen), chosen) << "the standard theme's colour is back";
}

TEST_F(ColorFontDlg, ThemesAreSavedAndDeletingTheCurrentOneMakesTheStandardCurrent) {
  Run([&](HemColorFontDlg& d) {
    // Typing a name that is not in the list and pressing 110 saves the theme. Run then closes the
    // dialog as cancelled, yet the theme stays and is current.
    Combo(d, 109).SetText("Ночная");
    EXPECT_TRUE(wt::Click(d, 110));
    EXPECT_EQ(Themes(d), (std::vector<std::string>{kStandard, "Ночная"}));
  });
  EXPECT_EQ(Current(), "Ночная");
  EXPECT_TRUE(ThemeExists("Ночная"));
  // Drops boxes from the first opening, so the count of two below belongs to the two deletions.
  boxes.clear();
  Run([&](HemColorFontDlg& d) {
    EXPECT_EQ(Combo(d, 109).GetString(Combo(d, 109).GetSelIndex()), "Ночная");
    // The standard theme stays.
    ChooseTheme(d, kStandard);
    // Deleting the standard theme is refused with a box and its key stays. The deletion of the
    // other theme asks first, and the default answer yes lets it go through.
    EXPECT_TRUE(wt::Click(d, 111));
    EXPECT_TRUE(ThemeExists(kStandard));
    ChooseTheme(d, "Ночная");
    EXPECT_TRUE(wt::Click(d, 111));
    EXPECT_EQ(Themes(d), std::vector<std::string>{kStandard});
    // After the deletion the Cancel button is disabled. Run can still end the dialog, as it
    // destroys the window directly and does not press the button.
    EXPECT_FALSE(wt::FindControl(d, wl::IDCANCEL)->IsWindowEnabled());
  });
  EXPECT_EQ(boxes.size(), 2u) << "the standard theme's refusal and the question";
  EXPECT_FALSE(ThemeExists("Ночная"));
  EXPECT_EQ(Current(), kStandard);
}

TEST_F(ColorFontDlg, OpenedWhilePrintingItEditsThePrinterThemes) {
  Run([&](HemColorFontDlg& d) { EXPECT_EQ(d.Profile(), HemColorFontTable::Printer); }, true);
  EXPECT_EQ(Current(true), kStandard);
  EXPECT_TRUE(ThemeExists(kStandard, true));
  // The screen profile has not been opened in this test's registry, so it must have no current
  // theme at all.
  EXPECT_EQ(Current(false), "<none>");
}

TEST_F(ColorFontDlg, TheItemLastShownIsShownNextTime) {
  int shown = -1;
  Run([&](HemColorFontDlg& d) {
    Choose(d, 101, 2);
    shown = Combo(d, 101).GetSelIndex();
  });
  // Run closed the dialog as cancelled, so the item is remembered without an OK. The second
  // opening must start at the same position, 2.
  EXPECT_EQ(HemStyleLastItem, 2);
  Run([&](HemColorFontDlg& d) { EXPECT_EQ(Combo(d, 101).GetSelIndex(), shown); });
}

}  // namespace
