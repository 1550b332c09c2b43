/*
 * Answers the queries of the simulator's storage from three sources: identifiers read from INI
 * files under the storage root, games held in memory, and the database managers reached through
 * the reports object. The catalogue is loaded once in the constructor, while the reports object
 * has to be supplied through Init before the database queries can give data. mutex_ guards the
 * reports pointer, the cached bitmap path and the lookups of games. Lists and texts handed out
 * become the caller's to free, whereas games stay owned by the storage.
 */
#include "storage.h"

#include "error_log.h"
#include "records.h"
#include "roles_text.h"
#include "storage_paths.h"

#include "com/Tallyhold.h"

#include <cstring>

namespace vaultkeep {

// Both identifiers are cleared first, so an unreadable root leaves them zero and nothing of an
// earlier load remains.
void GameCatalogue::Load() {
  activeGame = GUID{};
  tempGame = GUID{};
  std::string root;
  if (!ReadStorageRoot(root)) return;
  const std::string temp = BoundedPathJoin(BoundedPathJoin(root, "CURRENT"), "game.ini");
  if (PathExists(temp)) ReadIdentifier(temp, tempGame);
  const std::string prev = BoundedPathJoin(root, "game_prev.ini");
  // Clearing again keeps the identifier zero whatever a failed read has left in it.
  if (!ReadIdentifier(prev, activeGame)) activeGame = GUID{};
}

SimulatorStorage::SimulatorStorage() : catalogue_(std::make_unique<GameCatalogue>()) { catalogue_->Load(); }

SimulatorStorage::~SimulatorStorage() {
  // This comes first, while the games and the catalogue still exist.
  CleanUpActiveGame();
  substrate_.reset();
  // The storage holds the one reference of each game it made; the end of the
  // active and of the temporary game deletes their folders. The fresh games
  // of named saves have lost their folders already and are released too, so
  // that no game object outlives the storage.
  for (auto& [guid, game] : games_)
    if (game) {
      game->Release();
      game = nullptr;
    }
  games_.clear();
  catalogue_.reset();
}

// Takes no lock itself; GetGame and GetActiveGame call it with mutex_ held. The pointer comes back
// without an added reference.
ISimulatorGame* SimulatorStorage::FindGame(const GUID& guid) {
  for (auto& [g, game] : games_)
    if (g == guid) return game;
  return nullptr;
}

// A null pointer inside repdb is accepted and leaves the reports object set earlier in place.
HRESULT SimulatorStorage::Init(IUnknown** repdb, int16_t*, int32_t) {
  if (!repdb) return S_FALSE;
  if (!*repdb) return S_OK;
  std::lock_guard<std::mutex> lock(mutex_);
  reports_ = *repdb;
  return S_OK;
}

HRESULT SimulatorStorage::GetSubstrateBitmap(BSTR* bmpFile) {
  if (!bmpFile) return E_POINTER;
  *bmpFile = nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  // The path is built once and kept. Each caller gets a copy of its own, so freeing it does not
  // touch the cached string.
  if (!substrate_) {
    std::string root;
    if (!ReadStorageRoot(root)) return E_FAIL;
    const std::string path = BoundedPathJoin(root, "substrate.bmp");
    if (path.empty()) return E_FAIL;
    substrate_.reset(com::BstrFrom1251(path));
    if (!substrate_) return E_OUTOFMEMORY;
  }
  *bmpFile = SysAllocStringLen(substrate_.get(), SysStringLen(substrate_.get()));
  return *bmpFile ? S_OK : E_OUTOFMEMORY;
}

namespace {

// A copy of a database GUID array in a block of our own; the database's
// array is freed.
void TakeGuids(GUID* from, int32_t count, GUID** out, int32_t* outCount) {
  *out = nullptr;
  *outCount = 0;
  if (from && count > 0) {
    // If the allocation fails, the outputs stay null and 0, and the database's array is freed all
    // the same.
    if (auto* copy = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID) * static_cast<size_t>(count)))) {
      std::memcpy(copy, from, sizeof(GUID) * static_cast<size_t>(count));
      *out = copy;
      *outCount = count;
    }
  }
  CoTaskMemFree(from);
}

}  // namespace

HRESULT SimulatorStorage::GetAllPolygon(GUID** ppPolyID, int32_t* pCount) {
  if (!ppPolyID || !pCount) return E_POINTER;
  *ppPolyID = nullptr;
  *pCount = 0;
  if (!catalogue_) return E_FAIL;
  {
    // The lock covers just the test and is released before the database is called.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!reports_) return E_FAIL;
  }
  auto polygons = Reports<IDBPolygonManager>();
  if (!polygons) return S_FALSE;
  GUID* ids = nullptr;
  int32_t count = 0;
  const HRESULT hr = polygons->GetAllPolygon(&ids, &count);
  TakeGuids(ids, count, ppPolyID, pCount);
  return hr;
}

// The polygon is handed to the caller before its Init runs. If Init fails, its error is returned
// but *ppPoly is set, so the caller still has to release the object.
HRESULT SimulatorStorage::GetPolygon(GUID* polyID, IManagerLesson** ppPoly) {
  if (!ppPoly) return E_POINTER;
  *ppPoly = nullptr;
  if (!catalogue_) return E_FAIL;
  com::ComPtr<IManagerLesson> polygon;
  if (FAILED(com::CreateInstance(CLSID_SimulatorPolygon, polygon)) || !polygon) return E_UNEXPECTED;
  IUnknown* reports = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    reports = reports_;
  }
  *ppPoly = polygon.Detach();
  return (*ppPoly)->Init(polyID, &reports);
}

// Without a database manager the result is an empty list and S_OK, not an error.
HRESULT SimulatorStorage::GetAllGames(GUID** ppGUID, int32_t* pCount, int32_t is_net) {
  if (!ppGUID || !pCount) return E_POINTER;
  *ppGUID = nullptr;
  *pCount = 0;
  if (auto games = Reports<IDBGameManager>()) {
    GUID* ids = nullptr;
    int32_t count = 0;
    games->GetAllGames(&ids, &count, is_net);
    TakeGuids(ids, count, ppGUID, pCount);
    // TakeGuids has already freed ids, so the caller's copy is passed on.
    RememberSavedGames(*ppGUID, *pCount);
  }
  return S_OK;
}

// The caller receives the storage's own pointer with no reference added. An unknown identifier
// gives S_FALSE and null.
HRESULT SimulatorStorage::GetGame(GUID* gameID, ISimulatorGame** pGame) {
  if (!pGame) return E_POINTER;
  *pGame = nullptr;
  if (!gameID) return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  *pGame = FindGame(*gameID);
  return *pGame ? S_OK : S_FALSE;
}

HRESULT SimulatorStorage::GetTempGameInfo(GUID* pGameID, int32_t* is_maket) {
  if (!pGameID || !is_maket) return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!catalogue_) return E_FAIL;
  *pGameID = catalogue_->tempGame;
  std::string root;
  // is_maket is written just when the root can be read, though the result is S_OK either way; the
  // caller should give it a value beforehand.
  if (ReadStorageRoot(root))
    *is_maket = PathExists(BoundedPathJoin(BoundedPathJoin(root, "CURRENT"), "modelinfo.ini")) ? 1 : 0;
  return S_OK;
}

HRESULT SimulatorStorage::GetPrevStartedGameID(GUID* pGameID) {
  if (!pGameID) return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  // A zero identifier is also returned with S_OK, so the caller has to test for it.
  if (!catalogue_) return E_FAIL;
  *pGameID = catalogue_->activeGame;
  return S_OK;
}

HRESULT SimulatorStorage::GetPolygonFromGame(ISimulatorGame** pSM, GUID* polyID) {
  if (!pSM || !*pSM || !polyID) return E_POINTER;
  return (*pSM)->GetCurrentPolygonGuid(polyID);
}

HRESULT SimulatorStorage::FreeMemory() {
  ClearPolygonCache();
  return S_OK;
}

// The database returns name and description together. The wanted one passes to the caller, who
// frees it, and the other is freed here, since nobody else would hold it. Both start as null, so a
// call that sets neither hands out null and 0.
HRESULT SimulatorStorage::GameDescription(GUID* game_guid, uint8_t** out, int32_t* length, bool wantName) {
  if (!out || !length) return E_POINTER;
  *out = nullptr;
  *length = 0;
  auto games = Reports<IDBGameManager>();
  if (!games) return E_FAIL;
  UI1 *name = nullptr, *descr = nullptr;
  I4 nameLen = 0, descrLen = 0;
  const HRESULT hr = games->GetGameDescrByGUID(game_guid, &name, &nameLen, &descr, &descrLen);
  if (wantName) {
    *out = name;
    *length = nameLen;
    CoTaskMemFree(descr);
  } else {
    *out = descr;
    *length = descrLen;
    CoTaskMemFree(name);
  }
  return hr;
}

HRESULT SimulatorStorage::GetGameName(GUID* game_guid, uint8_t** pName, int32_t* pLen) {
  return GameDescription(game_guid, pName, pLen, true);
}

HRESULT SimulatorStorage::GetGameDescription(GUID* game_guid, uint8_t** pDescr, int32_t* pLen) {
  return GameDescription(game_guid, pDescr, pLen, false);
}

HRESULT SimulatorStorage::GetPolyLessGUIDs(GUID* polyID, GUID* lesID, GUID* pGameID) {
  auto polygons = Reports<IDBPolygonManager>();
  if (!polygons) return E_FAIL;
  return polygons->GetPolyLessGUIDs(polyID, lesID, pGameID);
}

HRESULT SimulatorStorage::GetActiveGame(ISimulatorGame** pGame) {
  if (!pGame) return E_POINTER;
  *pGame = nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  // With no catalogue, or an active identifier that matches no game in memory, the output stays
  // null and the result is S_FALSE.
  if (catalogue_) *pGame = FindGame(catalogue_->activeGame);
  return *pGame ? S_OK : S_FALSE;
}

HRESULT SimulatorStorage::ClearError() {
  ClearStorageErrors();
  return S_OK;
}

HRESULT SimulatorStorage::setLanguage(int32_t lang) {
  SetStorageLanguage(lang);
  return S_OK;
}

}  // namespace vaultkeep
