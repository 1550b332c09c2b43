// Any bytes as a station composition file, read as the program reads it at
// start and then loaded into the station-element model: the event texts, the
// object table with its indices and repeaters, the view areas and the export
// flags. Records the model cannot hold must end in the damaged-composition
// stop, never in a crash.
#include <unistd.h>

#include <string>

#include "Se/ObjectTable.h"
#include "Se/composition/IconFont.h"
#include "Se/composition/StationLoading.h"
#include "qzlib/profile.h"
#include "composition_scratch.h"
#include "frame/ModelHooks.h"
#include "read_in_child.h"
#include "wl/msgbox.h"
#include "wl/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The loading reaches the layers above the element model, as in the program.
  InstallModelHooks();
  ReadCompositionInChild(data, size, [] {
    BuildEventTextTable(RecordStoreInitialisedEmpty());
    LoadObjectTable(false);
    ComputeExportFlags();
  });
  return 0;
}
