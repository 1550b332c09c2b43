#pragma once
// SimulatorPolygon (a polygon as the results database describes it, with
// its lessons) and SimulatorLesson (a lesson folder and its files). What
// they answer alike with the game comes from PolygonBase and LessonBase.
#include "record_objects.h"

namespace vaultkeep {

class SimulatorPolygon final : public PolygonBase {
 public:
  HRESULT GetName(uint8_t** pName, int32_t* pLen, IUnknown** ppDM) override;
  HRESULT GetDescription(uint8_t** pDescr, int32_t* pLen, IUnknown** ppDM) override;
  HRESULT Init(GUID* polyID, IUnknown** ppDM) override;
  HRESULT GetAllRoles(tagGameRole** ppGr, int32_t* pCount, int32_t only_DSP) override;
  HRESULT GetCountOfStations(int32_t* pCount) override;
  HRESULT GetAllLesson(GUID** ppLesID, int32_t* pCount) override;
  HRESULT GetLesson(GUID* lesID, ISimulatorLesson** ppLes, IUnknown** ppDM) override;

 protected:
  void* FindInterface(const IID& riid) override;
};

class SimulatorLesson final : public LessonBase {
 public:
  HRESULT GetName(uint8_t** pName, int32_t* pLen, IUnknown** ppDM) override;
  HRESULT GetDescription(uint8_t** pDescr, int32_t* pLen, IUnknown** ppDM) override;
  HRESULT Init(GUID* polyID, IUnknown** ppDM) override;

 protected:
  void* FindInterface(const IID& riid) override;
};

// A database text (UTF-8, its length counting the zero) in the storage's
// code page, read only up to that length.
std::string DatabaseText(const uint8_t* text, int32_t len);

}  // namespace vaultkeep
