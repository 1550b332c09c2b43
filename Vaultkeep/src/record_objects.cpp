#include "record_objects.h"

#include "mapped_block.h"

#include "platform/files.h"

#include <cstring>

namespace vaultkeep {

HRESULT CopyName(const std::string& name, uint8_t** out, int32_t* len, HRESULT whenEmpty) {
  if (name.empty()) return whenEmpty;
  *out = TaskText(name);
  if (!*out) return E_FAIL;
  *len = static_cast<int32_t>(name.size() + 1);
  return S_OK;
}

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

// ---- RecordObject ----------------------------------------------------------

template <class Interface, class Record>
HRESULT RecordObject<Interface, Record>::GetID(GUID* pID) {
  if (!record_) return E_FAIL;
  if (!pID) return E_POINTER;
  *pID = record_->guid;
  return S_OK;
}

template <class Interface, class Record>
HRESULT RecordObject<Interface, Record>::FileBlock(const char* name, IMemoryBlock** block) {
  if (!block) return E_POINTER;
  *block = nullptr;
  if (!record_ || record_->folder.empty()) return E_FAIL;
  return CreateMappedBlock(BoundedPathJoin(record_->folder, name), block) ? S_OK : E_FAIL;
}

// ---- PolygonObject ---------------------------------------------------------

template <class Interface, class Record>
HRESULT PolygonObject<Interface, Record>::GetComposition(IMemoryBlock** ppMemBlock) {
  if (!ppMemBlock) return E_POINTER;
  *ppMemBlock = nullptr;
  if (!this->record_ || this->record_->compositionPath.empty()) return E_FAIL;
  return CreateMappedBlock(this->record_->compositionPath, ppMemBlock) ? S_OK : E_FAIL;
}

template <class Interface, class Record>
HRESULT PolygonObject<Interface, Record>::GetTopology(IMemoryBlock** b) {
  return this->FileBlock("topology.stn", b);
}

template <class Interface, class Record>
HRESULT PolygonObject<Interface, Record>::GetAreasCount(int32_t* pCount) {
  if (!pCount) return E_POINTER;
  *pCount = 0;
  if (!this->record_) return E_FAIL;
  *pCount = static_cast<int32_t>(this->record_->areas.size());
  return S_OK;
}

template <class Interface, class Record>
HRESULT PolygonObject<Interface, Record>::GetAreaStations(int32_t index, tagStation** ppStat, int32_t* pCount) {
  if (!ppStat || !pCount) return E_POINTER;
  *ppStat = nullptr;
  *pCount = 0;
  if (!this->record_) return E_FAIL;
  return AreaStationsOf(*this->record_, index, ppStat, pCount) ? S_OK : E_FAIL;
}

template <class Interface, class Record>
HRESULT PolygonObject<Interface, Record>::GetAreaTitle(int32_t index, uint8_t** pTitle, int32_t* pLen) {
  if (!pTitle || !pLen) return E_POINTER;
  *pTitle = nullptr;
  *pLen = 0;
  if (!this->record_) return E_FAIL;
  return AreaTitleOf(*this->record_, index, pTitle, pLen) ? S_OK : E_FAIL;
}

template <class Interface, class Record>
HRESULT PolygonObject<Interface, Record>::GetStatRightFoRole(tagGameRole* pRole, tagStatRightInfo** pStRight,
                                                             int32_t* count) {
  if (!pRole || !pStRight || !count) return E_POINTER;
  *pStRight = nullptr;
  *count = 0;
  if (!this->record_) return E_FAIL;
  return RightsOfRole(*this->record_, *pRole, pStRight, count) ? S_OK : E_FAIL;
}

template <class Interface, class Record>
HRESULT PolygonObject<Interface, Record>::GetHemListForRole(tagGameRole* pRole, uint8_t** pBuff, int32_t* sz_Buff) {
  if (!pRole || !pBuff || !sz_Buff) return E_POINTER;
  *pBuff = nullptr;
  *sz_Buff = 0;
  if (!this->record_) return E_FAIL;
  return HemListOfRole(*this->record_, *pRole, pBuff, sz_Buff) ? S_OK : E_FAIL;
}

// ---- LessonFiles -----------------------------------------------------------

template <class Base>
HRESULT LessonFiles<Base>::GetNormGraphic(uint8_t* idstr, int32_t len, IMemoryBlock** b) {
  if (!b) return E_POINTER;
  *b = nullptr;
  // The name comes from the caller: only a plain file name of the folder.
  const std::string name = BoundedText(idstr, len, kMaxPath);
  if (!plat::IsPlainName(name)) return E_FAIL;
  return this->FileBlock(name.c_str(), b);
}

template <class Base>
HRESULT LessonFiles<Base>::GetRoleTemplate(ILessonRoleTemplate** ppTempl) {
  if (!ppTempl) return E_POINTER;
  *ppTempl = nullptr;
  if (!this->record_) return E_FAIL;
  com::ComPtr<ILessonRoleTemplate> templ;
  if (FAILED(com::CreateInstance(CLSID_LessonRoleTemplate, templ)) || !templ) return S_FALSE;
  *ppTempl = templ.Detach();
  std::string folder = this->record_->folder;
  return (*ppTempl)->Init(reinterpret_cast<uint8_t*>(folder.data()), static_cast<int32_t>(folder.size() + 1)) == S_OK
             ? S_OK
             : E_FAIL;
}

template class RecordObject<ISimulatorGame, GameRecord>;
template class RecordObject<IManagerLesson, PolygonRecord>;
template class RecordObject<ISimulatorLesson, IdentifiedRecord>;
template class PolygonObject<ISimulatorGame, GameRecord>;
template class PolygonObject<IManagerLesson, PolygonRecord>;
template class LessonFiles<PolygonObject<ISimulatorGame, GameRecord>>;
template class LessonFiles<RecordObject<ISimulatorLesson, IdentifiedRecord>>;

}  // namespace vaultkeep
