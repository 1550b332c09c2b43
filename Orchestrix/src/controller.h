#pragma once
// NSController: the participant and game controller of one exercise, on top
// of the storage server. Its state (catalogue, active game, participants,
// game addresses, section names, data cursors and flags) is reached from the
// GUI thread, the start-up transfer threads and the remote-procedure
// threads, and is guarded by the object lock; sinks are always called with
// the lock released, so a sink may call back.
#include "composer.h"
#include "localized_text.h"

#include "com/Orchestrix.h"
#include "com/connection_points.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orchestrix {

// The kinds of the stream, in stream order.
extern const PostedDataEnum kPostedDataKindsLocal[35];
extern const PostedDataEnum kPostedDataKindsRemote[12];

class NSController final : public com::ComObject<IGeneralInformator, IGameManager, IParticipantManager, IDataMaker,
                                                   IConnectionPointContainer> {
 public:
  NSController();
  ~NSController() override;

  // IGeneralInformator
  HRESULT GetSubstrateBitmap(BSTR* bmpFile) override;
  HRESULT GetAllPolygon(GUID** ppPolyID, int32_t* pCount) override;
  HRESULT GetPolygon(GUID* polyID, uint8_t** pName, int32_t* pNameLen, uint8_t** pDescr, int32_t* pDescrLen) override;
  HRESULT GetAllLesson(GUID* polyID, GUID** ppLesID, int32_t* pCount) override;
  HRESULT GetLesson(GUID* lesID, uint8_t** pName, int32_t* pNameLen, uint8_t** pDescr, int32_t* pDescrLen) override;
  HRESULT GetRoleTemplate(GUID* lesID, ILessonRoleTemplate** ppTempl) override;
  HRESULT GetAllGame(GUID** ppGameID, int32_t* pCount, int32_t is_local) override;
  HRESULT GetGame(GUID* gameID, uint8_t** pName, int32_t* pNameLen, uint8_t** pDescr, int32_t* pDescrLen) override;
  HRESULT ActivateWorkingFlag() override;
  HRESULT GetWorkingFlag(int32_t* fl) override;
  HRESULT ResetParticipant(const uint8_t ip[4]) override;
  HRESULT Init(IUnknown** repdb, int16_t* valid_poly_id, int32_t id_len, int32_t is_local) override;
  HRESULT GetSimulatorStorage(IUnknown** ppSS) override;
  HRESULT GenerateGameRecord(GUID less_guid) override;
  HRESULT ClearError() override;
  HRESULT IsLocal() override;

  // IGameManager
  HRESULT GetGame(GUID* gameID, ISimulatorGame** pSM, GUID* polyID) override;
  HRESULT GetActiveGame(ISimulatorGame** pSM) override;
  HRESULT SetActiveGame() override;
  HRESULT RemoveGame(GUID* gameID) override;
  HRESULT GetPolyLessGUIDs(GUID* polyID, GUID* lesID, GUID* pGameID) override;
  HRESULT AddNewGame(GUID* polyID, GUID* lesID, GUID* pGameID) override;
  HRESULT AddSavedGame(GUID* pGameID) override;

  // IParticipantManager
  HRESULT GetFullRoleName(ISimulatorPolygon* pSP, tagGameRole role, uint16_t** ppTitle, int32_t* pLen) override;
  HRESULT GetRoleName(ISimulatorPolygon* pSP, int32_t nRoleCode, int32_t nESR, uint8_t** ppTitle,
                      int32_t* pLen) override;
  HRESULT GetAvailableRoles(ISimulatorGame* pSP, tagGameRole** ppRoles, int32_t* pCount, int32_t only_DSP) override;
  HRESULT AddActiveParticipant(const uint8_t ip[4], uint8_t* pName, int32_t lenName) override;
  HRESULT AddSavedParticipant(tagPartData* PD) override;
  HRESULT UpdateParticipantName(const uint8_t ip[4], uint8_t* pName, int32_t lenName, int32_t pupil_db_id) override;
  HRESULT GetAllPupils(ParticipantAddress** ips, int32_t* pCount) override;
  HRESULT GetUnauthorizedPupils(ParticipantAddress** ips, int32_t* pCount) override;
  HRESULT GetAuthUnassignedPupils(ParticipantAddress** ips, int32_t* pCount) override;
  HRESULT GetPupilsToTransfer(ParticipantAddress** ips, int32_t* pCount) override;
  HRESULT GetUnversrionedPupils(ParticipantAddress** ips, int32_t* pCount) override;
  HRESULT GetNameActivePart(const uint8_t ip[4], uint8_t** ppName, int32_t* pSize) override;
  HRESULT GetRoledPart(ParticipantAddress** ips, int32_t* pCount) override;
  HRESULT GetPart(int32_t ind, tagPartData* PD) override;
  HRESULT GetRegistrationEnable(int32_t* flag) override;
  HRESULT SetRegistrationEnable(int32_t* flag) override;
  HRESULT SetFlagOnCreateRegWnd(int32_t* flag) override;
  HRESULT GetFlagOnCreateRegWnd(int32_t* flag) override;
  HRESULT SetRefreshFlag(int32_t* flag) override;
  HRESULT GetRefreshFlag(int32_t* flag) override;
  HRESULT GetPupilByIP(const uint8_t ip[4], tagPartData* PD, int32_t* ind) override;
  HRESULT GetPupilByDB_ID(int32_t id, tagPartData* PD, int32_t* ind) override;
  HRESULT SetPart(int32_t ind, tagPartData* PD) override;
  HRESULT RemoveParticipant(const uint8_t ip[4]) override;
  HRESULT RemoveParticipantByInd(int32_t ind) override;
  HRESULT GetCountSectNames(int32_t* pCount) override;
  HRESULT GetSectNameByIdx(int32_t idx, uint8_t** ppName, int32_t* pSize) override;
  HRESULT GetServerIniFile(IMemoryBlock** ppMemBlock) override;
  HRESULT DeactivateParticipant(const uint8_t ip[4]) override;
  HRESULT StampParticipantHeard(int32_t ind, int64_t when) override;
  HRESULT MarkParticipantVersioned(int32_t ind) override;

  // IDataMaker
  HRESULT BeginPostedData(const uint8_t ip[4], uint8_t* dirPath, int32_t len) override;
  HRESULT GetPostedData(const uint8_t ip[4], PostedDataEnum* dataID, IMemoryBlock** ppMemBlock) override;
  HRESULT NextClientData(const uint8_t ip[4]) override;

  // IConnectionPointContainer
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** out) override;
  HRESULT FindConnectionPoint(const IID& riid, IConnectionPoint** out) override;

 private:
  struct PolygonLessons {
    GUID polygon;
    std::vector<GUID> lessons;
  };
  // The stream of one client address.
  struct PostedDataCursor {
    bool local = false;
    int position = 0;  // index into the kind list; -1 finished
    std::unique_ptr<ClientIniComposer> composer;
    std::mutex mutex;  // position and composer, for overlapping calls
    PostedDataEnum Current() const;
    bool Advance();  // false when nothing follows
  };
  // A notification to fire once the object lock is released.
  struct Event {
    enum Kind { Add, Update, Remove } kind;
    tagPartData part;
    int32_t index;
  };

  void Fire(const std::vector<Event>& events);
  std::vector<tagPartData> Participants() const;
  // With the lock held: index of the first record, or -1.
  int FindByAddress(uint32_t address) const;
  int FindByDbId(int32_t id) const;
  bool RemoveAtLocked(int32_t ind, std::vector<Event>& events);
  HRESULT AddressesWhere(ParticipantAddress** ips, int32_t* pCount, bool (*take)(const tagPartData&));
  com::ComPtr<ISimulatorStorage> Storage() const;
  com::ComPtr<ISimulatorGame> ActiveGame() const;
  std::shared_ptr<PostedDataCursor> CursorOf(uint32_t address) const;
  HRESULT Recover();

  mutable std::mutex mutex_;
  com::ConnectionPoint<IAddRemovePartNotify> events_{*this};
  com::ComPtr<ISimulatorStorage> storage_;
  IUnknown* reports_ = nullptr;  // kept without a reference of its own
  std::vector<PolygonLessons> catalogue_;
  com::ComPtr<ISimulatorGame> activeGame_;
  com::ComPtr<ILessonRoleTemplate> roleTemplate_;
  int32_t regWindowFlag_ = 0, registrationEnable_ = 0, refreshFlag_ = 0, workingFlag_ = 0, isLocal_ = 0;
  std::vector<tagPartData> participants_;
  std::vector<uint32_t> gameAddresses_;
  std::vector<std::string> sectionNames_;
  std::map<uint32_t, std::shared_ptr<PostedDataCursor>> cursors_;
  const Language language_;
};

}  // namespace orchestrix
