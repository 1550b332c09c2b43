// The sheet of the game selection wizard and what its pages share.
#include "wizard.h"

#include <cstdlib>

#include "qzlib/error.h"
#include "wl/msgbox.h"

namespace pickwell {

namespace {

bool IsNull(const GUID& g) { return g == GUID{}; }

template <class I>
com::ComPtr<I> Query(IUnknown* from) {
  com::ComPtr<I> p;
  if (from && FAILED(from->QueryInterface(I::iid, p.PutVoid()))) p.Reset();
  return p;
}

}  // namespace

// ---------------------------------------------------------------------------
// WizardPage

WizardPage::WizardPage(CGameMaster& master, unsigned russianId)
    : wl::TPropertyPage(master.Language().Res(russianId), &master.Module()), master_(master) {}

void WizardPage::ErrorBox(const std::string& text, const std::string& title) const {
  wl::MessageBoxUtf8(GetHandle(), text, title, wl::MB_OK | wl::MB_ICONERROR);
}

bool WizardPage::ReadSpeedUp(int editId, int32_t& speed) const {
  auto* edit = dynamic_cast<wl::TEdit*>(ChildWithId(editId));
  const std::string text = edit ? edit->GetTextUtf8() : std::string();
  const WizardLanguage& lang = master_.Language();
  const std::string title = lang.String(master_.Module().Pack(), 57344);
  char* end = nullptr;
  const long value = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
  if (text.empty() || !end || *end != '\0') {
    wl::MessageBoxUtf8(GetHandle(), lang.String(master_.Module().Pack(), 61712), title,
                       wl::MB_OK | wl::MB_ICONEXCLAMATION);
    return false;
  }
  if (value < 1 || value > 10) {
    std::string message = lang.String(master_.Module().Pack(), 61714);
    for (auto [mark, by] : {std::pair{"%1", "1"}, std::pair{"%2", "10"}})
      if (const size_t at = message.find(mark); at != std::string::npos) message.replace(at, 2, by);
    wl::MessageBoxUtf8(GetHandle(), message, title, wl::MB_OK | wl::MB_ICONEXCLAMATION);
    return false;
  }
  speed = static_cast<int32_t>(value);
  return true;
}

// ---------------------------------------------------------------------------
// CGameMaster

CGameMaster::CGameMaster(IUnknown* controller, IUnknown* reports, wl::TModule& module)
    : wl::TPropertySheet(nullptr, U8(u8"Выбор игры")),
      module_(module),
      language_{orchestrix::LanguageFromSettings()},
      typePage(*this),
      savedPage(*this),
      newPage(*this),
      rolesPage(*this),
      localPage(*this) {
  games = Query<IGameManager>(controller);
  informator = Query<IGeneralInformator>(controller);
  participants = Query<IParticipantManager>(controller);
  dbGames = Query<IDBGameManager>(reports);
  dbPolygons = Query<IDBPolygonManager>(reports);
  dbPupils = Query<IDBPupilManager>(reports);
  local = informator && informator->IsLocal() == S_OK;
  for (wl::TPropertyPage* p : std::initializer_list<wl::TPropertyPage*>{&typePage, &savedPage, &newPage, &rolesPage,
                                                                        &localPage})
    AddPage(*p);
  SetWizardMode();
}

CGameMaster::~CGameMaster() = default;

void CGameMaster::SetupWindow() {
  wl::TPropertySheet::SetupWindow();
  // The buttons' texts in the wizard's language.
  SetButtonText(wl::IDCANCEL, language_.Localized(u8"Отмена"));
  SetButtonText(ID_WIZBACK, language_.Localized(u8"< &Назад"));
  SetButtonText(ID_WIZNEXT, language_.Localized(u8"&Далее >"));
  SetButtonText(ID_WIZFINISH, language_.Localized(u8"Готово"));
}

bool CGameMaster::Run() {
  if (!games || !informator || !participants) return false;
  return Execute() == ID_WIZFINISH;
}

GUID CGameMaster::ChosenPolygon() const {
  return secondPage == language_.Res(kNewGamePage) ? newPage.NotedPolygon() : polygonGuid;
}

void CGameMaster::GameMade(const GUID& game) {
  gameGuid = game;
  madeGame_ = game;
}

void CGameMaster::RemoveMadeGame() {
  if (!IsNull(gameGuid) && gameGuid == madeGame_ && games) {
    GUID g = gameGuid;
    games->RemoveGame(&g);
  }
  madeGame_ = GUID{};
  gameGuid = GUID{};
  lessonGuid = GUID{};
}

HRESULT RunWizard(IUnknown* controller, IUnknown* reports, GUID* polygon, const std::string& packPath) {
  if (!controller || !polygon) return E_POINTER;
  wl::TModule module("Pickwell", packPath, false);
  if (!module.IsLoaded()) {
    LogError("Мастер выбора игры: не прочитаны ресурсы %s", packPath.c_str());
    return E_FAIL;
  }
  CGameMaster master(controller, reports, module);
  const bool finished = master.Run();
  *polygon = finished ? master.ChosenPolygon() : GUID{};
  return finished ? S_OK : S_FALSE;
}

}  // namespace pickwell
