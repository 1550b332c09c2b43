#pragma once
// The SimulatorStorage class and its catalogue of the active and the
// temporary game.
#include "com/Vaultkeep.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vaultkeep {

// The GUIDs of the active game (at start: the one "game_prev.ini" names) and
// of the temporary game (the one "CURRENT/game.ini" names).
struct GameCatalogue {
  GUID activeGame{};
  GUID tempGame{};
  // Reads both from the storage root; null GUIDs where nothing is found.
  void Load();
};

class SimulatorStorage final : public com::ComObject<ISimulatorStorage> {
 public:
  SimulatorStorage();
  ~SimulatorStorage() override;

  HRESULT Init(IUnknown** repdb, int16_t* valid_poly_id, int32_t id_len) override;
  HRESULT GetSubstrateBitmap(BSTR* bmpFile) override;
  HRESULT GetAllPolygon(GUID** ppPolyID, int32_t* pCount) override;
  HRESULT GetPolygon(GUID* polyID, IManagerLesson** ppPoly) override;
  HRESULT GetAllGames(GUID** ppGUID, int32_t* pCount, int32_t is_net) override;
  HRESULT GetGame(GUID* gameID, ISimulatorGame** pGame) override;
  HRESULT RemoveGame(GUID* gameID) override;
  HRESULT RecoverGame(GUID* saved_game, GUID* auto_saved_game, uint8_t* recov_name, int32_t count) override;
  HRESULT AddAutoSavedGame() override;
  HRESULT RemoveTempGame() override;
  HRESULT GetTempGameInfo(GUID* pGameID, int32_t* is_maket) override;
  HRESULT GetPrevStartedGameID(GUID* pGameID) override;
  HRESULT GetPolygonFromGame(ISimulatorGame** pSM, GUID* polyID) override;
  HRESULT FreeMemory() override;
  HRESULT GetGameName(GUID* game_guid, uint8_t** pName, int32_t* pLen) override;
  HRESULT GetGameDescription(GUID* game_guid, uint8_t** pDescr, int32_t* pLen) override;
  HRESULT GetPolyLessGUIDs(GUID* polyID, GUID* lesID, GUID* pGameID) override;
  HRESULT AddNewGame(GUID* polyID, GUID* lesID, GUID* pGameID) override;
  HRESULT AddSavedGame(GUID* polyID) override;
  HRESULT GetAutoSavedGameName(uint8_t** pName, int32_t* pLen) override;
  HRESULT GetAutoSavedGameDescr(uint8_t** pDescr, int32_t* pLen, int64_t game_time) override;
  HRESULT SaveGame(int32_t autosaving, uint8_t* path, int32_t pCount, int32_t speed_up, uint8_t* hwnd,
                   int32_t handle_len, uint8_t* nameText, int32_t nameSize, uint8_t* descrText,
                   int32_t descr_size) override;
  HRESULT CleanUpActiveGame() override;
  HRESULT GenerateGameRecord(GUID less_guid) override;
  HRESULT GetActiveGame(ISimulatorGame** pGame) override;
  HRESULT ClearError() override;
  HRESULT setLanguage(int32_t lang) override;

  // The slot after the 27 methods: the fresh game of a named save, made from
  // the active game's polygon and lesson (the active game stays active).
  virtual HRESULT SaveGameRecord(int32_t game_id, uint8_t* name, int32_t nameLen, uint8_t* descr, int32_t descrLen,
                                 GUID* newGame);

 private:
  // The reports object's interface, or null (also without a reports object).
  template <class I>
  com::ComPtr<I> Reports();
  HRESULT GameDescription(GUID* game_guid, uint8_t** out, int32_t* length, bool wantName);
  ISimulatorGame* FindGame(const GUID& guid);
  ISimulatorGame* FindGameLocked(const GUID& guid);
  IUnknown* ReportsObject();
  HRESULT CreateGame(com::ComPtr<ISimulatorGame>& game);
  void AddToList(const GUID& guid, com::ComPtr<ISimulatorGame>& game, bool makeActive);
  // True for a game whose rows in the results database this storage may
  // delete: one it lists, the temporary game, the previous run's game, or a
  // saved game it offered (GetAllGames) or opened (AddSavedGame).
  bool AnswersFor(const GUID& guid);
  void RememberSavedGames(const GUID* ids, int32_t count);

  std::mutex mutex_;           // guards everything below
  IUnknown* reports_ = nullptr;  // kept without a reference: the caller keeps it alive
  std::vector<std::pair<GUID, ISimulatorGame*>> games_;  // one reference each
  std::vector<GUID> savedGames_;  // saved games of the database offered or opened here
  std::unique_ptr<GameCatalogue> catalogue_;
  com::UniqueBstr substrate_;
};

template <class I>
com::ComPtr<I> SimulatorStorage::Reports() {
  IUnknown* reports = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    reports = reports_;
  }
  com::ComPtr<I> out;
  if (reports) reports->QueryInterface(I::iid, out.PutVoid());
  return out;
}

}  // namespace vaultkeep
