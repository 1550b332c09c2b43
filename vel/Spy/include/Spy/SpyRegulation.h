#pragma once
// The information centre's regulation of speed warnings (a message with
// "3081" at positions 9..12): its 70-character lines become span or station
// warnings of the warnings table, and the regulation's warnings older than
// 1800 s are removed first. The lines are resolved by three reference
// tables of fixed columns read at settings time from the reference-data
// folder ([пути] "НСИ", by default the main settings file's folder).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qzlib/WarningRecord.h"

// Texts of the language pack the regulation uses.
inline constexpr uint32_t kTextRegulationNoReason = 14184;
inline constexpr uint32_t kTextRegulationMarked = 14185;
inline constexpr uint32_t kTextRegulationSource = 14186;
inline constexpr uint32_t kTextRegulationProgress = 14187;
inline constexpr uint32_t kTextRegulationEnd = 14188;
inline constexpr uint32_t kTextRegulationSidingSuffix = 14189;
inline constexpr uint32_t kTextRegulationDone = 14190;

// The regulation's warnings carry this bit in their flags.
inline constexpr int32_t kRegulationFlag = 0x80;

struct RegulationStation {
  int32_t code = 0;
  int32_t number = 0;
  std::string name, shortName;  // blanks and tabs removed
};
struct RegulationTrack {
  int32_t number = 0;
  std::string text, name;
};
struct RegulationReason {
  int32_t number = 0;
  std::string text, key;
  int32_t extra = 0;
};
struct RegulationTables {
  std::vector<RegulationStation> stations;  // "320_30."
  std::vector<RegulationTrack> tracks;      // "321_0."
  std::vector<RegulationReason> reasons;    // "321_20."
  bool Ready() const { return !stations.empty() && !tracks.empty() && !reasons.empty(); }
};

// Each table from the text of its file; a line too short for its columns
// is skipped.
void ReadRegulationStations(std::string_view text, RegulationTables& tables);
void ReadRegulationTracks(std::string_view text, RegulationTables& tables);
void ReadRegulationReasons(std::string_view text, RegulationTables& tables);
// Reads the three files of the reference-data folder into the game's tables
// (the observers' settings call it).
void SpyInfoCentreLoadReference();
const RegulationTables& SpyRegulationTables();

// The language pack's texts a line is read with.
struct RegulationTexts {
  std::string source, noReason, marked, trackSuffix, sidingSuffix;
  // From the pack in use.
  static RegulationTexts OfPack();
};
// One line of the regulation (in 1251) as a warning; false for a line that
// is not used (its form, an unknown station, track or object, a zero speed
// or length); `reason` gets the warning's comment text.
bool ReadRegulationLine(std::string_view line, const RegulationTables& tables, const RegulationTexts& texts,
                        WarningRecord& out, std::string& reason);
// The regulation message (OEM text): with the tables ready and [настройка]
// "ПриниматьРегламентПредупреждений" on, its lines are entered
// (`ApplyWarning` mode 0), the older regulation's warnings removed first
// when it came more than 1800 s before. The number of warnings entered.
int SpyInfoCentreRegulation(std::string_view oemText);
