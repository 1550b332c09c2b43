// Any bytes as a station's icon file.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Se/composition/IconFont.h"
#include "read_in_child.h"
#include "wl/msgbox.h"
#include "wl/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = ScratchFile("input.ico", data, size);
  ReadInChild([&] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
    IconSet icons;
    // A name with a separator is taken as a path.
    std::string name = path;
    name[0] = '\\';
    LoadIconFile(icons, name);
    for (int code = 0; code < 256; ++code) icons.IconOf(static_cast<uint8_t>(code));
  });
  return 0;
}
