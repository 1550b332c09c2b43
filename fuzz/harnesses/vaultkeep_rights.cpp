// The storage's reader of "right.ini": the roles of a small polygon (one
// area, 705 = 11-12-13-14-15) checked against the file's sections "Права"
// and "ГИД", then every role's rights and train-graph list.
#include "records.h"
#include "vaultkeep_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const vaultkeep_fuzz::Scratch& scratch = vaultkeep_fuzz::TheScratch();
  vaultkeep::PolygonRecord record;
  record.compositionPath = "polygon.mnc";  // the stations are given: it is not read
  record.stations = vaultkeep_fuzz::PolygonStations();
  vaultkeep::PolygonArea area;
  vaultkeep::ParseAreaStations(area, 705, "11-12-13-14-15", record.stations, "");
  record.areas.push_back(area);
  bool loaded = false;
  vaultkeep::BuildPolygonRoles(record, scratch.Put("right.ini", data, size), loaded);
  for (const vaultkeep::PolygonRole& role : record.roles) {
    const tagGameRole wanted = vaultkeep::ToGameRole(role);
    tagStatRightInfo* rights = nullptr;
    int32_t count = 0;
    if (vaultkeep::RightsOfRole(record, wanted, &rights, &count)) CoTaskMemFree(rights);
    uint8_t* hem = nullptr;
    if (vaultkeep::HemListOfRole(record, wanted, &hem, &count)) CoTaskMemFree(hem);
  }
  scratch.EndPass();
  return 0;
}
