// The role procedures of the teacher's server (91 to 94 and 99), the role
// assignment and the entry events of the participants' roles.
//
// The server frame answers 0 at once on a pupil's workstation and holds the
// model lock around each routine but that of procedure 94.
#include "Net/RoleAssignment.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "Net/ModelInterface.h"
#include "Net/ParticipantManager.h"
#include "Net/TeamFeature.h"
#include "com/Blockview.h"
#include "com/Tallyhold.h"
#include "com/Vaultkeep.h"
#include "platform/systemtime.h"
#include "qzlib/GameClock.h"
#include "qzlib/IniText.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "rpc/Server.h"

namespace {

// The free roles of the active game, read through the participant manager;
// `ok` false when the controller, the game or the manager is not there.
struct FreeRoles {
  bool ok = false;
  std::vector<tagGameRole> roles;

  bool Holds(const tagGameRole& role) const {
    return std::any_of(roles.begin(), roles.end(), [&](const tagGameRole& r) { return SameRole(r, role); });
  }
};

FreeRoles ReadFreeRoles(int32_t stationOnly) {
  FreeRoles out;
  com::ComPtr<ISimulatorGame> game = ActiveSimulatorGame();
  if (!game) return out;
  CParticipantManager manager;
  if (FAILED(manager.Attach())) return out;
  tagGameRole* roles = nullptr;
  int32_t count = 0;
  if (FAILED(manager.pIPM->GetAvailableRoles(game.Get(), &roles, &count, stationOnly))) {
    CoTaskMemFree(roles);
    out.ok = true;  // a game without free roles
    return out;
  }
  for (int32_t i = 0; roles && i < count; ++i) out.roles.push_back(roles[i]);
  CoTaskMemFree(roles);
  out.ok = true;
  return out;
}

// The text of a fixed field, up to its zero or its end.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

SYSTEMTIME LocalSystemTime() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  SYSTEMTIME st{};
  st.wYear = static_cast<uint16_t>(tm.tm_year + 1900);
  st.wMonth = static_cast<uint16_t>(tm.tm_mon + 1);
  st.wDayOfWeek = static_cast<uint16_t>(tm.tm_wday);
  st.wDay = static_cast<uint16_t>(tm.tm_mday);
  st.wHour = static_cast<uint16_t>(tm.tm_hour);
  st.wMinute = static_cast<uint16_t>(tm.tm_min);
  st.wSecond = static_cast<uint16_t>(std::min(tm.tm_sec, 59));
  return st;
}

// A section's text is taken as the settings layer of the system reads one
// whole section: at most this many bytes of "key=value" lines.
constexpr size_t kSectionTextLimit = 5096;

// Replaces section `name` of the main settings file by that section of the
// server's settings text; false when the section is missing or empty or
// when the write fails.
bool CopySection(const qz_ini::IniText& from, const std::string& name) {
  const auto entries = from.Section(name);
  if (!entries || entries->empty()) {
    LogError("TrnAssignRoles: в файле настроек сервера нет секции [%s]", name.c_str());
    return false;
  }
  std::vector<std::pair<std::string, std::string>> copied;
  size_t used = 0;
  for (const qz_ini::IniEntry& e : *entries) {
    const size_t size = e.key.size() + 1 + e.value.size() + 1;
    if (used + size > kSectionTextLimit) break;
    used += size;
    copied.emplace_back(e.key, e.value);
  }
  if (ProfileReplaceSection(name.c_str(), copied)) return true;
  LogError("TrnAssignRoles: секция [%s] не записана в файл настроек", name.c_str());
  return false;
}

// Steps a to e of the assignment with the server's settings file: false on
// a failure; `given` false when the manager gave no file.
bool CopyServerSections(IParticipantManager* manager, int32_t index, bool& given) {
  IMemoryBlock* block = nullptr;
  given = SUCCEEDED(manager->GetServerIniFile(&block)) && block;
  if (!given) return true;
  uint8_t* begin = nullptr;
  int32_t size = 0;
  std::string bytes;
  if (SUCCEEDED(block->GetSize(&size)) && size > 0 && SUCCEEDED(block->GetBeginMemory(&begin)) && begin)
    bytes.assign(reinterpret_cast<const char*>(begin), static_cast<size_t>(size));
  block->Release();
  const SettingsText text = DecodeSettingsText(bytes);
  if (!text.problem.empty()) {
    LogError("TrnAssignRoles: файл настроек сервера не прочитан: %s", text.problem.c_str());
    return false;
  }
  const qz_ini::IniText server(text.text, qz_ini::kSettingsFileRules);
  if (!CopySection(server, "СвязьГИД")) return false;
  uint8_t* name = nullptr;
  int32_t nameSize = 0;
  if (FAILED(manager->GetSectNameByIdx(index, &name, &nameSize)) || !name || nameSize <= 0) {
    CoTaskMemFree(name);
    LogError("TrnAssignRoles: нет имени секции участника %d", index);
    return false;
  }
  const std::string section(reinterpret_cast<const char*>(name), strnlen(reinterpret_cast<const char*>(name),
                                                                         static_cast<size_t>(nameSize)));
  CoTaskMemFree(name);
  return CopySection(server, section);
}

bool Refused(const char* why, const tagPartData& part) {
  LogError("TrnAssignRoles: %s (участник %d)", why, static_cast<int>(part.DB_id));
  return false;
}

}  // namespace

bool SameRole(const tagGameRole& a, const tagGameRole& b) {
  if (a.type != b.type || a.StationESR != b.StationESR) return false;
  return a.StationNum == 0 || b.StationNum == 0 || a.StationNum == b.StationNum;
}

uint32_t SweepLong(uint32_t value) {
  DebugTrace().Print("SweepLong(): begin");
  return ((value & 0xFFu) << 24) | ((value & 0xFF00u) << 8) | ((value >> 8) & 0xFF00u) | (value >> 24);
}

void TrnCheckRole(const tagPartData& part) {
  const ComApartment apartment;
  com::ComPtr<IUnknown> reports = ParticipantReports();
  com::ComPtr<IDBGameManager> games;
  com::ComPtr<IDBPolygonManager> polygons;
  if (!reports || FAILED(reports.As(games)) || FAILED(reports.As(polygons))) {
    LogError("TrnCheckRole: нет базы данных отчётов, события входа участника %d не записаны",
             static_cast<int>(part.DB_id));
    return;
  }
  int32_t gameId = 0, polygonId = 0;
  games->GetGameID(&gameId);
  polygons->GetPolyIDByGameID(gameId, &polygonId);
  const int32_t count = std::clamp<int32_t>(part.roles_count, 0, kMaxParticipantRoles);
  tagEventsTable event{};
  event.game_id = gameId;
  event.event_ID = 0;
  event.in_out = 1;
  event.pupil_ID = part.DB_id;
  for (int32_t i = 0; i < count; ++i) event.role_ID |= part.roles[i].type;
  event.time = LocalSystemTime();
  event.play_time = GameClock::Instance().Now();
  for (int32_t i = 0; i < count; ++i) {
    const tagGameRole& role = part.roles[i];
    int32_t place = 0;
    if (role.type == kRoleDispatcher || role.type == kRoleSortStation) {
      polygons->GetSectIdByPolyIdEsr(polygonId, role.StationESR, &place);
    } else if (role.type == kRoleStation) {
      polygons->GetStatIdByPolyIdEsr(polygonId, role.StationESR, &place);
    } else {
      // A record of the participant list is outside input of the teacher's
      // server: its role is skipped, the server goes on.
      LogError("Недопустимая роль игрока! (тип %d, участник %d)", static_cast<int>(role.type),
               static_cast<int>(part.DB_id));
      continue;
    }
    event.place_ID = place;
    games->AddEvent(&event);
  }
}

bool TrnAssignRoles(tagPartData& part, int32_t index, const tagGameRole* roles, int32_t count) {
  const ComApartment apartment;
  if (!CurrentTeamMode().ServerSide) return false;
  com::ComPtr<ISimulatorGame> game = ActiveSimulatorGame();
  if (!game) return false;
  count = std::max<int32_t>(count, 0);
  // The game's calls take an array even for no roles.
  std::vector<tagGameRole> claimed(static_cast<size_t>(std::max<int32_t>(count, 1)));
  std::copy_n(roles, count, claimed.begin());
  const Ip4 address(part.ip);
  game->SetParticipantName(address.bytes, reinterpret_cast<uint8_t*>(part.name), 64);
  ILessonRoleTemplate* raw = nullptr;
  if (FAILED(game->GetRoleTemplate(&raw)) || !raw) return Refused("нет шаблона ролей игры", part);
  com::ComPtr<ILessonRoleTemplate> roleTemplate = com::ComPtr<ILessonRoleTemplate>::Adopt(raw);
  if (FAILED(roleTemplate->SetParticipantRoles(address.bytes, claimed.data(), count)))
    return Refused("шаблон ролей не принял роли участника", part);
  // No roles marks nothing: the game refuses an empty marking, and the
  // participant's roles are emptied all the same.
  if (count > 0 && FAILED(game->AddUsedRoles(claimed.data(), count)))
    return Refused("роли не отмечены занятыми", part);
  CParticipantManager manager;
  if (SUCCEEDED(manager.Attach())) {
    const int32_t kept = std::min<int32_t>(count, kMaxParticipantRoles);
    std::copy_n(claimed.begin(), kept, part.roles);
    part.roles_count = kept;
    manager.pIPM->SetPart(index, &part);
    bool given = false;
    if (!CopyServerSections(manager.pIPM, index, given)) return false;
  }
  TrnCheckRole(part);
  return true;
}

// ---- the procedures ----

int32_t rpcgetAvailableRoleCount(int32_t* count) {
  const ComApartment apartment;
  *count = 0;
  const FreeRoles free = ReadFreeRoles(0);
  if (!free.ok) return 0;
  *count = static_cast<int32_t>(free.roles.size());
  return *count;
}

int32_t rpcgetAvailableRoles(int32_t* capacity, tagGameRole* roles, int32_t stationOnly) {
  const ComApartment apartment;
  const FreeRoles free = ReadFreeRoles(stationOnly);
  if (!free.ok || free.roles.empty()) return 0;
  const int32_t copied = std::clamp<int32_t>(static_cast<int32_t>(free.roles.size()), 0, std::max(*capacity, 0));
  std::copy_n(free.roles.begin(), copied, roles);
  *capacity = copied;
  return copied;
}

int32_t rpcassignRoles(int32_t participantId, int32_t count, const tagGameRole* roles) {
  const ComApartment apartment;
  if (count < 0) return 0;
  const FreeRoles free = ReadFreeRoles(0);
  if (!free.ok || free.roles.empty()) return 0;
  for (int32_t i = 0; i < count; ++i)
    if (!free.Holds(roles[i])) return 0;
  CParticipantManager manager;
  if (FAILED(manager.Attach())) return 0;
  tagPartData part{};
  int32_t index = -1;
  if (participantId == 0 || manager.pIPM->GetPupilByDB_ID(participantId, &part, &index) != S_OK) return 0;
  // A pupil gives roles only to itself: a remote caller must be the
  // participant's own address (a local call is the workstation's own).
  const uint32_t caller = rpc::CallerAddress();
  if (caller != 0 && caller != part.ip) {
    const in_addr from{htonl(caller)};
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from, dotted, sizeof dotted);
    LogError("rpcassignRoles: %s назначает роли участнику %d с другим адресом: отказано", dotted,
             static_cast<int>(participantId));
    return 0;
  }
  TrnAssignRoles(part, index, roles, count);
  return count;
}

int32_t rpcgetGameState() {
  const ComApartment apartment;
  com::ComPtr<IUnknown> controller = ParticipantController();
  com::ComPtr<IGeneralInformator> info;
  if (!controller || FAILED(controller.As(info))) return 0;
  int32_t flag = 0;
  return SUCCEEDED(info->GetWorkingFlag(&flag)) ? flag : 0;
}

int32_t rpcgetBusyRoles(int32_t count, const tagGameRole* roles, int32_t* capacity, char* text) {
  const ComApartment apartment;
  const FreeRoles free = ReadFreeRoles(0);
  if (!free.ok || free.roles.empty()) return 0;
  std::string names;
  for (int32_t i = 0; i < count; ++i) {
    if (free.Holds(roles[i])) continue;
    if (!names.empty()) names += ", \r\n";
    names += FieldText(roles[i].RoleName) + " " + FieldText(roles[i].StationName);
  }
  const int32_t length = static_cast<int32_t>(names.size()) + 1;
  const int32_t room = std::max(*capacity, 0);
  if (room > 0) {
    const int32_t written = std::min(length, room);
    std::memcpy(text, names.data(), static_cast<size_t>(written - 1));
    text[written - 1] = '\0';
    *capacity = written;
  } else {
    *capacity = 0;
  }
  return length;
}
