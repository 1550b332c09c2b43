/*
 * Declares the object that serves one game through three COM interfaces over the record inherited
 * from GameBase. An instance is filled either by Init, from a GUID, or by SetGameInfo, from a
 * block made by GetGameInfo, and the other calls work on that state. The way it was filled also
 * decides whether the destructor may delete the game's folder.
 */
#pragma once
// SimulatorGame: one game folder, its files, participants and roles. Its
// identity, polygon lists and lesson files are answered by GameBase.
#include "record_objects.h"

namespace vaultkeep {

// Being final, the class can call its virtual CleanUp from the destructor without a derived
// override being missed.
class SimulatorGame final : public GameBase {
 public:
  ~SimulatorGame() override;

  // IIdentificedInform
  HRESULT GetName(uint8_t** pName, int32_t* pLen, IUnknown** ppDM) override;
  HRESULT GetDescription(uint8_t** pDescr, int32_t* pLen, IUnknown** ppDM) override;
  // ISimulatorPolygon
  HRESULT Init(GUID* polyID, IUnknown** ppDM) override;
  HRESULT GetAllRoles(tagGameRole** ppGr, int32_t* pCount, int32_t only_DSP) override;
  HRESULT GetCountOfStations(int32_t* pCount) override;
  // ISimulatorGame
  HRESULT SetName(uint8_t* name, int32_t len) override;
  HRESULT SetDescription(uint8_t* descr, int32_t len) override;
  HRESULT GetSpeedUp(int32_t* pSpeed) override;
  HRESULT SetSpeedUp(int32_t speed) override;
  HRESULT GetCurrentPolygonGuid(GUID* pID) override;
  HRESULT GetCurrentLessonGuid(GUID* pID) override;
  HRESULT SetParticipantName(const uint8_t part[4], uint8_t* name, int32_t len) override;
  // Returned texts, lists and the info block belong to the caller.
  HRESULT GetParticipantName(const uint8_t part[4], uint8_t** pName, int32_t* pLen) override;
  HRESULT GetWindowFolding(const uint8_t ip[4], IMemoryBlock** ppMemBlock) override;
  HRESULT SetWindowFolding(const uint8_t ip[4], IMemoryBlock* pMemBlock) override;
  HRESULT GetHEMGraphic(IMemoryBlock** ppMemBlock) override;
  HRESULT SetHEMGraphic(IMemoryBlock* ppMemBlock, IUnknown** ppDM, uint8_t* path, int32_t len, int32_t as) override;
  HRESULT GetSaveData(IMemoryBlock** ppMemBlock) override;
  HRESULT SetSaveData(IMemoryBlock* ppMemBlock, IUnknown** ppDM, uint8_t* path, int32_t len, int32_t as) override;
  HRESULT GetDBFile(int32_t num, IMemoryBlock** ppMemBlock) override;
  // The number matters only when `as` is nonzero; otherwise the file named by path is uploaded.
  HRESULT AddDBFile(int32_t num, IMemoryBlock* pMemBlock, IUnknown** ppDM, uint8_t* path, int32_t len,
                    int32_t as) override;
  HRESULT RemoveDBFile(int32_t num) override;
  HRESULT AddUsedRoles(tagGameRole* pRoles, int32_t count_roles) override;
  HRESULT FreeUsedRoles(tagGameRole* pRoles, int32_t count_roles) override;
  HRESULT SetRolesArray(tagGameRole* pRoles, int32_t count_roles) override;
  HRESULT HaveUserRights() override;
  HRESULT ResetParticipantName(const uint8_t part[4]) override;
  HRESULT GetStationWithDSP(int32_t** ppSt, int32_t* pCount) override;
  HRESULT SaveMostFiles(IUnknown** ppDM, int32_t game_id) override;
  // Leaves *game_id unchanged when the ini file has no value.
  HRESULT GetGameID(int32_t* game_id) override;
  HRESULT SetGameID(int32_t game_id) override;
  HRESULT CleanUp() override;
  HRESULT SetGameInfo(uint8_t* pGameInfo) override;
  HRESULT GetGameInfo(uint8_t** pGI, int32_t* len) override;

 protected:
  // Answers for all three interfaces with the ISimulatorGame pointer.
  void* FindInterface(const IID& riid) override;

 private:
  // Common end of SetHEMGraphic, SetSaveData and AddDBFile: a nonzero `as` writes locally, 0
  // uploads.
  HRESULT Store(const std::string& fileName, IMemoryBlock* block, IUnknown** ppDM, uint8_t* path, int32_t len,
                int32_t as);
  // Shared by AddUsedRoles and FreeUsedRoles, which differ only in the flag they set.
  HRESULT MarkRoles(const tagGameRole* roles, int32_t count, bool used);
  std::string ParticipantsFile() const;

  // Set only for the games the storage made (SetGameInfo): their folders go
  // with them. A game opened by its GUID (Init) never deletes anything.
  bool ownsFolder_ = false;
};

}  // namespace vaultkeep
