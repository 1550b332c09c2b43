// Any bytes as a station composition file, read as the program reads it at
// start: every station, the font list, the tables and the store section.
// The icon and font files of the seeds lie beside the harness's scratch
// composition; the store goes into the scratch folder too.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "Station/IconFont.h"
#include "Station/StationLoading.h"
#include "qzlib/profile.h"
#include "read_in_child.h"
#include "wl/msgbox.h"
#include "wl/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = ScratchFile("input.mnc", data, size);
  const std::string folder = path.substr(0, path.rfind('/'));
  static bool prepared = false;
  if (!prepared) {
    // Settings with the store folder (1251 text), the sample's icon and
    // font files, and no real boxes.
    const std::string ini = "[пути]\r\nВремФайлы=" + folder + "/store\r\n";
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(ini.data());
    ScratchFile("fuzz.ini", bytes, ini.size());
    ProfileSetFile((folder + "/fuzz.ini").c_str());
    // The icon and font files that the seeds name.
    IconFileContent icons;
    icons.Codes = {'-'};
    icons.Icons = {std::vector<uint8_t>(kIconBytes, 0x18)};
    const std::string ico = BuildIconFileBytes(icons);
    ScratchFile("small.ico", reinterpret_cast<const uint8_t*>(ico.data()), ico.size());
    FontFileContent font{5, 7, std::vector<std::vector<uint8_t>>(kFontGlyphs, std::vector<uint8_t>(7, 0x70))};
    const std::string chr = BuildFontFileBytes(font);
    ScratchFile("small.chr", reinterpret_cast<const uint8_t*>(chr.data()), chr.size());
    prepared = true;
  }
  if (::chdir(folder.c_str()) != 0) return 0;
  ReadInChild([&] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
    ReadStationComposition(path, false);
  });
  return 0;
}
