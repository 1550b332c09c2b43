#pragma once
// Starting a saved game on the game controller, as the game wizard's
// saved-game page does when it finishes: a new game is made from the saved
// game's files in the results database (`IGameManager::AddSavedGame`) and
// becomes the active game. Its stream then hands every workstation the
// game-state file ("savedata.sd", named under [вводные] "СохрДанные" of its
// settings) and the record store's files, and the workstation's loading
// restores the game from them.
#include "com/Orchestrix.h"

// `controller`: an NSController on which IGeneralInformator::Init was
// called. `saved`: the saved game's GUID. On S_OK `started` (when given)
// holds the new game's GUID and `polygon` (when given) its polygon's.
inline HRESULT StartSavedGame(IUnknown* controller, const GUID& saved, GUID* started = nullptr,
                              GUID* polygon = nullptr) {
  if (!controller) return E_POINTER;
  IGameManager* games = nullptr;
  if (FAILED(controller->QueryInterface(IGameManager::iid, reinterpret_cast<void**>(&games))) || !games)
    return E_NOINTERFACE;
  GUID game = saved;
  HRESULT hr = games->AddSavedGame(&game);
  if (hr == S_OK) hr = games->SetActiveGame();
  if (hr == S_OK && polygon) {
    GUID lesson{}, of = saved;
    hr = games->GetPolyLessGUIDs(polygon, &lesson, &of);
  }
  games->Release();
  if (hr == S_OK && started) *started = game;
  return hr;
}
