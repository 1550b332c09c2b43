#include "polygon_lesson.h"

#include "game_record.h"

#include "com/Tallyhold.h"

#include <cstring>

namespace vaultkeep {
namespace {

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

}  // namespace vaultkeep
