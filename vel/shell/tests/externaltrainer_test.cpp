/*
 * Checks from several settings texts that either the outside trainer's key or a layout file that
 * exists makes the workstation external.
 */
#include "shell/ExternalTrainer.h"

#include <gtest/gtest.h>

#include <string>

#include "qzlib/profile.h"
#include "shell_support.h"

namespace {

TEST(ExternalTrainerTest, AnOutsideTrainerOrALayoutMakesTheWorkstationExternal) {
  shelltest::TempFolder folder;
  // A real file is needed, since the layout counts only if it can be found: the last row names the
  // same path with ".none" added and expects false.
  const std::string layout = folder.Write("layout.ini", "[настройка]\r\n");
  struct {
    const char* name;
    std::string settings;
    bool active;
  } cases[] = {
      {"nothing", "[настройка]\r\n", false},
      {"outside trainer", "[настройка]\r\nЛК.ВнешнийТренажер=1\r\n", true},
      {"trainer off", "[настройка]\r\nЛК.ВнешнийТренажер=0\r\n", false},
      {"layout", "[настройка]\r\n[Файлы]\r\nописание_макета=" + layout + "\r\n", true},
      {"layout file missing", "[настройка]\r\n[Файлы]\r\nописание_макета=" + layout + ".none\r\n", false},
  };
  for (auto& c : cases) {
    shelltest::UseSettings(folder, c.settings);
    EXPECT_EQ(UartExternalTrainerActive(), c.active) << c.name;
  }
  ProfileSetFile("");
}

}  // namespace
