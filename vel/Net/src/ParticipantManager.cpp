/*
 * Keeps two shared COM pointers, a controller and a reports object, and derives from them the
 * interfaces and user lists handed out below. One mutex guards both slots, and it is held only
 * while a pointer is stored or copied, so the later COM calls run outside it. Until
 * SetParticipantController has supplied a controller, both Attach methods fail and
 * ActiveSimulatorGame returns an empty pointer; without a reports object ReadReportUsers returns
 * an empty list.
 */
#include "Net/ParticipantManager.h"
#include "com/Tallyhold.h"
#include "com/bstr.h"

#include "platform/codepage.h"
#include "wl/uicp.h"
#include "wl/msgbox.h"

#include <mutex>

namespace {

std::mutex controllerMutex;
com::ComPtr<IUnknown>& ControllerSlot() {
  static com::ComPtr<IUnknown> controller;
  return controller;
}
com::ComPtr<IUnknown>& ReportsSlot() {
  static com::ComPtr<IUnknown> reports;
  return reports;
}

// Any interface already in out is released first, so attaching again replaces it rather than
// leaking it. On success out owns the reference from QueryInterface until the destructor releases
// it; on failure it is null. A missing controller fails silently, while an unsupported interface
// also shows the message box.
template <class I>
HRESULT AttachInterface(I*& out, const char* caption) {
  if (out) {
    out->Release();
    out = nullptr;
  }
  com::ComPtr<IUnknown> controller = ParticipantController();
  if (!controller) return E_FAIL;
  if (SUCCEEDED(controller->QueryInterface(I::iid, reinterpret_cast<void**>(&out))) && out) return S_OK;
  out = nullptr;
  wl::MessageBox(wl::kNoHandle,
                 Cp1251ToUi("Не найден интерфейс для регистрации компоненты.\nСледствием данной ошибки является "
                            "отсутствие работы\nимитационного тренажёра.\nДля исправления ошибки обратитесь в "
                            "службу тех.поддержки.")
                     .c_str(),
                 Cp1251ToUi(caption).c_str(), wl::MB_OK | wl::MB_TOPMOST);
  return E_FAIL;
}

}  // namespace

void SetParticipantController(IUnknown* controller, IUnknown* reports) {
  std::lock_guard<std::mutex> lock(controllerMutex);
  ControllerSlot() = com::ComPtr<IUnknown>(controller);
  ReportsSlot() = com::ComPtr<IUnknown>(reports);
}

com::ComPtr<IUnknown> ParticipantController() {
  std::lock_guard<std::mutex> lock(controllerMutex);
  return ControllerSlot();
}

com::ComPtr<IUnknown> ParticipantReports() {
  std::lock_guard<std::mutex> lock(controllerMutex);
  return ReportsSlot();
}

com::ComPtr<ISimulatorGame> ActiveSimulatorGame() {
  com::ComPtr<IUnknown> controller = ParticipantController();
  com::ComPtr<IGameManager> games;
  if (!controller || FAILED(controller.As(games))) return {};
  ISimulatorGame* game = nullptr;
  if (FAILED(games->GetActiveGame(&game)) || !game) return {};
  // By COM convention the out pointer arrives with a reference the caller owns, so it is adopted.
  return com::ComPtr<ISimulatorGame>::Adopt(game);
}

CParticipantManager::~CParticipantManager() {
  if (pIPM) pIPM->Release();
  pIPM = nullptr;
}

HRESULT CParticipantManager::Attach() { return AttachInterface(pIPM, "ParticipantManager::Ошибка при регистрации COM"); }

CDataMaker::~CDataMaker() {
  if (pIDM) pIDM->Release();
  pIDM = nullptr;
}

HRESULT CDataMaker::Attach() { return AttachInterface(pIDM, "DataMaker::Ошибка при регистрации COM"); }

std::string NotAuthorizedParticipantName() { return plat::Utf16ToUtf8(u"Не авторизован"); }

std::vector<ReportUser> ReadReportUsers() {
  std::vector<ReportUser> out;
  const com::ComPtr<IUnknown> reports = ParticipantReports();
  com::ComPtr<IDBPupilManager> pupils;
  if (!reports || FAILED(reports.As(pupils))) return out;
  I4 got = 0;
  tagNetUserStruct* users = nullptr;
  if (pupils->GetAllUsers(&got, &users) != S_OK || !users) return out;
  auto text = [](BSTR b) { return b ? com::BstrToUtf8(b) : std::string(); };
  for (I4 i = 0; i < got; ++i) {
    const tagNetUserStruct& u = users[i];
    out.push_back({u.m_pupil_ID, text(u.m_Surname), text(u.m_Name), text(u.m_Patronymic), text(u.m_Group)});
    // The strings are freed only after text has copied them; m_Education is not reported but still
    // has to be freed, and SysFreeString accepts null.
    for (BSTR b : {u.m_Surname, u.m_Name, u.m_Patronymic, u.m_Group, u.m_Education}) SysFreeString(b);
  }
  CoTaskMemFree(users);
  return out;
}
