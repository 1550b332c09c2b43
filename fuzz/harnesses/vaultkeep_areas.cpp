// The storage's reader of "game_areas.dat": the areas of section "Участки"
// as chains of station codes, names from "Станции", over a small polygon.
#include "records.h"
#include "vaultkeep_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const vaultkeep_fuzz::Scratch& scratch = vaultkeep_fuzz::TheScratch();
  vaultkeep::PolygonRecord record;
  record.stations = vaultkeep_fuzz::PolygonStations();
  vaultkeep::ReadPolygonAreas(record, scratch.Put("game_areas.dat", data, size));
  for (int32_t i = 0; i < static_cast<int32_t>(record.areas.size()); ++i) {
    tagStation* stations = nullptr;
    int32_t count = 0;
    if (vaultkeep::AreaStationsOf(record, i, &stations, &count)) CoTaskMemFree(stations);
    uint8_t* title = nullptr;
    if (vaultkeep::AreaTitleOf(record, i, &title, &count)) CoTaskMemFree(title);
  }
  scratch.EndPass();
  return 0;
}
