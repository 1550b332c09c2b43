// Any bytes as a lesson's unit file, read whole into a record store whose
// station 1 holds the sections IП and Н1П. The reader's hard errors end in
// the program's fatal stop, so each input runs in a child.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "Simulate/ModelSingletons.h"
#include "Se/composition/StationLoading.h"
#include "empty_settings.h"
#include "movement/InitialState.h"
#include "read_in_child.h"
#include "recstore/engine.h"
#include "recstore/opening.h"
#include "recstore/schema.h"

namespace {

void OpenStore(const std::string& folder) {
  const std::filesystem::path store = std::filesystem::path(folder).parent_path() / "store";
  std::filesystem::create_directories(store);
  recstore::PrepareStoreDictionary(store);
  recstore::OpenStoreFiles(store, true);
  struct {
    const char* name;
    int16_t type, length;
  } sections[] = {{"I\xCF\x01", 3, 850}, {"\xCD\x31\xCF\x01", 1, 1500}};  // IП, Н1П of station 1
  for (const auto& s : sections) {
    recstore::ObjRec rec{};
    std::memcpy(rec.OBJNAME, s.name, std::strlen(s.name));
    rec.OBJTYPE = s.type;
    rec.OBJ_NATURE = 1;
    rec.EXTENT_WAY = s.length;
    recstore::CreateRecord(rec);
  }
  StationRecord station{};
  station.EsrCode = 12340;
  station.Number = 1;
  StationTable() = {station};
  InitSimulationParameters(false, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!UseEmptySettings()) return 0;
  const std::string path = ScratchFile("trains.txt", data, size);
  ReadInChild([&] {
    OpenStore(path);
    ReadInitialMovementFile(path);
    recstore::Close();
  });
  return 0;
}
