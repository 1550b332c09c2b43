/*
 * Stands between the wizard-side interfaces and the simulator storage: most calls fetch the
 * storage pointer and pass the request on, failing when Init has not yet supplied one. Init
 * creates the storage, builds a catalogue of which polygon holds which lessons and then deals with
 * a game left over from a bad end. The lesson calls use that catalogue to find the polygon the
 * storage needs. SetActiveGame loads the running game, its role template and its participants'
 * addresses into shared members. These members are guarded by mutex_, and participant changes
 * reach the subscribed sinks through Fire.
 */
#include "controller.h"

#include "records.h"

#include "com/bstr.h"
#include "platform/codepage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace orchestrix {

// The order here is the order in which a local cursor walks the kinds. Advance holds the length 35
// as a number of its own, so a change to the array has to be made there too.
const PostedDataEnum kPostedDataKindsLocal[35] = {
    INIFILE,         COMPOSITION,       TOPOLOGY,       NORMGRA,         VVPVX,
    HILLINIT,        DEPOGDINIT,        WNDFOLD,        VVODNTXT,        JETFAULT,
    JETFAULTTEMPL,   SPECIALMESSAGES,   PEINIT,         GAMESAV,         HEMGRA,
    ACTION,          DBMNS_0,           PostedDataEnum(18), PostedDataEnum(19), PostedDataEnum(20),
    PostedDataEnum(21), PostedDataEnum(22), PostedDataEnum(23), PostedDataEnum(24), PostedDataEnum(25),
    DBMNS_9,         SHIPYARDINIT,      TYPECARGO,      NORM_GU_GR,      NORM_GU_PR,
    NORM_GU_PS,      FILE_MODELINFO,    FILE_MODELPULT, MAKET_TRANSIT,   ESN_NAME,
};
// The kinds for a remote client, a part of the local list in the same relative order; its length
// 12 is repeated in Advance.
const PostedDataEnum kPostedDataKindsRemote[12] = {INIFILE, COMPOSITION, TOPOLOGY,     NORMGRA,    VVPVX,      WNDFOLD,
                                                   SHIPYARDINIT, TYPECARGO, NORM_GU_GR, NORM_GU_PR, NORM_GU_PS, ESN_NAME};

namespace {

// The storage hands names and descriptions out in its code page (1251);
// they leave this interface as UTF-8, as the wizard reads them. The text is
// read up to its zero, never past the storage's length.
void StorageTextToUtf8(uint8_t** text, int32_t* length) {
  // A null text is left alone, which lets callers convert both answers even after a call that
  // filled just one of them.
  if (!*text) return;
  size_t n = 0;
  while (n < static_cast<size_t>(std::max(*length, 0)) && (*text)[n] != 0) ++n;
  // The conversion makes its own copy, so it has to come before the storage's buffer is freed.
  const std::string utf8 = plat::ToUtf8(std::string_view(reinterpret_cast<const char*>(*text), n));
  CoTaskMemFree(*text);
  *length = 0;
  *text = static_cast<uint8_t*>(CoTaskMemAlloc(utf8.size() + 1));
  // When the allocation fails, the caller gets a null text with length 0, since both were reset
  // before.
  if (!*text) return;
  // The terminator is copied and counted: "abc" gives a length of 4, and three Cyrillic letters,
  // two bytes each in UTF-8, give 7.
  std::memcpy(*text, utf8.c_str(), utf8.size() + 1);
  *length = static_cast<int32_t>(utf8.size() + 1);
}

// Both texts of a name-and-description answer.
HRESULT NameAndDescriptionToUtf8(HRESULT hr, uint8_t** name, int32_t* nameLen, uint8_t** descr, int32_t* descrLen) {
  // Runs whatever hr says, so a name already read before the description failed also leaves as
  // UTF-8; hr itself is passed through unchanged.
  StorageTextToUtf8(name, nameLen);
  StorageTextToUtf8(descr, descrLen);
  return hr;
}

bool IsNull(const GUID& g) {
  static const GUID zero{};
  return g == zero;
}

// The recovery question has nobody to answer it in this library: it is
// written out, and its default button (Yes) is taken, which keeps the game
// that was running.
bool AskRecovery(const std::string& text1251, const std::string& caption1251) {
  std::fprintf(stderr, "%s: %s\n", plat::ToUtf8(caption1251).c_str(), plat::ToUtf8(text1251).c_str());
  return true;
}

}  // namespace

// ---- cursors -----------------------------------------------------------------

PostedDataEnum NSController::PostedDataCursor::Current() const {
  // A negative position marks a finished cursor, for which there is no kind to look up.
  if (position < 0) return NO_DATA_;
  return local ? kPostedDataKindsLocal[position] : kPostedDataKindsRemote[position];
}

// Moves to the next kind. From position 34 of the local list, or 11 of the remote one, it goes to
// -1 and answers false, and it stays there on later calls.
bool NSController::PostedDataCursor::Advance() {
  const int size = local ? 35 : 12;
  if (position < 0 || position + 1 >= size) {
    position = -1;
    return false;
  }
  ++position;
  return true;
}

// ---- life ----------------------------------------------------------------------

NSController::NSController() : language_(LanguageFromSettings()) {}

// The storage is told to free its memory while it is still referenced; the template and the game
// follow, and the event sinks are dropped last.
NSController::~NSController() {
  cursors_.clear();
  if (storage_) storage_->FreeMemory();
  storage_.Reset();
  roleTemplate_.Reset();
  activeGame_.Reset();
  events_.UnadviseAll();
}

// Returns a counted copy taken under the lock. Callers then work on the storage without holding
// mutex_, and their object stays alive even if Init puts another one in its place meanwhile.
com::ComPtr<ISimulatorStorage> NSController::Storage() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return storage_;
}

com::ComPtr<ISimulatorGame> NSController::ActiveGame() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return activeGame_;
}

// A copy for the same reason: the caller can walk the list while the controller changes its own.
std::vector<tagPartData> NSController::Participants() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return participants_;
}

// ---- IGeneralInformator ----------------------------------------------------------

HRESULT NSController::GetSubstrateBitmap(BSTR* bmpFile) {
  auto s = Storage();
  if (!s) return E_FAIL;
  return s->GetSubstrateBitmap(bmpFile);
}

HRESULT NSController::GetAllPolygon(GUID** ppPolyID, int32_t* pCount) {
  auto s = Storage();
  if (!s) return E_FAIL;
  return s->GetAllPolygon(ppPolyID, pCount);
}

HRESULT NSController::GetPolygon(GUID* polyID, uint8_t** pName, int32_t* pNameLen, uint8_t** pDescr,
                                 int32_t* pDescrLen) {
  // The outputs are checked and cleared before anything can fail, so on an early return the caller
  // finds null texts and zero lengths.
  if (!pName || !pNameLen || !pDescr || !pDescrLen) return E_POINTER;
  *pName = *pDescr = nullptr;
  *pNameLen = *pDescrLen = 0;
  auto s = Storage();
  if (!s) return E_FAIL;
  com::ComPtr<IManagerLesson> polygon;
  HRESULT hr = s->GetPolygon(polyID, polygon.Put());
  // A success code without an object counts as a failure too, since the pointer is used right
  // after.
  if (FAILED(hr) || !polygon) return FAILED(hr) ? hr : E_FAIL;
  // The calls below take the address of an interface pointer, so they get a local copy and cannot
  // change the member.
  IUnknown* reports = reports_;
  hr = polygon->GetName(pName, pNameLen, &reports);
  if (FAILED(hr)) return NameAndDescriptionToUtf8(hr, pName, pNameLen, pDescr, pDescrLen);
  hr = polygon->GetDescription(pDescr, pDescrLen, &reports);
  // Any success code becomes S_OK here, while a failure is passed on as it is.
  return NameAndDescriptionToUtf8(FAILED(hr) ? hr : S_OK, pName, pNameLen, pDescr, pDescrLen);
}

HRESULT NSController::GetAllLesson(GUID* polyID, GUID** ppLesID, int32_t* pCount) {
  auto s = Storage();
  if (!s) return E_FAIL;
  com::ComPtr<IManagerLesson> polygon;
  const HRESULT hr = s->GetPolygon(polyID, polygon.Put());
  if (FAILED(hr) || !polygon) return FAILED(hr) ? hr : E_FAIL;
  return polygon->GetAllLesson(ppLesID, pCount);
}

HRESULT NSController::GetLesson(GUID* lesID, uint8_t** pName, int32_t* pNameLen, uint8_t** pDescr,
                                int32_t* pDescrLen) {
  if (!lesID || !pName || !pNameLen || !pDescr || !pDescrLen) return E_POINTER;
  *pName = *pDescr = nullptr;
  *pNameLen = *pDescrLen = 0;
  GUID polygonId{};
  // A lesson can be fetched only through its polygon, but the caller gives just the lesson's id.
  // The first polygon in the catalogue that lists it is taken, and a lesson unknown since Init is
  // refused.
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const PolygonLessons& p : catalogue_)
      if (std::find(p.lessons.begin(), p.lessons.end(), *lesID) != p.lessons.end()) {
        polygonId = p.polygon;
        found = true;
        break;
      }
  }
  // The lock was released with the block above, so the storage is not called while mutex_ is held.
  auto s = Storage();
  if (!found || !s) return E_FAIL;
  com::ComPtr<IManagerLesson> polygon;
  HRESULT hr = s->GetPolygon(&polygonId, polygon.Put());
  if (FAILED(hr) || !polygon) return FAILED(hr) ? hr : E_FAIL;
  IUnknown* reports = reports_;
  com::ComPtr<ISimulatorLesson> lesson;
  hr = polygon->GetLesson(lesID, lesson.Put(), &reports);
  if (FAILED(hr) || !lesson) return FAILED(hr) ? hr : E_FAIL;
  hr = lesson->GetName(pName, pNameLen, &reports);
  if (FAILED(hr)) return NameAndDescriptionToUtf8(hr, pName, pNameLen, pDescr, pDescrLen);
  hr = lesson->GetDescription(pDescr, pDescrLen, &reports);
  return NameAndDescriptionToUtf8(FAILED(hr) ? hr : S_OK, pName, pNameLen, pDescr, pDescrLen);
}

// The same lesson may be listed under several polygons. All of them are collected and tried in
// turn, without stopping at the first that answers.
HRESULT NSController::GetRoleTemplate(GUID* lesID, ILessonRoleTemplate** ppTempl) {
  if (!lesID || !ppTempl) return E_POINTER;
  *ppTempl = nullptr;
  std::vector<GUID> polygons;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const PolygonLessons& p : catalogue_)
      if (std::find(p.lessons.begin(), p.lessons.end(), *lesID) != p.lessons.end()) polygons.push_back(p.polygon);
  }
  auto s = Storage();
  if (polygons.empty() || !s) return E_FAIL;
  HRESULT result = E_FAIL;
  for (GUID poly : polygons) {
    com::ComPtr<IManagerLesson> polygon;
    result = s->GetPolygon(&poly, polygon.Put());
    if (FAILED(result) || !polygon) continue;
    IUnknown* reports = reports_;
    com::ComPtr<ISimulatorLesson> lesson;
    result = polygon->GetLesson(lesID, lesson.Put(), &reports);
    if (FAILED(result) || !lesson) continue;
    // A template from an earlier polygon is released before a later one takes its place, or its
    // reference would be lost.
    if (*ppTempl) (*ppTempl)->Release();
    *ppTempl = nullptr;
    result = lesson->GetRoleTemplate(ppTempl);
  }
  return result;
}

HRESULT NSController::GetAllGame(GUID** ppGameID, int32_t* pCount, int32_t is_local) {
  auto s = Storage();
  if (!s) return E_FAIL;
  // The flag is turned round for the storage: 0 is passed on as 1, and any other value as 0.
  return s->GetAllGames(ppGameID, pCount, is_local == 0 ? 1 : 0);
}

HRESULT NSController::GetGame(GUID* gameID, uint8_t** pName, int32_t* pNameLen, uint8_t** pDescr,
                              int32_t* pDescrLen) {
  if (!pName || !pNameLen || !pDescr || !pDescrLen) return E_POINTER;
  *pName = *pDescr = nullptr;
  *pNameLen = *pDescrLen = 0;
  auto s = Storage();
  if (!s) return E_FAIL;
  HRESULT hr = s->GetGameName(gameID, pName, pNameLen);
  if (FAILED(hr)) return NameAndDescriptionToUtf8(hr, pName, pNameLen, pDescr, pDescrLen);
  hr = s->GetGameDescription(gameID, pDescr, pDescrLen);
  return NameAndDescriptionToUtf8(hr, pName, pNameLen, pDescr, pDescrLen);
}

HRESULT NSController::ActivateWorkingFlag() {
  std::lock_guard<std::mutex> lock(mutex_);
  workingFlag_ = 1;
  return S_OK;
}

HRESULT NSController::GetWorkingFlag(int32_t* fl) {
  if (!fl) return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  *fl = workingFlag_;
  return S_OK;
}

HRESULT NSController::ResetParticipant(const uint8_t ip[4]) {
  // With no active game there is no name to reset, and that counts as success.
  if (!ActiveGame()) return S_OK;
  auto s = Storage();
  GUID prev{};
  if (!s || FAILED(s->GetPrevStartedGameID(&prev))) return E_FAIL;
  ISimulatorGame* game = nullptr;
  if (FAILED(s->GetGame(&prev, &game)) || !game) return E_FAIL;
  game->ResetParticipantName(ip);
  return S_OK;
}

HRESULT NSController::Init(IUnknown** repdb, int16_t* valid_poly_id, int32_t id_len, int32_t is_local) {
  // Answers before any state is touched, so a call without the argument leaves an earlier
  // initialisation as it was.
  if (!repdb) return S_FALSE;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    regWindowFlag_ = registrationEnable_ = refreshFlag_ = workingFlag_ = 0;
    // An empty pointer behind repdb keeps the reports object given by an earlier call.
    if (*repdb) reports_ = *repdb;
    isLocal_ = is_local;
  }
  com::ComPtr<ISimulatorStorage> storage;
  if (const HRESULT hr = com::CreateInstance(CLSID_SimulatorStorage, storage); FAILED(hr) || !storage)
    return FAILED(hr) ? hr : E_FAIL;
  IUnknown* reports = reports_;
  storage->Init(&reports, valid_poly_id, id_len);

  // Built in a local variable while the storage is asked, and moved into the member at the end, so
  // other threads see the old catalogue or the complete new one.
  std::vector<PolygonLessons> catalogue;
  GUID* polygons = nullptr;
  int32_t count = 0;
  if (SUCCEEDED(storage->GetAllPolygon(&polygons, &count)) && polygons)
    for (int32_t i = 0; i < count; ++i) {
      GUID id = polygons[i];
      com::ComPtr<IManagerLesson> polygon;
      // A polygon that cannot be opened is left out, and the rest are still read.
      if (FAILED(storage->GetPolygon(&id, polygon.Put())) || !polygon) continue;
      PolygonLessons entry{id, {}};
      GUID* lessons = nullptr;
      int32_t n = 0;
      // The ids are copied, so the returned array can be freed straight after; a polygon whose
      // lessons cannot be listed stays in the catalogue with none.
      if (SUCCEEDED(polygon->GetAllLesson(&lessons, &n)) && lessons) entry.lessons.assign(lessons, lessons + n);
      CoTaskMemFree(lessons);
      catalogue.push_back(std::move(entry));
    }
  CoTaskMemFree(polygons);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The storage and its catalogue are replaced under one lock, so a lesson is not looked up in
    // the catalogue of another storage.
    storage_ = storage;
    catalogue_ = std::move(catalogue);
  }
  // Has to come after storage_ is set, because Recover fetches it through Storage().
  return Recover();
}

// A game left in the temporary folder by a run that ended badly: kept as a
// saved game when the teacher wants it (a layout game never is), removed
// otherwise, together with the game started before.
HRESULT NSController::Recover() {
  auto s = Storage();
  GUID temp{};
  int32_t layout = 0;
  // No temporary game means that the last run ended normally, and there is nothing to recover.
  if (FAILED(s->GetTempGameInfo(&temp, &layout)) || IsNull(temp)) return S_OK;
  GUID prev{};
  if (FAILED(s->GetPrevStartedGameID(&prev))) return E_FAIL;
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  // Indexed by tm_wday, where 0 is Sunday, hence the order beginning with Вс.
  static const char16_t* const kWeekdays[7] = {u"Вс", u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб"};
  // The translated text serves as the snprintf format below, so a translation must keep the same
  // conversions in the same order: two numbers, a string, three numbers.
  const std::string format = AnsiText(LocalizedText(u"без названия (%02d:%02d %s %02d:%02d:%02d)", language_), language_);
  const std::string weekday = AnsiText(LocalizedText(kWeekdays[t.tm_wday % 7], language_), language_);
  char name[200];
  // tm_mon counts from 0 and tm_year from 1900, so 0 and 100 are printed as 01 and 2000. A longer
  // result is cut to the 199 bytes that fit before the terminator.
  std::snprintf(name, sizeof name, format.c_str(), t.tm_hour, t.tm_min, weekday.c_str(), t.tm_mday, t.tm_mon + 1,
                t.tm_year + 1900);
  bool recover = false;
  // For a layout game the question is skipped and recover stays false, which leads to the removal
  // below.
  if (layout == 0) {
    const char16_t* question =
        u"Программа запущена после серьезной ошибки.\nВосстановить последнюю игру среди сохраненных\nпод именем "
        u"\"%s\" ?";
    const std::string q = LocalizedNarrow(LocalizedText(question, language_), language_);
    char text[600];
    std::snprintf(text, sizeof text, q.c_str(), name);
    recover = AskRecovery(text, LocalizedNarrow(u"Восстановление", language_));
  }
  if (recover) {
    // The name's length is passed without its terminator.
    s->RecoverGame(&prev, &temp, reinterpret_cast<uint8_t*>(name), static_cast<int32_t>(std::strlen(name)));
  } else {
    s->CleanUpActiveGame();
    s->RemoveGame(&prev);
  }
  // The temporary game goes in both cases, after RecoverGame has had its chance to use it; if it
  // stayed, the next Init would find it again.
  s->RemoveGame(&temp);
  return S_OK;
}

HRESULT NSController::GetSimulatorStorage(IUnknown** ppSS) {
  if (!ppSS) return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  *ppSS = storage_.Get();
  return S_OK;
}

HRESULT NSController::GenerateGameRecord(GUID less_guid) {
  auto s = Storage();
  return s ? s->GenerateGameRecord(less_guid) : E_FAIL;
}

HRESULT NSController::ClearError() {
  auto s = Storage();
  return s ? s->ClearError() : E_FAIL;
}

HRESULT NSController::IsLocal() {
  std::lock_guard<std::mutex> lock(mutex_);
  // S_FALSE is also a success code, so a caller has to compare with S_OK; SUCCEEDED is true for
  // both answers.
  return isLocal_ != 0 ? S_OK : S_FALSE;
}

// ---- IGameManager ------------------------------------------------------------------

HRESULT NSController::GetGame(GUID* gameID, ISimulatorGame** pSM, GUID* polyID) {
  if (!pSM) return E_POINTER;
  *pSM = nullptr;
  auto s = Storage();
  if (!s) return E_FAIL;
  HRESULT hr = s->GetGame(gameID, pSM);
  // When the storage reports success but gives no game, the answer becomes S_FALSE, so a plain
  // S_OK is not returned with a null pointer.
  if (!*pSM) return FAILED(hr) ? hr : S_FALSE;
  // The polygon's id is optional, and when it is asked for, that call's result becomes the answer.
  if (polyID) hr = s->GetPolygonFromGame(pSM, polyID);
  return hr;
}

HRESULT NSController::GetActiveGame(ISimulatorGame** pSM) {
  if (!pSM) return E_POINTER;
  *pSM = nullptr;
  auto s = Storage();
  if (!s) return E_FAIL;
  const HRESULT hr = s->GetActiveGame(pSM);
  // The storage keeps its game; the caller gets a reference of its own.
  if (*pSM) (*pSM)->AddRef();
  return hr;
}

// Makes the storage's current game the controller's own: it drops the old temporary game,
// registers the autosaved one, then loads the role template and the addresses of the participants.
HRESULT NSController::SetActiveGame() {
  auto s = Storage();
  if (!s) return E_FAIL;
  s->RemoveTempGame();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared before the steps that may fail, so an early return does not leave the previous
    // game's addresses and roles behind.
    gameAddresses_.clear();
    roleTemplate_.Reset();
  }
  if (const HRESULT hr = s->AddAutoSavedGame(); FAILED(hr)) return hr;
  ISimulatorGame* active = nullptr;
  if (const HRESULT hr = s->GetActiveGame(&active); FAILED(hr) || !active) return FAILED(hr) ? hr : E_FAIL;
  com::ComPtr<ISimulatorGame> game(active);
  com::ComPtr<ILessonRoleTemplate> templ;
  // Without a role template the game still becomes the active one, but the caller gets E_FAIL and
  // no addresses are known.
  if (FAILED(game->GetRoleTemplate(templ.Put())) || !templ) {
    std::lock_guard<std::mutex> lock(mutex_);
    activeGame_ = game;
    return E_FAIL;
  }
  ParticipantAddress* addresses = nullptr;
  int32_t count = 0;
  const HRESULT hr = templ->GetParticipant(&addresses, &count);
  // Taken after the calls to the game and the template and held to the end, so the game, its
  // template and the addresses change together for other threads.
  std::lock_guard<std::mutex> lock(mutex_);
  activeGame_ = game;
  roleTemplate_ = templ;
  // The game and the template are already set at this point; a failure leaves just the address
  // list empty.
  if (FAILED(hr)) {
    CoTaskMemFree(addresses);
    return hr;
  }
  // A null array is passed over even if the count is positive.
  for (int32_t i = 0; addresses && i < count; ++i) gameAddresses_.push_back(AddressOf(addresses[i]));
  CoTaskMemFree(addresses);
  return S_OK;
}

HRESULT NSController::RemoveGame(GUID* gameID) {
  auto s = Storage();
  return s ? s->RemoveGame(gameID) : E_FAIL;
}

HRESULT NSController::GetPolyLessGUIDs(GUID* polyID, GUID* lesID, GUID* pGameID) {
  auto s = Storage();
  return s ? s->GetPolyLessGUIDs(polyID, lesID, pGameID) : E_FAIL;
}

HRESULT NSController::AddNewGame(GUID* polyID, GUID* lesID, GUID* pGameID) {
  auto s = Storage();
  return s ? s->AddNewGame(polyID, lesID, pGameID) : E_FAIL;
}

HRESULT NSController::AddSavedGame(GUID* pGameID) {
  auto s = Storage();
  return s ? s->AddSavedGame(pGameID) : E_FAIL;
}

// ---- IConnectionPointContainer ---------------------------------------------------------

HRESULT NSController::EnumConnectionPoints(IEnumConnectionPoints** out) {
  return com::EnumConnectionPointsOf({&events_}, out);
}

HRESULT NSController::FindConnectionPoint(const IID& riid, IConnectionPoint** out) {
  return com::FindConnectionPointIn({&events_}, riid, out);
}

// Passes the changes on in the order they were collected, one event to the sinks before the next.
// Add and Update carry the participant's record, Remove its index. mutex_ is not taken here.
void NSController::Fire(const std::vector<Event>& events) {
  for (const Event& e : events)
    events_.Fire([&](IAddRemovePartNotify* sink) {
      switch (e.kind) {
        case Event::Add:
          sink->ParticipantAdd(e.part);
          break;
        case Event::Update:
          sink->ParticipantUpdate(e.part);
          break;
        case Event::Remove:
          sink->ParticipantRemove(e.index);
          break;
      }
    });
}

}  // namespace orchestrix
