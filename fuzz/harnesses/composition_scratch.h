#pragma once
// Shared by the harnesses that read a whole composition: the scratch folder
// with settings that put the record store there (1251 text) and the icon and
// font files that the seeds name ("small" and "sample"), made once.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Se/composition/IconFont.h"
#include "read_in_child.h"
#include "Se/composition/StationLoading.h"
#include "qzlib/profile.h"
#include "wl/msgbox.h"
#include "wl/testing.h"

inline void WriteScratchText(const char* name, const std::string& bytes) {
  ScratchFile(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The folder of `input` (a scratch file), prepared on the first call.
inline const std::string& CompositionScratchFolder(const std::string& input) {
  static const std::string folder = [&] {
    const std::string f = input.substr(0, input.rfind('/'));
    WriteScratchText("fuzz.ini", "[пути]\r\nВремФайлы=" + f + "/store\r\n");
    ProfileSetFile((f + "/fuzz.ini").c_str());
    IconFileContent icons;
    icons.Codes = {'-'};
    icons.Icons = {std::vector<uint8_t>(kIconBytes, 0x18)};
    FontFileContent font{5, 7, std::vector<std::vector<uint8_t>>(kFontGlyphs, std::vector<uint8_t>(7, 0x70))};
    for (const char* name : {"small.ico", "sample.ico"}) WriteScratchText(name, BuildIconFileBytes(icons));
    for (const char* name : {"small.chr", "sample.chr"}) WriteScratchText(name, BuildFontFileBytes(font));
    return f;
  }();
  return folder;
}

// The input read as a composition at start, in a child (a stop is the
// expected answer to damage), then `after` with the composition read.
template <typename Fn>
void ReadCompositionInChild(const uint8_t* data, size_t size, Fn after) {
  const std::string path = ScratchFile("input.mnc", data, size);
  const std::string& folder = CompositionScratchFolder(path);
  if (::chdir(folder.c_str()) != 0) return;
  ReadInChild([&] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
    ReadStationComposition(path, false);
    after();
  });
}
