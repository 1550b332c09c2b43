// The save-game dialog: the saved game's name and description, filled with
// the storage server's proposal, and the save.
#include <optional>
#include <string>

#include "Net/GameSaver.h"
#include "Tu/TuKeyboard.h"
#include "com/Vaultkeep.h"
#include "qzlib/GameClock.h"
#include "wl/dialog.h"
#include "wl/msgbox.h"
#include "wl/regpos.h"
#include "wl/rpcdialog.h"
#include "wl/uicp.h"

namespace {

constexpr int kTemplate = 2223;
// kSave and kCancel are both the command ids of the response table and the results the dialog
// closes with.
constexpr int kSave = 901, kCancel = 902, kClearDescription = 904;
constexpr int kDescription = 102, kName = 104;
constexpr size_t kNameLimit = 100, kTextLimit = 3000;

// A text the storage server handed out (task memory), taken and freed.
std::string TakeTaskText(uint8_t* text, int32_t length) {
  std::string s;
  if (text && length > 0) s.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
  // The length is only an upper bound: the text ends at its first zero, so a terminator counted in
  // the length does not reach the field.
  if (const size_t zero = s.find('\0'); zero != std::string::npos) s.resize(zero);
  // Reached on each path, also for a length of zero or less; CoTaskMemFree accepts null.
  CoTaskMemFree(text);
  return s;
}

// The dialog reappears where the operator last left it (its position only:
// the template fixes its size).
class CTrnSaveGameDlg : public TRpcDialog, public TRegPosSaveWindow {
 public:
  // The saver is borrowed, not owned, and may be null: the fields then get no proposal, and CmSave
  // closes with kSave without saving anything.
  CTrnSaveGameDlg(wl::TWindow* parent, GameSaver* saver)
      : TRpcDialog(parent, kTemplate), TRegPosSaveWindow("\\SaveGameDialog", nullptr, false), saver_(saver) {}
  // Takes back the window handle that SetupWindow gave the saver, so that it does not keep the
  // handle of a dialog that is gone. The keyboard layout is restored only if the switch reported
  // success.
  ~CTrnSaveGameDlg() override {
    if (saver_) saver_->SetWindow(0);
    if (russianKeyboard_) RestoreKeyboardLayout();
  }

  DECLARE_RESPONSE_TABLE(CTrnSaveGameDlg)
 public:
  void SetupWindow() override {
    TRpcDialog::SetupWindow();
    TRegPosSaveWindow::SetupWindow();
    // The name and description are typed in Russian.
    russianKeyboard_ = SwitchToRussianKeyboard();
    if (!saver_) return;
    if (ISimulatorStorage* storage = saver_->Storage()) {
      uint8_t* text = nullptr;
      int32_t length = 0;
      // The name and the description are asked for separately: if one call fails, its field is
      // left as it was and the other is still filled.
      if (SUCCEEDED(storage->GetAutoSavedGameName(&text, &length)))
        SetField(kName, LocalAutoSavedGameName(TakeTaskText(text, length)));
      // TakeTaskText has freed the first text, so the pointer must not carry over into the second
      // request.
      text = nullptr;
      length = 0;
      if (SUCCEEDED(storage->GetAutoSavedGameDescr(&text, &length, GameClock::Instance().CurrentGameTime())))
        SetField(kDescription, TakeTaskText(text, length));
    }
    if (wl::TWindow* name = GetDlgItem(kName)) name->SetFocus();
    saver_->SetWindow(static_cast<uintptr_t>(GetHandle()));
  }

  // Both bases have a Destroy; the window position's runs first, before the dialog's own takes the
  // window down.
  void Destroy(int retVal = 0) override {
    TRegPosSaveWindow::Destroy(retVal);
    TRpcDialog::Destroy(retVal);
  }

  void CmSave() {
    if (!saver_) {
      Destroy(kSave);
      return;
    }
    std::optional<std::string> name = Field(kName, kNameLimit), description = Field(kDescription, kTextLimit);
    std::string why;
    if (!saver_->Save(false, name, description, &why)) {
      // The dialog stays open for another try.
      wl::MessageBox(GetHandle(), Cp1251ToUi("Игра не сохранена: " + why).c_str(), Cp1251ToUi("Ошибка").c_str(),
                     wl::MB_OK | wl::MB_ICONERROR);
      return;
    }
    Destroy(kSave);
  }
  void CmCancelSave() { Destroy(kCancel); }
  void CmClearDescription() {
    SetField(kDescription, "");
    if (wl::TWindow* description = GetDlgItem(kDescription)) description->SetFocus();
  }

 private:
  // Null for a missing control and for one that is not an edit field; SetField then does nothing
  // and Field passes no text.
  wl::TEdit* Edit(int id) const { return dynamic_cast<wl::TEdit*>(GetDlgItem(id)); }
  void SetField(int id, const std::string& text) {
    if (wl::TEdit* field = Edit(id)) field->SetText(text.c_str());
  }
  // An empty field passes no text.
  std::optional<std::string> Field(int id, size_t limit) const {
    wl::TEdit* field = Edit(id);
    if (!field) return std::nullopt;
    std::string text = field->GetText();
    // The limit counts bytes of the string: a name of 120 is cut to its first 100 without a
    // message.
    if (text.size() > limit) text.resize(limit);
    if (text.empty()) return std::nullopt;
    return text;
  }

  GameSaver* saver_;
  bool russianKeyboard_ = false;
};

// The standard cancel command shares the Cancel button's handler, so both close with kCancel.
DEFINE_RESPONSE_TABLE1(CTrnSaveGameDlg, TRpcDialog, wl::EvCommand(kSave, &CTrnSaveGameDlg::CmSave),
                       wl::EvCommand(kCancel, &CTrnSaveGameDlg::CmCancelSave),
                       wl::EvCommand(wl::IDCANCEL, &CTrnSaveGameDlg::CmCancelSave),
                       wl::EvCommand(kClearDescription, &CTrnSaveGameDlg::CmClearDescription))

}  // namespace

// The fragments go through LocaliseFragment one after another, each on the result of the one
// before, so a later fragment sees text that an earlier one may have changed.
std::string LocalAutoSavedGameName(const std::string& name) {
  std::string local = name;
  for (const char16_t* fragment : {u"без названия", u"Вс", u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб"})
    local = LocaliseFragment(local, fragment);
  return local;
}

int RunSaveGameDialog(wl::TWindow* parent, GameSaver* saver) {
  // Any result other than kSave becomes kCancel, so the caller has just two values to handle.
  return CTrnSaveGameDlg(parent, saver).Execute() == kSave ? kSave : kCancel;
}
