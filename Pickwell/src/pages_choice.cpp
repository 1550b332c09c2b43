// The first two steps: the game type, the new game from a polygon and a
// lesson, and the saved game.
#include "platform/codepage.h"
#include "wizard.h"
#include "wl/menu.h"
#include "wl/msgbox.h"

namespace pickwell {

namespace {

// The ids are looked up on one page at a time, so kLessonText and kSavedText can share 10005: the
// first is used on the new game page, the second on the saved games page. Control ids are the same
// in both languages, while kContextMenu goes through Res and becomes 11013 in Latvian.
enum : int {
  kNewGameRadio = 10000,
  kSavedGameRadio = 10001,
  kPolygonList = 10002,
  kLessonList = 10003,
  kPolygonText = 10004,
  kLessonText = 10005,
  kSavedList = 10006,
  kSavedText = 10005,
  kContextMenu = 10013,
  kDeleteCommand = 32772,
};

// A text of the controller's (a CoTaskMemAlloc block), read and freed.
std::string TakeText(uint8_t* bytes, int32_t size) {
  // A negative size counts as zero and gives an empty text. The bytes are copied into the string
  // before the block is freed, so the caller must not touch the pointer afterwards.
  std::string text = TextFromController(bytes, size > 0 ? static_cast<size_t>(size) : 0);
  CoTaskMemFree(bytes);
  return text;
}

// The cast gives null both when the control is missing and when it is of another class, so callers
// test the result before using it.
wl::TCheckBox* Check(const wl::TWindow& page, int id) { return dynamic_cast<wl::TCheckBox*>(page.ChildWithId(id)); }
wl::TListBox* ListOf(const wl::TWindow& page, int id) { return dynamic_cast<wl::TListBox*>(page.ChildWithId(id)); }
void SetText(const wl::TWindow& page, int id, const std::string& utf8) {
  if (auto* e = dynamic_cast<wl::TEdit*>(page.ChildWithId(id))) e->SetTextUtf8(WithCrLf(utf8));
}

}  // namespace

// ---------------------------------------------------------------------------
// CTypeGamePage

void CTypeGamePage::SetupWindow() {
  WizardPage::SetupWindow();
  // A new game is the default choice, so one of the two radio buttons is checked from the start.
  if (auto* c = Check(*this, kNewGameRadio)) c->SetCheck(wl::TCheckBox::BF_CHECKED);
  SavedGamesAvailability();
}

// Only the count matters here, so the list is freed at once, whatever the call returned. A failed
// call disables the saved game choice just as an empty storage does.
void CTypeGamePage::SavedGamesAvailability() {
  GUID* list = nullptr;
  int32_t count = 0;
  const HRESULT hr = master_.informator->GetAllGame(&list, &count, master_.local ? 1 : 0);
  CoTaskMemFree(list);
  if (TWindow* saved = ChildWithId(kSavedGameRadio)) saved->EnableWindow(SUCCEEDED(hr) && count != 0);
}

bool CTypeGamePage::OnSetActive() {
  Sheet()->SetWizardButtons(wl::TPropertySheet::PSWIZB_NEXT);
  // Asked again at each activation because DeleteGame on the saved games page may have removed the
  // last game since this page was set up.
  SavedGamesAvailability();
  auto* saved = Check(*this, kSavedGameRadio);
  // A disabled button can still be checked from an earlier visit. The check is moved to the new
  // game, or OnWizardNext would lead to an empty list.
  if (saved && !saved->IsWindowEnabled()) {
    saved->SetCheck(wl::TCheckBox::BF_UNCHECKED);
    if (auto* c = Check(*this, kNewGameRadio)) c->SetCheck(wl::TCheckBox::BF_CHECKED);
  }
  return true;
}

int CTypeGamePage::OnWizardNext() {
  auto* fresh = Check(*this, kNewGameRadio);
  // Anything but an explicit choice of the saved game counts as a new game, including a missing
  // radio button.
  const bool newGame = !fresh || fresh->GetCheck() == wl::TCheckBox::BF_CHECKED;
  // Kept in the master as well as returned: CGameMaster::ChosenPolygon compares secondPage with
  // the translated id of the new game page to decide where the polygon comes from.
  master_.secondPage = master_.Language().Res(newGame ? kNewGamePage : kSavedGamePage);
  return static_cast<int>(master_.secondPage);
}

// ---------------------------------------------------------------------------
// CNewGamePage

DEFINE_RESPONSE_TABLE1(CNewGamePage, wl::TPropertyPage,
  wl::EvChildNotify(kPolygonList, wl::LBN_SELCHANGE, &CNewGamePage::PolygonSelected),
  wl::EvChildNotify(kLessonList, wl::LBN_SELCHANGE, &CNewGamePage::LessonSelected))

void CNewGamePage::SetupWindow() {
  WizardPage::SetupWindow();
  LoadCatalogue();
}

// Fills polygons_ and the polygon list from the informator, with each polygon's lessons nested in
// its entry. A polygon or lesson that cannot be read is skipped silently, while a lesson that
// breaks the naming or identifier rules is reported in a message box and left out. The lesson list
// stays empty until a polygon is selected.
void CNewGamePage::LoadCatalogue() {
  IGeneralInformator* info = master_.informator.Get();
  GUID* polygons = nullptr;
  int32_t polygonCount = 0;
  // A failed call or a null array becomes a count of zero, so the loop never indexes a null
  // pointer.
  if (FAILED(info->GetAllPolygon(&polygons, &polygonCount)) || !polygons) polygonCount = 0;
  const std::string title = U8(u8"Тренажер");
  for (int32_t p = 0; p < polygonCount; ++p) {
    uint8_t *name = nullptr, *descr = nullptr;
    int32_t nameLen = 0, descrLen = 0;
    if (FAILED(info->GetPolygon(&polygons[p], &name, &nameLen, &descr, &descrLen))) {
      CoTaskMemFree(name);
      CoTaskMemFree(descr);
      continue;
    }
    const std::string polygonName = TakeText(name, nameLen);
    Polygon entry;
    entry.guid = polygons[p];
    entry.description = TakeText(descr, descrLen);
    // A reference to the entry inside the map, not to the local copy: the lessons added below must
    // land in polygons_, where the selection handlers look them up.
    Polygon& stored = polygons_[plat::Utf8ToUtf16(polygonName)] = entry;
    if (auto* list = ListOf(*this, kPolygonList)) list->AddStringUtf8(polygonName);

    GUID* lessons = nullptr;
    int32_t lessonCount = 0;
    if (FAILED(info->GetAllLesson(&polygons[p], &lessons, &lessonCount)) || !lessons) lessonCount = 0;
    // Starts empty for each polygon, so identifiers must be unique within one polygon only; the
    // same lesson may appear under two polygons.
    std::vector<GUID> accepted;
    for (int32_t l = 0; l < lessonCount; ++l) {
      uint8_t *lname = nullptr, *ldescr = nullptr;
      int32_t lnameLen = 0, ldescrLen = 0;
      if (FAILED(info->GetLesson(&lessons[l], &lname, &lnameLen, &ldescr, &ldescrLen))) {
        CoTaskMemFree(lname);
        CoTaskMemFree(ldescr);
        continue;
      }
      const std::string lessonName = TakeText(lname, lnameLen);
      const std::string lessonDescr = TakeText(ldescr, ldescrLen);
      const std::u16string key = plat::Utf8ToUtf16(lessonName);
      std::string refusal;
      // The first rule broken decides the message: empty name, then repeated GUID, then repeated
      // name. Names must be unique because they are the map's keys and the only link from a list
      // row back to its lesson.
      if (lessonName.empty())
        refusal = U8(u8"В полигоне ") + polygonName + U8(u8" не указано название урока");
      else if (std::find(accepted.begin(), accepted.end(), lessons[l]) != accepted.end())
        refusal = U8(u8"Дублирование Identifier номера \"") + GuidText(lessons[l]) +
                  U8(u8"\" для уроков по полигону ") + polygonName;
      else if (stored.lessons.count(key))
        refusal = U8(u8"Дублирование названия \"") + lessonName + U8(u8"\" для уроков по полигону ") + polygonName;
      if (!refusal.empty()) {
        wl::MessageBoxUtf8(GetHandle(), refusal, title, wl::MB_OK);
        continue;
      }
      stored.lessons[key] = Lesson{lessons[l], lessonDescr};
      // Only lessons that were stored are noted, so a refused lesson does not make a later one
      // with the same GUID a duplicate.
      accepted.push_back(lessons[l]);
    }
    CoTaskMemFree(lessons);
  }
  CoTaskMemFree(polygons);
  UpdateButtons();
}

// Finds the polygon by the text of the selected row, not by its position, so the order of the list
// and of the map need not agree. Gives null when nothing is selected; the pointer leads into
// polygons_ and is not owned by the caller.
const CNewGamePage::Polygon* CNewGamePage::SelectedPolygon() const {
  auto* list = ListOf(*this, kPolygonList);
  const int at = list ? list->GetSelIndex() : -1;
  if (at < 0) return nullptr;
  auto it = polygons_.find(plat::Utf8ToUtf16(list->GetStringUtf8(at)));
  return it == polygons_.end() ? nullptr : &it->second;
}

void CNewGamePage::PolygonSelected() {
  auto* lessons = ListOf(*this, kLessonList);
  if (!lessons) return;
  // The old polygon's lessons and both texts are replaced before anything is selected, so a
  // polygon without lessons leaves an empty list, an empty lesson text and Next disabled.
  lessons->ClearList();
  const Polygon* polygon = SelectedPolygon();
  SetText(*this, kPolygonText, polygon ? polygon->description : std::string());
  SetText(*this, kLessonText, std::string());
  if (polygon) {
    for (const auto& [name, lesson] : polygon->lessons) lessons->AddStringUtf8(plat::Utf16ToUtf8(name));
    if (lessons->GetCount() > 0) {
      lessons->SetSelIndex(0);
      // Windows sends no LBN_SELCHANGE for a selection made from code, so the handler is called
      // directly to show the first lesson's description.
      LessonSelected();
    }
  }
  UpdateButtons();
}

void CNewGamePage::LessonSelected() {
  const Polygon* polygon = SelectedPolygon();
  auto* lessons = ListOf(*this, kLessonList);
  const int at = lessons ? lessons->GetSelIndex() : -1;
  std::string text;
  if (polygon && at >= 0) {
    auto it = polygon->lessons.find(plat::Utf8ToUtf16(lessons->GetStringUtf8(at)));
    if (it != polygon->lessons.end()) text = it->second.description;
  }
  SetText(*this, kLessonText, text);
  UpdateButtons();
}

void CNewGamePage::UpdateButtons() {
  // LoadCatalogue gets here during window setup, when another page may be in front. The buttons
  // belong to the whole sheet, so a page that is not active must leave them alone.
  if (!Sheet() || Sheet()->ActivePage() != this) return;
  auto* p = ListOf(*this, kPolygonList);
  auto* l = ListOf(*this, kLessonList);
  const bool both = p && l && p->GetSelIndex() >= 0 && l->GetSelIndex() >= 0;
  Sheet()->SetWizardButtons(wl::TPropertySheet::PSWIZB_BACK | (both ? wl::TPropertySheet::PSWIZB_NEXT : 0u));
}

bool CNewGamePage::OnSetActive() {
  auto* p = ListOf(*this, kPolygonList);
  auto* l = ListOf(*this, kLessonList);
  // Works out the same condition as UpdateButtons but without its test for the active page, so the
  // result does not depend on whether the sheet already reports this page as active.
  const bool both = p && l && p->GetSelIndex() >= 0 && l->GetSelIndex() >= 0;
  Sheet()->SetWizardButtons(wl::TPropertySheet::PSWIZB_BACK | (both ? wl::TPropertySheet::PSWIZB_NEXT : 0u));
  return true;
}

// Creates the game in the storage and names the page to go to. Each -1 keeps the wizard on this
// page; the master's lessonGuid and game are set only after AddNewGame has succeeded.
int CNewGamePage::OnWizardNext() {
  const Polygon* polygon = SelectedPolygon();
  auto* lessons = ListOf(*this, kLessonList);
  const int at = lessons ? lessons->GetSelIndex() : -1;
  if (!polygon || at < 0) return -1;
  auto it = polygon->lessons.find(plat::Utf8ToUtf16(lessons->GetStringUtf8(at)));
  if (it == polygon->lessons.end()) return -1;
  // Read later through NotedPolygon, when ChosenPolygon hands the polygon to the caller of
  // RunWizard.
  notedPolygon_ = polygon->guid;
  GUID polygonGuid = polygon->guid, lessonGuid = it->second.guid, game{};
  // Only S_OK counts as success, so another success code such as S_FALSE is also reported as an
  // error.
  if (master_.games->AddNewGame(&polygonGuid, &lessonGuid, &game) != S_OK) {
    ErrorBox(U8(u8"Ошибка при создании новой игры."));
    return -1;
  }
  master_.lessonGuid = lessonGuid;
  // Marks the game as made by this run, which is what allows RemoveMadeGame to delete it again.
  master_.GameMade(game);
  return static_cast<int>(master_.Language().Res(master_.local ? kLocalPage : kRolesPage));
}

int CNewGamePage::OnWizardBack() { return static_cast<int>(master_.Language().Res(kTypePage)); }

// ---------------------------------------------------------------------------
// CSavedGamePage

DEFINE_RESPONSE_TABLE1(CSavedGamePage, wl::TPropertyPage,
  wl::EvChildNotify(kSavedList, wl::LBN_SELCHANGE, &CSavedGamePage::GameSelected),
  wl::EvMessage(wl::WM_NOTIFY, &CSavedGamePage::EvNotify),
  wl::EvCommand(kDeleteCommand, &CSavedGamePage::DeleteGame))

CSavedGamePage::CSavedGamePage(CGameMaster& m) : WizardPage(m, kSavedGamePage) {
  // The saved games' list reports context-menu requests (a child: deleted
  // with the page).
  new wl::TMenuListBox(this, kSavedList);
}

// The context menu at the reported place, owned by the page.
wl::LRESULT CSavedGamePage::EvNotify(wl::WPARAM, wl::LPARAM lParam) {
  const auto* n = reinterpret_cast<const wl::TMenuListNotify*>(lParam);
  // WM_NOTIFY arrives for other controls and events too; only a context-menu request from the
  // saved games' list goes on.
  if (!n || n->hdr.code != wl::LBN_CONTEXTMENU || n->hdr.idFrom != static_cast<uintptr_t>(kSavedList)) return 0;
  const wl::TLangPack* pack = master_.Module().Pack();
  const wl::TMenuTemplate* menu = pack ? pack->FindMenu(master_.Language().Res(kContextMenu)) : nullptr;
  // The resource's first item must be a popup, since that submenu is what gets shown. Its delete
  // command comes back to the page as kDeleteCommand and runs DeleteGame.
  if (menu && !menu->items.empty() && menu->items.front().IsPopup())
    wl::TrackPopupMenu(menu->items.front().popup, *this, wl::TPoint(n->x, n->y));
  return 0;
}

// No question is asked: the chosen saved game is removed from the storage.
void CSavedGamePage::DeleteGame() {
  auto* list = ListOf(*this, kSavedList);
  const int at = list ? list->GetSelIndex() : -1;
  if (at < 0) return;
  // The item data is the row's index in records_. It is used instead of the row number because the
  // two part ways once a row has been deleted.
  GUID game = records_[static_cast<size_t>(list->GetItemData(at))].guid;
  if (FAILED(master_.games->RemoveGame(&game))) {
    ErrorBox(U8(u8"Ошибка при удалении игры"));
    return;
  }
  // The row goes only after the storage has dropped the game, so a failure leaves the list as it
  // was. The record stays in records_: erasing it would shift the indices held by the remaining
  // rows.
  list->DeleteString(at);
  const int left = list->GetCount();
  if (left <= 0) {
    SetText(*this, kSavedText, std::string());
    Sheet()->SetWizardButtons(wl::TPropertySheet::PSWIZB_BACK);
    return;
  }
  // The row that moved up is selected, or the new last one. With three rows, deleting row 1 leaves
  // two and selects row 1; deleting row 2 selects row 1 as well.
  list->SetSelIndex(at < left ? at : left - 1);
  GameSelected();
}

// Reads the saved games afresh at each activation, so the selection is lost and Next waits for a
// new choice. If the list cannot be read, the page still opens, with Back alone.
bool CSavedGamePage::OnSetActive() {
  auto* list = ListOf(*this, kSavedList);
  if (list) list->ClearList();
  // Cleared together with the list, because each row's item data is an index into this vector.
  records_.clear();
  SetText(*this, kSavedText, std::string());
  GUID* gamesList = nullptr;
  int32_t count = 0;
  if (FAILED(master_.informator->GetAllGame(&gamesList, &count, master_.local ? 1 : 0))) {
    CoTaskMemFree(gamesList);
    ErrorBox(U8(u8"Ошибка при загрузке информации о сохраненных играх"));
    Sheet()->SetWizardButtons(wl::TPropertySheet::PSWIZB_BACK);
    return true;
  }
  for (int32_t i = 0; gamesList && i < count; ++i) {
    uint8_t *name = nullptr, *descr = nullptr;
    int32_t nameLen = 0, descrLen = 0;
    if (FAILED(master_.informator->GetGame(&gamesList[i], &name, &nameLen, &descr, &descrLen))) {
      CoTaskMemFree(name);
      CoTaskMemFree(descr);
      continue;
    }
    const std::string gameName = TakeText(name, nameLen);
    records_.push_back(Record{gamesList[i], TakeText(descr, descrLen)});
    if (list) {
      const int at = list->AddStringUtf8(gameName);
      // The index of the record just added, not the loop counter: if the second of three games
      // cannot be read, the third gets index 1. It also holds if the list places the row elsewhere
      // than at the end.
      list->SetItemData(at, static_cast<intptr_t>(records_.size() - 1));
    }
  }
  CoTaskMemFree(gamesList);
  const bool selected = list && list->GetSelIndex() >= 0;
  Sheet()->SetWizardButtons(wl::TPropertySheet::PSWIZB_BACK | (selected ? wl::TPropertySheet::PSWIZB_NEXT : 0u));
  return true;
}

void CSavedGamePage::GameSelected() {
  auto* list = ListOf(*this, kSavedList);
  const int at = list ? list->GetSelIndex() : -1;
  const bool selected = at >= 0;
  SetText(*this, kSavedText, selected ? records_[static_cast<size_t>(list->GetItemData(at))].description : std::string());
  // The text may be refreshed at any time, but the sheet's buttons are changed only while this
  // page is in front.
  if (Sheet()->ActivePage() == this)
    Sheet()->SetWizardButtons(wl::TPropertySheet::PSWIZB_BACK | (selected ? wl::TPropertySheet::PSWIZB_NEXT : 0u));
}

int CSavedGamePage::OnWizardNext() {
  auto* list = ListOf(*this, kSavedList);
  const int at = list ? list->GetSelIndex() : -1;
  if (at < 0) return -1;
  const Record& saved = records_[static_cast<size_t>(list->GetItemData(at))];
  // The saved game goes in and the game made from it comes back. Should
  // that fail, the sheet must not keep the saved game's own GUID: a later
  // Back or Cancel would remove the saved game from the storage.
  GUID game = saved.guid;
  // A lesson noted by an earlier new game must not stay attached to a game made from a saved one.
  master_.lessonGuid = GUID{};
  // Success needs S_OK and a GUID that is neither null nor the saved game's own, since only then
  // is there a separate game to work with.
  if (master_.games->AddSavedGame(&game) != S_OK || game == saved.guid || game == GUID{}) {
    master_.gameGuid = GUID{};
    ErrorBox(U8(u8"Ошибка при создании новой игры."));
    return -1;
  }
  master_.GameMade(game);
  return static_cast<int>(master_.Language().Res(master_.local ? kLocalPage : kRolesPage));
}

int CSavedGamePage::OnWizardBack() {
  // With a null gameGuid, RemoveMadeGame makes no call to the storage and only clears its fields.
  master_.gameGuid = GUID{};
  return static_cast<int>(master_.Language().Res(kTypePage));
}

}  // namespace pickwell
