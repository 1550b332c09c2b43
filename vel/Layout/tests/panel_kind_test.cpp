// Which control panel the settings describe: the panel file named by
// [Файлы] "описание_пульта", its [настройка] "пульт", and the channel the
// panel's protocol needs.
#include <gtest/gtest.h>

#include <string>

#include "Layout/LayoutHardware.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"

namespace {

TEST(PanelKind, ThePanelsNameIsCutAtItsCommentAndTrimmed) {
  const struct {
    std::string value, name;
  } cases[] = {
      {"Тарникс", "Тарникс"},
      {" \tБрисал\r\n", "Брисал"},
      {"Тарникс // the station's desk", "Тарникс"},
      {"Брисал//", "Брисал"},
      {"// none", ""},
      {"", ""},
      {"  ", ""},
      // Only the first 59 characters count: a comment beyond them is kept
      // as text, and one inside them is cut.
      {std::string(58, 'x') + "//y", std::string(58, 'x') + "/"},
      {std::string(57, 'x') + "//y", std::string(57, 'x')},
      {std::string(70, 'x'), std::string(59, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(PanelNameOfDescription(c.value), c.name);
  }
}

class PanelSettings : public ::testing::Test {
 protected:
  void SetUp() override { SetErrorFolder(dir_.path().string()); }
  void TearDown() override {
    ProfileSetFile("");
    SetErrorFolder("");
  }
  // The settings name `panel` as the panel file; an empty text names none.
  int PanelKindWith(const std::string& panel) {
    std::string files;
    if (!panel.empty()) files = "[Файлы]\r\nописание_пульта=" + panel + "\r\n";
    EXPECT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", "[настройка]\r\nРежим=управление\r\n" + files).c_str()));
    return layout_hardware_kind(kLayoutQueryPanel);
  }
  std::string Serious() const { return testsupport::ReadFile(dir_ / "serious.err"); }

  testsupport::TempFolder dir_{"vel-panel"};
};

// No channel of either panel's protocol is described on this workstation,
// so every described panel is refused with the text that names it.
TEST_F(PanelSettings, APanelWithoutItsChannelOrFileCountsAsNone) {
  const struct {
    const char* what;
    std::string fileText;  // empty: the file named does not exist
    std::string logged;    // empty: nothing is logged
  } cases[] = {
      {"a Тарникс panel", "[настройка]\r\nпульт=Тарникс // desk\r\n",
       "Неверное описание пульта: Для пульта \"Тарникс\" нет описанного канала связи."},
      {"a Брисал panel", "[настройка]\r\nпульт=Брисал\r\n",
       "Неверное описание пульта: Для пульта \"Брисал\" нет описанного канала связи."},
      {"an unknown panel", "[настройка]\r\nпульт=Прочий\r\n", "Для пульта \"Прочий\" нет описанного канала связи."},
      {"no panel named", "[настройка]\r\n", "Для пульта \"\" нет описанного канала связи."},
      {"a missing file", "", "Неверное описание раздела [файлы]: Не открыть на чтение файл \""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir_ / "serious.err");
    const std::string panel =
        c.fileText.empty() ? (dir_ / "absent.ini").string() : dir_.Write("panel.ini", c.fileText);
    EXPECT_EQ(PanelKindWith(panel), 0);
    EXPECT_NE(Serious().find(c.logged), std::string::npos) << Serious();
    // The answer is kept: asking again logs nothing more.
    const std::string once = Serious();
    EXPECT_EQ(layout_hardware_kind(kLayoutQueryPanel), 0);
    EXPECT_EQ(Serious(), once);
  }
}

// The two queries keep their answers apart: a described layout is one
// whichever query comes first, and the refused panel stays none.
TEST_F(PanelSettings, TheLayoutAndThePanelAreAnsweredApart) {
  const std::string layout = dir_.Write("layout.ini", "[ДрайверМакета]\r\n");
  const std::string panel = dir_.Write("panel.ini", "[настройка]\r\nпульт=Брисал\r\n");
  const std::string settings =
      "[Файлы]\r\nописание_макета=" + layout + "\r\nописание_пульта=" + panel + "\r\n";
  for (const bool panelFirst : {true, false}) {
    SCOPED_TRACE(panelFirst ? "panel first" : "layout first");
    ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", settings).c_str()));
    if (panelFirst) {
      EXPECT_EQ(layout_hardware_kind(kLayoutQueryPanel), 0);
    }
    EXPECT_EQ(layout_hardware_kind(kLayoutQueryLayout), 1);
    EXPECT_EQ(layout_hardware_kind(kLayoutQueryPanel), 0);
    EXPECT_EQ(layout_hardware_kind(kLayoutQueryLayout), 1);
  }
}

TEST_F(PanelSettings, WithoutAPanelFileNothingIsLogged) {
  EXPECT_EQ(PanelKindWith(""), 0);
  EXPECT_EQ(layout_hardware_kind(kLayoutQueryLayout), 0);
  EXPECT_EQ(Serious(), "");
}

}  // namespace
