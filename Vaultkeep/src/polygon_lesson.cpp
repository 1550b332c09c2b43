#include "polygon_lesson.h"

#include "game_record.h"
#include "mapped_block.h"

#include "com/Tallyhold.h"
#include "platform/files.h"

#include <cstring>

namespace vaultkeep {
namespace {

HRESULT CopyName(const std::string& name, uint8_t** out, int32_t* len, HRESULT whenEmpty) {
  if (name.empty()) return whenEmpty;
  *out = TaskText(name);
  if (!*out) return E_FAIL;
  *len = static_cast<int32_t>(name.size() + 1);
  return S_OK;
}

// The description's bytes, or a one-byte empty text when there is none.
bool CopyDescription(const std::vector<char>& d, uint8_t** out, int32_t* len) {
  const size_t size = d.empty() ? 1 : d.size();
  auto* copy = static_cast<uint8_t*>(CoTaskMemAlloc(size));
  if (!copy) return false;
  if (d.empty())
    copy[0] = 0;
  else
    std::memcpy(copy, d.data(), size);
  *out = copy;
  *len = static_cast<int32_t>(size);
  return true;
}

com::ComPtr<IDBPolygonManager> PolygonManager(IUnknown** ppDM) {
  com::ComPtr<IDBPolygonManager> out;
  if (ppDM && *ppDM) (*ppDM)->QueryInterface(IDBPolygonManager::iid, out.PutVoid());
  return out;
}

}  // namespace

std::string DatabaseText(const uint8_t* text, int32_t len) {
  if (!text || len <= 0) return {};
  const char* p = reinterpret_cast<const char*>(text);
  return Utf8ToAnsi(std::string_view(p, strnlen(p, static_cast<size_t>(len))));
}

// ---- SimulatorPolygon ------------------------------------------------------

void* SimulatorPolygon::FindInterface(const IID& riid) {
  if (riid == IIdentificedInform::iid || riid == ISimulatorPolygon::iid || riid == IManagerLesson::iid)
    return static_cast<IManagerLesson*>(this);
  return ComObject::FindInterface(riid);
}

HRESULT SimulatorPolygon::GetID(GUID* pID) {
  if (!record_) return E_FAIL;
  if (!pID) return E_POINTER;
  *pID = record_->guid;
  return S_OK;
}

HRESULT SimulatorPolygon::GetName(uint8_t** pName, int32_t* pLen, IUnknown**) {
  if (!pName || !pLen) return E_POINTER;
  *pName = nullptr;
  *pLen = 0;
  if (!record_) return E_FAIL;
  return CopyName(record_->name, pName, pLen, E_FAIL);
}

HRESULT SimulatorPolygon::GetDescription(uint8_t** pDescr, int32_t* pLen, IUnknown**) {
  if (!pDescr || !pLen) return E_POINTER;
  *pDescr = nullptr;
  *pLen = 0;
  if (!record_) return E_FAIL;
  return CopyDescription(record_->description, pDescr, pLen) ? S_OK : E_FAIL;
}

HRESULT SimulatorPolygon::Init(GUID* polyID, IUnknown** ppDM) {
  if (!ppDM) return S_FALSE;
  if (record_) return E_FAIL;
  if (!polyID) return E_POINTER;
  auto polygons = PolygonManager(ppDM);
  if (!polygons) return S_FALSE;
  UI1 *name = nullptr, *descr = nullptr;
  I4 nameLen = 0, descrLen = 0;
  if (polygons->GetPolygonDescription(polyID, &name, &nameLen, &descr, &descrLen) != S_OK) {
    CoTaskMemFree(name);
    CoTaskMemFree(descr);
    return S_FALSE;
  }
  GUID* lessons = nullptr;
  I4 count = 0;
  if (polygons->GetPolygonLessons(polyID, &lessons, &count) != S_OK) {
    CoTaskMemFree(name);
    CoTaskMemFree(descr);
    CoTaskMemFree(lessons);
    return S_FALSE;
  }
  polygons.Reset();
  auto record = std::make_unique<PolygonRecord>();
  record->guid = *polyID;
  record->name = DatabaseText(name, nameLen);
  if (record->name.size() >= kNameRoom) record->name.resize(kNameRoom - 1);
  const std::string text = DatabaseText(descr, descrLen);
  if (descr) {
    record->description.assign(text.begin(), text.end());
    record->description.push_back('\0');
  }
  if (lessons && count > 0) record->lessons.assign(lessons, lessons + count);
  CoTaskMemFree(name);
  CoTaskMemFree(descr);
  CoTaskMemFree(lessons);
  ApplyPolygonCache(*record);
  record_ = std::move(record);
  return record_->Valid() ? S_OK : E_FAIL;
}

HRESULT SimulatorPolygon::GetComposition(IMemoryBlock** ppMemBlock) {
  if (!ppMemBlock) return E_POINTER;
  *ppMemBlock = nullptr;
  if (!record_ || record_->compositionPath.empty()) return E_FAIL;
  return CreateMappedBlock(record_->compositionPath, ppMemBlock) ? S_OK : E_FAIL;
}

HRESULT SimulatorPolygon::GetTopology(IMemoryBlock** ppMemBlock) {
  if (!ppMemBlock) return E_POINTER;
  *ppMemBlock = nullptr;
  if (!record_ || record_->folder.empty()) return E_FAIL;
  return CreateMappedBlock(BoundedPathJoin(record_->folder, "topology.stn"), ppMemBlock) ? S_OK : E_FAIL;
}

HRESULT SimulatorPolygon::GetAreasCount(int32_t* pCount) {
  if (!pCount) return E_POINTER;
  *pCount = 0;
  if (!record_) return E_FAIL;
  *pCount = static_cast<int32_t>(record_->areas.size());
  return S_OK;
}

HRESULT SimulatorPolygon::GetAreaStations(int32_t index, tagStation** ppStat, int32_t* pCount) {
  if (!ppStat || !pCount) return E_POINTER;
  *ppStat = nullptr;
  *pCount = 0;
  if (!record_) return E_FAIL;
  return AreaStationsOf(*record_, index, ppStat, pCount) ? S_OK : E_FAIL;
}

HRESULT SimulatorPolygon::GetAreaTitle(int32_t index, uint8_t** pTitle, int32_t* pLen) {
  if (!pTitle || !pLen) return E_POINTER;
  *pTitle = nullptr;
  *pLen = 0;
  if (!record_) return E_FAIL;
  return AreaTitleOf(*record_, index, pTitle, pLen) ? S_OK : E_FAIL;
}

HRESULT SimulatorPolygon::GetAllRoles(tagGameRole** ppGr, int32_t* pCount, int32_t) {
  if (!ppGr || !pCount) return E_POINTER;
  *ppGr = nullptr;
  *pCount = 0;
  if (!record_) return E_FAIL;
  return AllRolesOf(*record_, ppGr, pCount) && *pCount > 0 ? S_OK : E_UNEXPECTED;
}

HRESULT SimulatorPolygon::GetCountOfStations(int32_t* pCount) {
  if (!pCount) return E_POINTER;
  *pCount = 0;
  if (!record_) return E_FAIL;
  *pCount = static_cast<int32_t>(record_->stations.size());
  return *pCount != 0 ? S_OK : E_UNEXPECTED;
}

HRESULT SimulatorPolygon::GetStatRightFoRole(tagGameRole* pRole, tagStatRightInfo** pStRight, int32_t* count) {
  if (!pRole || !pStRight || !count) return E_POINTER;
  *pStRight = nullptr;
  *count = 0;
  if (!record_) return E_FAIL;
  return RightsOfRole(*record_, *pRole, pStRight, count) ? S_OK : E_FAIL;
}

HRESULT SimulatorPolygon::GetHemListForRole(tagGameRole* pRole, uint8_t** pBuff, int32_t* sz_Buff) {
  if (!pRole || !pBuff || !sz_Buff) return E_POINTER;
  *pBuff = nullptr;
  *sz_Buff = 0;
  if (!record_) return E_FAIL;
  return HemListOfRole(*record_, *pRole, pBuff, sz_Buff) ? S_OK : E_FAIL;
}

HRESULT SimulatorPolygon::GetAllLesson(GUID** ppLesID, int32_t* pCount) {
  if (!ppLesID || !pCount) return E_POINTER;
  *ppLesID = nullptr;
  *pCount = 0;
  if (!record_) return E_FAIL;
  return LessonIdsOf(*record_, ppLesID, pCount) ? S_OK : E_UNEXPECTED;
}

HRESULT SimulatorPolygon::GetLesson(GUID* lesID, ISimulatorLesson** ppLes, IUnknown** ppDM) {
  if (!ppLes) return E_POINTER;
  *ppLes = nullptr;
  com::ComPtr<ISimulatorLesson> lesson;
  if (FAILED(com::CreateInstance(CLSID_SimulatorLesson, lesson)) || !lesson) return E_UNEXPECTED;
  *ppLes = lesson.Detach();
  return (*ppLes)->Init(lesID, ppDM) == S_OK ? S_OK : E_FAIL;
}

// ---- SimulatorLesson -------------------------------------------------------

void* SimulatorLesson::FindInterface(const IID& riid) {
  if (riid == IIdentificedInform::iid || riid == ISimulatorLesson::iid) return static_cast<ISimulatorLesson*>(this);
  return ComObject::FindInterface(riid);
}

HRESULT SimulatorLesson::GetID(GUID* pID) {
  if (!record_) return E_FAIL;
  if (!pID) return E_POINTER;
  *pID = record_->guid;
  return S_OK;
}

HRESULT SimulatorLesson::GetName(uint8_t** pName, int32_t* pLen, IUnknown**) {
  if (!pName || !pLen) return E_POINTER;
  *pName = nullptr;
  *pLen = 0;
  if (!record_) return E_FAIL;
  return CopyName(record_->name, pName, pLen, S_FALSE);
}

HRESULT SimulatorLesson::GetDescription(uint8_t** pDescr, int32_t* pLen, IUnknown**) {
  if (!pDescr || !pLen) return E_POINTER;
  *pDescr = nullptr;
  *pLen = 0;
  if (!record_) return E_FAIL;
  return CopyDescription(record_->description, pDescr, pLen) ? S_OK : S_FALSE;
}

HRESULT SimulatorLesson::Init(GUID* lessonId, IUnknown** ppDM) {
  record_.reset();
  auto polygons = PolygonManager(ppDM);
  if (!polygons) return S_FALSE;
  if (!lessonId) return E_POINTER;
  I4 number = 0;
  UI1 *name = nullptr, *descr = nullptr;
  I4 nameLen = 0, descrLen = 0;
  const HRESULT hr = polygons->GetLessonDescription(lessonId, &number, &name, &nameLen, &descr, &descrLen);
  polygons.Reset();
  auto record = std::make_unique<IdentifiedRecord>();
  LoadIdentifiedRecord(*record, *lessonId, "lesson.ini");
  // The folder's name and description are refreshed from the database only
  // from an answer it gave: a failed call never empties the lesson's files.
  if (hr == S_OK) {
    std::string text = DatabaseText(name, nameLen);
    SetRecordName(*record, reinterpret_cast<const uint8_t*>(text.c_str()), static_cast<int32_t>(text.size() + 1));
    text = DatabaseText(descr, descrLen);
    SetRecordDescription(*record, reinterpret_cast<const uint8_t*>(text.c_str()),
                         text.empty() ? 0 : static_cast<int32_t>(text.size() + 1));
  }
  CoTaskMemFree(name);
  CoTaskMemFree(descr);
  record_ = std::move(record);
  return S_OK;
}

HRESULT SimulatorLesson::FileBlock(const char* name, IMemoryBlock** block) {
  if (!block) return E_POINTER;
  *block = nullptr;
  if (!record_ || record_->folder.empty()) return E_FAIL;
  return CreateMappedBlock(BoundedPathJoin(record_->folder, name), block) ? S_OK : E_FAIL;
}

HRESULT SimulatorLesson::GetIniTemplate(IMemoryBlock** b) { return FileBlock("ambrin.ini", b); }

HRESULT SimulatorLesson::GetNormGraphic(uint8_t* idstr, int32_t len, IMemoryBlock** b) {
  if (!b) return E_POINTER;
  *b = nullptr;
  const std::string name = BoundedText(idstr, len, kMaxPath);
  if (!plat::IsPlainName(name)) return E_FAIL;  // only a file of the lesson's own folder
  return FileBlock(name.c_str(), b);
}

HRESULT SimulatorLesson::GetPVX(IMemoryBlock** b) { return FileBlock("vv.pvx", b); }
HRESULT SimulatorLesson::GetVvodnTxt(IMemoryBlock** b) { return FileBlock("vv.qzm", b); }
HRESULT SimulatorLesson::GetJetFault(IMemoryBlock** b) { return FileBlock("faults.qzm", b); }
HRESULT SimulatorLesson::GetJetFaultTemplate(IMemoryBlock** b) { return FileBlock("fault_templ.qzm", b); }
HRESULT SimulatorLesson::GetSpecialMessages(IMemoryBlock** b) { return FileBlock("message.qzm", b); }
HRESULT SimulatorLesson::GetInitPEState(IMemoryBlock** b) { return FileBlock("vv_pe.qzm", b); }
HRESULT SimulatorLesson::GetAction(IMemoryBlock** b) { return FileBlock("vv_act.qzm", b); }
HRESULT SimulatorLesson::GetHillDef(IMemoryBlock** b) { return FileBlock("hill_def.qzm", b); }
HRESULT SimulatorLesson::GetDepoGd(IMemoryBlock** b) { return FileBlock("vv_gd_dp.qzm", b); }
HRESULT SimulatorLesson::GetShipYard(IMemoryBlock** b) { return FileBlock("pnp_priv.qzm", b); }
HRESULT SimulatorLesson::GetTypeCargo(IMemoryBlock** b) { return FileBlock("pnp_vv.qzm", b); }
HRESULT SimulatorLesson::GetModelInfo(IMemoryBlock** b) { return FileBlock("modelinfo.ini", b); }
HRESULT SimulatorLesson::GetModelPult(IMemoryBlock** b) { return FileBlock("modelinfo_pult.ini", b); }
HRESULT SimulatorLesson::GetMaketTransit(IMemoryBlock** b) { return FileBlock("maket_transit.xml", b); }
HRESULT SimulatorLesson::GetEsnName(IMemoryBlock** b) { return FileBlock("esn_nam.xml", b); }

HRESULT SimulatorLesson::GetRoleTemplate(ILessonRoleTemplate** ppTempl) {
  if (!ppTempl) return E_POINTER;
  *ppTempl = nullptr;
  if (!record_) return E_FAIL;
  com::ComPtr<ILessonRoleTemplate> templ;
  if (FAILED(com::CreateInstance(CLSID_LessonRoleTemplate, templ)) || !templ) return S_FALSE;
  *ppTempl = templ.Detach();
  std::string folder = record_->folder;
  return (*ppTempl)->Init(reinterpret_cast<uint8_t*>(folder.data()), static_cast<int32_t>(folder.size() + 1)) == S_OK
             ? S_OK
             : E_FAIL;
}

}  // namespace vaultkeep
