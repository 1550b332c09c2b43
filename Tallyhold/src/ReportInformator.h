#pragma once
// The in-memory model behind the players' actions report: who holds which
// section and station, the fault types and the statuses of the loaded
// faults, the current play time and the report's start time. The game and
// fault managers keep it up to date while a game runs; its loader and the
// report window come with the painter. Texts are 8-bit (the program's code
// page). The reports object owns it and guards it with its own lock.
#include "com/Tallyhold.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tallyhold {

class ReportInformator {
 public:
  struct StationOccupation {
    std::string section, station, surname;
  };
  struct SectionOccupation {
    std::string section, surname;
    int32_t stations = 0;
  };
  // A fault of the current game with the statuses added to it, in order.
  struct FaultEntry {
    tagFaultsTable fault{};
    std::vector<tagFaultStatusTable> statuses;
  };

  ReportInformator() = default;
  ReportInformator(const ReportInformator&) = delete;
  ReportInformator& operator=(const ReportInformator&) = delete;
  ~ReportInformator();

  void SetPlayTime(int64_t seconds) { play_time_ = seconds; }
  // The local date and time of the report's start, as an OLE date.
  void SetStartTime(const SYSTEMTIME& local);
  // An empty section name: the pupil left every section he held.
  void OccupySection(const std::string& surname, const std::string& section);
  // Empty station and section names: the pupil left every station he held.
  void OccupyStation(const std::string& surname, const std::string& station, const std::string& section);
  // Copies of the record and its texts.
  void AddFaultType(const tagFaultTypeTable& type);
  void AddFault(const tagFaultsTable& fault, const std::string& station);
  // Appended to every loaded fault of that id; dropped for an unknown fault.
  void AddStatus(const tagFaultStatusTable& status);

  // The loader's reset of a section: the first record of that name gets no
  // surname and no stations (appended when there is none).
  void ResetSection(const std::string& section);
  // One more station of the first section record of that name.
  void CountStation(const std::string& section);
  // The planned duration (seconds) of the fault type, 0 for an unknown one.
  int64_t FaultTypeDuration(int32_t id) const;

  const std::vector<StationOccupation>& Stations() const { return stations_; }
  const std::vector<SectionOccupation>& Sections() const { return sections_; }
  const std::multimap<std::string, FaultEntry>& Faults() const { return faults_; }
  int64_t PlayTime() const { return play_time_; }
  double StartTime() const { return start_time_; }

 private:
  std::vector<StationOccupation> stations_;
  std::vector<SectionOccupation> sections_;
  std::vector<tagFaultTypeTable> fault_types_;
  std::multimap<std::string, FaultEntry> faults_;  // by station name
  int64_t play_time_ = 0;
  double start_time_ = 0.0;  // days since 1899-12-30 00:00
};

}  // namespace tallyhold
