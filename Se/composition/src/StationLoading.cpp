#include "Se/composition/StationLoading.h"

#include <filesystem>

#include "Se/composition/IconFont.h"
#include "qzlib/error.h"
#include "qzlib/GameSlots.h"

namespace {
// What this file keeps of the game in hand.
struct CompositionFormatGame {
  uint16_t format = 0;
  std::string folder;
};
constinit const GameSlot<CompositionFormatGame> kCompositionFormatGameSlot("composition format");
CompositionFormatGame& Game() { return *kCompositionFormatGameSlot; }
}

// The station table of the game in hand.
constinit const GameSlot<std::vector<StationRecord>> kStationTableSlot("station table");

std::vector<StationRecord>& StationTable() { return *kStationTableSlot; }

// The composition tables of the game in hand.
constinit const GameSlot<CompositionTables> kTheCompositionTablesSlot("composition tables");

CompositionTables& TheCompositionTables() { return *kTheCompositionTablesSlot; }

uint16_t CompositionFormat() { return Game().format; }
const std::string& CompositionFolder() { return Game().folder; }

void ReadStationComposition(const std::string& compositionFile, bool) {
  CompositionStream stream;
  if (!stream.Open(compositionFile)) SystemFailureFmt("Не открыть (для чтения) файл станции %s.", compositionFile);
  std::vector<StationRecord> stations(1);
  std::vector<IconSet> icons(1);
  Game().folder = std::filesystem::path(compositionFile).parent_path().string();
  Game().format = ReadCompositionFile(compositionFile, stream, stations.back(), icons.back(), TheCompositionTables());
  for (;;) {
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
  table.clear();
  for (IconSet& set : icons)
    if (set.Count > 0) table.push_back(std::move(set));
}

void PrepareStationObjects() {}
