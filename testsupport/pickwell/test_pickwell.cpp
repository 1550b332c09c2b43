// A game class for the tests of the teacher's start-up that run without a
// display to click on, registered in their registry in place of the real
// wizard (libPickwell.so) under its ProgID: SelectGame makes a new game
// of the sample polygon and lesson through the controller, as the new-game
// page does, and makes it active; with VEL_TEST_SAVED_GAME=<guid> it starts
// that saved game instead, as the saved-game page does (StartSavedGame).
// With VEL_TEST_PUPIL=<address>:<id> (a
// dotted address) it also takes that pupil as a participant with the
// database id and the role of Березино's station operator, as the role page
// does.
#include <arpa/inet.h>

#include <cstdlib>
#include <ctime>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "com/Orchestrix.h"
#include "com/Pickwell.h"
#include "com/SavedGameStart.h"
#include "com/server.h"

namespace {

constexpr const char* kSamplePolygon = "5b0c9a51-6d2e-4f31-8a77-0c1d2e3f4a5b";
constexpr const char* kSampleLesson = "a1b2c3d4-e5f6-4789-8abc-def012345678";

// Gives `ip` in the game's role template the roles the template holds for
// Березино's workstation (127.0.0.2), as the role page stores a pupil's
// choice.
void GiveSampleRole(IGameManager* games, const uint8_t ip[4]) {
  ISimulatorGame* game = nullptr;
  if (games->GetActiveGame(&game) != S_OK || !game) return;
  const com::ComPtr<ISimulatorGame> hold = com::ComPtr<ISimulatorGame>::Adopt(game);
  com::ComPtr<ILessonRoleTemplate> templ;
  if (FAILED(game->GetRoleTemplate(templ.Put())) || !templ) return;
  const uint32_t berezino = 0x7F000002;
  uint8_t from[4];
  std::memcpy(from, &berezino, 4);
  tagGameRole* roles = nullptr;
  int32_t count = 0;
  if (FAILED(templ->GetParticipantRoles(from, &roles, &count)) || !roles || count <= 0) {
    CoTaskMemFree(roles);
    return;
  }
  ParticipantAddress* known = nullptr;
  int32_t knownCount = 0;
  templ->GetParticipant(&known, &knownCount);
  std::vector<uint8_t> all(static_cast<size_t>(knownCount) * 4 + 4);
  if (known && knownCount > 0) std::memcpy(all.data(), known, static_cast<size_t>(knownCount) * 4);
  std::memcpy(all.data() + static_cast<size_t>(knownCount) * 4, ip, 4);
  CoTaskMemFree(known);
  templ->SetParticipant(reinterpret_cast<ParticipantAddress*>(all.data()), knownCount + 1);
  templ->SetParticipantRoles(ip, roles, count);
  CoTaskMemFree(roles);
}

void AddTestPupil(IGameManager* games, IParticipantManager* parts) {
  const char* given = std::getenv("VEL_TEST_PUPIL");
  if (!given || !std::strchr(given, ':')) return;
  const std::string text(given);
  const std::string dotted = text.substr(0, text.find(':'));
  const int32_t id = std::atoi(text.c_str() + text.find(':') + 1);
  in_addr a{};
  if (inet_pton(AF_INET, dotted.c_str(), &a) != 1) return;
  const uint32_t host = ntohl(a.s_addr);
  uint8_t ip[4];
  std::memcpy(ip, &host, 4);
  // The role first: the participant is added without an id and a fresh
  // time only below, and the notification thread's clean-up may take a
  // record without them away in the meantime, so that gap is kept short.
  GiveSampleRole(games, ip);
  // The records keep names in UTF-8, as the log-on gives them.
  const std::u8string_view utf8Name = u8"Ученик Петров";
  std::vector<uint8_t> name(utf8Name.begin(), utf8Name.end());
  name.push_back(0);
  parts->AddActiveParticipant(ip, name.data(), static_cast<int32_t>(name.size()));
  tagPartData p{};
  int32_t at = -1;
  if (parts->GetPupilByIP(ip, &p, &at) != S_OK) return;
  p.DB_id = id;
  p.last_update = static_cast<int64_t>(std::time(nullptr));
  p.roles_count = 1;
  p.roles[0] = tagGameRole{};
  p.roles[0].type = kRoleStation;
  std::strcpy(p.roles[0].RoleName, "ДСП");
  std::strcpy(p.roles[0].StationName, "Березино");
  p.roles[0].StationESR = 12340;
  p.roles[0].StationNum = 1;
  parts->SetPart(at, &p);
}

class TestPickwell final : public com::ComObject<IPickwell> {
 public:
  HRESULT SelectGame(IUnknown* controller, IUnknown*, GUID* polygonOut, int32_t, int32_t) override {
    if (!controller || !polygonOut) return E_POINTER;
    com::ComPtr<IGameManager> games;
    com::ComPtr<IParticipantManager> parts;
    if (FAILED(controller->QueryInterface(IGameManager::iid, games.PutVoid())) ||
        FAILED(controller->QueryInterface(IParticipantManager::iid, parts.PutVoid())))
      return S_FALSE;
    GUID polygon{}, lesson{}, game{};
    if (!com::ParseGuid(kSamplePolygon, polygon) || !com::ParseGuid(kSampleLesson, lesson)) return S_FALSE;
    if (const char* saved = std::getenv("VEL_TEST_SAVED_GAME")) {
      // The saved-game page: that saved game, started again.
      GUID savedGame{};
      if (!com::ParseGuid(saved, savedGame) || StartSavedGame(controller, savedGame, &game) != S_OK) return S_FALSE;
    } else {
      if (games->AddNewGame(&polygon, &lesson, &game) != S_OK) return S_FALSE;
      if (games->SetActiveGame() != S_OK) return S_FALSE;
    }
    // The participants are those of the active game.
    AddTestPupil(games.Get(), parts.Get());
    *polygonOut = polygon;
    return S_OK;
  }
};

const com::ServerClass kClass{CLSID_NSPickwell, kNSPickwellProgId, "NSPickwell Class", "Apartment"};

}  // namespace

COM_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& riid, void** ppv) {
  if (clsid == CLSID_NSPickwell) return com::CreateClassFactory<TestPickwell>(riid, ppv);
  if (ppv) *ppv = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}
COM_EXPORT HRESULT DllCanUnloadNow() { return com::CanUnloadNow(); }
COM_EXPORT HRESULT DllRegisterServer() { return com::RegisterServerClass(kClass, COM_THIS_LIBRARY); }
COM_EXPORT HRESULT DllUnregisterServer() { return com::UnregisterServerClass(kClass); }
