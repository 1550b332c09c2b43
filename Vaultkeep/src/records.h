#pragma once
// The in-memory records of stored items: the identity every item shares,
// and the polygon part (stations, areas, roles with their rights) that
// polygons and games carry.
#include "composition.h"
#include "storage_paths.h"

#include "com/Vaultkeep.h"

#include <string>
#include <string_view>
#include <vector>

namespace vaultkeep {

inline constexpr size_t kNameRoom = 512;

struct IdentifiedRecord {
  GUID guid{};                    // the null GUID means no item
  std::string name;               // [Описание] "Название", at most 511 bytes
  std::vector<char> description;  // the description file's bytes and a zero
  std::string folder;             // ends in '/'; empty when the folder was not found
  std::string descriptionFile;    // the folder's "lesson.ini" or "game.ini"

  bool Valid() const { return !IsNullGuid(guid); }
};

// Clears the record and finds its folder by GUID; when found reads the name,
// the description and the GUID. The record's GUID is `guid` in either case.
void LoadIdentifiedRecord(IdentifiedRecord& record, const GUID& guid, std::string_view descriptionFileName);
// The description's text: its bytes up to the first zero (empty when the
// record has no description).
std::string DescriptionText(const IdentifiedRecord& record);

struct AreaStation {
  std::string title;  // at most 39 bytes
  int32_t esr = 0;
  int32_t number = 0;  // position in the composition's list, from 1; 0 when not there
  EnumStationType type = STAT_TIPICAL;
};

struct PolygonArea {
  std::string title;  // at most 99 bytes
  int32_t code = 0;
  std::vector<AreaStation> stations;  // the first entry stands for the area itself
};

struct PolygonRole {
  int32_t type = 0;  // 1 ДНЦ or 2 ДСП
  std::string roleName;
  int32_t stationNumber = 0;
  int32_t stationEsr = 0;
  std::string stationName;
  int32_t options = 0;  // bit 0: no train graph
  bool used = false;
  std::vector<tagStatRightInfo> rights;
  std::string hemList;
};

struct PolygonRecord : IdentifiedRecord {
  std::string compositionPath;
  std::vector<StationHeader> stations;
  std::vector<PolygonArea> areas;
  std::vector<PolygonRole> roles;
  std::string rightsPath;
  std::vector<GUID> lessons;
  bool rightsLoaded = false;
};

// ---- stations, areas and roles ---------------------------------------------

// Reads the composition's stations (once) with their names from the names
// file, then the areas. True when the record has areas.
bool LoadStationsAndAreas(PolygonRecord& record, const std::string& areasFile, const std::string& namesFile);
// Appends the areas of the file's section "Участки". True when the record
// has at least one area.
bool ReadPolygonAreas(PolygonRecord& record, const std::string& areasFile);
// Fills the area from its code and chain text. True when it has stations.
bool ParseAreaStations(PolygonArea& area, int32_t code, std::string_view chain,
                       const std::vector<StationHeader>& stations, const std::string& areasFile);
// Builds the roles once, with their rights. True when the record has roles.
bool BuildPolygonRoles(PolygonRecord& record, const std::string& rightsFile, bool& rightsLoaded);
// Writes the areas file of a new game. False when the record is not valid or
// has no areas.
bool WriteGameIdentifier(const PolygonRecord& record, const std::string& areasFile);

// The queries, with CoTaskMemAlloc buffers; false for an index outside the
// lists, an empty result or a failed allocation.
bool AreaStationsOf(const PolygonRecord& record, int32_t index, tagStation** out, int32_t* count);
bool AreaTitleOf(const PolygonRecord& record, int32_t index, uint8_t** out, int32_t* length);
// Every role (count 0 and no array when there is none).
bool AllRolesOf(const PolygonRecord& record, tagGameRole** out, int32_t* count);
bool LessonIdsOf(const PolygonRecord& record, GUID** out, int32_t* count);
tagGameRole ToGameRole(const PolygonRole& role);

// The process-wide cache of polygon descriptions: a record of a cached GUID
// takes the cached identity and lessons; a new valid record is cached.
void ApplyPolygonCache(PolygonRecord& record);
void ClearPolygonCache();

// ---- rights ----------------------------------------------------------------

class StorageErrorContext;

// "%s(%d)": the role name in the interface language and the station code.
std::string RoleKey(const PolygonRole& role);
bool CheckRolesAgainstPolygon(const std::string& rightsFile, std::vector<PolygonRole>& roles,
                              const std::vector<StationHeader>& stations);
bool DefaultRoleRights(std::vector<PolygonRole>& roles, const std::vector<PolygonArea>& areas,
                       const std::vector<StationHeader>& stations, const std::string& contextPath);
bool ParseRightsLine(PolygonRole& role, StorageErrorContext& context, const std::string& key, std::string_view line);
void ResolveRightsItems(std::vector<PolygonRole>& roles, const std::vector<StationHeader>& stations,
                        StorageErrorContext& context);
bool RightsOfRole(const PolygonRecord& record, const tagGameRole& role, tagStatRightInfo** out, int32_t* count);
bool HemListOfRole(const PolygonRecord& record, const tagGameRole& role, uint8_t** out, int32_t* length);

}  // namespace vaultkeep
