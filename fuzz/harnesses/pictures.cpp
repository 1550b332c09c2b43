// Any bytes as a station composition file, read and loaded as the program
// does at start; then the picture of every painted element is walked as the
// model walks it: its ends numbered and described, its variants, its
// joining ends, its bounds and the grid's search for the joining end. A
// damaged picture is logged and ends there, never a stop or a crash (the
// composition reader's own stops are the expected answer of a damaged file).
#include <unistd.h>

#include <string>

#include "Se/ObjectTable.h"
#include "Se/Painted.h"
#include "Se/composition/IconFont.h"
#include "Se/composition/StationLoading.h"
#include "qzlib/profile.h"
#include "composition_scratch.h"
#include "frame/ModelHooks.h"
#include "read_in_child.h"
#include "recstore/engine.h"
#include "wl/msgbox.h"
#include "wl/testing.h"

namespace {

void WalkPictures() {
  std::vector<recstore::DbAddr> elements;
  for (int s = recstore::FirstRecord(recstore::OBJ_REC); s == recstore::kOk && elements.size() < 4096;
       s = recstore::NextRecord(recstore::OBJ_REC)) {
    recstore::DbAddr a = 0;
    if (recstore::GetCurrentRecord(&a) == recstore::kOk) elements.push_back(a);
  }
  const PaintedEndsAtCell model;
  for (recstore::DbAddr a : elements) {
    const o_base e(a);
    if (e.Address() == 0 || !IsClassifiable(e) || e.OBJTYPE == 2) continue;
    o_spaint painted(e);
    const int count = painted.EndCount();
    for (int n = 0; n < count && n < 16; ++n) {
      if (auto d = painted.EndDescriptor(n)) {
        objgrid::EndDescriptor end = *d;
        end.x += painted.OBJ_X, end.y += painted.OBJ_Y;
        FindJoiningEnd(end, model);
      }
    }
    painted.LiveEnds();
    painted.CurrentEnds();
    painted.HasSegment(0, 1);
    painted.Bounds();
    painted.JoiningEnds(a);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The loading reaches the layers above the element model, as in the program.
  InstallModelHooks();
  ReadCompositionInChild(data, size, [] {
    LoadObjectTable(false);
    WalkPictures();
  });
  return 0;
}
