// IParticipantManager of NSController: the participant list, its
// notifications and the teacher's settings file.
#include "controller.h"
#include "records.h"

#include "platform/codepage.h"

#include <algorithm>
#include <cstring>

namespace orchestrix {

namespace {

HRESULT TaskText(const std::string& text, uint8_t** out, int32_t* size) {
  *out = static_cast<uint8_t*>(CoTaskMemAlloc(text.size() + 1));
  if (!*out) return E_OUTOFMEMORY;
  std::memcpy(*out, text.c_str(), text.size() + 1);
  *size = static_cast<int32_t>(text.size() + 1);
  return S_OK;
}

bool SaneRecord(const tagPartData& in, tagPartData& out) {
  const int32_t roles = in.roles_count;
  if (roles < 0 || roles > kMaxParticipantRoles) return false;
  out = in;
  SetFieldText(out.name, FieldText(in.name), true);
  for (tagGameRole& r : out.roles) {
    SetFieldText(r.RoleName, FieldText(r.RoleName), false);
    SetFieldText(r.StationName, FieldText(r.StationName), false);
  }
  return true;
}

}  // namespace

int NSController::FindByAddress(uint32_t address) const {
  for (size_t i = 0; i < participants_.size(); ++i)
    if (participants_[i].ip == address) return static_cast<int>(i);
  return -1;
}

int NSController::FindByDbId(int32_t id) const {
  for (size_t i = 0; i < participants_.size(); ++i)
    if (participants_[i].DB_id == id) return static_cast<int>(i);
  return -1;
}

bool NSController::RemoveAtLocked(int32_t ind, std::vector<Event>& events) {
  if (ind < 0 || static_cast<size_t>(ind) >= participants_.size()) return false;
  participants_.erase(participants_.begin() + ind);
  events.push_back({Event::Remove, {}, ind});
  return true;
}

HRESULT NSController::GetFullRoleName(ISimulatorPolygon*, tagGameRole role, uint16_t** ppTitle, int32_t* pLen) {
  if (!ppTitle || !pLen) return E_POINTER;
  const std::string roleName = FieldText(role.RoleName), station = FieldText(role.StationName);
  const std::u16string text = plat::ToUtf16(roleName + " " + station);
  *ppTitle = static_cast<uint16_t*>(CoTaskMemAlloc((text.size() + 1) * 2));
  if (!*ppTitle) return E_OUTOFMEMORY;
  std::memcpy(*ppTitle, text.c_str(), (text.size() + 1) * 2);
  *pLen = static_cast<int32_t>(2 * (roleName.size() + station.size()) + 4);
  return S_OK;
}

HRESULT NSController::GetRoleName(ISimulatorPolygon* pSP, int32_t nRoleCode, int32_t nESR, uint8_t** ppTitle,
                                  int32_t* pLen) {
  if (!ppTitle || !pLen) return E_POINTER;
  *ppTitle = nullptr;
  *pLen = 0;
  if (!pSP) return E_FAIL;
  tagGameRole* roles = nullptr;
  int32_t count = 0;
  if (pSP->GetAllRoles(&roles, &count, 0) != S_OK) {
    CoTaskMemFree(roles);
    return E_FAIL;
  }
  HRESULT hr = S_OK;
  for (int32_t i = 0; roles && i < count; ++i) {
    const tagGameRole r = roles[i];
    if (r.type == nRoleCode && r.StationESR == nESR) {
      hr = TaskText(FieldText(r.RoleName), ppTitle, pLen);
      break;
    }
  }
  CoTaskMemFree(roles);
  return hr;
}

HRESULT NSController::GetAvailableRoles(ISimulatorGame* pSP, tagGameRole** ppRoles, int32_t* pCount,
                                        int32_t only_DSP) {
  if (!ppRoles || !pCount) return E_POINTER;
  *ppRoles = nullptr;
  *pCount = 0;
  if (!pSP) return E_FAIL;
  const HRESULT hr = pSP->GetAllRoles(ppRoles, pCount, only_DSP);
  if (hr == S_OK) return hr;
  CoTaskMemFree(*ppRoles);
  *ppRoles = nullptr;
  *pCount = 0;
  std::vector<tagGameRole> roles = BuildDefaultRoles(pSP, language_);
  *ppRoles = static_cast<tagGameRole*>(CoTaskMemAlloc(roles.size() * sizeof(tagGameRole)));
  if (!*ppRoles) return E_OUTOFMEMORY;
  if (!roles.empty()) std::memcpy(*ppRoles, roles.data(), roles.size() * sizeof(tagGameRole));
  *pCount = static_cast<int32_t>(roles.size());
  pSP->SetRolesArray(roles.data(), static_cast<int32_t>(roles.size()));
  return S_OK;
}

HRESULT NSController::AddActiveParticipant(const uint8_t ip[4], uint8_t* pName, int32_t lenName) {
  if (!ip) return E_POINTER;
  const uint32_t address = AddressOf(ip);
  tagPartData part{};
  part.ip = address;
  SetFieldText(part.name, CallerName(pName, lenName, sizeof part.name), true);
  part.activity = 1;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (FindByAddress(address) >= 0) return S_FALSE;
    participants_.push_back(part);
    gameAddresses_.push_back(address);
  }
  Fire({{Event::Add, part, 0}});
  return S_OK;
}

HRESULT NSController::AddSavedParticipant(tagPartData* PD) {
  if (!PD) return E_POINTER;
  tagPartData part;
  if (!SaneRecord(*PD, part)) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(mutex_);
  const int at = FindByDbId(part.DB_id);
  if (at >= 0) {
    // A pupil of the saved game that logged on before its saved record
    // came (its log-on found nothing to bind to and named its own entry)
    // keeps the workstation it is at: the record takes its saved roles, not
    // the saved address, which would leave the pupil without its game.
    tagPartData& live = participants_[static_cast<size_t>(at)];
    if (part.DB_id != 0 && live.ip != 0 && live.activity == 1) {
      part.ip = live.ip;
      part.activity = live.activity;
      part.last_update = live.last_update;
    }
    live = part;
  } else {
    participants_.push_back(part);
  }
  return S_OK;
}

HRESULT NSController::UpdateParticipantName(const uint8_t ip[4], uint8_t* pName, int32_t lenName,
                                            int32_t pupil_db_id) {
  if (!ip) return E_POINTER;
  const uint32_t address = AddressOf(ip);
  const std::string name = CallerName(pName, lenName, sizeof(tagPartData::name));
  std::vector<Event> events;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < participants_.size(); ++i) {
      if (participants_[i].ip != address) continue;
      const int j = pupil_db_id != 0 ? FindByDbId(pupil_db_id) : -1;
      if (j >= 0 && static_cast<size_t>(j) != i) {
        // The pupil comes back from another workstation: its saved record
        // takes the new address.
        const int64_t kept = participants_[i].last_update;
        RemoveAtLocked(static_cast<int32_t>(i), events);
        const int k = FindByDbId(pupil_db_id);
        if (k >= 0) {
          tagPartData& saved = participants_[static_cast<size_t>(k)];
          saved.activity = 1;
          saved.last_update = kept;
          saved.ip = address;
          events.push_back({Event::Update, saved, k});
        }
        // The saved record now holds the address: scanning on would bind it
        // a second time.
        break;
      }
      tagPartData& p = participants_[i];
      SetFieldText(p.name, name, true);
      p.DB_id = pupil_db_id;
      p.activity = 1;
      events.push_back({Event::Update, p, static_cast<int32_t>(i)});
    }
  }
  Fire(events);
  return S_OK;
}

HRESULT NSController::AddressesWhere(ParticipantAddress** ips, int32_t* pCount, bool (*take)(const tagPartData&)) {
  if (!ips || !pCount) return E_POINTER;
  std::vector<uint32_t> found;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const tagPartData& p : participants_)
      if (take(p)) found.push_back(p.ip);
  }
  *ips = static_cast<ParticipantAddress*>(CoTaskMemAlloc(found.size() * 4));
  *pCount = 0;
  if (!*ips) return E_OUTOFMEMORY;
  for (size_t i = 0; i < found.size(); ++i) PutAddress(found[i], (*ips)[i]);
  *pCount = static_cast<int32_t>(found.size());
  return found.empty() ? S_FALSE : S_OK;
}

HRESULT NSController::GetAllPupils(ParticipantAddress** ips, int32_t* pCount) {
  if (!ips || !pCount) return E_POINTER;
  *ips = nullptr;
  *pCount = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (participants_.empty()) return S_FALSE;
  }
  AddressesWhere(ips, pCount, [](const tagPartData&) { return true; });
  return *ips ? S_OK : E_OUTOFMEMORY;
}

HRESULT NSController::GetUnauthorizedPupils(ParticipantAddress** ips, int32_t* pCount) {
  return AddressesWhere(ips, pCount, [](const tagPartData& p) { return p.DB_id == 0; });
}

HRESULT NSController::GetAuthUnassignedPupils(ParticipantAddress** ips, int32_t* pCount) {
  return AddressesWhere(ips, pCount, [](const tagPartData& p) { return p.DB_id != 0 && p.roles_count == 0; });
}

HRESULT NSController::GetPupilsToTransfer(ParticipantAddress** ips, int32_t* pCount) {
  return AddressesWhere(ips, pCount, [](const tagPartData& p) {
    return p.DB_id != 0 && p.roles_count != 0 && p.ip != 0 && p.activity != 0;
  });
}

HRESULT NSController::GetUnversrionedPupils(ParticipantAddress** ips, int32_t* pCount) {
  return AddressesWhere(ips, pCount, [](const tagPartData& p) { return p.versioned == 0; });
}

HRESULT NSController::GetNameActivePart(const uint8_t ip[4], uint8_t** ppName, int32_t* pSize) {
  if (!ip || !ppName || !pSize) return E_POINTER;
  *ppName = nullptr;
  *pSize = 0;
  std::string name;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const int at = FindByAddress(AddressOf(ip));
    if (at < 0) return E_FAIL;
    name = FieldText(participants_[static_cast<size_t>(at)].name);
  }
  return TaskText(name, ppName, pSize);
}

HRESULT NSController::GetRoledPart(ParticipantAddress** ips, int32_t* pCount) {
  if (!ips || !pCount) return E_POINTER;
  *ips = nullptr;
  *pCount = 0;
  com::ComPtr<ILessonRoleTemplate> templ;
  std::vector<uint32_t> addresses;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!activeGame_ || !roleTemplate_) return E_FAIL;
    templ = roleTemplate_;
    for (const tagPartData& p : participants_) addresses.push_back(p.ip);
  }
  std::vector<uint32_t> roled;
  for (uint32_t a : addresses) {
    uint8_t ip[4];
    PutAddress(a, ip);
    tagGameRole* roles = nullptr;
    int32_t n = 0;
    if (templ->GetParticipantRoles(ip, &roles, &n) == S_OK) roled.push_back(a);
    CoTaskMemFree(roles);
  }
  if (roled.empty()) return E_FAIL;
  *ips = static_cast<ParticipantAddress*>(CoTaskMemAlloc(roled.size() * 4));
  if (!*ips) return E_OUTOFMEMORY;
  for (size_t i = 0; i < roled.size(); ++i) PutAddress(roled[i], (*ips)[i]);
  *pCount = static_cast<int32_t>(roled.size());
  return S_OK;
}

HRESULT NSController::GetPart(int32_t ind, tagPartData* PD) {
  if (!PD) return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  if (ind < 0 || static_cast<size_t>(ind) >= participants_.size()) return S_FALSE;
  *PD = participants_[static_cast<size_t>(ind)];
  return S_OK;
}

#define ORCHESTRIX_FLAG(Get, Set, member)     \
  HRESULT NSController::Get(int32_t* flag) {  \
    if (!flag) return E_POINTER;              \
    std::lock_guard<std::mutex> lock(mutex_); \
    *flag = member;                           \
    return S_OK;                              \
  }                                           \
  HRESULT NSController::Set(int32_t* flag) {  \
    if (!flag) return E_POINTER;              \
    std::lock_guard<std::mutex> lock(mutex_); \
    member = *flag;                           \
    return S_OK;                              \
  }
ORCHESTRIX_FLAG(GetRegistrationEnable, SetRegistrationEnable, registrationEnable_)
ORCHESTRIX_FLAG(GetFlagOnCreateRegWnd, SetFlagOnCreateRegWnd, regWindowFlag_)
ORCHESTRIX_FLAG(GetRefreshFlag, SetRefreshFlag, refreshFlag_)
#undef ORCHESTRIX_FLAG

HRESULT NSController::GetPupilByIP(const uint8_t ip[4], tagPartData* PD, int32_t* ind) {
  if (!ip || !PD || !ind) return E_POINTER;
  *ind = -1;
  std::lock_guard<std::mutex> lock(mutex_);
  const int at = FindByAddress(AddressOf(ip));
  if (at < 0) return S_FALSE;
  *PD = participants_[static_cast<size_t>(at)];
  *ind = at;
  return S_OK;
}

HRESULT NSController::GetPupilByDB_ID(int32_t id, tagPartData* PD, int32_t* ind) {
  if (!PD || !ind) return E_POINTER;
  *ind = -1;
  std::lock_guard<std::mutex> lock(mutex_);
  const int at = FindByDbId(id);
  if (at < 0) return S_FALSE;
  *PD = participants_[static_cast<size_t>(at)];
  *ind = at;
  return S_OK;
}

HRESULT NSController::SetPart(int32_t ind, tagPartData* PD) {
  if (!PD) return E_POINTER;
  tagPartData part;
  if (!SaneRecord(*PD, part)) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(mutex_);
  if (ind < 0 || static_cast<size_t>(ind) >= participants_.size()) return S_FALSE;
  participants_[static_cast<size_t>(ind)] = part;
  return S_OK;
}

HRESULT NSController::StampParticipantHeard(int32_t ind, int64_t when) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (ind < 0 || static_cast<size_t>(ind) >= participants_.size()) return S_FALSE;
  participants_[static_cast<size_t>(ind)].last_update = when;
  return S_OK;
}

HRESULT NSController::MarkParticipantVersioned(int32_t ind) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (ind < 0 || static_cast<size_t>(ind) >= participants_.size()) return S_FALSE;
  participants_[static_cast<size_t>(ind)].versioned = 1;
  return S_OK;
}

HRESULT NSController::RemoveParticipant(const uint8_t ip[4]) {
  if (!ip) return E_POINTER;
  std::vector<Event> events;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!RemoveAtLocked(FindByAddress(AddressOf(ip)), events)) return E_FAIL;
  }
  Fire(events);
  return S_OK;
}

HRESULT NSController::RemoveParticipantByInd(int32_t ind) {
  std::vector<Event> events;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!RemoveAtLocked(ind, events)) return E_FAIL;
  }
  Fire(events);
  return S_OK;
}

HRESULT NSController::GetCountSectNames(int32_t* pCount) {
  if (!pCount) return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  *pCount = static_cast<int32_t>(sectionNames_.size());
  return sectionNames_.empty() ? E_FAIL : S_OK;
}

HRESULT NSController::GetSectNameByIdx(int32_t idx, uint8_t** ppName, int32_t* pSize) {
  if (!ppName || !pSize) return E_POINTER;
  *ppName = nullptr;
  *pSize = 0;
  std::string name;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (idx < 0 || static_cast<size_t>(idx) >= participants_.size()) return E_FAIL;
    const tagPartData& p = participants_[static_cast<size_t>(idx)];
    if (p.roles_count == 0 || p.DB_id == 0) return E_FAIL;
    name = SectionKeyName(p);
  }
  return TaskText(name, ppName, pSize);
}

HRESULT NSController::GetServerIniFile(IMemoryBlock** ppMemBlock) {
  if (!ppMemBlock) return E_POINTER;
  *ppMemBlock = nullptr;
  auto game = ActiveGame();
  if (!game) return E_FAIL;
  std::error_code ec;
  const std::string temp = std::filesystem::temp_directory_path(ec).string();
  if (ec) return E_FAIL;
  ClientIniComposer composer({game, ClientFolder(temp), ClientIniComposer::Kind::Teacher, 0,
                              [this] { return Participants(); }});
  if (!composer.MapClientIni(ppMemBlock)) return E_FAIL;
  std::lock_guard<std::mutex> lock(mutex_);
  sectionNames_ = composer.SectionNames();
  return S_OK;
}

HRESULT NSController::DeactivateParticipant(const uint8_t ip[4]) {
  if (!ip) return E_POINTER;
  std::vector<Event> events;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const int at = FindByAddress(AddressOf(ip));
    if (at < 0) return E_FAIL;
    tagPartData& p = participants_[static_cast<size_t>(at)];
    if (p.DB_id == 0) {
      RemoveAtLocked(at, events);
    } else {
      p.activity = 0;
      events.push_back({Event::Update, p, at});
    }
  }
  Fire(events);
  return S_OK;
}

}  // namespace orchestrix
