#pragma once
// VaultkeepLib 1.0: the simulator's storage of polygons, lessons and games,
// libVaultkeep.so.
//
// Conventions of every method: long = int32_t, short = int16_t, hyper =
// int64_t. Texts travel as byte buffers in the ANSI code page (1251, or 1257
// after setLanguage(38)) whose length counts the terminating zero; buffers
// handed out are allocated with CoTaskMemAlloc and freed by the caller.
// GUIDs travel as 16-byte records. A participant address is 4 bytes holding
// the IPv4 address as a 32-bit integer in host byte order.
#include "com/Blockview.h"
#include "com/com.h"

#include <cstdint>

inline constexpr GUID LIBID_VaultkeepLib = com::GuidLiteral("{5C2CA881-ED38-438A-8526-6478E884AF79}");

inline constexpr CLSID CLSID_SimulatorStorage = com::GuidLiteral("{2C82524F-EC6F-4081-85E7-4B5EF1C52615}");
inline constexpr CLSID CLSID_SimulatorGame = com::GuidLiteral("{728DE1CF-0B5F-4E6A-8581-188D7625256C}");
inline constexpr CLSID CLSID_SimulatorPolygon = com::GuidLiteral("{E8E5EEF5-1B6E-40AA-9574-1089210A0DB1}");
inline constexpr CLSID CLSID_SimulatorLesson = com::GuidLiteral("{CE7740D6-7FAD-4724-B41D-FB52F76E0FAF}");
inline constexpr CLSID CLSID_LessonRoleTemplate = com::GuidLiteral("{EBA24136-A2A3-4AF4-90A5-C99D9FDE704C}");

enum EnumStationType : int32_t {
  STAT_FICT = 0,
  STAT_TIPICAL = 1,
  STAT_APPROACH = 2,
  STAT_NODE = 3,
  STAT_SORT = 4,
};

#pragma pack(push, 1)
// One station of an area.
struct tagStation {
  char title[40];
  int32_t num;  // position in the composition's station list, from 1; 0 when not there
  int32_t esr;
  EnumStationType type;
};
static_assert(sizeof(tagStation) == 52);

// One operating role of a game or polygon.
struct tagGameRole {
  int32_t type;  // role flags: 1 ДНЦ, 2 ДСП
  char RoleName[50];
  char StationName[50];
  int32_t StationESR;
  int32_t StationNum;
  int32_t UzelESR;
  int32_t opt;  // bit 0: the role has no train graph
  int32_t is_used;
};
static_assert(sizeof(tagGameRole) == 124);

// A role's right at one station.
struct tagStatRightInfo {
  int32_t StationESR;
  int32_t StationRole;  // 1 ДНЦ, 2 ДСП, 515 any, 0 none given
  int32_t StationNum;
  int32_t right;         // bit 0 view, bit 1 control
  int32_t type_for_hem;  // train-graph mark: 1, 2, 4, 8 and the sums 6, 10
};
static_assert(sizeof(tagStatRightInfo) == 20);
#pragma pack(pop)

// 4 bytes of an IPv4 address (a 32-bit integer in host byte order).
using ParticipantAddress = uint8_t[4];

struct ILessonRoleTemplate;
struct ISimulatorLesson;

// "Identificed GUID information interface"
struct IIdentificedInform : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{3BD9D70A-0DB8-4E7B-B56E-512B97D09EED}");
  virtual HRESULT GetID(GUID* pID) = 0;
  virtual HRESULT GetName(uint8_t** pName, int32_t* pLen, IUnknown** ppDM) = 0;
  virtual HRESULT GetDescription(uint8_t** pDescr, int32_t* pLen, IUnknown** ppDM) = 0;
};

// "Interface for Vel Simulator polygon"
struct ISimulatorPolygon : IIdentificedInform {
  static constexpr IID iid = com::GuidLiteral("{CAEEF5EA-89C1-443C-B2F3-95C7432D5E85}");
  virtual HRESULT Init(GUID* polyID, IUnknown** ppDM) = 0;
  virtual HRESULT GetComposition(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetTopology(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetAreasCount(int32_t* pCount) = 0;
  virtual HRESULT GetAreaStations(int32_t index, tagStation** ppStat, int32_t* pCount) = 0;
  virtual HRESULT GetAreaTitle(int32_t index, uint8_t** pTitle, int32_t* pLen) = 0;
  virtual HRESULT GetAllRoles(tagGameRole** ppGr, int32_t* pCount, int32_t only_DSP) = 0;
  virtual HRESULT GetCountOfStations(int32_t* pCount) = 0;
  virtual HRESULT GetStatRightFoRole(tagGameRole* pRole, tagStatRightInfo** pStRight, int32_t* count_StRight) = 0;
  virtual HRESULT GetHemListForRole(tagGameRole* pRole, uint8_t** pBuff, int32_t* sz_Buff) = 0;
};

// "Interface for Vel Simulator Lesson"
struct IManagerLesson : ISimulatorPolygon {
  static constexpr IID iid = com::GuidLiteral("{DEA74045-39C8-4E4C-B0F6-C401FEE91B6A}");
  virtual HRESULT GetAllLesson(GUID** ppLesID, int32_t* pCount) = 0;
  virtual HRESULT GetLesson(GUID* lesID, ISimulatorLesson** ppLes, IUnknown** ppDM) = 0;
};

// "Interface for Vel Simulator Lesson"
struct ISimulatorLesson : IIdentificedInform {
  static constexpr IID iid = com::GuidLiteral("{5633EC70-BD64-4C06-9167-C7C86D27F105}");
  virtual HRESULT Init(GUID* polyID, IUnknown** ppDM) = 0;
  virtual HRESULT GetIniTemplate(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetNormGraphic(uint8_t* idstr, int32_t len, IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetPVX(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetVvodnTxt(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetJetFault(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetJetFaultTemplate(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetSpecialMessages(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetInitPEState(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetAction(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetHillDef(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetDepoGd(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetShipYard(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetTypeCargo(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetModelInfo(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetModelPult(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetMaketTransit(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetEsnName(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetRoleTemplate(ILessonRoleTemplate** ppTempl) = 0;
};

// "SimulatorGame interface for Vel Simulator game"
struct ISimulatorGame : ISimulatorPolygon {
  static constexpr IID iid = com::GuidLiteral("{3057E784-F84D-4F7F-BA85-C91BD600FE9F}");
  virtual HRESULT SetName(uint8_t* name, int32_t len) = 0;
  virtual HRESULT SetDescription(uint8_t* descr, int32_t len) = 0;
  virtual HRESULT GetSpeedUp(int32_t* pSpeed) = 0;
  virtual HRESULT SetSpeedUp(int32_t speed) = 0;
  virtual HRESULT GetCurrentPolygonGuid(GUID* pID) = 0;
  virtual HRESULT GetCurrentLessonGuid(GUID* pID) = 0;
  virtual HRESULT SetParticipantName(const uint8_t part[4], uint8_t* name, int32_t len) = 0;
  virtual HRESULT GetParticipantName(const uint8_t part[4], uint8_t** pName, int32_t* pLen) = 0;
  virtual HRESULT GetIniTemplate(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetNormGraphic(uint8_t* idstr, int32_t len, IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetPVX(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetVvodnTxt(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetJetFault(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetJetFaultTemplate(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetSpecialMessages(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetInitPEState(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetAction(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetHillDef(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetDepoGd(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetShipYard(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetTypeCargo(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetModelInfo(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetModelPult(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetMaketTransit(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetEsnName(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT GetWindowFolding(const uint8_t ip[4], IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT SetWindowFolding(const uint8_t ip[4], IMemoryBlock* pMemBlock) = 0;
  virtual HRESULT GetHEMGraphic(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT SetHEMGraphic(IMemoryBlock* ppMemBlock, IUnknown** ppDM, uint8_t* path, int32_t len,
                                int32_t as) = 0;
  virtual HRESULT GetSaveData(IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT SetSaveData(IMemoryBlock* ppMemBlock, IUnknown** ppDM, uint8_t* path, int32_t len,
                              int32_t as) = 0;
  virtual HRESULT GetDBFile(int32_t num, IMemoryBlock** ppMemBlock) = 0;
  virtual HRESULT AddDBFile(int32_t num, IMemoryBlock* pMemBlock, IUnknown** ppDM, uint8_t* path, int32_t len,
                            int32_t as) = 0;
  virtual HRESULT RemoveDBFile(int32_t num) = 0;
  virtual HRESULT GetRoleTemplate(ILessonRoleTemplate** ppTempl) = 0;
  virtual HRESULT AddUsedRoles(tagGameRole* pRoles, int32_t count_roles) = 0;
  virtual HRESULT FreeUsedRoles(tagGameRole* pRoles, int32_t count_roles) = 0;
  virtual HRESULT SetRolesArray(tagGameRole* pRoles, int32_t count_roles) = 0;
  virtual HRESULT HaveUserRights() = 0;
  virtual HRESULT ResetParticipantName(const uint8_t part[4]) = 0;
  virtual HRESULT GetStationWithDSP(int32_t** ppSt, int32_t* pCount) = 0;
  virtual HRESULT SaveMostFiles(IUnknown** ppDM, int32_t game_id) = 0;
  virtual HRESULT GetGameID(int32_t* game_id) = 0;
  virtual HRESULT SetGameID(int32_t game_id) = 0;
  virtual HRESULT CleanUp() = 0;
  // Only the storage calls these two, with records of its own making.
  virtual HRESULT SetGameInfo(uint8_t* pGameInfo) = 0;
  virtual HRESULT GetGameInfo(uint8_t** pGI, int32_t* len) = 0;
};

// Participants of a lesson or game and their roles ("Participants.ini").
struct ILessonRoleTemplate : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{E4482ED5-74ED-41B8-91ED-07F5D9EE6588}");
  virtual HRESULT Init(uint8_t* path, int32_t len) = 0;
  virtual HRESULT GetParticipant(ParticipantAddress** ppPrt, int32_t* pCount) = 0;
  virtual HRESULT SetParticipant(ParticipantAddress* pPrt, int32_t count) = 0;
  virtual HRESULT GetParticipantRoles(const uint8_t part[4], tagGameRole** ppGr, int32_t* pCount) = 0;
  virtual HRESULT SetParticipantRoles(const uint8_t part[4], tagGameRole* pGR, int32_t count) = 0;
};

// "SimulatorStorage interface for Vel Simulator data enviroment"
//
// GetGame and GetActiveGame hand out the storage's own game object without
// a reference for the caller: it is used while the storage lives and is not
// released. Methods that need the reports object fail with E_FAIL until
// Init has kept one.
struct ISimulatorStorage : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{C064B629-6C12-4317-AA40-5217D15A0D82}");
  virtual HRESULT Init(IUnknown** repdb, int16_t* valid_poly_id, int32_t id_len) = 0;
  virtual HRESULT GetSubstrateBitmap(BSTR* bmpFile) = 0;
  virtual HRESULT GetAllPolygon(GUID** ppPolyID, int32_t* pCount) = 0;
  virtual HRESULT GetPolygon(GUID* polyID, IManagerLesson** ppPoly) = 0;
  virtual HRESULT GetAllGames(GUID** ppGUID, int32_t* pCount, int32_t is_net) = 0;
  virtual HRESULT GetGame(GUID* gameID, ISimulatorGame** pGame) = 0;
  virtual HRESULT RemoveGame(GUID* gameID) = 0;
  virtual HRESULT RecoverGame(GUID* saved_game, GUID* auto_saved_game, uint8_t* recov_name, int32_t count) = 0;
  virtual HRESULT AddAutoSavedGame() = 0;
  virtual HRESULT RemoveTempGame() = 0;
  virtual HRESULT GetTempGameInfo(GUID* pGameID, int32_t* is_maket) = 0;
  virtual HRESULT GetPrevStartedGameID(GUID* pGameID) = 0;
  virtual HRESULT GetPolygonFromGame(ISimulatorGame** pSM, GUID* polyID) = 0;
  virtual HRESULT FreeMemory() = 0;
  virtual HRESULT GetGameName(GUID* game_guid, uint8_t** pName, int32_t* pLen) = 0;
  virtual HRESULT GetGameDescription(GUID* game_guid, uint8_t** pDescr, int32_t* pLen) = 0;
  // pGameID names the saved game whose polygon and lesson are wanted.
  virtual HRESULT GetPolyLessGUIDs(GUID* polyID, GUID* lesID, GUID* pGameID) = 0;
  // The type library types the third argument as an ISimulatorPolygon
  // pointer; it receives the 16-byte GUID of the new game.
  virtual HRESULT AddNewGame(GUID* polyID, GUID* lesID, GUID* pGameID) = 0;
  // polyID: the saved game's GUID on entry, the new game's GUID on return.
  virtual HRESULT AddSavedGame(GUID* polyID) = 0;
  virtual HRESULT GetAutoSavedGameName(uint8_t** pName, int32_t* pLen) = 0;
  virtual HRESULT GetAutoSavedGameDescr(uint8_t** pDescr, int32_t* pLen, int64_t game_time) = 0;
  virtual HRESULT SaveGame(int32_t autosaving, uint8_t* path, int32_t pCount, int32_t speed_up, uint8_t* hwnd,
                           int32_t handle_len, uint8_t* nameText, int32_t nameSize, uint8_t* descrText,
                           int32_t descr_size) = 0;
  virtual HRESULT CleanUpActiveGame() = 0;
  virtual HRESULT GenerateGameRecord(GUID less_guid) = 0;
  virtual HRESULT GetActiveGame(ISimulatorGame** pGame) = 0;
  virtual HRESULT ClearError() = 0;
  // 38 (Latvian) makes the storage's texts use code page 1257; any other
  // value, 1251.
  virtual HRESULT setLanguage(int32_t lang) = 0;
};
