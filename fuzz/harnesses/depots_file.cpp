// Any bytes as the lesson's depots-and-sidings file of a polygon whose
// record store holds the track sections 1Д and 2Д of station 1: every line
// is read, and the depots made save to a block that reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "movement/Yards.h"
#include "qzlib/ByteImage.h"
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
  for (const char* name : {"1\xC4\x01", "2\xC4\x01"}) {  // 1Д, 2Д with the suffix of station 1
    recstore::ObjRec rec{};
    std::memcpy(rec.OBJNAME, name, std::strlen(name));
    recstore::CreateRecord(rec);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = ScratchFile("depots.txt", data, size);
  // A fresh store for every input; the store's own stops run in the child.
  ReadInChild([&] {
    OpenStore(path);
    LoadDepotsFile(path);
    qz::ByteWriter out;
    WriteYards(out);
    ClearLocomotiveYards();
    qz::ByteReader in(out.Out());
    qz::ByteWriter again;
    if (!ReadYards(in)) __builtin_trap();
    WriteYards(again);
    if (again.Out() != out.Out()) __builtin_trap();
    ClearLocomotiveYards();
    recstore::Close();
  });
  return 0;
}
