#pragma once
// The methods that the game, polygon and lesson objects answer alike from
// their records: the identity, the polygon's lists and the lesson's files.
// Each object derives from the parts its interface has and keeps only what
// it answers in its own way.
#include "game_record.h"
#include "records.h"

#include "com/Vaultkeep.h"

#include <memory>
#include <string>
#include <vector>

namespace vaultkeep {

// A name as the objects hand it out: a CoTaskMemAlloc copy with its zero and
// the length counting it; `whenEmpty` when there is no name, E_FAIL when
// memory runs out.
HRESULT CopyName(const std::string& name, uint8_t** out, int32_t* len, HRESULT whenEmpty);
// The description's bytes, or a one-byte empty text when there is none.
bool CopyDescription(const std::vector<char>& d, uint8_t** out, int32_t* len);

// An object over a record (null until the object is initialised): its GUID
// and the files of its folder.
template <class Interface, class Record>
class RecordObject : public com::ComObject<Interface> {
 public:
  HRESULT GetID(GUID* pID) override;

 protected:
  // A file of the record's folder as a mapped block; E_FAIL without a folder.
  HRESULT FileBlock(const char* name, IMemoryBlock** block);

  std::unique_ptr<Record> record_;
};

// The ISimulatorPolygon methods that a polygon and a game answer alike from
// the lists of their records.
template <class Interface, class Record>
class PolygonObject : public RecordObject<Interface, Record> {
 public:
  HRESULT GetComposition(IMemoryBlock** ppMemBlock) override;
  HRESULT GetTopology(IMemoryBlock** ppMemBlock) override;
  HRESULT GetAreasCount(int32_t* pCount) override;
  HRESULT GetAreaStations(int32_t index, tagStation** ppStat, int32_t* pCount) override;
  HRESULT GetAreaTitle(int32_t index, uint8_t** pTitle, int32_t* pLen) override;
  HRESULT GetStatRightFoRole(tagGameRole* pRole, tagStatRightInfo** pStRight, int32_t* count_StRight) override;
  HRESULT GetHemListForRole(tagGameRole* pRole, uint8_t** pBuff, int32_t* sz_Buff) override;
};

// The lesson's files and role template, which a lesson and a game hand out
// alike from their folders. Base is a RecordObject.
template <class Base>
class LessonFiles : public Base {
 public:
  HRESULT GetIniTemplate(IMemoryBlock** b) override { return this->FileBlock("ambrin.ini", b); }
  HRESULT GetNormGraphic(uint8_t* idstr, int32_t len, IMemoryBlock** ppMemBlock) override;
  HRESULT GetPVX(IMemoryBlock** b) override { return this->FileBlock("vv.pvx", b); }
  HRESULT GetVvodnTxt(IMemoryBlock** b) override { return this->FileBlock("vv.qzm", b); }
  HRESULT GetJetFault(IMemoryBlock** b) override { return this->FileBlock("faults.qzm", b); }
  HRESULT GetJetFaultTemplate(IMemoryBlock** b) override { return this->FileBlock("fault_templ.qzm", b); }
  HRESULT GetSpecialMessages(IMemoryBlock** b) override { return this->FileBlock("message.qzm", b); }
  HRESULT GetInitPEState(IMemoryBlock** b) override { return this->FileBlock("vv_pe.qzm", b); }
  HRESULT GetAction(IMemoryBlock** b) override { return this->FileBlock("vv_act.qzm", b); }
  HRESULT GetHillDef(IMemoryBlock** b) override { return this->FileBlock("hill_def.qzm", b); }
  HRESULT GetDepoGd(IMemoryBlock** b) override { return this->FileBlock("vv_gd_dp.qzm", b); }
  HRESULT GetShipYard(IMemoryBlock** b) override { return this->FileBlock("pnp_priv.qzm", b); }
  HRESULT GetTypeCargo(IMemoryBlock** b) override { return this->FileBlock("pnp_vv.qzm", b); }
  HRESULT GetModelInfo(IMemoryBlock** b) override { return this->FileBlock("modelinfo.ini", b); }
  HRESULT GetModelPult(IMemoryBlock** b) override { return this->FileBlock("modelinfo_pult.ini", b); }
  HRESULT GetMaketTransit(IMemoryBlock** b) override { return this->FileBlock("maket_transit.xml", b); }
  HRESULT GetEsnName(IMemoryBlock** b) override { return this->FileBlock("esn_nam.xml", b); }
  HRESULT GetRoleTemplate(ILessonRoleTemplate** ppTempl) override;
};

// The parts of the three objects, made once in record_objects.cpp.
using GameBase = LessonFiles<PolygonObject<ISimulatorGame, GameRecord>>;
using PolygonBase = PolygonObject<IManagerLesson, PolygonRecord>;
using LessonBase = LessonFiles<RecordObject<ISimulatorLesson, IdentifiedRecord>>;

extern template class RecordObject<ISimulatorGame, GameRecord>;
extern template class RecordObject<IManagerLesson, PolygonRecord>;
extern template class RecordObject<ISimulatorLesson, IdentifiedRecord>;
extern template class PolygonObject<ISimulatorGame, GameRecord>;
extern template class PolygonObject<IManagerLesson, PolygonRecord>;
extern template class LessonFiles<PolygonObject<ISimulatorGame, GameRecord>>;
extern template class LessonFiles<RecordObject<ISimulatorLesson, IdentifiedRecord>>;

}  // namespace vaultkeep
