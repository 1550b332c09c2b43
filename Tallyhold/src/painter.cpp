// IDBPainter: the players' actions report: its data and its window.
#include "ReportsDBManager.h"
#include "ReportWnd.h"

namespace tallyhold {

HRESULT ReportsDBManager::DrawReport() {
  // One window at a time; a closed one is replaced by a new one.
  if (report_open_) return S_OK;
  report_wnd_.reset();
  auto window = std::make_shared<CReportWnd>(*informator_, [this] { report_open_ = false; });
  if (!window->Create()) return S_OK;
  report_open_ = true;
  report_wnd_ = std::move(window);
  return S_OK;
}

void ReportsDBManager::RefreshReportWindow() {
  if (CReportWnd* w = ReportWindow()) w->Refresh();
}

HRESULT ReportsDBManager::InitializeInformator() {
  // Each read takes the object's lock itself, each change of the report's
  // data takes it here (as the event updates do); a failed read leaves its
  // part empty and the loading goes on.
  ReportInformator& info = *informator_;
  auto text = [this](BSTR b) { return SessionText(b); };
  I4 polygon = 0;
  I4 sectionCount = 0;
  tagSectionTable* sections = nullptr;
  if (GetPolyIDByGameID(game_id_, &polygon) == S_OK &&
      GetSectionsByPolyID(polygon, &sectionCount, &sections) == S_OK && sections) {
    for (I4 i = 0; i < sectionCount; ++i) {
      const BSTR sectionName = sections[i].sect_name;
      const I4 sectionId = sections[i].section_id;
      const std::string section = text(sectionName);
      {
        Lock lock(mutex_);
        info.ResetSection(section);
      }
      I4 stationCount = 0;
      tagStationTable* stations = nullptr;
      if (GetStationsBySectID(sectionId, &stationCount, &stations) == S_OK && stations) {
        for (I4 k = 0; k < stationCount; ++k) {
          const BSTR stationName = stations[k].stat_name;
          const std::string name = text(stationName);
          {
            Lock lock(mutex_);
            info.OccupyStation(std::string(), name, section);
            info.CountStation(section);
          }
          SysFreeString(stationName);
        }
        CoTaskMemFree(stations);
      }
      SysFreeString(sectionName);
    }
    CoTaskMemFree(sections);
  }
  I4 faultCount = 0;
  tagFaultsTable* faults = nullptr;
  if (GetAllGameFaults(&faults, &faultCount) == S_OK && faults) {
    for (I4 i = 0; i < faultCount; ++i) {
      const tagFaultsTable fault = faults[i];
      tagStationTable station{};
      if (GetStationById(fault.station_id, &station) == S_OK) {
        const BSTR stationName = station.stat_name;
        const std::string name = text(stationName);
        {
          Lock lock(mutex_);
          info.AddFault(fault, name);
        }
        SysFreeString(stationName);
        I4 statusCount = 0;
        tagFaultStatusTable* statuses = nullptr;
        if (GetFaultStatuses(fault.fault_id, &statuses, &statusCount) == S_OK && statuses) {
          for (I4 k = 0; k < statusCount; ++k) {
            const tagFaultStatusTable status = statuses[k];
            {
              Lock lock(mutex_);
              info.AddStatus(status);
            }
            SysFreeString(status.commentary);
          }
          CoTaskMemFree(statuses);
        }
      }
      for (BSTR b : {fault.Fault_name, fault.Criteries, fault.Object, fault.Planning_Objects}) SysFreeString(b);
    }
    CoTaskMemFree(faults);
  }
  return S_OK;
}

}  // namespace tallyhold
