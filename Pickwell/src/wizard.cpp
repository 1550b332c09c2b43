// The sheet of the game selection wizard and what its pages share.
#include "wizard.h"

#include <cstdlib>

#include "com/bstr.h"
#include "qzlib/error.h"
#include "wl/geometry.h"
#include "wl/msgbox.h"

namespace pickwell {

namespace {

bool IsNull(const GUID& g) { return g == GUID{}; }

template <class I>
com::ComPtr<I> Query(IUnknown* from) {
  // A null source or an unsupported interface gives an empty pointer, so callers test the pointer
  // instead of an HRESULT.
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

// Reads a whole number from 1 to 10. On refusal it shows a message, returns false and leaves
// `speed` untouched.
bool WizardPage::ReadSpeedUp(int editId, int32_t& speed) const {
  auto* edit = dynamic_cast<wl::TEdit*>(ChildWithId(editId));
  const std::string text = edit ? edit->GetTextUtf8() : std::string();
  const WizardLanguage& lang = master_.Language();
  const std::string title = lang.String(master_.Module().Pack(), 57344);
  char* end = nullptr;
  const long value = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
  // strtol stops at the first character it cannot use, so "5x" leaves `end` on the x and is
  // refused, while "5" ends on the terminator.
  if (text.empty() || !end || *end != '\0') {
    wl::MessageBoxUtf8(GetHandle(), lang.String(master_.Module().Pack(), 61712), title,
                       wl::MB_OK | wl::MB_ICONEXCLAMATION);
    return false;
  }
  // Also catches numbers too long for a long, which strtol clamps to its limits.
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
// CSubstrateWnd

CSubstrateWnd::CSubstrateWnd() : wl::TWindow(nullptr, "Сетевой тренажер") {
  Attr.Style = wl::WS_POPUP | wl::WS_BORDER | wl::WS_VISIBLE;
}

bool CSubstrateWnd::Open(const std::string& pathUtf8) {
  // Fails without side effects on the window if it is already open or the picture cannot be
  // loaded; the wizard then runs without a banner.
  if (IsWindow() || pathUtf8.empty() || !picture_.LoadFile(pathUtf8) || !picture_.IsOk()) return false;
  width_ = picture_.Width();
  height_ = picture_.Height();
  const wl::TSize screen = ::ScreenFacts().ScreenSize();
  // Centres the picture, or pins it to the corner when it is larger than the screen. On a
  // 1920-wide screen an 800-wide picture starts at 560; a 2000-wide one would start at -40, so it
  // starts at 0 and the window is cut to 1920.
  const int left = (screen.cx - width_) / 2, top = (screen.cy - height_) / 2;
  Attr.X = left < 1 ? 0 : left;
  Attr.Y = top < 1 ? 0 : top;
  Attr.W = screen.cx > 0 ? std::min(width_, screen.cx) : width_;
  Attr.H = screen.cy > 0 ? std::min(height_, screen.cy) : height_;
  if (!Create()) return false;
  // A disabled window takes no mouse or keyboard input, so the banner cannot be clicked in front
  // of the wizard.
  EnableWindow(false);
  return true;
}

void CSubstrateWnd::Paint(wl::TDC& dc, bool, wl::TRect&) { dc.DrawDib(wl::TPoint(0, 0), picture_); }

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
  // Interfaces that are not supported stay null here; Run decides which of them the wizard cannot
  // do without.
  games = Query<IGameManager>(controller);
  informator = Query<IGeneralInformator>(controller);
  participants = Query<IParticipantManager>(controller);
  dbGames = Query<IDBGameManager>(reports);
  dbPolygons = Query<IDBPolygonManager>(reports);
  dbPupils = Query<IDBPupilManager>(reports);
  local = informator && informator->IsLocal() == S_OK;
  if (BSTR path = nullptr; informator && informator->GetSubstrateBitmap(&path) == S_OK && path) {
    substratePath = com::BstrToUtf8(path);
    // The string handed over by the informator is freed here once it has been copied.
    SysFreeString(path);
  }
  for (wl::TPropertyPage* p : std::initializer_list<wl::TPropertyPage*>{&typePage, &savedPage, &newPage, &rolesPage,
                                                                        &localPage})
    AddPage(*p);
  SetWizardMode();
}

CGameMaster::~CGameMaster() {
  if (banner.IsWindow()) banner.Destroy();
}

void CGameMaster::SetupWindow() {
  wl::TPropertySheet::SetupWindow();
  // The banner stands behind the wizard: it is made before the sheet is
  // first shown, so the sheet comes up in front of it.
  banner.Open(substratePath);
  // The buttons' texts in the wizard's language.
  SetButtonText(wl::IDCANCEL, language_.Localized(u8"Отмена"));
  SetButtonText(ID_WIZBACK, language_.Localized(u8"< &Назад"));
  SetButtonText(ID_WIZNEXT, language_.Localized(u8"&Далее >"));
  SetButtonText(ID_WIZFINISH, language_.Localized(u8"Готово"));
}

bool CGameMaster::Run() {
  // The three controller interfaces are required because the pages use them without testing. The
  // three database ones are not checked, so `reports` may be null.
  if (!games || !informator || !participants) return false;
  return Execute() == ID_WIZFINISH;
}

GUID CGameMaster::ChosenPolygon() const {
  // secondPage holds an id already translated by CTypeGamePage::OnWizardNext, so the constant must
  // be translated too before comparing.
  return secondPage == language_.Res(kNewGamePage) ? newPage.NotedPolygon() : polygonGuid;
}

// Sets both fields together; their equality later proves that the current game was created by this
// run.
void CGameMaster::GameMade(const GUID& game) {
  gameGuid = game;
  madeGame_ = game;
}

void CGameMaster::RemoveMadeGame() {
  // Deletes only a game that went through GameMade, so a saved game chosen by the user is never
  // removed here. The fields are cleared afterwards, which makes a second call harmless.
  if (!IsNull(gameGuid) && gameGuid == madeGame_ && games) {
    GUID g = gameGuid;
    games->RemoveGame(&g);
  }
  madeGame_ = GUID{};
  gameGuid = GUID{};
  lessonGuid = GUID{};
}

// Returns S_OK when the wizard was finished, and S_FALSE with a null GUID when it was cancelled or
// could not run. On E_POINTER and E_FAIL `*polygon` is left unchanged.
HRESULT RunWizard(IUnknown* controller, IUnknown* reports, GUID* polygon, const std::string& packPath) {
  if (!controller || !polygon) return E_POINTER;
  wl::TModule module("Pickwell", packPath, false);
  if (!module.IsLoaded()) {
    LogError("Мастер выбора игры: не прочитаны ресурсы %s", packPath.c_str());
    return E_FAIL;
  }
  // Declared after `module` so that it is destroyed first: the pages and the language texts use
  // the module's resources.
  CGameMaster master(controller, reports, module);
  const bool finished = master.Run();
  *polygon = finished ? master.ChosenPolygon() : GUID{};
  return finished ? S_OK : S_FALSE;
}

}  // namespace pickwell
