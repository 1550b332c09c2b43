/*
 * Reads a composition file in two stages: the first call takes the format, the common tables and
 * the first station, then a loop adds one station at a time. Stations and icon sets are gathered
 * locally and replace the shared tables only after the stream is closed.
 */
#include "Station/StationLoading.h"

#include "Station/IconFont.h"
#include "qzlib/error.h"

namespace {
uint16_t g_format = 0;
}

std::vector<StationRecord>& StationTable() {
  static std::vector<StationRecord> table;
  return table;
}

CompositionTables& TheCompositionTables() {
  static CompositionTables tables;
  return tables;
}

uint16_t CompositionFormat() { return g_format; }

void ReadStationComposition(const std::string& compositionFile, bool) {
  CompositionStream stream;
  if (!stream.Open(compositionFile)) SystemFailureFmt("Не открыть (для чтения) файл станции %s.", compositionFile);
  std::vector<StationRecord> stations(1);
  std::vector<IconSet> icons(1);
  g_format = ReadCompositionFile(compositionFile, stream, stations.back(), icons.back(), TheCompositionTables());
  for (;;) {
    // Each pass needs a fresh pair to read into, so two stations make three pairs and the third is
    // dropped.
    stations.emplace_back();
    icons.emplace_back();
    if (!ReadNextStation(stream, stations.back(), icons.back())) break;
  }
  // The last pair no station filled.
  stations.pop_back();
  icons.pop_back();
  stream.Close();
  for (size_t i = 0; i < stations.size(); ++i) stations[i].Number = static_cast<uint8_t>(i + 1);
  StationTable() = std::move(stations);
  // A set whose file another station loaded already holds no icons.
  std::vector<IconSet>& table = IconSetTable();
  // The table can end up shorter than the station table, so its positions need not match station
  // indexes.
  table.clear();
  for (IconSet& set : icons)
    if (set.Count > 0) table.push_back(std::move(set));
}

void PrepareStationObjects() {}
