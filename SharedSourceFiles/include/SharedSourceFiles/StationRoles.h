#pragma once
// Station roles: which operating position may work a station picture, their
// texts and codes, and the load-time checks of the station pictures.
//
// A role set is a set of flags: 1 the train dispatcher ("ДНЦ"), 2 the
// station duty officer ("ДСП"). A station record that names no role holds
// 515 (stored as 0 in the 94-byte station header). A picture's access code
// must be 0, 1 or 2. Texts are 1251; the role texts are handed out in the
// interface code page.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t kRoleDnc = 1;
inline constexpr int32_t kRoleDsp = 2;
inline constexpr int32_t kRoleNotNamed = 515;

#pragma pack(push, 1)
struct RoleEntry {
  int32_t Code;
  char Name[50];       // NUL-padded, 1251
  char ShortName[20];  // NUL-padded, 1251
};
#pragma pack(pop)
static_assert(sizeof(RoleEntry) == 74);

// "роль не указана" 515, "ДНЦ" 1, "ДСП" 2, an empty entry 0.
extern const std::array<RoleEntry, 4> AccessRoleTable;
// "ДСЦ" 1, "ДСПП", "ДСПГ", "ДСПФ", "ДСПО", "ТЧД" 2.
extern const std::array<RoleEntry, 6> PositionRoleTable;

// The names of the access roles in the set, in table order, joined by ", "
// ("роль не указана" when none), zero-filled into `buffer` and cut to
// `size` bytes (a text that fills the buffer is not terminated). A null
// buffer does nothing.
void StationRoleText(int32_t roles, char* buffer, size_t size);
// "ДСП,ДНЦ" when both roles are set, else the text of StationRoleText.
std::string StationRoleString(int32_t roles);
// The code of the first table entry named `name` (as stored or in the
// interface code page): the access roles, then, unless `accessRolesOnly`,
// the positions; 0 when none is.
int32_t RoleCodeByName(const char* name, bool accessRolesOnly);
// The OR of RoleCodeByName over the words of `text` (split at ',', ' ' and
// ';'); a null text gives 0. The caller's text is not changed.
int32_t ParseStationRoles(const char* text, bool accessRolesOnly = false);
bool RoleHasDsp(int32_t roles);

// The 94-byte station header, as the composition stores it.
inline constexpr size_t kStationHeaderSize = 94;
using StationHeaderBytes = std::array<uint8_t, kStationHeaderSize>;

// The fields of a station header that the checks read.
struct StationHeaderFields {
  std::string Name;  // up to the NUL, at most 16 bytes (866)
  int32_t EsrCode = 0;
  int32_t Axis = 0;
  int32_t AccessCode = 0;
  uint8_t ModeFlags = 0;  // bit 0: under automated control ("АУ")
};
StationHeaderFields ReadStationHeader(const StationHeaderBytes& header);

// One station picture to check.
struct StationCheck {
  std::string LookupName;   // the name of the control-mode switch, "РУ_"
  std::string DisplayName;  // the same name as shown in the messages
  StationHeaderBytes Header{};
  int32_t StationNumber = 0;  // 1-based position in the composition
  std::vector<std::string> Messages;
};

// The headers of all stations in station-number order.
struct StationHeaderList {
  std::vector<StationHeaderBytes> Headers;
  std::vector<std::string> Messages;
};

// Record-store lookups in the open store: a button (BUTTON_NAME key) or a
// lamp (an OBJ_REC of OBJ_NATURE 8) named by the lookup name, alone or
// followed by the station's number byte.
bool HasModeSwitchButton(const StationCheck& check);
bool HasModeSwitchLamp(const StationCheck& check);

// Clears the messages and appends one per finding: an inadmissible ESR
// code, an access code other than 0, 1 and 2, a dispatcher picture with the
// mode-switch button or without its lamp, a junction picture (ESR 700..799)
// with the button.
void CheckStationRole(StationCheck& check);
// Clears the messages and appends one per finding for each pair of
// stations with the same ESR code.
void CheckDuplicateEsr(StationHeaderList& list);
