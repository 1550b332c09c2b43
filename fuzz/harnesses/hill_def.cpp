// Any bytes as the hump-yard description of a polygon of one station (code
// 12340) whose record store holds the hump tracks Н1 and М1: every
// description of the file is parsed until the end or the first fault.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "movement/Hump.h"
#include "Se/composition/StationLoading.h"
#include "qzlib/TextFileReader.h"
#include "empty_settings.h"
#include "objects_scratch.h"
#include "read_in_child.h"
#include "recstore/engine.h"
#include "recstore/opening.h"
#include "recstore/schema.h"

namespace {

void OpenStore(const std::string& folder) {
  OpenStoreWithObjects(folder, {"\xCD\x31\x01", "\xCC\x31\x01"});  // Н1, М1 with the suffix of station 1
  StationRecord station{};
  station.EsrCode = 12340;
  station.Number = 1;
  StationTable() = {station};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!UseEmptySettings()) return 0;
  const std::string path = ScratchFile("hill_def.qzm", data, size);
  // A fresh store for every input: the sorting tracks of one input do not
  // meet those of the next. The store's own stops run in the child.
  ReadInChild([&] {
    OpenStore(path);
    TextFileReader reader;
    reader.Open(path.c_str(), "r", "hill");
    for (int yards = 0; yards < 4 && !reader.AtEnd(); ++yards) {
      CHill_with_ESR yard;
      std::string error;
      if (!yard.Parse(reader, error)) break;
      for (const SortingTrack& t : yard.SortingTracks) IsHumpSortingTrack(t.Object);
    }
    recstore::Close();
  });
  return 0;
}
