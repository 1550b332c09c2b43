/*
 * Keeps the report's records in memory and owns the texts in them. The Add methods copy each
 * record and duplicate its BSTRs, and the destructor frees those duplicates. Occupation records
 * are found by name and reused, so leaving a section or station clears the surname but keeps the
 * record and its position. Statuses attach only to faults already added, so a fault must come
 * before its statuses.
 */
#include "ReportInformator.h"

namespace tallyhold {

namespace {

// Null stays null, where SysAllocStringLen would return an empty string; copying by length keeps
// embedded zeros.
BSTR Copy(BSTR text) { return text ? SysAllocStringLen(text, SysStringLen(text)) : nullptr; }

// Days from 1970-01-01 to the civil date (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last. 1970-01-01 becomes year 1969, era
  // 4, day 135080 of the era: 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

ReportInformator::~ReportInformator() {
  for (tagFaultTypeTable& t : fault_types_) {
    SysFreeString(t.name);
    SysFreeString(t.commentary);
  }
  for (auto& [station, entry] : faults_) {
    SysFreeString(entry.fault.Fault_name);
    SysFreeString(entry.fault.Criteries);
    SysFreeString(entry.fault.Object);
    SysFreeString(entry.fault.Planning_Objects);
    for (tagFaultStatusTable& s : entry.statuses) SysFreeString(s.commentary);
  }
}

// The time of day becomes the fraction: 1970-01-01 06:00 gives 25569.25.
void ReportInformator::SetStartTime(const SYSTEMTIME& t) {
  // 1899-12-30 is 25569 days before 1970-01-01.
  const int64_t days = DaysFromCivil(t.wYear, t.wMonth, t.wDay) + 25569;
  start_time_ = static_cast<double>(days) + (t.wHour * 3600.0 + t.wMinute * 60.0 + t.wSecond) / 86400.0;
}

void ReportInformator::OccupySection(const std::string& surname, const std::string& section) {
  if (section.empty()) {
    for (SectionOccupation& s : sections_)
      if (s.surname == surname) s.surname.clear();
    return;
  }
  for (SectionOccupation& s : sections_) {
    if (s.section == section) {
      s.surname = surname;
      return;
    }
  }
  sections_.push_back({section, surname, 0});
}

void ReportInformator::OccupyStation(const std::string& surname, const std::string& station,
                                     const std::string& section) {
  // Both names must be empty to release; an empty station with a section goes on to the lookup by
  // station name.
  if (station.empty() && section.empty()) {
    for (StationOccupation& s : stations_)
      if (s.surname == surname) s.surname.clear();
    return;
  }
  for (StationOccupation& s : stations_) {
    if (s.station == station) {
      s.section = section;
      s.surname = surname;
      return;
    }
  }
  stations_.push_back({section, station, surname});
}

void ReportInformator::ResetSection(const std::string& section) {
  for (SectionOccupation& s : sections_) {
    if (s.section == section) {
      s.surname.clear();
      s.stations = 0;
      return;
    }
  }
  sections_.push_back({section, std::string(), 0});
}

// An unknown section is ignored, so ResetSection must come first; it also sets the count back to
// 0.
void ReportInformator::CountStation(const std::string& section) {
  for (SectionOccupation& s : sections_) {
    if (s.section == section) {
      ++s.stations;
      return;
    }
  }
}

int64_t ReportInformator::FaultTypeDuration(int32_t id) const {
  // Packed records: the fields are read by value.
  for (const tagFaultTypeTable& t : fault_types_) {
    const I4 db = t.DB_ID;
    const I8 duration = t.duration;
    if (db == id) return duration;
  }
  return 0;
}

void ReportInformator::AddFaultType(const tagFaultTypeTable& type) {
  // The plain copy still shares the caller's strings; both pointers must be replaced, or the
  // destructor would free texts it does not own.
  tagFaultTypeTable copy = type;
  copy.name = Copy(type.name);
  copy.commentary = Copy(type.commentary);
  fault_types_.push_back(copy);
}

void ReportInformator::AddFault(const tagFaultsTable& fault, const std::string& station) {
  FaultEntry entry;
  entry.fault = fault;
  entry.fault.Fault_name = Copy(fault.Fault_name);
  entry.fault.Criteries = Copy(fault.Criteries);
  entry.fault.Object = Copy(fault.Object);
  entry.fault.Planning_Objects = Copy(fault.Planning_Objects);
  // The map's copy takes over the duplicated texts; the local entry frees nothing when it goes out
  // of scope.
  faults_.emplace(station, entry);
}

void ReportInformator::AddStatus(const tagFaultStatusTable& status) {
  for (auto& [station, entry] : faults_) {
    if (entry.fault.fault_id != status.fault_id) continue;
    tagFaultStatusTable copy = status;
    // Each matching fault gets its own duplicate, because the destructor frees the text once per
    // entry.
    copy.commentary = Copy(status.commentary);
    entry.statuses.push_back(copy);
  }
}

}  // namespace tallyhold
