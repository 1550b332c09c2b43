// Any bytes as a station composition file, read as the program reads it at
// start: every station, the font list, the tables and the store section.
// The icon and font files of the seeds lie beside the harness's scratch
// composition; the store goes into the scratch folder too.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "Se/composition/IconFont.h"
#include "Se/composition/StationLoading.h"
#include "qzlib/profile.h"
#include "composition_scratch.h"
#include "read_in_child.h"
#include "wl/msgbox.h"
#include "wl/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadCompositionInChild(data, size, [] {});
  return 0;
}
