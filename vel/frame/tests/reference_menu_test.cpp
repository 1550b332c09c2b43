// The reference-data menu from its description file, and the small
// helpers beside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/ReferenceMenu.h"
#include "platform/codepage.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/menu.h"
#include "wl/testing.h"
#include "qzlib/Packed.h"

namespace {

namespace wt = wl::testing;

// Fixture for the menu read from a description file. The settings and the description they name
// are both written into a temporary folder, and message boxes are recorded instead of shown, so a
// test can check their texts. Each test builds its own menu, lets InstallReferenceMenu change it
// and reads the result back through Items.
class ReferenceMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    SetErrorFolder(dir_.path().string());
    // The hook keeps a pointer to this fixture, so TearDown has to remove it before the fixture is
    // destroyed.
    wt::SetMessageBoxHook([this](const wt::BoxRecord& b) {
      boxes_.push_back(b);
      return wl::IDOK;
    });
  }
  void TearDown() override {
    wt::SetMessageBoxHook(nullptr);
    ProfileSetFile("");
  }
  // Settings naming a description file with these bytes.
  void Describe(const std::string& bytes) {
    // The description is written first because the settings line needs its full path.
    const std::string file = dir_.Write("nsi.txt", bytes);
    ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", "[Файлы]\r\nМенюНСИ=" + file + "\r\n").c_str()));
  }
  static wl::TMenuItem Item(unsigned id, const char* cp1251) {
    wl::TMenuItem item;
    item.id = id;
    // Menu texts are UTF-8 while the literals and resource texts here are in the code page, so
    // expected captions are converted as well.
    item.text = plat::ToUtf8(cp1251);
    return item;
  }
  // A main menu with the reference pop-up holding two items of the pack.
  static wl::TMenu Menu() {
    wl::TMenuItem popup;
    popup.text = plat::ToUtf8(ResourceText(kTextPopupReferenceLists).narrow);
    popup.popup = {Item(301, "Пульт"), Item(302, "Макет")};
    wl::TMenuItem other;
    other.text = plat::ToUtf8("Окно");
    other.popup = {Item(303, "Каскад")};
    return wl::TMenu({other, popup});
  }
  static std::vector<std::pair<unsigned, std::string>> Items(wl::TMenu& menu) {
    std::vector<std::pair<unsigned, std::string>> out;
    // The reference pop-up must be in the menu: the result of FindPopup is used without a check.
    for (const wl::TMenuItem& i : menu.FindPopup(ResourceText(kTextPopupReferenceLists).narrow)->popup)
      out.emplace_back(i.id, i.text);
    return out;
  }
  testsupport::TempFolder dir_{"refmenu"};
  std::vector<wt::BoxRecord> boxes_;
};

TEST_F(ReferenceMenuTest, ReferenceMenuTakesTwentyOneLinesInReverseOrder) {
  std::string file;
  // Four lines more than the menu takes, each with two blanks before its target.
  for (int i = 1; i <= 25; ++i) file += "Док " + std::to_string(i) + "=  /doc/" + std::to_string(i) + ".pdf\r\n";
  Describe(file);
  wl::TMenu menu = Menu();
  ASSERT_EQ(InstallReferenceMenu(menu), 21);
  const auto items = Items(menu);
  ASSERT_EQ(items.size(), 21u);
  EXPECT_EQ(items.front(), std::make_pair(kReferenceMenuLast, plat::ToUtf8("Док 21")));
  EXPECT_EQ(items.back(), std::make_pair(kReferenceMenuFirst, plat::ToUtf8("Док 1")));
  EXPECT_EQ(ReferenceMenuEntries().front().target, "/doc/1.pdf") << "blanks before the target are skipped";
  EXPECT_NE(menu.FindPopup("Окно"), nullptr) << "other pop-ups stay";
}

TEST_F(ReferenceMenuTest, ReferenceMenuLineWithoutEqualsUsesUpItsId) {
  const std::vector<ReferenceMenuEntry> entries =
      ReadReferenceMenu("Первый=a.txt\nбез знака\n\nТретий=c.txt\n" + std::string(3000, 'x') + "=long\nПятый=e");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].id, kReferenceMenuFirst);
  EXPECT_EQ(entries[1].id, kReferenceMenuFirst + 3);
  EXPECT_EQ(entries[1].caption, "Третий");
  // A line over the length kept loses its end (here its "="): no entry.
  EXPECT_EQ(entries[2].id, kReferenceMenuFirst + 5);
  EXPECT_EQ(entries[2].target, "e");
  EXPECT_TRUE(ReadReferenceMenu("").empty());
}

TEST_F(ReferenceMenuTest, ReferenceMenuWithoutFileOrPopupChangesNothing) {
  // Two ways to have no description: the setting is absent, and later the setting names a file
  // that does not exist. Both leave the two original items in place.
  ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", "[Файлы]\r\n").c_str()));
  wl::TMenu menu = Menu();
  EXPECT_EQ(InstallReferenceMenu(menu), 0);
  EXPECT_EQ(Items(menu).size(), 2u);
  ASSERT_TRUE(ProfileSetFile(
      dir_.Write("ambrin.ini", "[Файлы]\r\nМенюНСИ=" + (dir_.path() / "нет.txt").string() + "\r\n").c_str()));
  EXPECT_EQ(InstallReferenceMenu(menu), 0);
  EXPECT_EQ(Items(menu).size(), 2u);
}

TEST_F(ReferenceMenuTest, ReferenceMenuMissingTargetShowsItsPath) {
  const std::string missing = (dir_.path() / "инструкция.pdf").string();
  // One target lacks only its file, the other its folder as well, because each has its own
  // message.
  const std::string noFolder = (dir_.path() / "нет" / "таблица.xls").string();
  // The description file is in the code page, so the UTF-8 paths are converted back before they
  // are written.
  Describe("Инструкция=" + plat::FromUtf8(missing) + "\nТаблица=" + plat::FromUtf8(noFolder) + "\n");
  wl::TMenu menu = Menu();
  ASSERT_EQ(InstallReferenceMenu(menu), 2);
  struct Case {
    unsigned id;
    uint32_t text;
    std::string target;
  };
  for (const Case& c : {Case{kReferenceMenuFirst, kTextReferenceFileNotFound, missing},
                        Case{kReferenceMenuFirst + 1, kTextReferencePathNotFound, noFolder}}) {
    boxes_.clear();
    // True means that the id belongs to an entry, even though opening its target failed and a
    // message was shown.
    EXPECT_TRUE(ReferenceMenuCommand(c.id, wl::kNoHandle));
    ASSERT_EQ(boxes_.size(), 1u) << c.target;
    char want[2048];
    // The message is formatted in the code page, like the resource text, and converted as a whole
    // for the comparison.
    std::snprintf(want, sizeof want, ResourceText(c.text).narrow, plat::FromUtf8(c.target).c_str());
    EXPECT_EQ(qz::Value(boxes_[0].text), plat::ToUtf8(want));
    EXPECT_EQ(boxes_[0].caption, plat::ToUtf8(ResourceText(kTextReferenceOpenCaption).narrow));
  }
  boxes_.clear();
  // Two entries use the offsets 0 and 1, so 2 is the first id that is free.
  EXPECT_FALSE(ReferenceMenuCommand(kReferenceMenuFirst + 2, wl::kNoHandle)) << "no entry of that id";
  EXPECT_FALSE(ReferenceMenuCommand(kReferenceMenuMark, wl::kNoHandle));
  EXPECT_TRUE(boxes_.empty());
}

TEST(ReferenceMenuHelpersTest, ReferenceMenuTickDeadlinesAndNumbers) {
  struct Case {
    uint32_t deadline, longest, now, want;
  };
  // A deadline of 0 means none and gives the longest wait. Otherwise the time left is now
  // subtracted from the deadline, at most the longest wait: 5000 - 1000 = 4000 becomes 500. The
  // subtraction may wrap round: from 0xFFFFFFF0 to 5 are 16 + 5 = 21 ticks. A very large
  // difference such as 0x40000000 counts as a deadline already past and gives 0.
  for (const Case& c : {Case{0, 500, 1000, 500}, Case{1100, 500, 1000, 100}, Case{5000, 500, 1000, 500},
                        Case{1000, 500, 1000, 0}, Case{900, 500, 1000, 0}, Case{5, 500, 0xFFFFFFF0u, 21},
                        Case{1000 + 0x40000000u, 500, 1000, 0}})
    EXPECT_EQ(TickRemaining(c.deadline, c.longest, c.now), c.want) << c.deadline << " at " << c.now;
  EXPECT_EQ(Format05d(42), "00042");
  EXPECT_EQ(Format05d(123456), "123456");
  // The sign takes one of the five places; a longer number is not cut.
  EXPECT_EQ(Format05d(-7), "-0007");
}

}  // namespace
