// Any bytes as a station composition file, read as the program reads it at
// start and then loaded into the station-element model: the event texts, the
// object table with its indices and repeaters, the view areas and the export
// flags. Records the model cannot hold must end in the damaged-composition
// stop, never in a crash.
#include <unistd.h>

#include <string>

#include "Se/ObjectTable.h"
#include "Station/IconFont.h"
#include "Station/StationLoading.h"
#include "qzlib/profile.h"
#include "read_in_child.h"
#include "wl/msgbox.h"
#include "wl/testing.h"

namespace {
void WriteScratch(const char* name, const std::string& bytes) {
  ScratchFile(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = ScratchFile("input.mnc", data, size);
  const std::string folder = path.substr(0, path.rfind('/'));
  static bool prepared = false;
  if (!prepared) {
    WriteScratch("fuzz.ini", "[пути]\r\nВремФайлы=" + folder + "/store\r\n");
    ProfileSetFile((folder + "/fuzz.ini").c_str());
    // The icon and font files that the seeds name.
    IconFileContent icons;
    icons.Codes = {'-'};
    icons.Icons = {std::vector<uint8_t>(kIconBytes, 0x18)};
    FontFileContent font{5, 7, std::vector<std::vector<uint8_t>>(kFontGlyphs, std::vector<uint8_t>(7, 0x70))};
    for (const char* name : {"small.ico", "sample.ico"}) WriteScratch(name, BuildIconFileBytes(icons));
    for (const char* name : {"small.chr", "sample.chr"}) WriteScratch(name, BuildFontFileBytes(font));
    prepared = true;
  }
  if (::chdir(folder.c_str()) != 0) return 0;
  ReadInChild([&] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
    ReadStationComposition(path, false);
    BuildEventTextTable(RecordStoreInitialisedEmpty());
    LoadObjectTable(false);
    ComputeExportFlags();
  });
  return 0;
}
