// The last step on the local trainer: the speed-up only.
#include "qzlib/error.h"
#include "wizard.h"

namespace pickwell {

namespace {
constexpr int kSpeedEdit = 10012;
void LogMissingReports() {
  LogError("Мастер выбора игры: нет базы данных результатов, запись об общей игре не создана");
}
}  // namespace

bool CSetupLocalTune::OnSetActive() {
  GUID gameId = master_.gameGuid;
  ISimulatorGame* game = nullptr;
  if (master_.games->GetGame(&gameId, &game, nullptr) != S_OK || !game) {
    ErrorBox(U8(u8"Невозможно загрузить данные по выбранной игре"));
    // No game of this wizard stays behind a page that cannot be shown.
    master_.RemoveMadeGame();
    return false;
  }
  game_ = game;
  int32_t speed = 1;
  game_->GetSpeedUp(&speed);
  if (auto* e = dynamic_cast<wl::TEdit*>(ChildWithId(kSpeedEdit))) e->SetTextUtf8(std::to_string(speed));
  Sheet()->SetWizardButtons(wl::TPropertySheet::PSWIZB_BACK | wl::TPropertySheet::PSWIZB_FINISH);
  return true;
}

int CSetupLocalTune::OnWizardBack() {
  master_.RemoveMadeGame();
  game_ = nullptr;
  return static_cast<int>(master_.secondPage);
}

bool CSetupLocalTune::OnWizardFinish() {
  int32_t speed = 0;
  if (!ReadSpeedUp(kSpeedEdit, speed)) return false;
  com::ComPtr<ILessonRoleTemplate> templ;
  if (!game_ || FAILED(game_->GetRoleTemplate(templ.Put())) || !templ) {
    ErrorBox(U8(u8"Ошибка доступа к информации по участникам выбранной игры"));
    return false;
  }
  templ->SetParticipant(nullptr, 0);
  templ.Reset();
  game_->SetSpeedUp(speed);
  int32_t gameId = 0;
  game_->GetGameID(&gameId);
  GUID polygon{};
  game_->GetCurrentPolygonGuid(&polygon);
  master_.polygonGuid = polygon;
  // Without the reports object there is no common game to record: the game
  // still becomes active, and the log says so.
  if (master_.dbGames && master_.dbPolygons) {
    I4 polygonId = 0, lessonId = 0;
    GUID lesson = master_.lessonGuid;
    if (FAILED(master_.dbPolygons->GetPolygonIDByGuid(&polygon, &polygonId))) polygonId = 0;
    if (FAILED(master_.dbPolygons->GetLessonIDByGuid(&lesson, &lessonId))) lessonId = 0;
    tagCommonGameTable record{};
    record.game_id = gameId;
    record.polygon_id = polygonId;
    record.lesson_id = lessonId;
    record.type = 0;
    master_.dbGames->PreInitializeCommonGame(&record, gameId);
    I4 current = 0;
    master_.dbGames->GetGameID(&current);
    game_->SetGameID(current);
  } else {
    LogMissingReports();
  }
  master_.games->SetActiveGame();
  return true;
}

}  // namespace pickwell
