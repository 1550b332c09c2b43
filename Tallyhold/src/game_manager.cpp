// IDBGameManager: the current game. The game records, events, station modes
// and saved games are not available in this build yet: those methods answer
// E_NOTIMPL.
#include "ReportsDBManager.h"

namespace tallyhold {

HRESULT ReportsDBManager::GetGameID(I4* game_id) {
  if (!game_id) return E_POINTER;
  Lock lock(mutex_);
  *game_id = game_id_;
  return S_OK;
}

HRESULT ReportsDBManager::SetGameID(I4 game_id) {
  Lock lock(mutex_);
  game_id_ = game_id;
  return S_OK;
}

HRESULT ReportsDBManager::GetGameInfo(tagCommonGameTable*) { return E_NOTIMPL; }
HRESULT ReportsDBManager::GetAllGames(GUID**, I4*, I4) { return E_NOTIMPL; }
HRESULT ReportsDBManager::GetGameDescrByGUID(GUID*, UI1**, I4*, UI1**, I4*) { return E_NOTIMPL; }
HRESULT ReportsDBManager::GetSavedGameIDByName(UI1**, I4*, I4*) { return E_NOTIMPL; }
HRESULT ReportsDBManager::GameNameExists(UI1*, I4, I4*) { return E_NOTIMPL; }
HRESULT ReportsDBManager::PreInitializeCommonGame(tagCommonGameTable*, I4) { return E_NOTIMPL; }
HRESULT ReportsDBManager::PostInitializeBeginTime(I8) { return E_NOTIMPL; }
HRESULT ReportsDBManager::PostInitializeEndTime(I8) { return E_NOTIMPL; }
HRESULT ReportsDBManager::SetSavedGame(GUID*, UI1*, I4, UI1*, I4, I4*, I4) { return E_NOTIMPL; }
HRESULT ReportsDBManager::AddEvent(tagEventsTable*) { return E_NOTIMPL; }
HRESULT ReportsDBManager::SetCurrentTime(I8) { return E_NOTIMPL; }
HRESULT ReportsDBManager::DuplicateGame(I4*) { return E_NOTIMPL; }
HRESULT ReportsDBManager::AddStationMode(I4, I4, I8) { return E_NOTIMPL; }
HRESULT ReportsDBManager::SaveMaket(I4, UI1*, I4) { return E_NOTIMPL; }
HRESULT ReportsDBManager::MakeLog(I4) { return E_NOTIMPL; }
HRESULT ReportsDBManager::CompleteRemoveGameByGUID(GUID*) { return E_NOTIMPL; }
HRESULT ReportsDBManager::CleanUpGameByID(I4) { return E_NOTIMPL; }
HRESULT ReportsDBManager::CompleteRemoveSavedGameByID(I4) { return E_NOTIMPL; }

}  // namespace tallyhold
