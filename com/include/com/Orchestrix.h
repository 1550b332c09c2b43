#pragma once
// OrchestrixLib 1.0: the participant and game controller, libOrchestrix.so.
//
// One class, NSController, with four custom interfaces (all derived from
// IUnknown, methods in slot order below) and one outgoing interface,
// IAddRemovePartNotify, offered through IConnectionPointContainer.
//
// Conventions of every method: an IPv4 address is 4 bytes holding the
// address as a 32-bit integer in host byte order (127.0.0.1 = 0x7F000001
// stands for the workstation's own copy); arrays and texts handed out are
// CoTaskMemAlloc blocks the caller frees; interface pointers handed out carry
// a reference the caller releases, except GetSimulatorStorage and
// IGameManager::GetGame. Participant names are UTF-8; role and station
// names are 8-bit texts (1251, or 1257 for the names the controller makes on
// a Latvian system). Orchestrix/README.md has every method's behaviour.
#include "com/Blockview.h"
#include "com/Vaultkeep.h"
#include "com/com.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

inline constexpr GUID LIBID_OrchestrixLib = com::GuidLiteral("{EEFDABF1-63D6-4276-A5C2-798A1D9F78B1}");
inline constexpr GUID APPID_Orchestrix = com::GuidLiteral("{5B227FBC-F6DD-47D7-9371-4A4DFB044EEA}");
inline constexpr CLSID CLSID_NSController = com::GuidLiteral("{FF3E33B3-404D-42E0-A496-FA722833299E}");
inline constexpr const char* kNSControllerProgId = "Orchestrix.NSController.1";
inline constexpr const char* kNSControllerIndependentProgId = "Orchestrix.NSController";

// The address of the workstation's own copy.
inline constexpr uint32_t kLocalParticipantAddress = 0x7F000001;

// An address (host order) as the 4 bytes the controller's methods take.
struct Ip4 {
  explicit Ip4(uint32_t hostOrder) { std::memcpy(bytes, &hostOrder, 4); }
  uint8_t bytes[4];
};

// Role type bits of tagGameRole::type.
inline constexpr int32_t kRoleDispatcher = 1;     // ДНЦ
inline constexpr int32_t kRoleStation = 2;        // ДСП
inline constexpr int32_t kRoleSortStation = 512;  // ДСЦ

inline constexpr int kMaxParticipantRoles = 16;

#pragma pack(push, 1)
// One participant of a game.
struct tagPartData {
  uint32_t ip;     // host byte order; 0 = not connected
  char name[64];   // UTF-8, zero-terminated, at most 63 bytes
  int32_t DB_id;   // the pupil's id in the results database; 0 = not authorised
  int32_t roles_count;  // valid entries of roles, 0..16
  tagGameRole roles[kMaxParticipantRoles];
  int32_t activity;     // 1 active, 0 deactivated
  int64_t last_update;  // carried with the record
  int32_t versioned;    // non-zero once the data version is confirmed
};
#pragma pack(pop)
static_assert(sizeof(tagPartData) == 2076);
static_assert(offsetof(tagPartData, name) == 4);
static_assert(offsetof(tagPartData, DB_id) == 68);
static_assert(offsetof(tagPartData, roles_count) == 72);
static_assert(offsetof(tagPartData, roles) == 76);
static_assert(offsetof(tagPartData, activity) == 2060);
static_assert(offsetof(tagPartData, last_update) == 2064);
static_assert(offsetof(tagPartData, versioned) == 2072);
static_assert(offsetof(tagGameRole, RoleName) == 4);
static_assert(offsetof(tagGameRole, StationName) == 54);
static_assert(offsetof(tagGameRole, StationESR) == 104);
static_assert(offsetof(tagGameRole, StationNum) == 108);
static_assert(offsetof(tagGameRole, UzelESR) == 112);
static_assert(offsetof(tagGameRole, opt) == 116);
static_assert(offsetof(tagGameRole, is_used) == 120);

// The kinds of the game data stream; the same numbers are the file codes of
// the results database.
enum PostedDataEnum : int32_t {
  NO_DATA_ = 0,
  INIFILE = 1,
  COMPOSITION = 2,
  TOPOLOGY = 3,
  NORMGRA = 4,
  VVPVX = 5,
  WNDFOLD = 6,
  HILLINIT = 7,
  DEPOGDINIT = 8,
  VVODNTXT = 9,
  JETFAULT = 10,
  JETFAULTTEMPL = 11,
  SPECIALMESSAGES = 12,
  PEINIT = 13,
  GAMESAV = 14,
  HEMGRA = 15,
  ACTION = 16,
  DBMNS_0 = 17,
  DBMNS_9 = 26,
  SHIPYARDINIT = 27,
  TYPECARGO = 28,
  RIGHTS = 29,
  STATROLE = 30,
  DVIGERR = 31,
  NORM_GU_GR = 32,
  NORM_GU_PR = 33,
  NORM_GU_PS = 34,
  FILE_NSI_DESCR = 35,
  FILE_NSI_CONCRETE = 36,
  FILE_MODELINFO = 37,
  FILE_MODELPULT = 38,
  MAKET_TRANSIT = 39,
  ESN_NAME = 40,
};

struct IGeneralInformator : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{80D07D2A-073C-40AD-A123-67736844A472}");
  virtual HRESULT GetSubstrateBitmap(BSTR* bmpFile) = 0;
  virtual HRESULT GetAllPolygon(GUID** ppPolyID, int32_t* pCount) = 0;
  virtual HRESULT GetPolygon(GUID* polyID, uint8_t** pName, int32_t* pNameLen, uint8_t** pDescr,
                             int32_t* pDescrLen) = 0;
  virtual HRESULT GetAllLesson(GUID* polyID, GUID** ppLesID, int32_t* pCount) = 0;
  virtual HRESULT GetLesson(GUID* lesID, uint8_t** pName, int32_t* pNameLen, uint8_t** pDescr, int32_t* pDescrLen) = 0;
  virtual HRESULT GetRoleTemplate(GUID* lesID, ILessonRoleTemplate** ppTempl) = 0;
  virtual HRESULT GetAllGame(GUID** ppGameID, int32_t* pCount, int32_t is_local) = 0;
  virtual HRESULT GetGame(GUID* gameID, uint8_t** pName, int32_t* pNameLen, uint8_t** pDescr, int32_t* pDescrLen) = 0;
  virtual HRESULT ActivateWorkingFlag() = 0;
  virtual HRESULT GetWorkingFlag(int32_t* fl) = 0;
  virtual HRESULT ResetParticipant(const uint8_t ip[4]) = 0;
  virtual HRESULT Init(IUnknown** repdb, int16_t* valid_poly_id, int32_t id_len, int32_t is_local) = 0;
  virtual HRESULT GetSimulatorStorage(IUnknown** ppSS) = 0;
  virtual HRESULT GenerateGameRecord(GUID less_guid) = 0;
  virtual HRESULT ClearError() = 0;
  virtual HRESULT IsLocal() = 0;
};

struct IGameManager : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{D2995E90-38FE-4446-AC47-D91456C8C347}");
  virtual HRESULT GetGame(GUID* gameID, ISimulatorGame** pSM, GUID* polyID) = 0;
  virtual HRESULT GetActiveGame(ISimulatorGame** pSM) = 0;
  virtual HRESULT SetActiveGame() = 0;
  virtual HRESULT RemoveGame(GUID* gameID) = 0;
  virtual HRESULT GetPolyLessGUIDs(GUID* polyID, GUID* lesID, GUID* pGameID) = 0;
  virtual HRESULT AddNewGame(GUID* polyID, GUID* lesID, GUID* pGameID) = 0;
  virtual HRESULT AddSavedGame(GUID* pGameID) = 0;
};

struct IParticipantManager : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{DE1E67C4-9D81-4418-BAE7-E0DF36D6F074}");
  virtual HRESULT GetFullRoleName(ISimulatorPolygon* pSP, tagGameRole role, uint16_t** ppTitle, int32_t* pLen) = 0;
  virtual HRESULT GetRoleName(ISimulatorPolygon* pSP, int32_t nRoleCode, int32_t nESR, uint8_t** ppTitle,
                              int32_t* pLen) = 0;
  virtual HRESULT GetAvailableRoles(ISimulatorGame* pSP, tagGameRole** ppRoles, int32_t* pCount, int32_t only_DSP) = 0;
  virtual HRESULT AddActiveParticipant(const uint8_t ip[4], uint8_t* pName, int32_t lenName) = 0;
  virtual HRESULT AddSavedParticipant(tagPartData* PD) = 0;
  virtual HRESULT UpdateParticipantName(const uint8_t ip[4], uint8_t* pName, int32_t lenName, int32_t pupil_db_id) = 0;
  virtual HRESULT GetAllPupils(ParticipantAddress** ips, int32_t* pCount) = 0;
  virtual HRESULT GetUnauthorizedPupils(ParticipantAddress** ips, int32_t* pCount) = 0;
  virtual HRESULT GetAuthUnassignedPupils(ParticipantAddress** ips, int32_t* pCount) = 0;
  virtual HRESULT GetPupilsToTransfer(ParticipantAddress** ips, int32_t* pCount) = 0;
  virtual HRESULT GetUnversrionedPupils(ParticipantAddress** ips, int32_t* pCount) = 0;
  virtual HRESULT GetNameActivePart(const uint8_t ip[4], uint8_t** ppName, int32_t* pSize) = 0;
  virtual HRESULT GetRoledPart(ParticipantAddress** ips, int32_t* pCount) = 0;
  virtual HRESULT GetPart(int32_t ind, tagPartData* PD) = 0;
  virtual HRESULT GetRegistrationEnable(int32_t* flag) = 0;
  virtual HRESULT SetRegistrationEnable(int32_t* flag) = 0;
  virtual HRESULT SetFlagOnCreateRegWnd(int32_t* flag) = 0;
  virtual HRESULT GetFlagOnCreateRegWnd(int32_t* flag) = 0;
  virtual HRESULT SetRefreshFlag(int32_t* flag) = 0;
  virtual HRESULT GetRefreshFlag(int32_t* flag) = 0;
  virtual HRESULT GetPupilByIP(const uint8_t ip[4], tagPartData* PD, int32_t* ind) = 0;
  virtual HRESULT GetPupilByDB_ID(int32_t id, tagPartData* PD, int32_t* ind) = 0;
  virtual HRESULT SetPart(int32_t ind, tagPartData* PD) = 0;
  virtual HRESULT RemoveParticipant(const uint8_t ip[4]) = 0;
  virtual HRESULT RemoveParticipantByInd(int32_t ind) = 0;
  virtual HRESULT GetCountSectNames(int32_t* pCount) = 0;
  virtual HRESULT GetSectNameByIdx(int32_t idx, uint8_t** ppName, int32_t* pSize) = 0;
  virtual HRESULT GetServerIniFile(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT DeactivateParticipant(const uint8_t ip[4]) = 0;
  // Sets one field of record `ind` under the list's lock: the time it was
  // last heard, or its versioned mark. A whole record read and written back
  // by another thread (GetPart, SetPart) could undo the roles the wizard
  // gave meanwhile. S_FALSE for an index outside the list.
  virtual HRESULT StampParticipantHeard(int32_t ind, int64_t when) = 0;
  virtual HRESULT MarkParticipantVersioned(int32_t ind) = 0;
};

struct IDataMaker : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{A37B6C9D-8B65-4CAF-B3EF-A2382EAC8A60}");
  virtual HRESULT BeginPostedData(const uint8_t ip[4], uint8_t* dirPath, int32_t len) = 0;
  virtual HRESULT GetPostedData(const uint8_t ip[4], PostedDataEnum* dataID, IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT NextClientData(const uint8_t ip[4]) = 0;
};

// Outgoing: implemented by whoever listens to the participant list.
struct IAddRemovePartNotify : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{124B8791-3EC7-4378-B2E7-2BD9E12FBFE3}");
  virtual HRESULT ParticipantAdd(tagPartData PD) = 0;
  virtual HRESULT ParticipantUpdate(tagPartData PD) = 0;
  virtual HRESULT ParticipantRemove(int32_t ind) = 0;
};
