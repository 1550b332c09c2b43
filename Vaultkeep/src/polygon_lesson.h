#pragma once
// SimulatorPolygon (a polygon as the results database describes it, with
// its lessons) and SimulatorLesson (a lesson folder and its files).
#include "records.h"

#include "com/Vaultkeep.h"

#include <memory>

namespace vaultkeep {

class SimulatorPolygon final : public com::ComObject<IManagerLesson> {
 public:
  HRESULT GetID(GUID* pID) override;
  HRESULT GetName(uint8_t** pName, int32_t* pLen, IUnknown** ppDM) override;
  HRESULT GetDescription(uint8_t** pDescr, int32_t* pLen, IUnknown** ppDM) override;
  HRESULT Init(GUID* polyID, IUnknown** ppDM) override;
  HRESULT GetComposition(IMemoryBlock** ppMemBlock) override;
  HRESULT GetTopology(IMemoryBlock** ppMemBlock) override;
  HRESULT GetAreasCount(int32_t* pCount) override;
  HRESULT GetAreaStations(int32_t index, tagStation** ppStat, int32_t* pCount) override;
  HRESULT GetAreaTitle(int32_t index, uint8_t** pTitle, int32_t* pLen) override;
  HRESULT GetAllRoles(tagGameRole** ppGr, int32_t* pCount, int32_t only_DSP) override;
  HRESULT GetCountOfStations(int32_t* pCount) override;
  HRESULT GetStatRightFoRole(tagGameRole* pRole, tagStatRightInfo** pStRight, int32_t* count_StRight) override;
  HRESULT GetHemListForRole(tagGameRole* pRole, uint8_t** pBuff, int32_t* sz_Buff) override;
  HRESULT GetAllLesson(GUID** ppLesID, int32_t* pCount) override;
  HRESULT GetLesson(GUID* lesID, ISimulatorLesson** ppLes, IUnknown** ppDM) override;

 protected:
  void* FindInterface(const IID& riid) override;

 private:
  std::unique_ptr<PolygonRecord> record_;
};

class SimulatorLesson final : public com::ComObject<ISimulatorLesson> {
 public:
  HRESULT GetID(GUID* pID) override;
  HRESULT GetName(uint8_t** pName, int32_t* pLen, IUnknown** ppDM) override;
  HRESULT GetDescription(uint8_t** pDescr, int32_t* pLen, IUnknown** ppDM) override;
  HRESULT Init(GUID* polyID, IUnknown** ppDM) override;
  HRESULT GetIniTemplate(IMemoryBlock** ppMemBlock) override;
  HRESULT GetNormGraphic(uint8_t* idstr, int32_t len, IMemoryBlock** ppMemBlock) override;
  HRESULT GetPVX(IMemoryBlock** ppMemBlock) override;
  HRESULT GetVvodnTxt(IMemoryBlock** ppMemBlock) override;
  HRESULT GetJetFault(IMemoryBlock** ppMemBlock) override;
  HRESULT GetJetFaultTemplate(IMemoryBlock** ppMemBlock) override;
  HRESULT GetSpecialMessages(IMemoryBlock** ppMemBlock) override;
  HRESULT GetInitPEState(IMemoryBlock** ppMemBlock) override;
  HRESULT GetAction(IMemoryBlock** ppMemBlock) override;
  HRESULT GetHillDef(IMemoryBlock** ppMemBlock) override;
  HRESULT GetDepoGd(IMemoryBlock** ppMemBlock) override;
  HRESULT GetShipYard(IMemoryBlock** ppMemBlock) override;
  HRESULT GetTypeCargo(IMemoryBlock** ppMemBlock) override;
  HRESULT GetModelInfo(IMemoryBlock** ppMemBlock) override;
  HRESULT GetModelPult(IMemoryBlock** ppMemBlock) override;
  HRESULT GetMaketTransit(IMemoryBlock** ppMemBlock) override;
  HRESULT GetEsnName(IMemoryBlock** ppMemBlock) override;
  HRESULT GetRoleTemplate(ILessonRoleTemplate** ppTempl) override;

 protected:
  void* FindInterface(const IID& riid) override;

 private:
  HRESULT FileBlock(const char* name, IMemoryBlock** block);

  std::unique_ptr<IdentifiedRecord> record_;
};

// A database text (UTF-8, its length counting the zero) in the storage's
// code page, read only up to that length.
std::string DatabaseText(const uint8_t* text, int32_t len);

}  // namespace vaultkeep
