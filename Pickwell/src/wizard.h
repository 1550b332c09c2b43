#pragma once
// The game selection wizard: the sheet CGameMaster with the state its pages
// share, and the five pages (game type, saved game, new game, roles, local
// trainer).
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "com/Pickwell.h"
#include "com/Tallyhold.h"
#include "listener.h"
#include "texts.h"
#include "wl/dc.h"
#include "wl/dialog.h"
#include "wl/listview.h"
#include "wl/propsheet.h"

namespace pickwell {

// Page template ids (Russian; the wizard's language adds 1000).
enum : unsigned {
  kTypePage = 10000,
  kNewGamePage = 10001,
  kSavedGamePage = 10002,
  kRolesPage = 10003,
  kLocalPage = 10015,
};

class CGameMaster;

// The picture shown with the wizard: a bordered pop-up centred on the
// primary screen at the picture's own size (at most the screen's), which
// never takes input.
class CSubstrateWnd : public wl::TWindow {
 public:
  CSubstrateWnd();
  // Shows the picture of the file `pathUtf8`; false, and no window, when the
  // file is missing or not a picture.
  bool Open(const std::string& pathUtf8);
  int PictureWidth() const { return width_; }
  int PictureHeight() const { return height_; }
 protected:
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
 private:
  wl::TDib picture_;
  int width_ = 0, height_ = 0;
};

// The pages' common part: the sheet and its language.
class WizardPage : public wl::TPropertyPage {
 public:
  WizardPage(CGameMaster& master, unsigned russianId);
 protected:
  CGameMaster& master_;
  // An error box titled "Тренажер" (UTF-8 texts).
  void ErrorBox(const std::string& text, const std::string& title = U8(u8"Тренажер")) const;
  // Reads the speed-up of `edit`: 1..10, or the validation box and false.
  bool ReadSpeedUp(int editId, int32_t& speed) const;
};

class CTypeGamePage : public WizardPage {
 public:
  explicit CTypeGamePage(CGameMaster& m) : WizardPage(m, kTypePage) {}
  bool OnSetActive() override;
  int OnWizardNext() override;
 protected:
  void SetupWindow() override;
 private:
  void SavedGamesAvailability();
};

class CNewGamePage : public WizardPage {
 public:
  explicit CNewGamePage(CGameMaster& m) : WizardPage(m, kNewGamePage) {}
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override;
  const GUID& NotedPolygon() const { return notedPolygon_; }

  DECLARE_RESPONSE_TABLE(CNewGamePage)
 protected:
  void SetupWindow() override;
 private:
  struct Lesson {
    GUID guid{};
    std::string description;
  };
  struct Polygon {
    GUID guid{};
    std::string description;
    std::map<std::u16string, Lesson> lessons;  // by name, in UTF-16 code-unit order
  };
  void LoadCatalogue();
  void PolygonSelected();
  void LessonSelected();
  void UpdateButtons();
  const Polygon* SelectedPolygon() const;
  std::map<std::u16string, Polygon> polygons_;
  GUID notedPolygon_{};
};

class CSavedGamePage : public WizardPage {
 public:
  explicit CSavedGamePage(CGameMaster& m);
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override;

  DECLARE_RESPONSE_TABLE(CSavedGamePage)
 private:
  struct Record {
    GUID guid{};
    std::string description;
  };
  void GameSelected();
  wl::LRESULT EvNotify(wl::WPARAM, wl::LPARAM);
  void DeleteGame();
  std::vector<Record> records_;  // item data: index into records_
};

class CSetupRolesPage;

// The selected participant's roles: drawn in grey while that participant
// is not authorised.
class CPlayerRoleList : public wl::TListBox {
 public:
  CPlayerRoleList(CSetupRolesPage& page, wl::TModule* module);
  void DrawItem(wl::TDC& dc, int index, const wl::TRect& rect, bool selected) override;
 private:
  CSetupRolesPage& page_;
};

class CSetupRolesPage : public WizardPage, public IPartView {
 public:
  explicit CSetupRolesPage(CGameMaster& m);
  ~CSetupRolesPage() override;
  bool OnSetActive() override;
  int OnWizardBack() override;
  bool OnWizardFinish() override;
  void OnCancel() override;
  // Once after each OnSetActive: the participants lose their roles and the
  // game made by this wizard is removed.
  void Reset();

  // IPartView: called on the threads that fire the notifications; the
  // controls change only when the posted message reaches the page.
  HRESULT QueryInterface(const IID&, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }
  ULONG AddRef() override { return 0; }
  ULONG Release() override { return 0; }
  HRESULT AddItem(tagPartData PD) override;
  HRESULT RemoveItem(int32_t ind) override;
  HRESULT UpdateItem(tagPartData PD) override;
  // Whether the selected participant row's participant has logged on.
  bool SelectedAuthorised() const;

  DECLARE_RESPONSE_TABLE(CSetupRolesPage)
 protected:
  void SetupWindow() override;
  void CleanupWindow() override;
 private:
  wl::LRESULT EvParticipantsChanged(wl::WPARAM, wl::LPARAM);
  void ShowParticipants();
  void RestoreSavedParticipants();
  void RefreshPlayerRoles();
  void RefillAvailable();
  void UpdateButtons();
  void UpdateCounters();
  void GiveRole();
  void TakeRole();
  void ParticipantSelected();
  void SpeedUpMoved();
  void PermissionClicked();
  void RegistrationClicked();
  void Connect();
  void Disconnect();
  void DropUnconnectedRestored();
  wl::TListView* Rows() const;
  wl::TListBox* List(int id) const;

  CPlayerRoleList playerRoles_;
  com::ComPtr<ActivePartListener> listener_;
  DWORD cookie_ = 0;
  ISimulatorGame* game_ = nullptr;  // the storage's object, no reference
  std::map<std::u16string, tagGameRole> available_;
  int32_t speedUp_ = 1;
  bool resetDone_ = true;
  std::atomic<wl::THandle> window_{wl::kNoHandle};
};

class CSetupLocalTune : public WizardPage {
 public:
  explicit CSetupLocalTune(CGameMaster& m) : WizardPage(m, kLocalPage) {}
  bool OnSetActive() override;
  int OnWizardBack() override;
  bool OnWizardFinish() override;
 private:
  ISimulatorGame* game_ = nullptr;
};

// The sheet and the state its pages share, for one call of SelectGame.
class CGameMaster : public wl::TPropertySheet {
  // First: the pages are built with the module and the language.
  wl::TModule& module_;
  WizardLanguage language_;

 public:
  // `module`: the library's resources; the language is read once here.
  CGameMaster(IUnknown* controller, IUnknown* reports, wl::TModule& module);
  ~CGameMaster() override;

  // Runs the wizard; true when it ended with Finish.
  bool Run();
  // The polygon of the chosen game (what SelectGame returns).
  GUID ChosenPolygon() const;

  const WizardLanguage& Language() const { return language_; }
  wl::TModule& Module() const { return module_; }

  com::ComPtr<IGameManager> games;
  com::ComPtr<IGeneralInformator> informator;
  com::ComPtr<IParticipantManager> participants;
  com::ComPtr<IDBGameManager> dbGames;
  com::ComPtr<IDBPolygonManager> dbPolygons;
  com::ComPtr<IDBPupilManager> dbPupils;
  unsigned secondPage = 0;
  bool local = false;
  GUID lessonGuid{};
  GUID polygonGuid{};
  GUID gameGuid{};

  // Records the game that a Next made; only that game may be removed.
  void GameMade(const GUID& game);
  // Removes the game GUID's game when this wizard made it, and clears the
  // lesson and game GUIDs either way.
  void RemoveMadeGame();

  CTypeGamePage typePage;
  CSavedGamePage savedPage;
  CNewGamePage newPage;
  CSetupRolesPage rolesPage;
  CSetupLocalTune localPage;
  CSubstrateWnd banner;
  // Full path of the banner picture (UTF-8), from the storage.
  std::string substratePath;

 protected:
  void SetupWindow() override;

 private:
  GUID madeGame_{};
};

// SelectGame: runs the wizard with the resources of `packPath`. S_OK when
// it ended with Finish (`polygon` holds the chosen game's polygon), S_FALSE
// otherwise, E_FAIL without the resources.
HRESULT RunWizard(IUnknown* controller, IUnknown* reports, GUID* polygon, const std::string& packPath);

}  // namespace pickwell
